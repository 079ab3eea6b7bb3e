// The audio format service: sound travels through the program as a string of PCM sample
// bytes and a format text "rate bits channels" ("44100 16 2"). The service parses and writes
// format texts, reads and writes WAVE, text audio and raw files, converts between formats and
// edits sample data. The work lives in audio/formats/, one file per area.
#pragma once

#include "core/services/rootobject.h"

#include <cstdint>
#include <string>

namespace tolvex {

class tvirtualcontrol;

class tass : public trootobject {
public:
    void create() override;

    // Format texts. Invalid or missing values keep 44100, 16 and 1.
    void parsespec(const std::string& text, int& rate, int& bits, int& channels);
    std::string spectext(int rate, int bits, int channels);
    std::string normalizespec(const std::string& text);
    int specbits(const std::string& text);
    // (rate div 1000) x (bits div 8) x channels.
    int bytesperms(const std::string& text);
    int64_t durationms(const std::string& text, int64_t bytes);
    static int64_t wholeunits(int64_t length, int64_t unit);

    // "44100hz 16bit 2ch/stereo"; values normalized first. With usekept the unit words kept at
    // creation (markup-safe, lower case) are used, else the plain ones.
    std::string formatdisplay(int rate, int bits, int channels, bool usekept);
    std::string specdisplay(const std::string& text, bool usekept);
    // The 32 offered formats, CR LF after each, as format texts or in the display form.
    std::string formatlist(bool display, bool usekept);

    // The format choice; false when cancelled (spec unchanged).
    bool formatdialog(std::string& spec, const std::string& title, const std::string& heading);
    bool chooseformat(std::string& spec);
    std::string openfilter();
    std::string savefilter();

    // WAVE. The header (through the data chunk's size field) is cut from the data; everything
    // after it is sample data. On failure data and spec are left as they were.
    bool readwavehead(std::string& data, std::string& spec, int& headerlength, std::string& error);
    bool readwave(std::string& data, std::string& spec, std::string& error);
    // The 58-byte header for data of the given length.
    std::string wavehead(const std::string& spec, int64_t datalength);

    // Text audio: "Audio-Stream <format>:", CR LF, base64 lines of 68 characters.
    bool readtextaudiohead(std::string& data, std::string& spec, std::string& error);
    std::string textaudiohead(const std::string& spec);

    // Raw files: the extension alone gives the format.
    std::string rawspec(const std::string& filename);
    std::string rawspecoffile(const std::string& filename);
    std::string rawext(const std::string& spec);

    // Whole files. Every failure leaves data and spec empty.
    bool decodeaudio(std::string& data, std::string& spec, std::string& error, const std::string& rawformat);
    bool encodeaudio(std::string& data, std::string& spec, std::string& error, const std::string& filename);
    bool loadaudiofile(tvirtualcontrol* owner, std::string& filename, bool dialog, std::string& error,
                       std::string& data, std::string& spec);
    bool saveaudiofile(tvirtualcontrol* owner, const std::string& spec, bool dialog, std::string& error,
                       const std::string& data, std::string& filename);

    // Nearest-frame conversion in place; on failure the data is emptied. A result above
    // maxaudiobytes fails with "Out of memory".
    bool convert(const std::string& sourcespec, const std::string& targetspec, std::string& error, std::string& data);
    bool convertdialog(const std::string& sourcespec, std::string& targetspec, bool dialog, std::string& error,
                       std::string& data);

    // Sample edits. Frame kinds: 0 two bytes, 1 four bytes, 2 one byte. Sample kinds: 0 one
    // byte (8-bit unsigned), 1 two bytes (16-bit signed). Results above maxaudiobytes fail.
    bool changespeed(int kind, int percent, std::string& error, std::string& data);
    bool stretch(int kind, int64_t targetlength, std::string& error, std::string& data);
    bool reverse(int kind, std::string& data, std::string& error);
    bool echo(int kind, int64_t delay, std::string& error, std::string& data);
    bool mix(int kind, std::string& data, std::string& error, const std::string& second);
    bool silence(int kind, int64_t length, std::string& error, std::string& data);

    // Files larger than this are refused unread, and no conversion or edit makes more: the
    // editor keeps a sound and ten undo copies.
    static constexpr int64_t maxaudiobytes = 128000000;

    // Sound kinds by content ("MID", "RMI", "WAV", "PCS", "SSD"; the first 20 bytes in any
    // case); false and an empty kind when none fits.
    bool soundkind(const std::string& data, std::string& kind);
    void soundkindof(const std::string& data, std::string& kind) { soundkind(data, kind); }
    // Whether the extension (of a file name, or bare) is MID, RMI, WAV, PCS or SSD.
    bool issoundext(const std::string& nameorext);
    // The user's name of the extension's kind ("midi", "wave", "pc speaker", "system sound");
    // false and an empty name for other extensions.
    bool soundkindname(const std::string& nameorext, std::string& name);
    // "PCS1#bursts,pause,beeps|..." as one piece of tones, returning at once; other text plays
    // the default group 2, 50, 60.
    void playpcspeaker(const std::string& text);
    // "SSD1#name": the tone of the named system sound (the simple beep for unknown names);
    // other text plays nothing.
    void playsystemsound(const std::string& text);

    // The unit words: hz, bit, ch, mono, stereo.
    std::string units[5];
};

// Whether the file name's extension (or the bare extension) is one of the raw audio ones.
bool israwaudioext(const std::string& nameorext);

} // namespace tolvex
