// A 16-bit PCM WAVE file written as it grows: the samples go to a temporary file beside the
// target, and finishing puts the final sizes into the header and renames it into place, so a
// failed or unfinished render never leaves a half file under the target's name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace plat::sound {

class wavwriter {
public:
    wavwriter() = default;
    wavwriter(const wavwriter&) = delete;
    wavwriter& operator=(const wavwriter&) = delete;
    ~wavwriter(); // an unfinished file is dropped

    bool begin(const std::string& path, uint32_t rate, uint16_t channels);
    // Interleaved samples, frames x channels of them.
    bool write(const int16_t* samples, size_t frames);
    bool finish();
    void abandon();

    bool active() const { return file_ != nullptr; }
    uint64_t frames() const { return frames_; }
    const std::string& error() const { return error_; }

private:
    bool writeheader();

    std::FILE* file_ = nullptr;
    std::string path_, temp_, error_;
    uint32_t rate_ = 44100;
    uint16_t channels_ = 2;
    uint64_t frames_ = 0;
    bool failed_ = false;
};

} // namespace plat::sound
