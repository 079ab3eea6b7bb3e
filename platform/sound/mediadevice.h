// The media device: plays one sound file per open id, as a media control interface would.
// Open by name, ask the length, play from a position, ask the position, stop and close, all
// in milliseconds and on the user-interface thread; nothing here waits for the sound.
// The file device tells the content apart, never by the extension: RIFF WAVE (PCM, 8 or 16
// bits, 1 or 2 channels) plays through the PCM output, streamed buffer by buffer as the
// played ones are reported; Standard MIDI Files and RIFF-wrapped ones (RMID) play through a
// MIDI output handle of their own (so their own block of channels), timed by the file's
// division and tempo map. Everything else does not open.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plat::sound {

using mediaid = uint16_t;

class mediadevice {
public:
    virtual ~mediadevice() = default;
    virtual std::string name() const = 0;
    // An id above 0, or 0 when the file does not open.
    virtual mediaid open(const std::string& filename) = 0;
    // Milliseconds; -1 for an id that is not open.
    virtual int64_t length(mediaid id) = 0;
    // From that position (-1: from where it stands); false when the id is not open or the
    // output does not open.
    virtual bool play(mediaid id, int64_t from) = 0;
    // The position in ms, at most the length; -1 for an id that is not open.
    virtual int64_t position(mediaid id) = 0;
    // Stops at once; the position stays where it stopped.
    virtual bool stop(mediaid id) = 0;
    virtual bool close(mediaid id) = 0;
};

// The real device: WAV and SMF/RMI files, as the comment at the top says.
class filemediadevice : public mediadevice {
public:
    filemediadevice();
    ~filemediadevice() override;
    std::string name() const override { return "file"; }
    mediaid open(const std::string& filename) override;
    int64_t length(mediaid id) override;
    bool play(mediaid id, int64_t from) override;
    int64_t position(mediaid id) override;
    bool stop(mediaid id) override;
    bool close(mediaid id) override;

    class media;

private:
    std::map<mediaid, std::unique_ptr<media>> open_;
    mediaid last_ = 0;
};

// For tests: names in lengths open with that length in ms, others fail; a play sets the
// position to where it starts and then the position is whatever the test writes. Every
// command is recorded as a line: "open <name>", "play <from>", "stop", "close".
class fakemediadevice : public mediadevice {
public:
    std::string name() const override { return "fake"; }
    mediaid open(const std::string& filename) override;
    int64_t length(mediaid id) override;
    bool play(mediaid id, int64_t from) override;
    int64_t position(mediaid id) override;
    bool stop(mediaid id) override;
    bool close(mediaid id) override;

    std::map<std::string, int64_t> lengths;
    int64_t positionms = 0;
    bool failplay = false;
    std::vector<std::string> commands;
    mediaid openid = 0; // the id open now, 0 when none

private:
    mediaid last_ = 0;
    int64_t length_ = 0;
};

// The device every media control player uses; the file device until a test replaces it.
std::shared_ptr<mediadevice> currentmediadevice();
// nullptr: the file device again.
void usemediadevice(std::shared_ptr<mediadevice> device);

// What a file's first bytes say it is.
enum class mediakind { unknown, wave, midi };
mediakind mediakindof(const std::string& head);

} // namespace plat::sound
