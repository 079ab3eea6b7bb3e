// A uniform random generator: one per process for the system's pauses and choices, seedable
// so tests repeat. The same seed gives the same sequence on every machine.
#pragma once

#include <cstdint>

namespace plat::sys {

class uniformrandom {
public:
    explicit uniformrandom(uint64_t seed = 0);
    void seed(uint64_t seed);
    uint64_t next64();
    uint32_t next32() { return uint32_t(next64() >> 32); }
    // 0 .. range - 1 without bias; 0 for a range below 1.
    uint32_t below(uint32_t range);
    // lo .. hi inclusive (swapped when given the wrong way round).
    int32_t between(int32_t lo, int32_t hi);
    double unit(); // [0, 1)

private:
    uint64_t s_[4];
};

// The process-wide generator, seeded from the system at start; safe from any thread.
uint32_t randombelow(uint32_t range);
int32_t randombetween(int32_t lo, int32_t hi);
double randomunit();
void seedrandom(uint64_t seed);

} // namespace plat::sys
