#include "platform/sound/wavwriter.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace plat::sound {

namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void puttag(std::vector<uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

wavwriter::~wavwriter() {
    abandon();
}

bool wavwriter::begin(const std::string& path, uint32_t rate, uint16_t channels) {
    abandon();
    path_ = path;
    temp_ = path + ".tmp" + std::to_string(::getpid());
    rate_ = rate;
    channels_ = channels;
    frames_ = 0;
    failed_ = false;
    error_.clear();
    file_ = std::fopen(temp_.c_str(), "wb");
    if (file_ == nullptr) {
        error_ = "cannot write " + temp_ + ": " + std::strerror(errno);
        return false;
    }
    return writeheader();
}

bool wavwriter::writeheader() {
    // Sizes beyond 32 bits cannot be expressed; callers cap their length well below that.
    const uint64_t bytes = frames_ * channels_ * 2;
    const uint32_t data = bytes > 0xFFFFFFDBu ? 0xFFFFFFDBu : uint32_t(bytes);
    std::vector<uint8_t> h;
    puttag(h, "RIFF");
    put32(h, 36 + data);
    puttag(h, "WAVE");
    puttag(h, "fmt ");
    put32(h, 16);
    put16(h, 1); // PCM
    put16(h, channels_);
    put32(h, rate_);
    put32(h, rate_ * channels_ * 2);
    put16(h, channels_ * 2);
    put16(h, 16);
    puttag(h, "data");
    put32(h, data);
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h.data(), 1, h.size(), file_) != h.size() ||
        std::fseek(file_, 0, SEEK_END) != 0) {
        failed_ = true;
        error_ = "cannot write " + temp_;
    }
    return !failed_;
}

bool wavwriter::write(const int16_t* samples, size_t frames) {
    if (file_ == nullptr || failed_) return false;
    std::vector<uint8_t> out;
    out.reserve(frames * channels_ * 2);
    for (size_t i = 0; i < frames * channels_; ++i)
        put16(out, uint16_t(samples[i]));
    if (std::fwrite(out.data(), 1, out.size(), file_) != out.size()) {
        failed_ = true;
        error_ = "cannot write " + temp_;
        return false;
    }
    frames_ += frames;
    return true;
}

bool wavwriter::finish() {
    if (file_ == nullptr) return false;
    bool ok = writeheader();
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok && std::rename(temp_.c_str(), path_.c_str()) != 0) {
        error_ = "cannot rename " + temp_ + " to " + path_ + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) std::remove(temp_.c_str());
    return ok;
}

void wavwriter::abandon() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    std::remove(temp_.c_str());
}

} // namespace plat::sound
