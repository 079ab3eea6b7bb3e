// The case-insensitive name hash used by name lists and name/value stores to find names
// before comparing texts, and the table of fourth powers it weighs characters with.
#pragma once

#include <cstdint>
#include <string>

namespace tolvex {

// n^4 as a fixed-point value (x 10,000) for n in 0..256; 0 outside.
int64_t powertable(int n);

// Sum over the first 256 bytes of the upper-cased byte times the fourth power of its
// 0-based position, as a fixed-point value. The first byte weighs 0, so one-byte names
// hash to 0 and names that differ only in their first byte hash alike.
int64_t namehash(const std::string& text);
void getnamehash(const std::string& text, int64_t& hash);

} // namespace tolvex
