// Whole minutes of a date-time (days since 30 December 1899, the fraction the time of day).
#pragma once

namespace tolvex {

// The value x 1440 rounded to the nearest minute (halves to even), at least 1;
// 0 when the value cannot be rounded (not a number or out of range).
int datetimeminutes(double datetime);

} // namespace tolvex
