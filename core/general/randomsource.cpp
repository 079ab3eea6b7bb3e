/*
 * Draws integers from an injected function or else from one generator seeded on first use; no lock
 * guards either.
 */
#include "core/general/randomsource.h"

#include <random>

namespace tolvex {

namespace {

std::function<int(int)>& injected() {
    static std::function<int(int)> source;
    return source;
}

} // namespace

int randomint(int range) {
    if (range < 1) return 0;
    if (injected()) {
        const int v = injected()(range);
        // An answer outside the range becomes 0, which callers can still use as an index.
        return (v < 0 || v >= range) ? 0 : v;
    }
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, range - 1)(generator);
}

void setrandomsource(std::function<int(int range)> source) {
    injected() = std::move(source);
}

} // namespace tolvex
