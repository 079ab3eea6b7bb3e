/*
 * Generates repeatable pseudo-random numbers, either from a generator the caller owns or from one
 * shared by the process. A seed is spread over the four state words, next64 advances them, and the
 * ranged and fractional draws are built on its output. The free functions take the lock before
 * they touch the shared generator; a uniformrandom object has no locking of its own.
 */
#include "platform/sys/random.h"

#include <mutex>
#include <utility>

#include <sys/random.h>

namespace plat::sys {

namespace {
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}
// k must lie within 1 to 63, because a shift by 64 is undefined.
uint64_t rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}
} // namespace

uniformrandom::uniformrandom(uint64_t s) {
    seed(s);
}

void uniformrandom::seed(uint64_t s) {
    // splitmix advances s through its reference, so each word gets a different value and the state
    // cannot become all zero, from which the generator would never leave.
    for (auto& v : s_)
        v = splitmix(s);
}

// xoshiro256**
uint64_t uniformrandom::next64() {
    uint64_t result = rotl(s_[1] * 5, 7) * 9;
    uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

uint32_t uniformrandom::below(uint32_t range) {
    if (range == 0) return 0;
    // Multiply-shift with rejection of the biased low part.
    uint64_t m = uint64_t(next32()) * range;
    uint32_t low = uint32_t(m);
    if (low < range) {
        // This is 2^32 mod range: for 6 it is 4, so products whose low half is 0 to 3 are drawn
        // again. It is always below range, so the outer test avoids most divisions.
        uint32_t threshold = uint32_t(-range) % range;
        while (low < threshold) {
            m = uint64_t(next32()) * range;
            low = uint32_t(m);
        }
    }
    return uint32_t(m >> 32);
}

int32_t uniformrandom::between(int32_t lo, int32_t hi) {
    if (lo > hi) std::swap(lo, hi);
    uint64_t span = uint64_t(int64_t(hi) - int64_t(lo)) + 1;
    // Only the full 32-bit span, 2^32, gets here; it does not fit below's argument, and a whole
    // draw already covers it.
    if (span > 0xFFFFFFFFULL) return int32_t(next32());
    return int32_t(int64_t(lo) + int64_t(below(uint32_t(span))));
}

double uniformrandom::unit() {
    // The top 53 bits fill a double's precision exactly; dividing by 2^53 keeps the largest result
    // at 1 - 2^-53, below 1.
    return double(next64() >> 11) * (1.0 / 9007199254740992.0);
}

namespace {
std::mutex lock;
// Call with lock held. The generator is never deleted, so it stays usable while statics are
// destroyed.
uniformrandom& global() {
    static uniformrandom* g = [] {
        uint64_t s = 0;
        if (getrandom(&s, sizeof s, GRND_NONBLOCK) != ssize_t(sizeof s)) s = uint64_t(reinterpret_cast<uintptr_t>(&s));
        return new uniformrandom(s);
    }();
    return *g;
}
} // namespace

uint32_t randombelow(uint32_t range) {
    std::lock_guard<std::mutex> g(lock);
    return global().below(range);
}

int32_t randombetween(int32_t lo, int32_t hi) {
    std::lock_guard<std::mutex> g(lock);
    return global().between(lo, hi);
}

double randomunit() {
    std::lock_guard<std::mutex> g(lock);
    return global().unit();
}

void seedrandom(uint64_t seed) {
    std::lock_guard<std::mutex> g(lock);
    global().seed(seed);
}

} // namespace plat::sys
