// The object registry: the services made through getservice, which the shutdown frees.
// Entry 0 takes what does not fit (counted, never freed by the shutdown).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tolvex {

class tobjectex;

struct tsysinfoitem {
    std::string classname;       // "-" for a registration without an object
    int64_t creationtime = 0;    // tick clock when the object took the entry
    tobjectex* object = nullptr; // kept after unregistration, cleared when the shutdown frees it
    int32_t livecount = 0;       // registrations minus unregistrations
    int32_t totalcount = 0;      // registrations ever
};

constexpr int sysinfoentries = 200;

struct tsysinfo {
    std::array<tsysinfoitem, sysinfoentries> items;
    int32_t registrations = 0;
    int32_t unregistrations = 0;
    int32_t liveobjects = 0;
    int32_t reregistrations = 0; // registrations that made an entry's total 2 or more
    int32_t overflowuses = 0;    // registrations or unregistrations on entry 0
    std::array<int32_t, 4> spare{};
};

extern tsysinfo sysinfo;

// The entry of object among 1..199; -1 when absent and not registering; when registering,
// the first empty entry or 0. A registering call gives a free entry the object.
int registryslot(tobjectex* object, bool registering);
void registerobject(tobjectex* object);
void unregisterobject(tobjectex* object);

// The shutdown's passes: entries 199 down to 1, each live object freed and its entry
// cleared, repeated (at most 100 more times) while a pass found something to free.
// Answers how many objects were freed.
int freeregisteredobjects();

// The class name shown for an object ("tmt").
std::string classnameof(const tobjectex* object);

} // namespace tolvex
