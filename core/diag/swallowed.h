// Exceptions that a routine catches and keeps to itself, as every routine does with its
// failures. Each catch block reports here, so none disappears unseen: the diagnostics count
// them and keep the texts of the last few. The platform layer's own reports arrive here too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolvex {

// Call inside a catch block: counts the exception being handled and keeps its text (what()
// where it has one) with the place, by default the calling routine, file and line.
void swallowed(const char* place = __builtin_FUNCTION(), const char* file = __builtin_FILE(),
               int line = __builtin_LINE()) noexcept;

struct tswallowed {
    std::string place;
    std::string what;
};

constexpr int swallowedkept = 8;

// How many were swallowed since the program started.
int64_t swallowedcount();
// The last ones (at most swallowedkept), oldest first.
std::vector<tswallowed> swallowedlast();

} // namespace tolvex
