/*
 * Plays WAVE and MIDI files under numeric ids, and offers a fake device that records its commands
 * instead. filemediadevice::open recognises a file by its first bytes and stores a wavemedia or
 * midimedia object; the other methods look the id up and pass the call on. Wave playback keeps
 * itself going through the PCM output's callback, which queues the next buffers, while MIDI
 * playback sends its due events from a timer. In both, a negative start means going on from the
 * current position. currentmediadevice hands out the device in use, creating the file-based one on
 * demand.
 */
#include "platform/sound/mediadevice.h"

#include "platform/app/app.h"
#include "platform/sound/midiout.h"
#include "platform/sound/pcm.h"
#include "platform/sound/smffile.h"
#include "platform/sound/wavechunks.h"
#include "platform/sys/paths.h"
#include "platform/sys/swallowed.h"
#include "platform/sys/time.h"

#include <algorithm>
#include <cstdio>

namespace plat::sound {

namespace {

// The head read to tell the content and walk the WAVE chunks; "data" has to begin in it.
constexpr size_t headbytes = 65536;
// A MIDI file is read whole; none that plays sensibly comes near this.
constexpr int64_t largestmidi = 16 << 20;
// Buffers queued on the PCM output at a time, each a tenth of a second.
constexpr int queuedbuffers = 3;

std::shared_ptr<mediadevice> current;

// Goes back to the start after measuring, since the caller reads the head next. A failed seek or
// tell gives -1.
int64_t filesize(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(f);
    return size < 0 || std::fseek(f, 0, SEEK_SET) != 0 ? -1 : int64_t(size);
}

// A short read shortens the string, so its size is the number of bytes really read.
std::string readbytes(std::FILE* f, size_t count) {
    std::string out(count, '\0');
    out.resize(std::fread(out.data(), 1, count, f));
    return out;
}

} // namespace

mediakind mediakindof(const std::string& head) {
    if (head.compare(0, 4, "MThd") == 0) return mediakind::midi;
    // The form type stands at byte 8, after "RIFF" and a four-byte size. Without the length check,
    // compare would throw for a head shorter than 8 bytes.
    if (head.size() >= 12 && head.compare(0, 4, "RIFF") == 0) {
        if (head.compare(8, 4, "WAVE") == 0) return mediakind::wave;
        if (head.compare(8, 4, "RMID") == 0) return mediakind::midi;
    }
    return mediakind::unknown;
}

class filemediadevice::media {
public:
    virtual ~media() = default;
    virtual int64_t length() const = 0;
    virtual bool play(int64_t from) = 0;
    virtual int64_t position() const = 0;
    virtual void stop() = 0;
};

namespace {

// Owns the file from construction on. Frames are counted from the start of the sample data, not
// from the start of the file.
class wavemedia : public filemediadevice::media {
public:
    wavemedia(std::FILE* file, const wavechunks& chunks, uint64_t databytes)
        : file_(file), datastart_(chunks.datastart), format_{int(chunks.rate), chunks.bits, chunks.channels} {
        // An incomplete frame at the end of the data is not counted.
        frames_ = databytes / uint64_t(format_.framebytes());
    }
    ~wavemedia() override {
        // Playback ends before the file is closed, because refill reads from it.
        stop();
        std::fclose(file_);
    }
    int64_t length() const override { return int64_t(frames_ * 1000 / uint64_t(format_.rate)); }
    bool play(int64_t from) override {
        if (from < 0) from = position();
        stop();
        // Milliseconds to frames: 1500 ms at 44100 Hz is frame 66150. A start beyond the end is
        // moved to the end, where nothing is left to queue.
        startframe_ = std::min<uint64_t>(uint64_t(from) * uint64_t(format_.rate) / 1000, frames_);
        nextframe_ = startframe_;
        if (pcmoutopen(handle_, format_, [this](pcmhandle) { refill(); }) != pcmok) {
            handle_ = 0;
            return false;
        }
        // The callback comes for buffers already played, so the first ones have to be queued here
        // or playback would never get going.
        refill();
        return true;
    }
    int64_t position() const override {
        const uint64_t frames = handle_ == 0 ? stoppedat_ : startframe_ + pcmoutposition(handle_);
        return std::min(int64_t(frames * 1000 / uint64_t(format_.rate)), length());
    }
    void stop() override {
        if (handle_ == 0) return;
        // Taken while the handle is still there, since the played count is asked of it. This is
        // the point from which a later play with a negative start goes on.
        stoppedat_ = std::min(startframe_ + pcmoutposition(handle_), frames_);
        pcmoutstop(handle_);
        handle_ = 0;
    }

private:
    // Keeps a few buffers queued; runs again for every buffer reported played.
    void refill() {
        // A tenth of a second is 4410 frames at 44100 Hz.
        const uint64_t buffer = std::max(uint64_t(format_.rate) / 10, uint64_t(1));
        const size_t framebytes = size_t(format_.framebytes());
        // The handle check makes a callback that comes after stop harmless: it finds 0 and queues
        // nothing.
        while (handle_ != 0 && nextframe_ < frames_ && pcmoutpending(handle_) < queuedbuffers) {
            const uint64_t frames = std::min(buffer, frames_ - nextframe_);
            const uint64_t at = datastart_ + nextframe_ * framebytes;
            std::string data;
            // Seeks anew for each buffer, so the file's own read position carries no meaning
            // between calls.
            if (at <= uint64_t(INT64_MAX) && std::fseek(file_, long(at), SEEK_SET) == 0)
                data = readbytes(file_, size_t(frames) * framebytes);
            const uint64_t got = data.size() / framebytes;
            // A failed seek, a read without one whole frame and a refused write all end the track
            // at the last frame queued. length() then reports the shorter time too.
            if (got == 0 || pcmoutwrite(handle_, data.data(), size_t(got) * framebytes) != pcmok) {
                frames_ = nextframe_; // the file ends here after all
                return;
            }
            nextframe_ += got;
        }
    }

    std::FILE* file_;
    uint64_t datastart_;
    pcmformat format_;
    uint64_t frames_ = 0, startframe_ = 0, nextframe_ = 0, stoppedat_ = 0;
    pcmhandle handle_ = 0;
};

// The MIDI handle is opened at the first play and kept across stops, to be closed with the object.
// Song positions are in milliseconds, event times in microseconds.
class midimedia : public filemediadevice::media {
public:
    explicit midimedia(smfsong song) : song_(std::move(song)) {}
    ~midimedia() override {
        stop();
        if (handle_ != 0) midiclose(handle_);
    }
    int64_t length() const override { return song_.length; }
    bool play(int64_t from) override {
        if (from < 0) from = position();
        from = std::clamp<int64_t>(from, 0, song_.length);
        stop();
        if (handle_ == 0 && midiopen(handle_) != midiok) {
            handle_ = 0;
            return false;
        }
        midireset(handle_);
        // Programs and controllers before the start still apply; notes do not.
        next_ = 0;
        // Strictly before the start: for 2000 ms the events below 2,000,000 are handled here, and
        // one at exactly that time is left to pump.
        for (; next_ < song_.events.size() && song_.events[next_].time < from * 1000; ++next_) {
            const uint32_t kind = song_.events[next_].message & 0xF0;
            // 0x80 is note off, 0x90 note on and 0xA0 key pressure; these would sound or refer to
            // notes that were never started.
            if (kind != 0x80 && kind != 0x90 && kind != 0xA0) midisend(handle_, song_.events[next_].message);
        }
        // Dated back by the start position, so elapsed() begins there: at tick 10000 a start from
        // 2500 gives 7500.
        start_ = plat::sys::tickcount() - uint32_t(from);
        playing_ = true;
        // Sends what is due at the start without waiting for the first tick. No timer runs yet, so
        // even a song with no events left gets one, which its first tick ends.
        pump();
        if (playing_) timer_ = plat::app::settimer(1, true, [this] { pump(); });
        return true;
    }
    int64_t position() const override {
        // A finished song still has playing_ set without a timer, so both have to be off before
        // the stored position counts.
        if (!playing_ && timer_ == 0) return stoppedat_;
        return std::min<int64_t>(elapsed(), song_.length);
    }
    void stop() override {
        // The timer's callback holds this object's address, so it may not outlive a stop or the
        // destructor.
        if (timer_ != 0) plat::app::killtimer(timer_);
        timer_ = 0;
        // position() looks at playing_, so it is asked before the flag is cleared.
        if (playing_) stoppedat_ = position();
        if (playing_ && handle_ != 0) {
            midireset(handle_);
            // Stop means silence now: all sound off cuts the release tails too.
            for (uint32_t channel = 0; channel < channelsperblock; ++channel)
                midisend(handle_, 0xB0 | channel | 120 << 8);
        }
        playing_ = false;
        ended_ = false;
    }

private:
    // The 32-bit subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 are
    // 512 ms.
    int64_t elapsed() const { return int64_t(uint32_t(plat::sys::tickcount() - start_)); }
    void pump() {
        const int64_t now = elapsed() * 1000;
        // Sends all events that have fallen due, so a late tick catches up and skips none.
        while (next_ < song_.events.size() && song_.events[next_].time <= now)
            midisend(handle_, song_.events[next_++].message);
        if (next_ >= song_.events.size() && timer_ != 0) {
            // Every message is out; the position runs on to the length by the tick alone.
            plat::app::killtimer(timer_);
            timer_ = 0;
            ended_ = true;
        }
    }

    smfsong song_;
    midihandle handle_ = 0;
    size_t next_ = 0;
    uint32_t start_ = 0;
    int timer_ = 0;
    bool playing_ = false, ended_ = false;
    int64_t stoppedat_ = 0;
};

} // namespace

filemediadevice::filemediadevice() = default;
filemediadevice::~filemediadevice() = default;

mediaid filemediadevice::open(const std::string& filename) {
    try {
        const std::string native = plat::sys::nativepath(filename);
        if (native.empty()) return 0;
        std::FILE* f = std::fopen(native.c_str(), "rb");
        if (f == nullptr) return 0;
        const int64_t size = filesize(f);
        const std::string head = size < 0 ? std::string() : readbytes(f, size_t(std::min<int64_t>(size, headbytes)));
        std::unique_ptr<media> opened;
        const mediakind kind = mediakindof(head);
        if (kind == mediakind::wave) {
            wavechunks chunks;
            std::string error;
            // Format tag 1 is plain PCM. Compressed formats, other sample sizes and more than two
            // channels are turned down, and open then returns 0.
            if (walkwavechunks(head, head.size(), chunks, error) && chunks.formattag == 1 &&
                (chunks.bits == 8 || chunks.bits == 16) && (chunks.channels == 1 || chunks.channels == 2) &&
                chunks.rate >= 1000 && chunks.rate <= 192000) {
                // A data size beyond the file plays only what the file holds.
                const uint64_t databytes = std::min<uint64_t>(chunks.declaredsize, uint64_t(size) - chunks.datastart);
                opened = std::make_unique<wavemedia>(f, chunks, databytes);
                // The wave object closes the file from now on; the null pointer keeps the fclose
                // below from closing it a second time.
                f = nullptr;
            }
        } else if (kind == mediakind::midi && size <= largestmidi) {
            std::string data = head;
            // Reading goes on where the head ended, so the two pieces join without a gap.
            if (size > int64_t(head.size())) data += readbytes(f, size_t(size) - head.size());
            smfsong song;
            if (readsmfsong(data, song)) opened = std::make_unique<midimedia>(std::move(song));
        }
        if (f != nullptr) std::fclose(f);
        if (opened == nullptr) return 0;
        // 0 means failure, so it is never given out. After the counter wraps, ids still open are
        // passed over as well.
        do
            ++last_;
        while (last_ == 0 || open_.count(last_) != 0);
        open_[last_] = std::move(opened);
        return last_;
    } catch (...) {
        sys::swallowed();
        return 0;
    }
}

int64_t filemediadevice::length(mediaid id) {
    const auto it = open_.find(id);
    return it == open_.end() ? -1 : it->second->length();
}

bool filemediadevice::play(mediaid id, int64_t from) {
    const auto it = open_.find(id);
    return it != open_.end() && it->second->play(from);
}

int64_t filemediadevice::position(mediaid id) {
    const auto it = open_.find(id);
    return it == open_.end() ? -1 : it->second->position();
}

bool filemediadevice::stop(mediaid id) {
    const auto it = open_.find(id);
    if (it == open_.end()) return false;
    it->second->stop();
    return true;
}

bool filemediadevice::close(mediaid id) {
    // Erasing destroys the media object, whose destructor stops playback and releases the file or
    // the MIDI handle.
    return open_.erase(id) != 0;
}

// One file is open at a time: a second successful open makes the previous id unknown. A name
// missing from lengths fails, but the command is recorded all the same.
mediaid fakemediadevice::open(const std::string& filename) {
    commands.push_back("open " + filename);
    const auto it = lengths.find(filename);
    if (it == lengths.end()) return 0;
    length_ = it->second;
    positionms = 0;
    if (++last_ == 0) ++last_;
    return openid = last_;
}

int64_t fakemediadevice::length(mediaid id) {
    return id != 0 && id == openid ? length_ : -1;
}

// Recorded before the checks, so refused calls show up in commands too. A negative start leaves
// the position as it is.
bool fakemediadevice::play(mediaid id, int64_t from) {
    commands.push_back("play " + std::to_string(from));
    if (id == 0 || id != openid || failplay) return false;
    if (from >= 0) positionms = from;
    return true;
}

int64_t fakemediadevice::position(mediaid id) {
    // Playing does not advance positionms by itself; a value set beyond the length is reported as
    // the length.
    return id != 0 && id == openid ? std::min(positionms, length_) : -1;
}

bool fakemediadevice::stop(mediaid id) {
    commands.push_back("stop");
    return id != 0 && id == openid;
}

bool fakemediadevice::close(mediaid id) {
    commands.push_back("close");
    if (id == 0 || id != openid) return false;
    openid = 0;
    return true;
}

std::shared_ptr<mediadevice> currentmediadevice() {
    if (current == nullptr) current = std::make_shared<filemediadevice>();
    return current;
}

// Whoever still holds the former device keeps it alive. Passing null makes the next
// currentmediadevice call create a new file-based one.
void usemediadevice(std::shared_ptr<mediadevice> device) {
    current = std::move(device);
}

} // namespace plat::sound
