// Number texts with thousands separators, percentages and cut decimals, and the choice helpers.
#pragma once

#include <cstdint>
#include <string>

namespace tolvex {

std::string thousands(int value);
std::string thousands64(int64_t fixedvalue);
std::string thousandsep64(const std::string& separator, int64_t fixedvalue);
// The decimals (at most 10) are cut from the text's fraction, never rounded, and padded with 0.
std::string numbertext(const std::string& number, int decimals, bool separators);
std::string numbertext64(int64_t fixedvalue, int decimals, bool separators);

double percent(int part, int whole);
double percent64(int64_t part, int64_t whole);
// Clamped to 0..100 and rounded to two decimals before the decimals are cut.
std::string percenttext(double percentage, int decimals, bool percentsign);
std::string percenttext2(double percentage, bool percentsign);
char booltochar(bool flag);

int intif(int value, bool flag);
std::string textif(const std::string& text, bool flag);
int chooseint(int first, int second, bool flag);
std::string choosetext(const std::string& first, const std::string& second, bool flag);
std::string ifempty2(const std::string& text, const std::string& fallback);
int divif(int value, int divisor, bool flag);

} // namespace tolvex
