/*
 * Formats numbers for display and holds small pickers that choose a value by a flag. Fixed-point
 * values are divided by 10,000 and written by numtotext; after that the work is done on the text,
 * where decimals are cut or filled with zeros. percenttext does its own rounding to hundredths
 * before it hands its text to numbertext.
 */
#include "core/general/numbertexts.h"

#include "core/general/numbers.h"
#include "core/general/textroutines.h"

#include <algorithm>
#include <cmath>

namespace tolvex {

namespace {

// The characters grouped in threes from the right, with a leading "-" kept in front.
std::string grouped(const std::string& text, const std::string& separator) {
    // The sign is taken off so that it does not count as a digit; otherwise "-123456" would become
    // "-,123,456".
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where the digits still to come are a multiple of three: in "1234567"
        // before the 2 (six left) and the 5 (three left).
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

} // namespace

std::string thousands(int value) {
    return grouped(std::to_string(value), ",");
}

// Takes a fixed-point value, unlike thousands: 12,340,000 gives "1,234".
std::string thousands64(int64_t fixedvalue) {
    return thousandsep64(",", fixedvalue);
}

std::string thousandsep64(const std::string& separator, int64_t fixedvalue) {
    return grouped(numtotext(static_cast<long double>(fixedvalue) / 10000.0L), separator);
}

std::string numbertext(const std::string& number, int decimals, bool separators) {
    // The limit of 10 matches the ten zeros added at the end, so there are enough characters to
    // copy even when the fraction is empty.
    decimals = std::min(decimals, 10);
    const int dot = pos(".", number);
    std::string whole = dot > 0 ? copy(number, 1, dot - 1) : number;
    const std::string fraction = dot > 0 ? copyfrom(number, dot + 1) : std::string();
    if (separators) {
        // A negative value that rounds to a whole 0 keeps its sign.
        const bool negative = !whole.empty() && whole[0] == '-';
        // texttofixed scales the whole part up by 10,000 and thousands64 divides that out again.
        std::string text = thousands64(texttofixed(whole));
        if (negative && text == "0") text = "-0";
        whole = std::move(text);
    }
    if (decimals <= 0) return whole;
    // "3.5" with three decimals becomes "3.500", and "2.999" with two becomes "2.99".
    return whole + "." + copy(fraction + "0000000000", 1, decimals);
}

std::string numbertext64(int64_t fixedvalue, int decimals, bool separators) {
    return numbertext(numtotext(static_cast<long double>(fixedvalue) / 10000.0L), decimals, separators);
}

double percent(int part, int whole) {
    if (part < 0) part = 0;
    // A whole of 0 or less counts as 1, which avoids dividing by zero: 0 of 0 gives 0, and 5 of 0
    // gives 500, clamped to 100.
    if (whole <= 0) whole = 1;
    return std::clamp(static_cast<double>(part) / whole * 100.0, 0.0, 100.0);
}

double percent64(int64_t part, int64_t whole) {
    if (part < 0) part = 0;
    if (whole < 1) whole = 1;
    return std::clamp(static_cast<double>(part) / static_cast<double>(whole) * 100.0, 0.0, 100.0);
}

std::string percenttext(double percentage, int decimals, bool percentsign) {
    // Must come before the clamp, which lets a NaN through, and the cast of a NaN to an integer is
    // undefined.
    if (std::isnan(percentage)) percentage = 0;
    // Two decimals as whole hundredths, so that no binary fraction is cut below them.
    const long long hundredths = static_cast<long long>(std::nearbyint(std::clamp(percentage, 0.0, 100.0) * 100.0));
    // Each decimal digit is written on its own so that a leading zero survives: 6705 gives
    // "67.05".
    const std::string text = std::to_string(hundredths / 100) + "." + static_cast<char>('0' + hundredths % 100 / 10) +
                             static_cast<char>('0' + hundredths % 10);
    // Fewer decimals are cut from the rounded text: 66.666 gives "66.67" with two decimals and
    // "66.6" with one.
    std::string out = numbertext(text, std::min(decimals, 10), false);
    if (percentsign) out += '%';
    return out;
}

std::string percenttext2(double percentage, bool percentsign) {
    return percenttext(percentage, 2, percentsign);
}

char booltochar(bool flag) {
    return flag ? '1' : '0';
}

int intif(int value, bool flag) {
    return flag ? value : 0;
}
std::string textif(const std::string& text, bool flag) {
    return flag ? text : std::string();
}
// A set flag picks the second value here and in choosetext, while intif and textif return their
// first argument when it is set.
int chooseint(int first, int second, bool flag) {
    return flag ? second : first;
}
std::string choosetext(const std::string& first, const std::string& second, bool flag) {
    return flag ? second : first;
}
std::string ifempty2(const std::string& text, const std::string& fallback) {
    return text.empty() ? fallback : text;
}

int divif(int value, int divisor, bool flag) {
    if (!flag) return value;
    // INT32_MIN divided by -1 would be 2147483648, which an int cannot hold. Other quotients are
    // cut towards zero, so -7 by 2 gives -3.
    if (divisor == 0 || (divisor == -1 && value == INT32_MIN)) return 0; // no quotient: neutral result
    return value / divisor;
}

} // namespace tolvex
