// Number texts and fixed-point values (a value x 10,000 held in a signed 64-bit integer,
// the form of milliseconds and other fractional settings). C locale: "." is the point.
#pragma once

#include <cstdint>
#include <string>

namespace tolvex {

constexpr int64_t fixedone = 10000; // 1.0 in fixed point

// Digits from the first byte on until any byte that is neither a digit nor "-"; a "-"
// among them makes the value negative ("1-2" gives -12). Clamped to 32 bits; "" gives 0.
int32_t texttoint(const std::string& text);
// A decimal text to fixed point: four decimals kept, the fifth rounds (ties to even);
// "12.5" gives 125,000. "-" anywhere negates. Reading ends after the fifth decimal, at a
// second point or at any other byte.
int64_t texttofixed(const std::string& text);
// The integer part and the fraction digits read separately through texttofixed.
long double texttofloat(const std::string& text);
// A plain float text (blanks around, sign, digits, point, exponent); 0 on any failure.
long double strtofloatsafe(const std::string& text);

// Fixed notation with 18 significant digits, then at most decimals decimals (cut, never
// rounded), trailing zeros and a bare point removed; "0" when the number cannot be written.
std::string numtotextdec(int decimals, long double x);
std::string numtotext(long double x); // up to 18 decimals
// The integer part, cut towards zero.
long double wholepart(long double x);

} // namespace tolvex
