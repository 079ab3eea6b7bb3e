// The wave engine: streams PCM sample strings to the wave output and collects them from the
// wave input, each direction with its own format text ("44100 16 2"). A device opens when its
// owner feeds (or takes) data and closes 10 s after the owner stopped; two buffers of 250 ms
// are with the output at most, refilled from the device's reports, not only from the 200 ms
// tick. A software volume applies to the output, and both directions keep a peak level.
// The engine never waits: an output that closes plays what it holds on its own, and an input
// closes at once. The devices report to a message window of the engine's own, which goes with
// it, so a report that arrives later finds nobody.
#pragma once

#include "core/native/counted.h"
#include "core/native/msgwindows.h"
#include "core/services/rootobject.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace tolvex {

class taudiobasic : public trootobject {
public:
    static constexpr int maxbuffersize = 48000;
    static constexpr int64_t keepopen = 10000; // ms a device stays open after the last feed or take
    static constexpr int backlogbuffers = 5;   // recorded data kept: about this many seconds
    static constexpr int maxqueued = 20;

    taudiobasic();           // runs create
    ~taudiobasic() override; // runs destroy

    void create() override;
    void destroy();

    void setplayformat(const std::string& text);
    void setrecordformat(const std::string& text);
    // Pushes the output's deadline 10 s ahead; appends data to pending and empties it. False
    // when data was empty.
    bool queueplay(std::string& data);
    bool needsdata(int ms) const;
    int64_t pendingbytes() const { return int64_t(pending.size()); }
    bool playidle() const { return pending.size() < 10; }
    void clearplay() { pending.clear(); }
    void clearrecorded() { recorded.clear(); }
    // Pushes the input's deadline 10 s ahead (which starts and keeps up recording) and hands
    // over what was recorded. False when nothing was.
    bool takerecorded(std::string& data);
    bool isrecording() const { return wavein != 0; }
    void setvolume(int percent);
    // The peak meter, 0..100, over every sample but the last.
    static int level(bool is16bit, const std::string& data);

    void tick(tobjectex* sender);
    void updateplay();
    void updaterecord();
    void feed();
    // Scales the piece by volume percent (100 leaves it untouched); halves round to even.
    void applyvolume(std::string& piece) const;
    lresult handlemessage(uint32_t message, wparam w, lparam l);

    // Output
    std::unique_ptr<tliteform> window; // made on first need
    int playbufferms = 250;
    int playbuffersize = 0;
    int playbytespersecond = 0;
    int volume = 0;
    int playlevel = 0;
    bool playreopen = false;
    twaveformat playformat;
    std::string playformattext;
    int64_t playdeadline = 0; // fixed-point ms on the tick clock
    int64_t waveout = 0;
    std::array<std::array<char, maxbuffersize>, 2> playbuffers{};
    uint8_t playbufferindex = 0;
    int playchannels = 1;
    int queued = 0;
    std::string pending;
    bool play16bit = false;
    bool writing = false;

    // Input
    int recordbufferms = 250;
    int recordbuffersize = 0;
    int recordbytespersecond = 0;
    int recordlevel = 0;
    bool recordreopen = false;
    twaveformat recordformat;
    std::string recordformattext;
    int64_t recorddeadline = 0;
    int64_t wavein = 0;
    std::string recorded;
    bool record16bit = false;
    bool recording = false;

    bool closing = false;
    int timer = 0;

private:
    struct side {
        twaveformat& format;
        std::string& text;
        int& buffersize;
        int& bytespersecond;
        bool& is16bit;
        bool& reopen;
        std::string& data;
        int* channels;
    };
    void setformat(const std::string& text, side s);
    bool ensurewindow();
    bool created_ = false;
    bool destroyed_ = false;
};

} // namespace tolvex
