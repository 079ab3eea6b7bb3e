/*
 * Converts strings and single characters between UTF-8, Windows-1252 and Latin-1. The system text
 * conversions pass through forcodepoints, which first decides the encoding of the whole string and
 * then hands out code points one at a time for the caller to encode. nextutf8 is the one judge of
 * valid UTF-8, used both for that decision and for the decoding, so the two cannot disagree.
 */
#include "platform/win/text.h"

namespace plat::win::detail {

namespace {

// Code points of the bytes 0x80..0x9F; 0 where the code page leaves a byte unassigned.
constexpr uint16_t cp1252high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// U+20AC takes the three-byte branch and becomes E2 82 AC. The value is not checked, so surrogates
// and numbers beyond U+10FFFF must be kept out by the caller.
void pututf8(std::string& out, uint32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

// Decodes one UTF-8 sequence at i; answers false for an invalid one (overlong, surrogate,
// beyond U+10FFFF or cut short).
bool nextutf8(const std::string& s, size_t& i, uint32_t& u) {
    // Needs i < s.size(). On failure i stays where it was, but u may hold a partial value.
    const auto b0 = static_cast<uint8_t>(s[i]);
    if (b0 < 0x80) {
        u = b0;
        ++i;
        return true;
    }
    int len = 0;
    // The smallest value that needs this length. C0 80 decodes to 0, which is below 0x80, so it is
    // rejected as overlong.
    uint32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, u = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, u = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, u = b0 & 0x07, min = 0x10000;
    } else {
        return false;
    }
    // Must come before the loop, which reads the continuation bytes without checking bounds.
    if (i + len > s.size()) return false;
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<uint8_t>(s[i + k]);
        if ((b & 0xC0) != 0x80) return false;
        u = (u << 6) | (b & 0x3F);
    }
    if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return false;
    i += len;
    return true;
}

// The choice is made once for the whole string: a single invalid byte makes even its well-formed
// UTF-8 sequences read as Windows-1252, one character per byte. C3 A9 alone gives U+00E9, but C3
// A9 FF gives three characters.
template <typename F> void forcodepoints(const std::string& s, F f) {
    if (validutf8(s)) {
        size_t i = 0;
        uint32_t u = 0;
        while (i < s.size() && nextutf8(s, i, u))
            f(u);
    } else {
        for (char c : s)
            f(cp1252tounicode(static_cast<uint8_t>(c)));
    }
}

} // namespace

// Not an exact inverse of cp1252tounicode: byte 0x81 maps to U+0081, but U+0081 maps back to -1.
int unicodetocp1252(uint32_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<int>(u);
    for (int k = 0; k < 32; ++k)
        if (cp1252high[k] != 0 && cp1252high[k] == u) return 0x80 + k;
    return -1;
}

uint32_t cp1252tounicode(uint8_t b) {
    if (b >= 0x80 && b <= 0x9F && cp1252high[b - 0x80] != 0) return cp1252high[b - 0x80];
    return b;
}

bool validutf8(const std::string& s) {
    size_t i = 0;
    uint32_t u = 0;
    while (i < s.size())
        if (!nextutf8(s, i, u)) return false;
    return true;
}

std::string systemtoutf8(const std::string& s) {
    if (validutf8(s)) return s;
    std::string out;
    out.reserve(s.size() + s.size() / 4);
    forcodepoints(s, [&](uint32_t u) { pututf8(out, u); });
    return out;
}

std::string systemtolatin1(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    // The test is on the code point, not the byte: a Windows-1252 0x80 becomes U+20AC and so '?'.
    forcodepoints(s, [&](uint32_t u) { out += u < 256 ? static_cast<char>(u) : '?'; });
    return out;
}

std::string latin1toutf8(const std::string& s) {
    std::string out;
    out.reserve(s.size() + s.size() / 4);
    for (char c : s)
        pututf8(out, static_cast<uint8_t>(c));
    return out;
}

} // namespace plat::win::detail
