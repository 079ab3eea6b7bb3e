// The ALSA back end: every stream has a worker thread that does all blocking reads and writes,
// in pieces no larger than one period. Opens never wait (a busy device answers at once); a
// drained output and a closed input finish on their worker, after the stream is gone.
#pragma once

#include "platform/sound/pcmdevice.h"

#include <atomic>

namespace plat::sound {

class alsaconfig;

class alsapcm : public pcmdevice {
public:
    // pcmname: the PCM to open ("default", "hw:1,0", or one that configtext defines).
    // configtext: ALSA configuration added to a copy of the global one; empty for the global one.
    explicit alsapcm(std::string pcmname = "default", const std::string& configtext = "");
    ~alsapcm() override;
    std::string name() const override { return "alsa:" + pcmname_; }
    std::unique_ptr<pcmoutstream> openoutput(const pcmformat& format, std::function<void()> done,
                                             std::string& error) override;
    std::unique_ptr<pcminstream> openinput(const pcmformat& format, int buffersize,
                                           std::function<void(std::string)> filled, std::string& error) override;

    // Streams whose worker has closed its PCM, counted for this device.
    int outputsclosed() const { return counts_->outputsclosed; }
    int inputsclosed() const { return counts_->inputsclosed; }

    struct counts {
        std::atomic<int> outputsclosed{0}, inputsclosed{0};
    };

private:
    std::string pcmname_;
    std::shared_ptr<alsaconfig> config_;
    std::string configerror_;
    std::shared_ptr<counts> counts_;
};

// Whether ALSA's "default" capture device opens now.
bool alsacaptureopens();

} // namespace plat::sound
