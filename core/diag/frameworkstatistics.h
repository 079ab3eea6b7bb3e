// The framework's plain counters as the realtime report reads them. The counters that
// other subsystems keep (virtual threads, clicks, controls, requests, ...) live here as
// plain values and stay 0 until their writers exist.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tolvex {

struct tframeworkcounters {
    int64_t useridletime = 0; // fixed-point ms
    int32_t virtualthreads = 0;
    int32_t virtualthreads2 = 0;
    int64_t virtualinstructions = 0;
    int64_t virtualimages = 0; // fixed point, one picture = 10,000
    int64_t virtualanimations = 0; // fixed point, one animation = 10,000
    int64_t virtualclicks = 0;
    int64_t virtualkeys = 0;
    int32_t fileremaps = 0;
    int32_t nativecontrolsinuse = 0, nativecontrolscreated = 0, nativecontrolsdestroyed = 0;
    int32_t controlsinuse = 0, controlscreated = 0, controlsdestroyed = 0;
    uint32_t privateaddress = 0, publicaddress = 0, anyaddress = 0; // first octet in the low byte
    bool privateonline = false, publiconline = false, anyonline = false;
    int64_t lookups = 0;
    int64_t requestsout = 0, requestsin = 0;
    int64_t bandwidthout = 0, bandwidthin = 0; // bytes
};

extern tframeworkcounters frameworkcounters;

struct tcountedkind {
    std::string name;
    int64_t value = 0;
};

struct tframeworkstatistics {
    std::array<tcountedkind, 40> objectkinds; // live count per kind
    std::array<tcountedkind, 40> memory;      // bytes (or items) per category
    int busysample = 0;                       // the last busy sample, percent of 500 ms
    int busypercentage = 0;                   // the mean of the last 20 samples
    int64_t boottime = 0;                     // fixed-point ms since the computer started
    int32_t workerthreads = 0;
    int32_t timercount = 0;
    int32_t timerdue = 0;
    int64_t timerminutes = 0; // fixed-point count
    tframeworkcounters counters;
    std::string componentlist;
};

// A snapshot of all of them; the timer values are 0 while no timer service exists.
tframeworkstatistics frameworkstatistics();

} // namespace tolvex
