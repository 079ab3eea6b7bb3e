/*
 * Converts between texts and 32-bit integers, fixed-point values and long doubles. texttoint and
 * texttofixed read byte by byte and keep what they have at the first foreign byte, while
 * strtofloatsafe checks the whole text first and gives 0 if any of it does not fit. For writing,
 * decimaldigits supplies digits and an exponent, and numtotextdec lays them out in fixed notation.
 * wholepart joins both directions: it cuts the number as text and reads it back.
 */
#include "core/general/numbers.h"

#include "core/diag/swallowed.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace tolvex {

namespace {

// Digits past this are still read but no longer change the magnitude, which keeps the
// accumulation clear of overflow; the callers clamp far below it.
constexpr int64_t saturation = INT64_MAX / 100;

// A saturated value passes the test again, so later digits leave it where it is.
int64_t adddigit(int64_t value, int digit) {
    if (value >= saturation / 10) return saturation;
    return value * 10 + digit;
}

bool isdigit(char c) {
    return c >= '0' && c <= '9';
}

// Mantissa digits and decimal exponent of x: x = 0.d1d2d3... x 10^(exponent + 1).
bool decimaldigits(long double x, std::string& digits, int& exponent, bool& negative) {
    if (!std::isfinite(x)) return false;
    // Negative zero has its sign bit set too; the second test makes it print as plain 0.
    negative = std::signbit(x) && x != 0;
    if (negative) x = -x;
    char buf[64];
    std::to_chars_result r;
    const auto asdouble = static_cast<double>(x);
    if (static_cast<long double>(asdouble) == x) {
        // A value that a double holds exactly is written with the shortest digits that
        // read back as it, so 0.1 passed as a double prints as 0.1.
        r = std::to_chars(buf, buf + sizeof buf, asdouble, std::chars_format::scientific);
    } else {
        // Precision 17 means 17 digits after the point and one before it, which makes the 18
        // significant digits kept below.
        r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 17);
    }
    if (r.ec != std::errc()) return false;
    const std::string text(buf, r.ptr);
    const size_t e = text.find('e');
    if (e == std::string::npos) return false;
    digits.clear();
    for (size_t i = 0; i < e; ++i)
        if (isdigit(text[i])) digits += text[i];
    // 0.00125 is written as "1.25e-03", which gives the digits "125" and the exponent -3.
    exponent = std::stoi(text.substr(e + 1));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    if (digits.size() > 18) digits.resize(18);
    return true;
}

} // namespace

int32_t texttoint(const std::string& text) {
    bool negative = false;
    int64_t value = 0;
    for (char c : text) {
        if (c == '-')
            negative = true;
        else if (isdigit(c))
            value = adddigit(value, c - '0');
        else
            break;
    }
    // Negated while still 64 bits wide and clamped afterwards, so "-99999999999" ends at INT32_MIN
    // instead of wrapping.
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

int64_t texttofixed(const std::string& text) {
    bool negative = false, fraction = false;
    int64_t whole = 0, raw = 0;
    int place = 0; // fraction digits read
    // What each fraction digit is worth in raw units: "1.2345" gives whole 1 and raw 2000 + 300 +
    // 40 + 5, in all 12,345. On a tie, "0.00025" stays at 2 and "0.00035" goes up to 4.
    static constexpr int64_t weights[4] = {1000, 100, 10, 1};
    for (char c : text) {
        if (c == '-') {
            negative = true;
        } else if (c == '.') {
            if (fraction) break;
            fraction = true;
        } else if (isdigit(c)) {
            const int d = c - '0';
            if (!fraction) {
                whole = adddigit(whole, d);
            } else if (place < 4) {
                raw += weights[place++] * d;
            } else {
                // The fifth decimal rounds to the nearest raw unit, a tie to the even one.
                if (d > 5 || (d == 5 && (raw & 1) != 0)) ++raw;
                break;
            }
        } else {
            break;
        }
    }
    // The limit leaves room for raw, which can reach 10,000 when rounding carries: "0.99995" takes
    // raw from 9,999 to 10,000, exactly one whole, and the plain addition absorbs it.
    const int64_t limit = INT64_MAX / fixedone - 1;
    const int64_t value = (whole > limit ? limit : whole) * fixedone + raw;
    return negative ? -value : value;
}

long double texttofloat(const std::string& text) {
    long double result = 0;
    try {
        const size_t dot = text.find('.');
        const std::string before = dot == std::string::npos ? text : text.substr(0, dot);
        result = static_cast<long double>(texttofixed(before)) / fixedone;
        if (dot == std::string::npos) return result;
        size_t count = 0;
        while (dot + 1 + count < text.size() && isdigit(text[dot + 1 + count]))
            ++count;
        if (count > 18) count = 18; // further digits cannot show in the value
        if (count == 0) return result;
        const long double part =
            static_cast<long double>(texttofixed(text.substr(dot + 1, count))) / std::pow(10.0L, count) / fixedone;
        // The sign is looked up in the text because "-0" has become plain 0 by now; without this
        // "-0.5" would come out as 0.5.
        const bool negative = before.find('-') != std::string::npos;
        result += negative ? -part : part;
    } catch (...) {
        swallowed();
    }
    return result;
}

long double strtofloatsafe(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    if (b == e) return 0;
    // Only the plain forms: no hexadecimal, infinity or not-a-number.
    size_t i = b;
    if (text[i] == '+' || text[i] == '-') ++i;
    // Counts digits on both sides of the point, so ".5" and "5." pass while a lone "." or sign
    // gives 0.
    size_t digits = 0;
    while (i < e && isdigit(text[i]))
        ++i, ++digits;
    if (i < e && text[i] == '.') {
        ++i;
        while (i < e && isdigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < e && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < e && (text[i] == '+' || text[i] == '-')) ++i;
        size_t expdigits = 0;
        while (i < e && isdigit(text[i]))
            ++i, ++expdigits;
        // An exponent mark needs digits behind it: "1e" gives 0, not 1.
        if (expdigits == 0) return 0;
    }
    // Anything left over spoils the whole text, so "12abc" gives 0.
    if (i != e) return 0;
    const char* first = text.data() + b;
    if (*first == '+') ++first; // from_chars takes no plus sign
    long double value = 0;
    const auto r = std::from_chars(first, text.data() + e, value);
    // A value out of range, such as "1e99999", fails here and also gives 0.
    if (r.ec != std::errc() || r.ptr != text.data() + e || !std::isfinite(value)) return 0;
    return value;
}

std::string numtotextdec(int decimals, long double x) {
    try {
        std::string digits;
        int exponent = 0;
        bool negative = false;
        // Infinity and not-a-number end here as "0".
        if (!decimaldigits(x, digits, exponent, negative)) return "0";
        if (decimals > 18) decimals = 18;
        if (decimals < 0) decimals = 0;
        // digit k (0-based) stands for 10^(exponent - k)
        std::string whole, fraction;
        const int count = static_cast<int>(digits.size());
        // Places past the last digit are filled with zeros: the digits "12" with exponent 3 give
        // "1200". A negative exponent means there is no whole part, only the "0".
        if (exponent >= 0) {
            for (int k = 0; k <= exponent; ++k)
                whole += k < count ? digits[static_cast<size_t>(k)] : '0';
        } else {
            whole = "0";
        }
        for (int place = 1; place <= decimals; ++place) {
            // A negative k is a zero between the point and the first digit. 0.05 has the digit "5"
            // and exponent -2, so place 1 gives k = -1 and a "0", place 2 gives k = 0 and the "5".
            // Digits beyond the last place are dropped: 2.999 with two decimals reads "2.99".
            const int k = exponent + place;
            fraction += k >= 0 && k < count ? digits[static_cast<size_t>(k)] : '0';
        }
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
        std::string result;
        // A value cut to nothing but zeros reads "0", not "-0".
        if (negative && (whole != "0" || !fraction.empty())) result = "-";
        result += whole;
        if (!fraction.empty()) result += "." + fraction;
        return result;
    } catch (...) {
        swallowed();
        return "0";
    }
}

std::string numtotext(long double x) {
    return numtotextdec(18, x);
}

// The cut happens in the decimal text: -3.7 becomes "-3" and is read back as -3.
long double wholepart(long double x) {
    return strtofloatsafe(numtotextdec(0, x));
}

} // namespace tolvex
