// Character conversions the window layer needs at its edges: key characters, clipboard texts.
#pragma once

#include <cstdint>
#include <string>

namespace plat::win::detail {

// The Windows-1252 byte for a Unicode code point; -1 when the code page lacks it.
int unicodetocp1252(uint32_t u);
// The code point of a Windows-1252 byte (the five unassigned bytes map to themselves).
uint32_t cp1252tounicode(uint8_t b);
bool validutf8(const std::string& s);
// A system text (UTF-8 where valid, else Windows-1252) as UTF-8 and as Latin-1 ('?' for what
// Latin-1 lacks).
std::string systemtoutf8(const std::string& s);
std::string systemtolatin1(const std::string& s);
std::string latin1toutf8(const std::string& s);

} // namespace plat::win::detail
