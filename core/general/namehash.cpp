/*
 * Turns a name into a number by adding up its bytes, each weighted by its position from a constant
 * table; equal hashes do not prove equal names.
 */
#include "core/general/namehash.h"

#include <array>

namespace tolvex {

namespace {

constexpr int powercount = 257;

constexpr std::array<int64_t, powercount> makepowers() {
    std::array<int64_t, powercount> table{};
    // The largest entry, 256^4 x 10,000, is about 4.3 x 10^13, and a full sum of 255 weighted
    // bytes still fits in 64 bits.
    for (int64_t n = 0; n < powercount; ++n)
        table[static_cast<size_t>(n)] = n * n * n * n * 10000;
    return table;
}

// Built at compile time, so the hash is right before start-up has run.
constexpr std::array<int64_t, powercount> powers = makepowers();

} // namespace

int64_t powertable(int n) {
    return n >= 0 && n < powercount ? powers[static_cast<size_t>(n)] : 0;
}

int64_t namehash(const std::string& text) {
    const size_t n = text.size() < 256 ? text.size() : 256;
    int64_t sum = 0;
    // Position 0 has weight 0 and is skipped. "xab" gives 65 x 10,000 + 66 x 160,000 = 11,210,000.
    for (size_t i = 1; i < n; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
        sum += static_cast<int64_t>(c) * powers[i];
    }
    return sum;
}

void getnamehash(const std::string& text, int64_t& hash) {
    hash = namehash(text);
}

} // namespace tolvex
