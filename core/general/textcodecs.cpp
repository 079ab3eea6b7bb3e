/*
 * Converts between raw values and text one byte at a time: IPv4 numbers, memory buffers, hex
 * digits, URL escapes, HTML entities and caption text. The in-place escapers build a second string
 * and move it over their argument, and wrappers such as urlencoded and htmlescaped copy their
 * input and hand the copy to them. URL decoding goes through hextobyte, and HTML decoding through
 * two constant name tables. No state is kept between calls. Malformed input is mostly clamped,
 * read as zero or left as text, while parseip and readbytesupto report failure in their result.
 */
#include "core/general/textcodecs.h"

#include "core/general/numbers.h"
#include "core/general/textroutines.h"
#include "core/general/textsplit.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tolvex {

namespace {

bool isdigitbyte(char c) {
    return c >= '0' && c <= '9';
}

// The unsigned parameter keeps both table indexes within 0..15 even for bytes of 128 and above.
// For example "+" (43) gives "%2B".
std::string byteashex(unsigned char c) {
    static const char digits[] = "0123456789ABCDEF";
    return {'%', digits[c >> 4], digits[c & 15]};
}

} // namespace

std::string iptotext(uint32_t address) {
    std::string out;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) out += '.';
        out += std::to_string((address >> (8 * i)) & 255);
    }
    return out;
}

bool parseip(const std::string& text, uint32_t& address) {
    std::string s = sametext(text, "localhost") ? std::string("127.0.0.1") : text;
    s += '.';
    address = 0;
    int parts = 0;
    size_t start = 0;
    while (parts < 4) {
        const size_t dot = s.find('.', start);
        if (dot == std::string::npos) break;
        const int octet = std::clamp(texttoint(s.substr(start, dot - start)), 0, 255);
        // The cast comes before the shift because an octet of 128 or more moved up 24 bits does
        // not fit a signed int.
        address |= static_cast<uint32_t>(octet) << (8 * parts);
        ++parts;
        start = dot + 1;
    }
    return parts == 4;
}

// Drops parseip's verdict, so a text with too few parts still gives the octets that were read.
// Call parseip directly where that difference matters.
uint32_t texttoip(const std::string& text) {
    uint32_t address = 0;
    parseip(text, address);
    return address;
}

std::string buftostr(const void* memory, int n) {
    if (memory == nullptr || n <= 0) return {};
    return std::string(static_cast<const char*>(memory), static_cast<size_t>(n));
}

// The search is bounded by n, so memory without a zero byte is not read past its end; then all n
// bytes are returned.
std::string zbuftostr(const void* memory, int n) {
    if (memory == nullptr || n <= 0) return {};
    const auto* p = static_cast<const char*>(memory);
    const void* nul = std::memchr(p, 0, static_cast<size_t>(n));
    return std::string(p, nul ? static_cast<const char*>(nul) - p : n);
}

void strtobuf(const std::string& text, void* buffer, int size) {
    if (buffer == nullptr || size <= 0) return;
    std::memset(buffer, 0, static_cast<size_t>(size));
    std::memcpy(buffer, text.data(), std::min(text.size(), static_cast<size_t>(size)));
}

void strtobufref(const std::string& text, void* buffer, int size) {
    strtobuf(text, buffer, size);
}
void strtozbuf(const std::string& text, void* buffer, int size) {
    strtobuf(text, buffer, size);
}

bool readbytesupto(int& position, int length, const std::string& data, void* buffer, int n) {
    if (n <= 0) return false;
    if (position < 1) position = 1;
    const long long limit = (length < 1) ? static_cast<long long>(data.size())
                                         : std::min<long long>(length, static_cast<long long>(data.size()));
    // Summed in long long so that a large position or n cannot overflow int. With 10 bytes of data
    // and n = 4, position 7 passes (6 + 4 = 10) and position 8 fails. On failure the buffer is
    // untouched and the position moves only if it was below 1.
    if (static_cast<long long>(position) - 1 + n > limit) return false;
    strtobufref(copy(data, position, n), buffer, n);
    position += n;
    return true;
}

bool readbytes(int& position, const std::string& data, void* buffer, int n) {
    return readbytesupto(position, 0, data, buffer, n);
}

std::string hexdigit(int value) {
    static const char digits[] = "0123456789ABCDEF";
    // The clamp keeps the index inside the table; a negative value gives "0".
    return std::string(1, digits[std::clamp(value, 0, 15)]);
}

std::string bytetohex(uint8_t value) {
    return hexdigit(value >> 4) + hexdigit(value & 15);
}

int hexvalue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// A character that is no hex digit counts as 0 instead of being refused, so "4F" gives 79 and "G1"
// gives 1. urldecode inherits this: "%zz" becomes a zero byte.
int hextobyte(const std::string& text) {
    if (text.size() == 1) return hexvalue(text[0]);
    if (text.size() == 2) return hexvalue(text[0]) * 16 + hexvalue(text[1]);
    return 0;
}

void percentescape(std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // The range from "$" to "*" includes "%", so escapes already in the text pass unchanged.
        // Blank, "#", "+", control bytes and those from 127 up are escaped.
        const bool keep = c == '!' || c == '"' || (c >= '$' && c <= '*') || (c >= ',' && c <= '~');
        if (keep)
            out += ch;
        else
            out += byteashex(c);
    }
    text = std::move(out);
}

bool needsurlencode(const std::string& text) {
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // The scan ends at the first "?", so only what precedes a query can ask for encoding: "a
        // b?c" gives true, "a?b c" gives false.
        if (c == '?') return false;
        if (c <= 32 || c == '#' || c >= 127) return true;
    }
    return false;
}

// A blank becomes "+" and a real "+" becomes "%2B", which is what lets urldecode tell them apart.
// With keepslash the separators of a path survive; without it "/" becomes "%2F".
void urlencode(std::string& text, bool keepslash) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ')
            out += '+';
        else if (c == '*' || c == '-' || c == '.' || c == '_' || c == '@' || isdigitbyte(ch) ||
                 (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (keepslash && c == '/'))
            out += ch;
        else
            out += byteashex(c);
    }
    text = std::move(out);
}

std::string urlencodedkeep(const std::string& text, bool keepslash) {
    std::string s = text;
    urlencode(s, keepslash);
    return s;
}

std::string urlencoded(const std::string& text) {
    return urlencodedkeep(text, false);
}
void urlencodeinplace(std::string& text) {
    urlencode(text, false);
}

void urldecode(std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) break; // an escape cut short by the end is dropped
            out += static_cast<char>(hextobyte(text.substr(i + 1, 2)));
            // Skips the two digits; the loop's own step then passes the "%".
            i += 2;
        } else if (c == '+') {
            out += ' ';
        } else {
            out += c;
        }
    }
    text = std::move(out);
}

std::string urldecoded(const std::string& text) {
    std::string s = text;
    urldecode(s);
    return s;
}

namespace {

// The entity of a character that could end a quoted attribute or open markup; nil for others.
const char* markupentity(char c) {
    switch (c) {
    case '"':
        return "&quot;";
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    default:
        return nullptr;
    }
}

} // namespace

// Not to be applied twice: the "&" of an entity is itself escaped, so "&lt;" would turn into
// "&amp;lt;".
void htmlescape(std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    char previous = 0;
    for (char c : text) {
        if (const char* entity = markupentity(c))
            out += entity;
        else if (c == '\t')
            out += "&#9;";
        else if (c == '\'')
            out += "&#39;";
        else if (c == ' ')
            out += previous == ' ' ? "&nbsp;" : " ";
        else
            out += c;
        // Holds the source character, not what was written, so in a run of blanks the first stays
        // plain and each later one becomes "&nbsp;". HTML would otherwise collapse the run.
        previous = c;
    }
    text = std::move(out);
}

// Single quotes pass through, so the result belongs inside double quotes when used as an attribute
// value.
std::string attributeescaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (const char* entity = markupentity(c))
            out += entity;
        else
            out += c;
    }
    return out;
}

std::string htmlescaped(const std::string& text) {
    std::string s = text;
    htmlescape(s);
    return s;
}

namespace {

struct entityname {
    const char* name;
    unsigned char code;
};

// Names match by exact case. "nbsp" maps to the plain blank 32, which undoes the blanks written by
// htmlescape.
constexpr entityname specialentities[] = {{"quot", 34}, {"amp", 38},   {"lt", 60},    {"left", 60},
                                          {"gt", 62},   {"right", 62}, {"nbsp", 32},  {"copy", 169},
                                          {"reg", 174}, {"ndash", 45}, {"rsquo", 39}, {"raquo", 187}};

// ISO 8859-1 letters from 192 up; an empty name marks the codes without one here.
constexpr const char* letterentities[] = {
    "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",
    "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "",       "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "",       "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave",
    "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",
    "igrave", "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",
    "",       "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
// entitybyte computes a code as 192 plus the index, so a lost or extra entry would shift the
// letters after it; "eacute" at index 41 must give 233.
static_assert(sizeof(letterentities) / sizeof(letterentities[0]) == 64);

constexpr size_t maxentityname = 11;

// The byte a reference name stands for, or -1 when it is none.
int entitybyte(const std::string& name) {
    if (name.size() >= 2 && name[0] == '#') {
        // The length limit keeps the number to ten digits, and the digit test rejects signs and
        // hexadecimal forms before texttoint sees them.
        if (name.size() > 11 || !std::all_of(name.begin() + 1, name.end(), isdigitbyte)) return -1;
        const int n = texttoint(name.substr(1));
        // Tab is accepted because htmlescape writes it as "&#9;". Other codes below 14, line
        // breaks among them, are refused and their reference stays as text.
        return (n == 9 || (n >= 14 && n <= 255)) ? n : -1;
    }
    for (const auto& e : specialentities)
        if (name == e.name) return e.code;
    // The test for an empty name keeps "&;" from matching a gap in the table and becoming 208.
    for (int i = 0; i < 64; ++i)
        if (letterentities[i][0] != 0 && name == letterentities[i]) return 192 + i;
    return -1;
}

} // namespace

void htmlunescape(std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '&') {
            // No known name is longer than "#" and ten digits, so looking further ahead could
            // only find a ";" that ends no entity, and would make a run of "&" quadratic.
            const size_t window = std::min(text.size(), i + 2 + maxentityname);
            const size_t semi = std::string_view(text).substr(0, window).find(';', i + 1);
            if (semi != std::string::npos) {
                const std::string name = text.substr(i + 1, semi - i - 1);
                const bool broken = name.find_first_of(std::string(" \xA0", 2)) != std::string::npos;
                const int code = broken ? -1 : entitybyte(name);
                // The scan resumes after the semicolon and never rereads its output, so "&amp;lt;"
                // becomes "&lt;" and not "<". An unknown reference falls through: its "&" is
                // copied and the scan moves on by one byte.
                if (code >= 0) {
                    out += static_cast<char>(code);
                    i = semi + 1;
                    continue;
                }
            }
        }
        out += text[i++];
    }
    text = std::move(out);
}

std::string escapemarkup(const std::string& text) {
    std::string s = text;
    for (char& c : s) {
        if (c == '<')
            c = '{';
        else if (c == '>')
            c = '}';
    }
    return s;
}

std::string captiontext(const std::string& text) {
    return titlecase(escapemarkup(text));
}

// Each replacement is one byte for one byte, so this step leaves the length of the caption
// unchanged.
std::string safecaptiontext(const std::string& text) {
    std::string s = captiontext(text);
    for (char& c : s) {
        switch (c) {
        case '(':
            c = '[';
            break;
        case ')':
            c = ']';
            break;
        case ';':
            c = '-';
            break;
        case '|':
            c = ':';
            break;
        default:
            break;
        }
    }
    return s;
}

std::string hinttext(const std::string& text) {
    return text;
}

} // namespace tolvex
