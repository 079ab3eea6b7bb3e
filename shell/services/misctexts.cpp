// The helper service's size texts and weighted lines.
#include "core/diag/swallowed.h"
#include "core/general/lines.h"
#include "core/general/numbers.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/general/textsplit.h"
#include "core/native/counted.h"
#include "core/services/shellservices.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <unordered_set>

namespace tolvex {

namespace {

// Byte counts arrive as fixed-point numbers, 10,000 to one byte, so each size text divides by this
// first.
constexpr int64_t fixed = 10000;

// Digits grouped in threes from the right, a "-" kept in front.
std::string grouped(int64_t value) {
    // Negated as an unsigned number, because the lowest int64_t has no positive counterpart and
    // negating it signed would overflow.
    const std::string digits = std::to_string(value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value));
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the number of digits left is a multiple of three: 1234567 gets
        // one before the 2 and one before the 5, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

// The whole bytes of the count divided by the unit, with the decimals cut off.
std::string scaled(int64_t count, int64_t unit, int decimals, bool withunit, const std::string& word) {
    // For 1,599 bytes in units of 1000, whole is 1 and rest is 599; step falls to 100 and 599 /
    // 100 gives the decimal 5, so the text is "1.5", not a rounded 1.6.
    const int64_t bytes = count / fixed;
    const int64_t whole = bytes / unit;
    int64_t rest = std::llabs(bytes % unit);
    int64_t step = unit;
    std::string fraction;
    for (int i = 0; i < decimals; ++i) {
        step /= 10;
        // Once there are more decimals than the unit has zeros, step is 0 and the digit is "0",
        // which avoids a division by zero.
        fraction += static_cast<char>('0' + (step > 0 ? rest / step % 10 : 0));
    }
    // A whole part of 0 has lost its sign, so the "-" is put back here: -500 bytes in units of
    // 1000 read "-0.5".
    std::string text = (bytes < 0 && whole == 0 ? "-" : "") + grouped(whole) + "." + fraction;
    if (withunit) text += " " + uppercase(escapemarkup(word));
    return text;
}

} // namespace

// Accepts the bounds in either order. The separator follows each number, the last one too: 3 to 1
// with width 0 and a comma gives "1,2,3,".
void tmisc::numberlistpadded(int low, int high, std::string& text, int width, char separator) {
    text.clear();
    if (low > high) std::swap(low, high);
    // The counter is 64 bits wide so that the loop still ends when high is the largest int.
    for (int64_t n = low; n <= high; ++n)
        text += (width > 0 ? zeropad(static_cast<int>(n), width) : std::to_string(n)) + separator;
}

std::string tmisc::bytestext(bool unit, int64_t count) {
    return grouped(count / fixed) + (unit ? " b" : "");
}

// Units are decimal here and in the two below: a kb is 1000 bytes, not 1024.
std::string tmisc::kbtext(bool unit, int64_t count) {
    return scaled(count, 1000, 1, unit, "kb");
}

std::string tmisc::mbtext(bool unit, int64_t count) {
    return scaled(count, 1000000, 3, unit, "mb");
}

std::string tmisc::gbtext(bool unit, int64_t count) {
    return scaled(count, 1000000000, 3, unit, "gb");
}

// Picks the unit by size without regard to sign: 999 bytes stay bytes and 1,000 become "1.0". As
// decimals are cut and not rounded, 999,999 bytes show as 999.9 and never as 1,000.0 of the
// smaller unit.
std::string tmisc::sizetext(bool unit, int64_t count) {
    try {
        const int64_t bytes = count / fixed;
        const int64_t size = std::llabs(bytes); // a fixed-point count / 10,000 cannot be the lowest value
        if (size < 1000) return bytestext(unit, count);
        if (size < 1000000) return kbtext(unit, count);
        if (size < 1000000000) return mbtext(unit, count);
        return gbtext(unit, count);
    } catch (...) {
        swallowed();
        return {};
    }
}

// Reads a line of the form weight=text, where the weight may be left out and is then 1. False is
// returned for empty lines, lines starting with "//" and lines with no text after the weight.
bool tmisc::parseweightedline(const std::string& line, bool expand, std::string& text, int32_t& weight) {
    text.clear();
    weight = 1;
    try {
        std::string s = line;
        // Done before the empty test, so that a line holding only a CR counts as empty.
        s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
        if (s.empty() || s.rfind("//", 0) == 0) return false;
        const size_t equals = s.find('=');
        // Only an "=" within the first five characters ends a weight: "12=abc" gives weight 12 and
        // "abc", while "colour=red" is kept whole with weight 1. Whatever stands before such an
        // "=" is cut off, digits or not, and the weight is never below 1.
        if (equals != std::string::npos && equals < 5) {
            weight = std::max(1, texttoint(s.substr(0, equals)));
            s.erase(0, equals + 1);
        }
        if (expand) {
            // "[13,10]" stands for the bytes 13 and 10; a group holding anything but digits,
            // commas and blanks is kept as written.
            std::string out;
            size_t at = 0;
            while (at < s.size()) {
                const size_t open = s.find('[', at);
                const size_t close = open == std::string::npos ? open : s.find(']', open);
                // A "[" that is never closed ends the loop; the rest of the line is added
                // unchanged after it.
                if (close == std::string::npos) break;
                const std::string group = s.substr(open + 1, close - open - 1);
                const bool numbers = !group.empty() && std::all_of(group.begin(), group.end(), [](char c) {
                    return std::isdigit(static_cast<unsigned char>(c)) || c == ',' || c == ' ';
                });
                out += s.substr(at, open - at);
                if (numbers) {
                    size_t from = 0;
                    // For "13,10" from goes 0, 3, 6 and stops past the size of 5. Empty entries
                    // are skipped, and a number above 255 becomes 255.
                    while (from <= group.size()) {
                        size_t comma = group.find(',', from);
                        if (comma == std::string::npos) comma = group.size();
                        const std::string number = trim(group.substr(from, comma - from));
                        if (!number.empty()) out += static_cast<char>(std::clamp(texttoint(number), 0, 255));
                        from = comma + 1;
                    }
                } else {
                    out += s.substr(open, close - open + 1);
                }
                at = close + 1;
            }
            s = out + s.substr(std::min(at, s.size()));
        }
        text = s;
        return !text.empty();
    } catch (...) {
        swallowed();
        text.clear();
        return false;
    }
}

// Turns both slash kinds into the separator and puts exactly one between the parts where each has
// at most one there: "C:/a" and "/b" give "C:\a\b" with the default backslash.
void tmisc::joinpath(const std::string& folder, const std::string& name, std::string& result, char separator) {
    result.clear();
    try {
        if (separator == 0) separator = '\\';
        // A separator that is neither slash is replaced by itself, so slashes then stay as they
        // are.
        const char other = separator == '\\' ? '/' : separator == '/' ? '\\' : separator;
        std::string f = folder, n = name;
        std::replace(f.begin(), f.end(), other, separator);
        std::replace(n.begin(), n.end(), other, separator);
        // An empty folder also gets a separator, so the result starts with one.
        if (f.empty() || f.back() != separator) f += separator;
        if (!n.empty() && n.front() == separator) n.erase(0, 1);
        result = f + n;
    } catch (...) {
        swallowed();
        result.clear();
    }
}

namespace {

// Keeps the first of lines equal without regard to case.
void keepfirst(std::vector<std::string>& lines) {
    if (lines.size() < 2) return;
    std::unordered_set<std::string> seen;
    std::vector<std::string> kept;
    for (std::string& line : lines)
        if (seen.insert(lowercase(line)).second) kept.push_back(std::move(line));
    lines = std::move(kept);
}

} // namespace

void tmisc::dedupelines(tstringlist* list) {
    try {
        if (list) keepfirst(list->items);
    } catch (...) {
        swallowed();
    }
}

void tmisc::dedupetext(std::string& text) {
    try {
        std::vector<std::string> lines = splitlines(text);
        // A text of fewer than two lines is left untouched, its line end included; a longer one is
        // put together again by joinlines even if nothing was dropped.
        if (lines.size() < 2) return;
        keepfirst(lines);
        text = joinlines(lines);
    } catch (...) {
        swallowed();
    }
}

bool tmisc::prepend(std::string& text, const std::string& addition) {
    try {
        // If insert throws, the string is unchanged, so false means the text is as it was.
        text.insert(0, addition);
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace tolvex
