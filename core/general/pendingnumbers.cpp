/*
 * Converts between text and numbers, reads a text line by line and turns a span in days into
 * minutes. The functions share no state; a caller of nextline keeps the position between calls,
 * starting at 1.
 */
#include "core/general/pendingnumbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tolvex::pending {

int texttoint(const std::string& text) {
    long long v = 0;
    bool negative = false;
    for (char c : text) {
        if (c == '-')
            negative = true;
        else if (c >= '0' && c <= '9')
            v = std::min<long long>(v * 10 + (c - '0'), 1LL << 40);
        else
            break;
    }
    if (negative) v = -v;
    return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

bool nextline(int& position, const std::string& text, std::string& line) {
    line.clear();
    if (position < 1 || text.empty() || static_cast<size_t>(position) > text.size()) return false;
    size_t start = static_cast<size_t>(position - 1);
    size_t lf = text.find('\n', start);
    size_t end = lf == std::string::npos ? text.size() : lf;
    size_t next = lf == std::string::npos ? text.size() + 1 : lf + 1;
    if (lf != std::string::npos && end > start && text[end - 1] == '\r') --end;
    line = text.substr(start, end - start);
    // Positions count from 1. After a last line without LF the position is the size plus 2, so the
    // next call returns false; a final LF adds no empty line.
    position = static_cast<int>(next) + 1;
    return true;
}

// The result counts ten-thousandths: "1.5" gives 15000. Further decimals are cut, so "1.23456"
// gives 12345.
int64_t texttofixed(const std::string& text) {
    long long v = 0;
    bool negative = text.find('-') != std::string::npos;
    int fraction = -1;
    for (char c : text) {
        if (c == '-') continue;
        if (c == '.') {
            if (fraction >= 0) break;
            fraction = 0;
            continue;
        }
        if (c < '0' || c > '9') break;
        if (fraction < 0)
            v = std::min<long long>(v * 10 + (c - '0'), 1LL << 50);
        else if (fraction < 4) {
            ++fraction;
            v = v * 10 + (c - '0');
        } else
            break;
    }
    if (fraction < 0) fraction = 0;
    for (int i = fraction; i < 4; ++i)
        v *= 10;
    return negative ? -v : v;
}

std::string numtotext(long double number) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%.18Lf", number);
    std::string s = buffer;
    if (s.find('.') != std::string::npos) {
        // Stops at the decimal point, so zeros of the whole part stay: 100 gives "100".
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

int datetimeminutes(double datetime) {
    const double m = std::nearbyint(datetime * 1440.0);
    // Written as a negated range test so that NaN, which fails both comparisons, also gives 0.
    if (!(m > -2e9 && m < 2e9)) return 0;
    // Half a day gives 720; zero and negative spans count as one minute.
    return m < 1 ? 1 : static_cast<int>(m);
}

} // namespace tolvex::pending
