/*
 * Tracks services in one fixed table, searched by object address. registerobject and
 * unregisterobject both find their entry through registryslot, then move its counts and the global
 * totals together. At shutdown freeregisteredobjects walks the same entries and deletes what is
 * still live, which leads back into unregisterobject through each service's destructor.
 */
#include "core/services/registry.h"

#include "core/diag/swallowed.h"
#include "core/services/objectex.h"
#include "core/timers/tickclock.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace tolvex {

tsysinfo sysinfo;

std::string classnameof(const tobjectex* object) {
    if (object == nullptr) return "-";
    const char* mangled = typeid(*object).name();
    int status = 0;
    // The demangler returns a malloc buffer, hence free as the deleter.
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && plain ? plain.get() : mangled;
    // For "tolvex::tmisc" the last "::" is at 6, so the name starts at 8: "tmisc".
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

int registryslot(tobjectex* object, bool registering) {
    try {
        int empty = -1;
        int found = -1;
        for (int i = 1; i < sysinfoentries; ++i) {
            tobjectex* held = sysinfo.items[static_cast<size_t>(i)].object;
            if (held == nullptr) {
                // The search goes on past the first gap, since the object may sit in a later
                // entry.
                if (empty < 0) empty = i;
            } else if (held == object) {
                found = i;
                break;
            }
        }
        if (found >= 0 && !registering) return found;
        if (found < 0 && !registering) return -1;
        const int index = found >= 0 ? found : (empty >= 0 ? empty : 0);
        tsysinfoitem& item = sysinfo.items[static_cast<size_t>(index)];
        // An unregistered object's pointer stays in its entry, so a new object at the same address
        // takes that entry over with a fresh creation time.
        if (item.livecount == 0) {
            item.object = index == 0 ? nullptr : object;
            item.creationtime = tickms();
        }
        return index;
    } catch (...) {
        swallowed();
        return registering ? 0 : -1;
    }
}

void registerobject(tobjectex* object) {
    try {
        const int index = registryslot(object, true);
        tsysinfoitem& item = sysinfo.items[static_cast<size_t>(index)];
        // registryslot leaves the counts alone, so 0 still marks a newly taken entry here.
        if (item.livecount == 0) {
            item.classname = classnameof(object);
            if (object == nullptr) item.object = nullptr;
        }
        ++item.totalcount;
        ++item.livecount;
        if (item.totalcount >= 2) ++sysinfo.reregistrations;
        ++sysinfo.registrations;
        ++sysinfo.liveobjects;
        if (index == 0) ++sysinfo.overflowuses;
    } catch (...) {
        swallowed();
    }
}

void unregisterobject(tobjectex* object) {
    try {
        const int index = registryslot(object, false);
        if (index < 0) return;
        tsysinfoitem& item = sysinfo.items[static_cast<size_t>(index)];
        --item.livecount;
        ++sysinfo.unregistrations;
        --sysinfo.liveobjects;
        if (index == 0) ++sysinfo.overflowuses;
    } catch (...) {
        swallowed();
    }
}

namespace {

// One pass from the last entry down; only objects still registered are freed, so an
// object its owner already freed (its live count back at 0) is never freed twice.
int freepass() {
    int freed = 0;
    for (int i = sysinfoentries - 1; i >= 1; --i) {
        tsysinfoitem& item = sysinfo.items[static_cast<size_t>(i)];
        if (item.object == nullptr || item.livecount <= 0) continue;
        tobjectex* object = item.object;
        try {
            delete object; // its destructor unregisters it and clears its slot
        } catch (...) {
            swallowed();
        }
        // Cleared whole: an object that did not unregister itself leaves no live count.
        tsysinfoitem& entry = sysinfo.items[static_cast<size_t>(i)];
        entry.object = nullptr;
        // Keeps liveobjects equal to the sum of the entries' live counts.
        if (entry.livecount > 0) {
            sysinfo.liveobjects -= entry.livecount;
            entry.livecount = 0;
        }
        ++freed;
    }
    return freed;
}

} // namespace

int freeregisteredobjects() {
    int total = freepass();
    // A destructor may register a service in an entry the pass has already left: with 1 to 5 held
    // while 5 is being freed, it gets 6. Another pass finds it, and the cap ends the loop if
    // destructors keep making more.
    for (int pass = 0; pass < 100; ++pass) {
        const int freed = freepass();
        total += freed;
        if (freed == 0) break;
    }
    return total;
}

} // namespace tolvex
