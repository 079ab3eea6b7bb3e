// Whole-string zlib: one text compressed or inflated in place, without markers or progress.
// The same engine runs behind the data I/O service's packing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Inflating outside data never produces more than this many bytes (a build setting).
#ifndef TOLVEX_MAX_INFLATED
#define TOLVEX_MAX_INFLATED (1024LL * 1024 * 1024)
#endif

#include "core/services/objectex.h"

namespace tolvex {

constexpr int64_t maxinflated = TOLVEX_MAX_INFLATED;

// What inflating outside data may produce in this process: maxinflated, or less once set
// lower (a test does, to reach the cap without producing a gigabyte).
int64_t inflationcap();
void setinflationcap(int64_t bytes);

// Deflates (level 1, zlib header and checksum) or inflates the whole text in place. pump runs
// after each refill of the output buffer and may be empty. On failure the text is emptied.
bool zlibprocess(std::string& text, bool compress, const std::function<void()>& pump);
// The same from input into output, which begins with prefix; output is empty on failure.
// Inflation fails once it would produce more than limit bytes (never more than maxinflated),
// and then sets overlimit.
bool zlibrun(std::string_view input, std::string& output, bool compress, const std::function<void()>& pump,
             const std::string& prefix, int64_t limit = inflationcap(), bool* overlimit = nullptr);

// The first count bytes (or fewer) that inflating the input gives, so that a header can be
// read without inflating the whole; false when nothing inflates.
bool zlibhead(std::string_view input, size_t count, std::string& output);

class tzof : public tobjectex {
public:
    tzof() = default;
    ~tzof() override = default;
    // On failure the text is emptied and the error is "Out of memory".
    bool process(std::string& text, std::string& error, bool compress);
};

} // namespace tolvex
