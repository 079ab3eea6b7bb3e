// Small text codecs: IPv4 addresses as text, byte buffers, hexadecimal digits, percent and URL
// escapes, HTML escaping, and the routines every caption and hover text passes through.
#pragma once

#include <cstdint>
#include <string>

namespace tolvex {

// IPv4 addresses keep the first octet in the low byte (the byte order of a socket address).
std::string iptotext(uint32_t address);
// "localhost" reads as 127.0.0.1. True only when four parts stood before the end of the text;
// the address holds what was read either way (missing octets 0, each octet clamped to 0..255).
bool parseip(const std::string& text, uint32_t& address);
uint32_t texttoip(const std::string& text);

// Exactly n bytes of memory; zbuftostr stops before the first byte 0.
std::string buftostr(const void* memory, int n);
std::string zbuftostr(const void* memory, int n);
// Zero-fills the buffer, then copies min(text length, size) bytes; no terminator when full.
void strtobuf(const std::string& text, void* buffer, int size);
void strtobufref(const std::string& text, void* buffer, int size);
void strtozbuf(const std::string& text, void* buffer, int size);
// Copies the n bytes at the 1-based position (raised to 1) when they lie within the first
// length bytes of data (all of it for a length below 1), and advances the position.
bool readbytesupto(int& position, int length, const std::string& data, void* buffer, int n);
bool readbytes(int& position, const std::string& data, void* buffer, int n);

std::string hexdigit(int value); // "0".."F"; above 15 gives "F"
std::string bytetohex(uint8_t value);
int hexvalue(char c);                   // 0 for anything but a hex digit
int hextobyte(const std::string& text); // one or two digits; any other length 0

void percentescape(std::string& text);
bool needsurlencode(const std::string& text);
void urlencode(std::string& text, bool keepslash);
std::string urlencodedkeep(const std::string& text, bool keepslash);
std::string urlencoded(const std::string& text);
void urlencodeinplace(std::string& text);
// "%" and two characters become one byte, "+" a blank. An escape cut short by the end of the
// text is dropped, keeping every byte before it.
void urldecode(std::string& text);
std::string urldecoded(const std::string& text);
void htmlescape(std::string& text);
std::string htmlescaped(const std::string& text);
// Only the four characters that can end a quoted attribute or open markup ("&", "<", ">" and the
// double quote) become entities; every other byte stays, blanks and quotes included.
std::string attributeescaped(const std::string& text);
void htmlunescape(std::string& text);

// "<" and ">" become "{" and "}" so that the text cannot form page markup.
std::string escapemarkup(const std::string& text);
std::string captiontext(const std::string& text);
std::string safecaptiontext(const std::string& text);
std::string hinttext(const std::string& text);

} // namespace tolvex
