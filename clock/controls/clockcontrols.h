// What the clock's time controls share: the clock icon, the caption of a time of day and the
// hour choices of their lists.
#pragma once

#include <string>

namespace tolvex {

// The small clock picture of the set-time and alarm buttons.
const std::string& clockicon();
// "13:05.09 / 01:05.09 PM": the 24-hour time, " / " and the 12-hour time, each field two digits.
std::string timecaption(int hour, int minute, int second);
// The 24 hour choices of a fixed-choice list, each after the character with code 1:
// "00 / 12 AM", "01 / 01 AM" .. "12 / 12 PM", "13 / 01 PM" .. "23 / 11 PM".
void hourlist(std::string& text);

} // namespace tolvex
