// Time as the system sees it: a wrapping 32-bit millisecond tick, the present local and
// universal date-time (days since 30 December 1899, see datetime.h), and setting the clock.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/sys/datetime.h"

namespace plat::sys {

// Milliseconds since an arbitrary start, wrapping after about 49.7 days like the original counter.
uint32_t tickcount();
// Replaces the tick source (tests inject wrapping readings); nullptr restores CLOCK_MONOTONIC.
void settickSource(std::function<uint32_t()> source);

// The CPU time of every thread of the process since it started, in microseconds (never injected).
int64_t processcpumicroseconds();

// Sleeps the calling thread (never the UI thread's loop: use a timer there).
void sleepms(uint32_t ms);

// The present moment to the millisecond.
datetime localnow();
datetime utcnow();
// Both from one reading of the clock, so that their difference is the zone's offset alone.
void localandutcnow(datetime& local, datetime& utc);
// Local time minus universal time, in whole minutes (east of Greenwich is positive).
int localoffsetminutes();

// Sets the computer's clock (CLOCK_REALTIME) from a local or a universal date-time. False when
// the date is invalid or the system refuses (no privilege), never reported as done.
bool setlocaltime(datetime local);
bool setutctime(datetime utc);

} // namespace plat::sys
