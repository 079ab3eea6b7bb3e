// The system's texts are bytes: UTF-8 where the bytes form valid UTF-8, else Windows-1252
// byte by byte. These conversions are the one place that decides how a text reads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Decodes the UTF-8 sequence at i and moves i past it; false for an invalid one (overlong,
// surrogate, beyond U+10FFFF or cut short), leaving i where it was.
bool nextutf8(std::string_view text, size_t& i, char32_t& cp);
bool validutf8(std::string_view text);
void appendutf8(std::string& out, char32_t cp);

// The code point of a Windows-1252 byte; the five unassigned bytes keep their value.
char32_t cp1252tounicode(unsigned char byte);
// The Windows-1252 byte for a code point; -1 when the code page lacks it.
int unicodetocp1252(char32_t cp);

// Calls fn with each code point of a system text.
template <class F> void forcodepoints(std::string_view text, F&& fn) {
    if (!validutf8(text)) {
        for (char c : text) fn(cp1252tounicode(static_cast<unsigned char>(c)));
        return;
    }
    size_t i = 0;
    char32_t cp = 0;
    while (i < text.size() && nextutf8(text, i, cp)) fn(cp);
}

std::vector<char32_t> decodetext(std::string_view text);
// A system text as UTF-8, and as Latin-1 with '?' for what Latin-1 lacks.
std::string systemtoutf8(std::string_view text);
std::string systemtolatin1(std::string_view text);
std::string latin1toutf8(std::string_view text);

} // namespace plat
