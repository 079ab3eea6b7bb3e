// Time as the system sees it: a wrapping 32-bit millisecond tick, local and universal
// date-times as days since 30 December 1899, and setting the computer's clock.
#pragma once

#include <cstdint>
#include <functional>

namespace plat::sys {

// Milliseconds since an arbitrary start, wrapping after about 49.7 days like the original counter.
uint32_t tickcount();
// Replaces the tick source (tests inject wrapping readings); nullptr restores CLOCK_MONOTONIC.
void settickSource(std::function<uint32_t()> source);

// Sleeps the calling thread (never the UI thread's loop: use a timer there).
void sleepms(uint32_t ms);

} // namespace plat::sys
