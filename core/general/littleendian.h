// Little-endian integers in byte strings, as the program's own formats store them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace tolvex {

// Appends the value's bytes, lowest first.
template <class T> void putle(std::string& s, T v) {
    auto u = static_cast<std::make_unsigned_t<T>>(v);
    for (size_t i = 0; i < sizeof(T); ++i)
        s += static_cast<char>((u >> (8 * i)) & 0xFF);
}

// Writes the value's bytes over those at the 0-based position; the string must hold them.
template <class T> void setle(std::string& s, size_t at, T v) {
    auto u = static_cast<std::make_unsigned_t<T>>(v);
    for (size_t i = 0; i < sizeof(T); ++i)
        s[at + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

// Reads the value at the 0-based position; bytes past the end count as 0.
template <class T> T getle(const std::string& s, size_t at) {
    std::make_unsigned_t<T> u = 0;
    for (size_t i = 0; i < sizeof(T) && at + i < s.size(); ++i)
        u |= static_cast<std::make_unsigned_t<T>>(static_cast<uint8_t>(s[at + i])) << (8 * i);
    return static_cast<T>(u);
}

} // namespace tolvex
