// The reversible text scrambler and the byte-add scrambler under it.
//
// A scrambled text is: one byte n + 14 (n = length of the one-time key, 10..50), the one-time key
// scrambled with the fixed key, then the text scrambled with the one-time key. The text-safe
// form (0) uses the wrap-around modes and doubles every single quote afterwards; the plain form
// (1) uses the modular modes. The text-safe form restores only bytes of 14 or more.
#pragma once

#include <string>

namespace tolvex {

// direction 1 scrambles, 0 unscrambles; form 0 text-safe, 1 plain. A malformed scrambled text
// (first byte below 14, or shorter than it says) gives an empty result.
void scramble(const std::string& text, int direction, int form, std::string& result);
void scrambletext(const std::string& text, int direction, std::string& result);
std::string makeonetimekey();

// The fixed key; the built-in one unless the program sets another.
const std::string& scramblerkey();
void setscramblerkey(const std::string& key);

// Adds (mode 0, 2) or subtracts (1, 3) the repeated key byte by byte; modes 0/1 modulo 256,
// 2/3 wrapping within 14..255. An empty key takes the built-in one; other modes change nothing.
std::string bytescramble(const std::string& text, const std::string& key, int mode);
// The same without the built-in key: an empty key with a non-empty text stores nothing.
void bytescrambleinto(const std::string& text, const std::string& key, int mode, std::string& result);

} // namespace tolvex
