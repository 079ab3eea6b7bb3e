// The one clock of the framework: the platform's wrapping 32-bit millisecond tick carried
// over its wrap, as fixed-point milliseconds (ms x 10,000). Safe from any thread.
#pragma once

#include <cstdint>

namespace tolvex {

constexpr int64_t msfixed = 10000; // one millisecond as a time value

// The platform tick converted without wrap correction.
int64_t tickmsraw();
// Monotonic: a reading more than 10 minutes behind the previous one means the counter
// wrapped, and the previous reading joins the offset. The first call only primes.
int64_t tickms();
// Forgets the readings so that the next call primes again (tests that inject a tick).
void resettickclock();

} // namespace tolvex
