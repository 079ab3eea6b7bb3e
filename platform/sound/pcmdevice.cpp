/*
 * Implements two back ends that need no sound hardware. The null one turns each written buffer
 * into a timer that fires when the buffer would have finished playing; the memory one queues
 * buffers until step() plays them. In both, the stream handed to the caller is a thin owner of
 * shared state, which timers or the device also hold, so a drained stream can be dropped while its
 * buffers play out. The destructor tells the two endings apart: drained streams go on, others
 * stop.
 */
#include "platform/sound/pcmdevice.h"

#include "platform/app/app.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

namespace plat::sound {

// A valid format has a frame of 1 to 4 bytes and a nonzero rate, which the divisions by
// framebytes() and rate below depend on.
bool pcmformat::valid() const {
    return (bits == 8 || bits == 16) && (channels == 1 || channels == 2) && rate >= 1000 && rate <= 192000;
}

namespace {

// Rounds down to whole frames: 10 bytes of 16-bit stereo, at 4 bytes a frame, give 8. The lower
// bound of 1 keeps the division defined for a format without a frame size.
size_t wholeframes(size_t bytes, const pcmformat& format) {
    const size_t frame = size_t(std::max(format.framebytes(), 1));
    return bytes / frame * frame;
}

// ---- null

struct nullstate {
    std::mutex lock;
    pcmformat format;
    std::function<void()> done;
    // The moment the last queued buffer ends; guarded by lock. The two atomics below are used
    // without it.
    std::chrono::steady_clock::time_point busyuntil{};
    std::atomic<uint64_t> frames{0};
    std::atomic<bool> stopped{false};
};

class nullout : public pcmoutstream {
public:
    explicit nullout(std::shared_ptr<nullstate> state) : state_(std::move(state)) {}
    ~nullout() override {
        if (!drained_) state_->stopped = true;
    }
    bool write(std::string data) override {
        using namespace std::chrono;
        const uint64_t frames = wholeframes(data.size(), state_->format) / uint64_t(state_->format.framebytes());
        // 17640 bytes of 16-bit stereo are 4410 frames, which at 44100 a second last 100000
        // microseconds.
        const auto length = microseconds(frames * 1000000 / uint64_t(state_->format.rate));
        const auto now = steady_clock::now();
        uint32_t wait = 0;
        {
            std::lock_guard<std::mutex> g(state_->lock);
            // Buffers play one after another: two of 100 ms written at the same moment wait 100
            // and 200 ms. After a pause busyuntil lies in the past, so the count starts from now.
            state_->busyuntil = std::max(now, state_->busyuntil) + length;
            // Rounded up so that no report comes early, and at least 1 ms, so a write without a
            // whole frame is still reported.
            wait = uint32_t(std::max<int64_t>(ceil<milliseconds>(state_->busyuntil - now).count(), 1));
        }
        plat::app::settimer(wait, false, [state = state_, frames] {
            if (state->stopped) return;
            // Added before the report, so a callback that asks for the position finds this buffer
            // included.
            state->frames += frames;
            state->done();
        });
        return true;
    }
    void drain() override { drained_ = true; }
    uint64_t framesplayed() const override { return state_->frames; }

private:
    std::shared_ptr<nullstate> state_;
    bool drained_ = false;
};

// ---- memory

class memoryout : public pcmoutstream {
public:
    explicit memoryout(std::shared_ptr<memorypcm::output> out) : out_(std::move(out)) {}
    ~memoryout() override {
        // A draining output keeps its buffers, and step() plays them and closes it. The record
        // itself stays in the device's list, where a test can still read it.
        if (out_->draining) return;
        out_->held.clear();
        out_->closed = true;
    }
    bool write(std::string data) override {
        if (out_->closed) return false;
        data.resize(wholeframes(data.size(), out_->format));
        out_->writes.push_back(data.size());
        out_->held.push_back(std::move(data));
        out_->mostheld = std::max(out_->mostheld, out_->held.size());
        return true;
    }
    void drain() override {
        out_->draining = true;
        // With nothing held there is nothing to wait for; otherwise step() closes it after the
        // last buffer.
        if (out_->held.empty()) out_->closed = true;
    }
    uint64_t framesplayed() const override { return out_->played.size() / size_t(out_->format.framebytes()); }

private:
    std::shared_ptr<memorypcm::output> out_;
};

class memoryin : public pcminstream {
public:
    explicit memoryin(std::shared_ptr<memorypcm::input> in) : in_(std::move(in)) {}
    ~memoryin() override { in_->closed = true; }

private:
    std::shared_ptr<memorypcm::input> in_;
};

} // namespace

std::unique_ptr<pcmoutstream> nullpcm::openoutput(const pcmformat& format, std::function<void()> done,
                                                  std::string& error) {
    if (!format.valid()) {
        error = "the format is not playable";
        return nullptr;
    }
    auto state = std::make_shared<nullstate>();
    state->format = format;
    state->done = std::move(done);
    return std::make_unique<nullout>(std::move(state));
}

std::unique_ptr<pcminstream> nullpcm::openinput(const pcmformat&, int, std::function<void(std::string)>,
                                                std::string& error) {
    error = "no input device";
    return nullptr;
}

memorypcm::memorypcm() : state_(std::make_shared<shared>()) {}

std::unique_ptr<pcmoutstream> memorypcm::openoutput(const pcmformat& format, std::function<void()> done,
                                                    std::string& error) {
    ++outputattempts;
    if (failoutput || !format.valid()) {
        error = failoutput ? "the open was refused" : "the format is not playable";
        return nullptr;
    }
    auto out = std::make_shared<output>();
    out->format = format;
    out->done = std::move(done);
    // Shared by the device and the stream. Entries are not removed on close, so step() has to skip
    // the closed ones.
    state_->outputs.push_back(out);
    return std::make_unique<memoryout>(std::move(out));
}

std::unique_ptr<pcminstream> memorypcm::openinput(const pcmformat& format, int buffersize,
                                                  std::function<void(std::string)> filled, std::string& error) {
    ++inputattempts;
    if (failinput || !format.valid() || buffersize < format.framebytes()) {
        error = failinput ? "the open was refused" : "the format is not recordable";
        return nullptr;
    }
    auto in = std::make_shared<input>();
    in->format = format;
    // For 4-byte frames a buffersize of 10 becomes 8. The check above guarantees that one frame is
    // left.
    in->buffersize = int(wholeframes(size_t(buffersize), format));
    in->filled = std::move(filled);
    state_->inputs.push_back(in);
    return std::make_unique<memoryin>(std::move(in));
}

void memorypcm::giveinput(const std::string& bytes) {
    // One queue serves all inputs: two open inputs take successive pieces of it, not the same
    // bytes.
    state_->pending += bytes;
}

void memorypcm::step(int steps) {
    auto keep = state_; // a report may replace the device
    for (int s = 0; s < steps; ++s) {
        // A copy, because a report may open another output and grow the list during the loop. That
        // output first plays in the next step.
        const auto outs = keep->outputs;
        for (const auto& out : outs) {
            if (out->closed) continue;
            if (!out->held.empty()) {
                const std::string buffer = std::move(out->held.front());
                // Taken off the queue before the report, so the callback may write to or close
                // this stream.
                out->held.pop_front();
                out->played += buffer;
                keep->played += buffer;
                if (out->done) out->done();
            }
            if (out->draining && out->held.empty()) out->closed = true;
        }
        const auto ins = keep->inputs;
        for (const auto& in : ins) {
            if (in->closed) continue;
            // With 6 bytes pending and a buffersize of 4, the first buffer gets 4 bytes and the
            // second gets 2 followed by 2 bytes of silence.
            std::string buffer = keep->pending.substr(0, size_t(in->buffersize));
            keep->pending.erase(0, buffer.size());
            buffer.resize(size_t(in->buffersize), silencebyte(in->format.bits));
            ++in->delivered;
            if (in->filled) in->filled(std::move(buffer));
        }
    }
}

int memorypcm::openoutputs() const {
    return int(std::count_if(state_->outputs.begin(), state_->outputs.end(), [](auto& o) { return !o->closed; }));
}

int memorypcm::openinputs() const {
    return int(std::count_if(state_->inputs.begin(), state_->inputs.end(), [](auto& i) { return !i->closed; }));
}

} // namespace plat::sound
