// PCM back ends. A device opens output streams, which play the buffers written to them and
// report each one played, and input streams, which fill buffers of a fixed size and hand each
// one over. Reports may come from any thread; the PCM module (pcm.h) carries them to the
// user-interface thread. Samples are interleaved: 8-bit unsigned or 16-bit signed little-endian.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::sound {

struct pcmformat {
    int rate = 44100;
    int bits = 16;
    int channels = 2;
    int framebytes() const { return bits / 8 * channels; }
    // 8 or 16 bits, 1 or 2 channels, 1,000 to 192,000 frames a second.
    bool valid() const;
    bool operator==(const pcmformat&) const = default;
};

// The byte a silent sample of that depth is made of.
inline char silencebyte(int bits) {
    return bits == 8 ? char(0x80) : char(0);
}

class pcmoutstream {
public:
    // Dropping a stream that was not drained stops it at once; what it holds is lost.
    virtual ~pcmoutstream() = default;
    // Queues the whole frames of data; false when the device went away.
    virtual bool write(std::string data) = 0;
    // Plays what it holds, then closes the device by itself; the stream may be dropped at once.
    virtual void drain() = 0;
    virtual uint64_t framesplayed() const = 0;
};

class pcminstream {
public:
    // Closes at once; buffers being filled are dropped.
    virtual ~pcminstream() = default;
    // A delivered buffer is back with its owner's device, which may fill another.
    virtual void giveback() {}
};

class pcmdevice {
public:
    virtual ~pcmdevice() = default;
    virtual std::string name() const = 0;
    // nullptr with a reason in error when the device does not open. done runs once per buffer played.
    virtual std::unique_ptr<pcmoutstream> openoutput(const pcmformat& format, std::function<void()> done,
                                                     std::string& error) = 0;
    // filled receives every buffer of buffersize bytes (rounded down to whole frames).
    virtual std::unique_ptr<pcminstream> openinput(const pcmformat& format, int buffersize,
                                                   std::function<void(std::string)> filled, std::string& error) = 0;
};

// Output plays nothing in real time (each buffer is reported after its duration, on the
// event loop's timers); input does not open.
class nullpcm : public pcmdevice {
public:
    std::string name() const override { return "null"; }
    std::unique_ptr<pcmoutstream> openoutput(const pcmformat& format, std::function<void()> done,
                                             std::string& error) override;
    std::unique_ptr<pcminstream> openinput(const pcmformat& format, int buffersize,
                                           std::function<void(std::string)> filled, std::string& error) override;
};

// For tests, on one thread. Each step() is one step of a fake clock: every open output plays
// the oldest buffer it holds, and every open input is handed the next buffer of the bytes the
// test gave (silence once they run out). A drained output closes once it holds nothing.
class memorypcm : public pcmdevice {
public:
    memorypcm();
    std::string name() const override { return "memory"; }
    std::unique_ptr<pcmoutstream> openoutput(const pcmformat& format, std::function<void()> done,
                                             std::string& error) override;
    std::unique_ptr<pcminstream> openinput(const pcmformat& format, int buffersize,
                                           std::function<void(std::string)> filled, std::string& error) override;

    void step(int steps = 1);
    void giveinput(const std::string& bytes);

    struct output {
        pcmformat format;
        std::deque<std::string> held;
        std::string played;
        std::vector<size_t> writes; // the size of every write, in order
        size_t mostheld = 0;
        bool draining = false;
        bool closed = false;
        std::function<void()> done;
    };
    struct input {
        pcmformat format;
        int buffersize = 0;
        int delivered = 0;
        bool closed = false;
        std::function<void(std::string)> filled;
    };

    // Every output and input opened so far, oldest first.
    const std::vector<std::shared_ptr<output>>& outputs() const { return state_->outputs; }
    const std::vector<std::shared_ptr<input>>& inputs() const { return state_->inputs; }
    // All bytes played by every output, in the order they were played.
    const std::string& played() const { return state_->played; }
    int openoutputs() const; // not closed yet, draining ones included
    int openinputs() const;

    bool failoutput = false, failinput = false;
    int outputattempts = 0, inputattempts = 0;

private:
    struct shared {
        std::vector<std::shared_ptr<output>> outputs;
        std::vector<std::shared_ptr<input>> inputs;
        std::string pending; // input bytes not delivered yet
        std::string played;
    };
    std::shared_ptr<shared> state_;
};

} // namespace plat::sound
