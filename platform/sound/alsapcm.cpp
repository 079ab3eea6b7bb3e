/*
 * Plays and records PCM sound through ALSA, with one detached worker thread per stream. openoutput
 * and openinput open and configure the PCM on the caller's thread, then share a state object
 * between the worker and the stream handed to the caller. The stream changes flags, queue or
 * counters under the state's lock and wakes the worker, which does the reading or writing and
 * finally closes the PCM. Because both sides hold the state by shared pointer, the stream may be
 * destroyed while its worker is still finishing. The done and filled callbacks run on the worker
 * without the lock, so they may call back into the stream.
 */
#include "platform/sound/alsapcm.h"

#include "platform/sound/synth.h"
#include "platform/sys/swallowed.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace plat::sound {

// A private copy of the global configuration with the device's own definitions added; the
// workers hold it as long as their PCM lives.
class alsaconfig {
public:
    // top stays null when copying the global configuration failed, and there is nothing to free
    // then.
    ~alsaconfig() {
        if (top != nullptr) snd_config_delete(top);
    }
    snd_config_t* top = nullptr;
};

namespace {

// A device that answers at once on every stream; 0.5 s of buffer in pieces of 50 ms.
constexpr unsigned buffermicroseconds = 500000;
// These are requests; the device may settle on values near them. At 44100 Hz they mean 2205 frames
// a period and 22050 in the buffer.
constexpr unsigned periodmicroseconds = 50000;
// Buffers an input may hand over before its owner gives one back (then the device overruns).
constexpr int inputsinflight = 2;

std::string alsaerror(const std::string& what, int code) {
    return what + ": " + snd_strerror(code);
}

// Opening in non-blocking mode makes a busy device fail at once, where a blocking open could wait
// for another program to let go. Without a configuration of its own the PCM name is looked up in
// the global one.
snd_pcm_t* openpcm(const std::string& name, const alsaconfig* config, snd_pcm_stream_t stream, std::string& error) {
    quietsoundlibraries();
    snd_pcm_t* pcm = nullptr;
    const int r = config != nullptr && config->top != nullptr
                      ? snd_pcm_open_lconf(&pcm, name.c_str(), stream, SND_PCM_NONBLOCK, config->top)
                      : snd_pcm_open(&pcm, name.c_str(), stream, SND_PCM_NONBLOCK);
    if (r < 0) {
        error = alsaerror("ALSA " + name, r);
        return nullptr;
    }
    return pcm;
}

// Sets the format and switches the PCM to blocking use by its worker. Closes it on failure.
bool setup(snd_pcm_t*& pcm, const pcmformat& format, snd_pcm_uframes_t& period, std::string& error) {
    // Each step runs only if all before it succeeded, so r keeps the first error and is reported
    // once at the end.
    snd_pcm_hw_params_t* hw = nullptr;
    int r = snd_pcm_hw_params_malloc(&hw);
    unsigned rate = unsigned(format.rate), buffertime = buffermicroseconds, periodtime = periodmicroseconds;
    if (r >= 0) r = snd_pcm_hw_params_any(pcm, hw);
    if (r >= 0) r = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    if (r >= 0) r = snd_pcm_hw_params_set_format(pcm, hw, format.bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE);
    if (r >= 0) r = snd_pcm_hw_params_set_channels(pcm, hw, unsigned(format.channels));
    // Permits ALSA to convert the sample rate in software where the hardware does not offer the
    // one asked for.
    if (r >= 0) r = snd_pcm_hw_params_set_rate_resample(pcm, hw, 1);
    if (r >= 0) r = snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr);
    if (r >= 0) r = snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &buffertime, nullptr);
    if (r >= 0) r = snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodtime, nullptr);
    if (r >= 0) r = snd_pcm_hw_params(pcm, hw);
    if (r >= 0) r = snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
    if (hw != nullptr) snd_pcm_hw_params_free(hw);
    // Non-blocking mode was for the open alone. From here on reads and writes should wait inside
    // the worker and not return -EAGAIN in a busy loop.
    if (r >= 0) r = snd_pcm_nonblock(pcm, 0);
    // With a period of zero the workers would ask for zero frames at a time and never get on.
    if (r >= 0 && period == 0) r = -EINVAL;
    if (r < 0) {
        // The name belongs to the PCM, so the message is built before the close.
        error = alsaerror("ALSA " + std::string(snd_pcm_name(pcm)) + " format", r);
        snd_pcm_close(pcm);
        pcm = nullptr;
        return false;
    }
    return true;
}

// The lock guards stop and the queue, flags and counters the derived states add. The remaining
// fields are set before the worker starts, and from then on the PCM is the worker's alone, so it
// uses them without the lock.
struct streamstate {
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    snd_pcm_t* pcm = nullptr;
    pcmformat format;
    snd_pcm_uframes_t period = 0;
    std::shared_ptr<alsaconfig> config;
    std::shared_ptr<alsapcm::counts> counts;
};

struct outstate : streamstate {
    std::deque<std::string> queue;
    bool draining = false;
    // Atomic because framesplayed reads it without taking the lock.
    std::atomic<uint64_t> played{0};
    std::function<void()> done;
};

struct instate : streamstate {
    size_t buffersize = 0;
    int inflight = 0;
    std::function<void(std::string)> filled;
};

// The frames a read or write moved: 0 after a wait or a mended underrun or overrun, -1 once
// the device is lost.
snd_pcm_sframes_t moved(snd_pcm_t* pcm, snd_pcm_sframes_t r) {
    // The wait is limited to 100 ms so that the caller's loop gets round to its stop flag even if
    // the device stays silent.
    if (r == -EAGAIN) {
        snd_pcm_wait(pcm, 100);
        return 0;
    }
    // snd_pcm_recover mends underruns, overruns, interrupted calls and suspends. It hands other
    // errors back, and those count as a lost device.
    if (r < 0) return snd_pcm_recover(pcm, int(r), 1) < 0 ? -1 : 0;
    return r;
}

// drop throws away what the device still holds. The counter goes up last, so whoever sees it
// change knows the PCM is closed.
void finish(streamstate& s, bool drop, std::atomic<int>& closed) {
    if (drop) snd_pcm_drop(s.pcm);
    snd_pcm_close(s.pcm);
    s.pcm = nullptr;
    ++closed;
}

void runoutput(const std::shared_ptr<outstate>& s) {
    const size_t frame = size_t(s->format.framebytes());
    uint64_t written = 0;
    for (;;) {
        std::string buffer;
        {
            std::unique_lock<std::mutex> g(s->lock);
            // Stop outranks everything. Draining ends the worker only once the queue is empty, so
            // buffers accepted before drain are still played.
            s->wake.wait(g, [&] { return s->stop || s->draining || !s->queue.empty(); });
            if (s->stop) break;
            if (s->queue.empty()) {
                // snd_pcm_drain blocks until the device has played out. Released first, the lock
                // leaves a late write free to be refused at once.
                g.unlock();
                snd_pcm_drain(s->pcm);
                break;
            }
            buffer = std::move(s->queue.front());
            s->queue.pop_front();
        }
        const char* at = buffer.data();
        snd_pcm_uframes_t left = buffer.size() / frame;
        // At most one period is written between two looks at stop, so a stop takes effect after
        // about 50 ms and not after a whole buffer.
        while (left > 0) {
            {
                std::lock_guard<std::mutex> g(s->lock);
                if (s->stop) break;
            }
            // After an underrun the piece is written again; a lost device drops the buffer.
            const snd_pcm_sframes_t r = moved(s->pcm, snd_pcm_writei(s->pcm, at, std::min(left, s->period)));
            if (r < 0) break;
            // A write may take fewer frames than offered, and 0 after a mended underrun, so the
            // position moves by what was accepted.
            at += size_t(r) * frame;
            left -= snd_pcm_uframes_t(r);
            written += uint64_t(r);
        }
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(s->pcm, &delay) < 0 || delay < 0) delay = 0;
        // The delay counts frames written but not yet heard: 8820 written with a delay of 2205
        // makes 6615 played. The value is stored before done runs, so the callback sees the new
        // position.
        s->played = written > uint64_t(delay) ? written - uint64_t(delay) : 0;
        // Runs for a buffer cut short by a stop or a lost device as well, so the owner gets one
        // call per buffer taken from the queue, possibly after the stream object is gone.
        s->done();
    }
    finish(*s, s->stop, s->counts->outputsclosed);
}

void runinput(const std::shared_ptr<instate>& s) {
    const size_t frame = size_t(s->format.framebytes());
    std::string buffer(s->buffersize, '\0');
    size_t have = 0;
    snd_pcm_start(s->pcm);
    for (;;) {
        {
            std::unique_lock<std::mutex> g(s->lock);
            // With two buffers out the worker stops reading until giveback lowers the count or the
            // stream is closed.
            s->wake.wait(g, [&] { return s->stop || s->inflight < inputsinflight; });
            if (s->stop) break;
        }
        // Stops at the end of the buffer: with 2205 frames to fill and a period of 1000 the reads
        // ask for 1000, 1000 and 205. Both sizes are whole frames, so at least one frame is asked
        // for.
        const auto want = std::min<snd_pcm_uframes_t>(s->period, (s->buffersize - have) / frame);
        // An overrun (the owner kept both buffers too long) loses what came meanwhile.
        const snd_pcm_sframes_t r = moved(s->pcm, snd_pcm_readi(s->pcm, buffer.data() + have, want));
        if (r < 0) break;
        have += size_t(r) * frame;
        // The owner gets full buffers only; a partly filled one is discarded when the stream stops
        // or the device is lost.
        if (have < s->buffersize) continue;
        {
            std::lock_guard<std::mutex> g(s->lock);
            // Counted before the callback, so that a giveback made from inside it finds the buffer
            // to take off.
            ++s->inflight;
        }
        s->filled(std::move(buffer));
        // The old contents were moved to the callback, so the buffer is given its full size again
        // before the next read writes into it.
        buffer.assign(s->buffersize, '\0');
        have = 0;
    }
    finish(*s, true, s->counts->inputsclosed);
}

class alsaout : public pcmoutstream {
public:
    explicit alsaout(std::shared_ptr<outstate> s) : s_(std::move(s)) {}
    ~alsaout() override {
        // After drain the worker finishes by itself. Setting stop here would cut off the sound
        // that is still queued.
        if (drained_) return;
        {
            std::lock_guard<std::mutex> g(s_->lock);
            s_->stop = true;
        }
        s_->wake.notify_all();
    }
    bool write(std::string data) override {
        // Cuts an incomplete last frame, which would shift the channels of all that follows: 10
        // bytes of 4-byte frames become 8.
        data.resize(data.size() / size_t(s_->format.framebytes()) * size_t(s_->format.framebytes()));
        {
            std::lock_guard<std::mutex> g(s_->lock);
            if (s_->stop || s_->draining) return false;
            s_->queue.push_back(std::move(data));
        }
        s_->wake.notify_all();
        return true;
    }
    void drain() override {
        {
            std::lock_guard<std::mutex> g(s_->lock);
            s_->draining = true;
        }
        drained_ = true;
        s_->wake.notify_all();
    }
    uint64_t framesplayed() const override { return s_->played; }

private:
    std::shared_ptr<outstate> s_;
    bool drained_ = false;
};

class alsain : public pcminstream {
public:
    explicit alsain(std::shared_ptr<instate> s) : s_(std::move(s)) {}
    // Only asks the worker to stop and does not wait for it, so filled may still be called once
    // after this returns. What the callback captures has to outlive that.
    ~alsain() override {
        {
            std::lock_guard<std::mutex> g(s_->lock);
            s_->stop = true;
        }
        s_->wake.notify_all();
    }
    void giveback() override {
        {
            std::lock_guard<std::mutex> g(s_->lock);
            // Surplus calls are ignored. A negative count would let more than two buffers out at a
            // time.
            if (s_->inflight > 0) --s_->inflight;
        }
        s_->wake.notify_all();
    }

private:
    std::shared_ptr<instate> s_;
};

} // namespace

// A faulty configuration text does not make construction fail. The message is kept, and both open
// methods return it without touching the device.
alsapcm::alsapcm(std::string pcmname, const std::string& configtext)
    : pcmname_(std::move(pcmname)), counts_(std::make_shared<counts>()) {
    quietsoundlibraries();
    if (configtext.empty()) return;
    config_ = std::make_shared<alsaconfig>();
    snd_config_t* global = nullptr;
    snd_input_t* in = nullptr;
    int r = snd_config_update_ref(&global);
    // The text is loaded into a copy, so its definitions stay private to this device and the
    // process-wide configuration is unchanged. The reference to the global tree is needed only for
    // the copying.
    if (r >= 0) r = snd_config_copy(&config_->top, global);
    if (global != nullptr) snd_config_unref(global);
    if (r >= 0) r = snd_input_buffer_open(&in, configtext.data(), ssize_t(configtext.size()));
    if (r >= 0) r = snd_config_load(config_->top, in);
    if (in != nullptr) snd_input_close(in);
    if (r < 0) configerror_ = alsaerror("ALSA configuration", r);
}

alsapcm::~alsapcm() = default;

std::unique_ptr<pcmoutstream> alsapcm::openoutput(const pcmformat& format, std::function<void()> done,
                                                  std::string& error) {
    try {
        if (!configerror_.empty()) {
            error = configerror_;
            return nullptr;
        }
        if (!format.valid()) {
            error = "the format is not playable";
            return nullptr;
        }
        auto s = std::make_shared<outstate>();
        s->pcm = openpcm(pcmname_, config_.get(), SND_PCM_STREAM_PLAYBACK, error);
        // setup closes the PCM when it fails, so nothing is left open on this way out.
        if (s->pcm == nullptr || !setup(s->pcm, format, s->period, error)) return nullptr;
        s->format = format;
        s->done = std::move(done);
        s->config = config_;
        s->counts = counts_;
        // The lambda's copy of s keeps the state, and with it the configuration, alive until the
        // worker has closed the PCM. All fields are set by now because the worker reads them
        // without the lock.
        std::thread([s] { runoutput(s); }).detach();
        return std::make_unique<alsaout>(std::move(s));
    } catch (...) {
        sys::swallowed();
        error = "the output could not start";
        return nullptr;
    }
}

std::unique_ptr<pcminstream> alsapcm::openinput(const pcmformat& format, int buffersize,
                                                std::function<void(std::string)> filled, std::string& error) {
    try {
        if (!configerror_.empty()) {
            error = configerror_;
            return nullptr;
        }
        // A buffer smaller than one frame would be rounded down to zero bytes below and could
        // never be filled.
        if (!format.valid() || buffersize < format.framebytes()) {
            error = "the format is not recordable";
            return nullptr;
        }
        auto s = std::make_shared<instate>();
        s->pcm = openpcm(pcmname_, config_.get(), SND_PCM_STREAM_CAPTURE, error);
        if (s->pcm == nullptr || !setup(s->pcm, format, s->period, error)) return nullptr;
        s->format = format;
        // Rounded down to whole frames: 1001 bytes of 4-byte frames become 1000.
        s->buffersize = size_t(buffersize) / size_t(format.framebytes()) * size_t(format.framebytes());
        s->filled = std::move(filled);
        s->config = config_;
        s->counts = counts_;
        std::thread([s] { runinput(s); }).detach();
        return std::make_unique<alsain>(std::move(s));
    } catch (...) {
        sys::swallowed();
        error = "the input could not start";
        return nullptr;
    }
}

// A trial open that is closed again at once. A device that another program holds exclusively
// counts as not opening.
bool alsacaptureopens() {
    quietsoundlibraries();
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0) return false;
    snd_pcm_close(pcm);
    return true;
}

} // namespace plat::sound
