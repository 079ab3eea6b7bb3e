// The alert sound chooser made by the keyword "ALERTAUDIO3": a small page to choose an alert
// sound (none, a custom file, six beep tunes, five system sounds or one of the 106 built-in
// tunes) and how often it plays, and to play it. Media files play through its own media
// control player, the two sound codes through the audio format service as tones. Settings
// slots: s the chosen sound's index, s + 1 the custom file, s + 2 the play option.
#pragma once

#include "toolkit/pages/managed.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tolvex {

class tmm;
class tvirtualdropliststatic;
class tvirtuallink;

class tvirtualalertaudio : public tmanaged {
public:
    // The page on the form from the definition text ("repeat" and "index" lines) and slot s.
    tvirtualalertaudio(tvirtualform* owner, const std::string& definitiontext, int slot);
    ~tvirtualalertaudio() override;
    std::string classname() const override { return "tvirtualalertaudio"; }

    // Fields, in the designed order.
    bool playing = false;   // plays are under way
    bool reloading = false; // a settings re-read: the sound list's change starts no play
    tmm* player = nullptr;
    tvirtualdropliststatic* optionslist = nullptr;
    tvirtualdropliststatic* soundlist = nullptr;
    std::vector<std::string> names, titles, codes;
    std::string soundword;
    std::string midifile, wavefile;
    std::string customfile;
    tvirtuallink* customlink = nullptr;
    tvirtuallink* nextlink = nullptr;
    tvirtuallink* playlink = nullptr;
    tvirtuallink* stoplink = nullptr;
    int32_t requested = 0; // -1 forever, 0 none, n that many
    int32_t remaining = 0; // plays still to start, -1 forever
    bool restart = false;

    enum : int { entrynone = 0, entrycustom = 1 };
    static constexpr int entrycount = 119;

    // On: the play option's count is asked for; off: none. The next tick takes it.
    void setplay(bool on);
    bool canstop() const;
    bool isbusy() const;
    // One line per entry, each after the prefix; with kinds a tab and the kind's name ("-").
    std::string listtext(const std::string& prefix, bool withkinds);
    // Added only when the content is a sound, directly or once base64-decoded (then decoded);
    // "none" and "custom" always.
    void addentry(const std::string& title, const std::string& key, const std::string& content);

    void settingsnotify(int phase) override;
    void tick() override;
    void linkclick(tobjectex* sender);
    void soundchanged(tobjectex* sender);
    void updatelinks();

    // The chosen entry, within the list.
    int chosen() const;
    // The media player plays, or a tone this page started still sounds.
    bool active() const;

private:
    // One play of the entry; false when nothing could be played. media: a file plays now.
    bool playentry(int index, bool& media);
    bool playcode(const std::string& code, const std::string& kind, bool& media);
    void playfallback();
    void erasetemporaryfiles();

    int64_t ourtones_ = -1;    // the tone piece this page started last
    bool mediacounts_ = false; // a media file started: its stop counts the play
};

} // namespace tolvex
