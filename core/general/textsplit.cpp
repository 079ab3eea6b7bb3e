/*
 * Byte-text helpers that scan by index and hand back new strings, plus a few number helpers that
 * saturate, widen or wrap so that extreme values stay defined. The case-blind searches rest on one
 * comparison, sameat, which findnocase slides along the text; findtextfrom turns its 0-based
 * result into the 1-based positions that splitat passes on to copy and copyfrom. matchmasks cuts
 * its list at semicolons and gives each mask to matchonemask, while the line helpers repeat
 * nextline until it returns false. No state is kept between calls.
 */
#include "core/general/textsplit.h"

#include "core/general/lines.h"
#include "core/general/randomsource.h"
#include "core/general/textroutines.h"

#include <algorithm>
#include <climits>
#include <string_view>
#include <vector>

namespace tolvex {

namespace {

char lowerbyte(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
char upperbyte(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// The length test comes first so that the loop cannot index past the end of text. Both sides are
// lowered, so neither needs preparing by the caller.
bool sameat(std::string_view text, size_t at, std::string_view sought) {
    if (at + sought.size() > text.size()) return false;
    for (size_t i = 0; i < sought.size(); ++i)
        if (lowerbyte(text[at + i]) != lowerbyte(sought[i])) return false;
    return true;
}

// 0-based place of sought at or after from, ASCII case ignored; npos when absent.
size_t findnocase(std::string_view text, std::string_view sought, size_t from) {
    // An empty sought would be found at from itself; the callers rule that out before they get
    // here.
    if (sought.size() > text.size()) return std::string_view::npos;
    for (size_t at = from; at + sought.size() <= text.size(); ++at)
        if (sameat(text, at, sought)) return at;
    return std::string_view::npos;
}

// A mask with a longer segment between its stars fails outright, whatever the name is.
constexpr size_t maxsegment = 2000;

// One mask: segments between stars; a segment takes only its first occurrence.
bool matchonemask(std::string_view name, std::string_view mask) {
    // front and back need a mask that is not empty, which matchmasks checks. For "a*.txt" and
    // "A1.TXT", "a" must stand at 0 and leaves p at 1; ".txt" is then found at 2 and moves p to 6,
    // the end of the name, so the mask matches.
    const bool leadingstar = mask.front() == '*';
    const bool trailingstar = mask.back() == '*';
    size_t p = 0;
    bool first = true;
    size_t start = 0;
    // The bound includes mask.size(): a mask ending in a star gives one last empty segment, which
    // is skipped, and start then becomes size + 1 and ends the loop.
    while (start <= mask.size()) {
        size_t star = mask.find('*', start);
        if (star == std::string_view::npos) star = mask.size();
        const std::string_view segment = mask.substr(start, star - start);
        start = star + 1;
        if (segment.empty()) continue;
        if (segment.size() > maxsegment) return false;
        // Without a leading star the first segment is tied to the start of the name; the others
        // may stand anywhere from p on, so segments match in order and never overlap.
        if (first && !leadingstar) {
            if (!sameat(name, 0, segment)) return false;
            p = segment.size();
        } else {
            const size_t at = findnocase(name, segment, p);
            if (at == std::string_view::npos) return false;
            p = at + segment.size();
        }
        first = false;
    }
    // Bytes left over after the last segment are allowed only under a trailing star. A mask of
    // stars alone has no segments and gets through here for any name.
    return p == name.size() || trailingstar;
}

// These bytes end a word for titlecase. The apostrophe is one of them, so "o'neil" becomes
// "O'Neil".
bool isseparator(char c) {
    switch (c) {
    case '-':
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '"':
    case '\'':
    case '/':
    case '\\':
    case '_':
    case '~':
        return true;
    default:
        return false;
    }
}

} // namespace

// "a|b|c" gives "a" and "b|c". The search ignores ASCII case, so a letter as separator splits at
// either of its forms. text must not be the same string as before, because after is cut from text
// once before has been written.
void splitat(const std::string& text, char separator, std::string& before, std::string& after) {
    if (separator == 0) separator = '|';
    int at = 1;
    if (findtextfrom(at, text, std::string(1, separator))) {
        before = copy(text, 1, at - 1);
        after = copyfrom(text, at + 1);
    } else {
        before = text;
        after.clear();
    }
}

std::vector<std::string> splitfields(const std::string& text, char separator) {
    // Starting with one empty field makes n separators give n + 1 fields, so "a," ends with an
    // empty one.
    std::vector<std::string> fields(1);
    for (char c : text) {
        if (c == separator)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// position changes only on success, and a value below 1 counts as 1. To go on to the next
// occurrence the caller must first move position past the one found, or the same place comes back.
bool findtextfrom(int& position, const std::string& text, const std::string& sought) {
    if (text.empty() || sought.empty() || sought.size() > text.size()) return false;
    const size_t from = static_cast<size_t>(std::max(position, 1) - 1);
    const size_t at = findnocase(text, sought, from);
    if (at == std::string_view::npos) return false;
    position = static_cast<int>(at) + 1;
    return true;
}

// An empty name matches nothing, not even "*". Empty masks, as in "*.a;;*.b", are skipped, and the
// first mask that fits ends the search.
bool matchmasks(const std::string& name, const std::string& masklist) {
    if (name.empty() || masklist.empty()) return false;
    size_t start = 0;
    while (start <= masklist.size()) {
        size_t semi = masklist.find(';', start);
        if (semi == std::string::npos) semi = masklist.size();
        const std::string_view mask = std::string_view(masklist).substr(start, semi - start);
        start = semi + 1;
        if (!mask.empty() && matchonemask(name, mask)) return true;
    }
    return false;
}

std::string zeropad(int value, int width) {
    const std::string digits = std::to_string(value);
    // At most 10 zeros go in front, and digits are never cut: value 7 with width 3 gives "007",
    // with width 20 it gives eleven characters.
    const int zeros = std::clamp(width - static_cast<int>(digits.size()), 0, 10);
    return std::string(static_cast<size_t>(zeros), '0') + digits;
}

std::string zeropadtext(const std::string& text, int width) {
    // The same padding for ready text, with up to 40 zeros; the 64-bit arithmetic keeps a long
    // text from wrapping the difference.
    const long long zeros = std::clamp<long long>(width - static_cast<long long>(text.size()), 0, 40);
    return std::string(static_cast<size_t>(zeros), '0') + text;
}

bool setifchanged(int value, int& variable) {
    const bool changed = variable != value;
    variable = value;
    return changed;
}

bool setbyteifchanged(uint8_t value, uint8_t& variable) {
    const bool changed = variable != value;
    variable = value;
    return changed;
}

bool setint64ifchanged(int64_t value, int64_t& variable) {
    const bool changed = variable != value;
    variable = value;
    return changed;
}

bool settextifchanged(const std::string& value, std::string& variable) {
    const bool changed = variable != value;
    // Equal texts are left alone, which spares the copy.
    if (changed) variable = value;
    return changed;
}

// Counters wrap instead of overflowing into undefined behaviour.
void addint(int& variable, int amount) {
    // The sum is made in unsigned arithmetic, where overflow is defined: INT_MAX plus 1 comes out
    // as INT_MIN.
    variable = static_cast<int>(static_cast<uint32_t>(variable) + static_cast<uint32_t>(amount));
}
void addinteger(int& variable, int amount) {
    addint(variable, amount);
}
void incint(int& variable) {
    addint(variable, 1);
}
void addcount(int32_t& counter, int amount) {
    addint(counter, amount);
}
void addint64(int64_t& variable, int64_t amount) {
    variable = static_cast<int64_t>(static_cast<uint64_t>(variable) + static_cast<uint64_t>(amount));
}

int absint(int value) {
    // INT_MIN has no positive counterpart and negating it would overflow, so it gives INT_MAX.
    return value == INT_MIN ? INT_MAX : (value < 0 ? -value : value);
}

bool isnear(int value, int centre, int tolerance) {
    // The wider type keeps centre plus or minus tolerance from overflowing near the ends of int.
    // Both ends count, so 10 is near 7 with tolerance 3; a negative tolerance matches nothing.
    const long long v = value, c = centre, t = tolerance;
    return c - t <= v && v <= c + t;
}

bool isnear64(int64_t value, int64_t centre, int64_t tolerance) {
    // 64-bit operands need 128 bits for the same reason.
    const __int128 v = value, c = centre, t = tolerance;
    return c - t <= v && v <= c + t;
}

int charpos(const std::string& text, char c) {
    const size_t at = text.find(c);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

int lastcharpos(const std::string& text, char c) {
    const size_t at = text.rfind(c);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

bool haschar(const std::string& text, char c) {
    return text.find(c) != std::string::npos;
}

bool hasanychar(const std::string& text, const std::string& set) {
    return !text.empty() && !set.empty() && text.find_first_of(set) != std::string::npos;
}

// Without c the whole text comes back, whereas a text that begins with c gives "".
std::string beforefirst(const std::string& text, char c) {
    const int at = charpos(text, c);
    return at == 0 ? text : copy(text, 1, at - 1);
}

// "a.b.c" with '.' gives "c", and a text ending in c gives "". Without c the whole text is
// returned.
std::string afterlast(const std::string& text, char c) {
    const int at = lastcharpos(text, c);
    return at == 0 ? text : copyfrom(text, at + 1);
}

bool notblank(const std::string& text) {
    // Tabs and line breaks count as content here.
    return std::any_of(text.begin(), text.end(), [](char c) { return c != ' ' && c != '\xA0'; });
}

std::string trimdashes(const std::string& text) {
    const size_t first = text.find_first_not_of('-');
    if (first == std::string::npos) return {};
    // For "--a-b-" first is 2 and the last other byte is at 4, so 4 - 2 + 1 = 3 bytes remain:
    // "a-b". The inner dash stays.
    return text.substr(first, text.find_last_not_of('-') - first + 1);
}

bool iswordchar(char ch) {
    // Where char is signed, bytes from 192 up would be negative and fail the last comparison
    // without this cast. Bytes 128 to 191 end a word.
    const auto c = static_cast<unsigned char>(ch);
    return c == '\'' || c == '-' || (c >= '0' && c <= '9') || c == '@' || (c >= 'A' && c <= 'Z') ||
           (c >= 'a' && c <= 'z') || c >= 192;
}

std::string wordlist(const std::string& text, int maximum) {
    std::string out;
    int count = 0;
    size_t i = 0;
    while (i < text.size() && (maximum <= 0 || count < maximum)) {
        if (!iswordchar(text[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text.size() && iswordchar(text[i]))
            ++i;
        // A run made of dashes alone shrinks to nothing and does not count towards maximum: "re-do
        // -- x" gives "re-do,x,".
        const std::string word = trimdashes(text.substr(start, i - start));
        if (!word.empty()) {
            out += word;
            out += ',';
            ++count;
        }
    }
    return out;
}

void replacecontrolchars(std::string& text, const std::string& replacement) {
    // Just the first byte of replacement is used, so the text keeps its length; an empty one means
    // '?'.
    const char with = replacement.empty() ? '?' : replacement[0];
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\n' && c != '\r') c = with;
}

void removechars(std::string& text, const std::string& set) {
    if (set.empty()) return;
    std::erase_if(text, [&](char c) { return set.find(c) != std::string::npos; });
}

std::string cutatnul(const std::string& text) {
    // Without a NUL, find gives npos and substr returns the whole text.
    return text.substr(0, text.find('\0'));
}

std::string repeatchar(int length, char c) {
    return std::string(static_cast<size_t>(std::max(length, 0)), c);
}

std::string randomtext(int length) {
    std::string out;
    for (int i = 0; i < length; ++i)
        out += randomint(2) == 0 ? static_cast<char>('0' + randomint(10)) : static_cast<char>('a' + randomint(26));
    return out;
}

// The text is walked from its start on each call, so reading all lines this way costs quadratic
// time. A number below 1 means the first line; one past the end gives "", just as an empty line
// does.
std::string lineat(int number, const std::string& text) {
    if (number < 1) number = 1;
    int position = 1;
    std::string line;
    for (int n = 1; nextline(position, text, line); ++n)
        if (n == number) return line;
    return {};
}

int linecount(const std::string& text) {
    int position = 1, count = 0;
    std::string line;
    while (nextline(position, text, line))
        ++count;
    return count;
}

std::string firstnonemptyline(const std::string& text) {
    int position = 1;
    std::string line;
    while (nextline(position, text, line))
        if (!line.empty()) return line;
    return {};
}

std::string firstlineraw(const std::string& text) {
    // The cut is at the line feed alone, so a carriage return before it stays in the result.
    return text.substr(0, text.find('\n'));
}

std::string titlecase(const std::string& text) {
    std::string out = text;
    size_t i = 0;
    while (i < out.size()) {
        if (isseparator(out[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < out.size() && !isseparator(out[i])) {
            out[i] = lowerbyte(out[i]);
            ++i;
        }
        // i is now one past the word. "&file" becomes "&File"; a lone "&" has no letter after it
        // and stays as it is.
        const size_t first = (out[start] == '&' && start + 1 < i) ? start + 1 : start;
        out[first] = upperbyte(out[first]);
    }
    return out;
}

} // namespace tolvex
