// The helper service's size texts and counted snippet lines.
#include "core/diag/swallowed.h"
#include "core/general/numbers.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/general/textsplit.h"
#include "core/services/shellservices.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace tolvex {

namespace {

constexpr int64_t fixed = 10000;

// Digits grouped in threes from the right, a "-" kept in front.
std::string grouped(int64_t value) {
    const std::string digits = std::to_string(value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value));
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

// The whole bytes of the count divided by the unit, with the decimals cut off.
std::string scaled(int64_t count, int64_t unit, int decimals, bool withunit, const std::string& word) {
    const int64_t bytes = count / fixed;
    const int64_t whole = bytes / unit;
    int64_t rest = std::llabs(bytes % unit);
    int64_t step = unit;
    std::string fraction;
    for (int i = 0; i < decimals; ++i) {
        step /= 10;
        fraction += static_cast<char>('0' + (step > 0 ? rest / step % 10 : 0));
    }
    std::string text = (bytes < 0 && whole == 0 ? "-" : "") + grouped(whole) + "." + fraction;
    if (withunit) text += " " + uppercase(escapemarkup(word));
    return text;
}

} // namespace

void tmisc::numberlistpadded(int low, int high, std::string& text, int width, char separator) {
    text.clear();
    if (low > high) std::swap(low, high);
    for (int64_t n = low; n <= high; ++n)
        text += (width > 0 ? zeropad(static_cast<int>(n), width) : std::to_string(n)) + separator;
}

std::string tmisc::bytestext(bool unit, int64_t count) {
    return grouped(count / fixed) + (unit ? " b" : "");
}

std::string tmisc::kbtext(bool unit, int64_t count) {
    return scaled(count, 1000, 1, unit, "kb");
}

std::string tmisc::mbtext(bool unit, int64_t count) {
    if (count < -fixed) count = int64_t(2147483647) * fixed;
    return scaled(count, 1000000, 3, unit, "mb");
}

std::string tmisc::gbtext(bool unit, int64_t count) {
    return scaled(count, 1000000000, 3, unit, "gb");
}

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

bool tmisc::countedline(const std::string& line, std::string& text, bool nobrackets, int32_t& count) {
    text.clear();
    count = 1;
    try {
        std::string s = line;
        s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
        if (s.empty() || s.rfind("//", 0) == 0) return false;
        const size_t equals = s.find('=');
        if (equals != std::string::npos && equals < 5) {
            count = std::max(1, texttoint(s.substr(0, equals)));
            s.erase(0, equals + 1);
        }
        if (!nobrackets) {
            // "[13,10]" stands for the bytes 13 and 10; a group holding anything but digits,
            // commas and blanks is kept as written.
            std::string out;
            size_t at = 0;
            while (at < s.size()) {
                const size_t open = s.find('[', at);
                const size_t close = open == std::string::npos ? open : s.find(']', open);
                if (close == std::string::npos) break;
                const std::string group = s.substr(open + 1, close - open - 1);
                const bool numbers = !group.empty() && std::all_of(group.begin(), group.end(), [](char c) {
                    return std::isdigit(static_cast<unsigned char>(c)) || c == ',' || c == ' ';
                });
                out += s.substr(at, open - at);
                if (numbers) {
                    size_t from = 0;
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

} // namespace tolvex
