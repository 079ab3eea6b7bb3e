// A stream over a string variable that its caller owns: the picture codecs read and write
// images held in strings through it. Every write shows in the caller's variable at once.
#pragma once

#include <cstdint>
#include <string>

namespace tolvex {

class tstreamstr {
public:
    // The variable must outlive the stream; nullptr makes every operation answer 0.
    explicit tstreamstr(std::string* target);
    virtual ~tstreamstr();

    // Copies up to count bytes from the position; answers how many.
    virtual int32_t read(void* buffer, int32_t count);
    // Writes count bytes at the position and ends the string right after them.
    virtual int32_t write(const void* buffer, int32_t count);
    // origin 0: from the start, 1: from the position, 2: back from the end. Clamped to the string.
    virtual int32_t seek(int32_t offset, int origin);
    virtual void setsize(int32_t size);

    int32_t position() const { return position_; }
    int32_t size() const;

private:
    int32_t position_ = 0;
    std::string* target_;
};

} // namespace tolvex
