/*
 * Converts between UTF-8, Windows-1252, Latin-1 and code points. nextutf8() is the strict decoder
 * on which validutf8() rests, and that check decides for a whole text whether forcodepoints()
 * reads it as UTF-8 or byte by byte. The converters for system texts feed on those code points.
 */
#include "platform/text/charset.h"

namespace plat {

namespace {

// Code points of the bytes 0x80..0x9F; the five holes keep their byte value.
constexpr char32_t cp1252high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                     0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

} // namespace

// Needs i < text.size(), since the first byte is read unchecked. i and cp change only on success.
bool nextutf8(std::string_view text, size_t& i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        cp = b0;
        ++i;
        return true;
    }
    // The lead byte gives the length, its payload bits and the smallest value that needs that
    // length.
    size_t len;
    char32_t u, minimum;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, u = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, u = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, u = b0 & 0x07, minimum = 0x10000;
    } else {
        return false;
    }
    // Checked before the loop, so text[i + k] stays inside the text.
    if (text.size() - i < len) return false;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return false;
        u = (u << 6) | (b & 0x3F);
    }
    // C0 80 decodes to 0, below the minimum of 0x80, and is refused as overlong.
    if (u < minimum || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return false;
    cp = u;
    i += len;
    return true;
}

bool validutf8(std::string_view text) {
    size_t i = 0;
    char32_t cp = 0;
    while (i < text.size())
        if (!nextutf8(text, i, cp)) return false;
    return true;
}

// Does not check u for surrogates or range. U+20AC takes the three-byte branch and gives E2 82 AC.
void appendutf8(std::string& out, char32_t u) {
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

char32_t cp1252tounicode(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? cp1252high[byte - 0x80] : byte;
}

// The table is searched only for what lies outside the ranges where byte and code point agree:
// U+20AC is found at k = 0 and gives 0x80.
int unicodetocp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int k = 0; k < 32; ++k)
        if (cp1252high[k] == cp) return 0x80 + k;
    return -1;
}

std::vector<char32_t> decodetext(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    forcodepoints(text, [&](char32_t cp) { out.push_back(cp); });
    return out;
}

// Valid UTF-8 is copied unchanged; only the Windows-1252 reading is encoded anew.
std::string systemtoutf8(std::string_view text) {
    if (validutf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    forcodepoints(text, [&](char32_t cp) { appendutf8(out, cp); });
    return out;
}

// Byte 0x80 read as Windows-1252 is U+20AC, above 255, so it becomes '?'.
std::string systemtolatin1(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    forcodepoints(text, [&](char32_t cp) { out += cp < 256 ? static_cast<char>(cp) : '?'; });
    return out;
}

// The cast to unsigned char keeps bytes from 0x80 up from turning into huge code points where char
// is signed.
std::string latin1toutf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char c : text) appendutf8(out, static_cast<unsigned char>(c));
    return out;
}

} // namespace plat
