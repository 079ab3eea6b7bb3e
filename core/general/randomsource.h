// The random numbers of the text helpers and the scrambler; tests inject their own.
#pragma once

#include <functional>

namespace tolvex {

// A value in 0..range - 1 (0 for a range below 1).
int randomint(int range);
// Replaces the generator; nullptr restores the seeded default one.
void setrandomsource(std::function<int(int range)> source);

} // namespace tolvex
