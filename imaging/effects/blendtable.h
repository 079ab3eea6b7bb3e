// The shared blend table: entry a x 65,536 + b x 256 + c holds value a with value b laid
// over it at alpha c, min((a x (255 - c) + b x c) div 255, 255). 16 MB, built once on first use.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

namespace tolvex {

class tblendtable {
public:
    // Builds the table the first time (once, whichever thread asks first); nil when memory runs out.
    const uint8_t* get();
    bool built() const { return table_ != nullptr; }
    int buildcount() const { return builds_; }

private:
    std::once_flag once_;
    std::unique_ptr<uint8_t[]> table_;
    int builds_ = 0;
};

inline uint8_t blendvalue(const uint8_t* table, int a, int b, int c) {
    return table[(a << 16) | (b << 8) | c];
}

// The table of the image-services object.
const uint8_t* blendtable();

} // namespace tolvex
