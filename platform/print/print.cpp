/*
 * Routes printer queries and print jobs to one of three places: a recording fake when one is set,
 * CUPS, or nothing when printing is switched off. The public calls check the fake first and the
 * environment second, so an active fake wins whatever TOLVEX_PRINT says. The fake's printers,
 * default name and jobs live in one static state that setfake fills and clearfake resets.
 * Exceptions in the four printing calls end there as an empty or false result.
 */
#include "platform/print/print.h"

#include "platform/print/cupsprint.h"
#include "platform/sys/swallowed.h"

#include <cstdlib>
#include <cstring>

namespace plat::print {

namespace {

struct fakestate {
    bool active = false;
    std::vector<fakeprinter> list;
    std::string defaultname;
    std::vector<fakejob> jobs;
};

// Built at the first call, so it does not depend on the order in which static objects are
// initialised.
fakestate& fake() {
    static fakestate state;
    return state;
}

// Read at each call, so that a test can switch it for one case.
bool usecups() {
    // Unset, empty and "cups" select CUPS. Any other value turns printing off, and the comparison
    // is case-sensitive, so "CUPS" does too.
    const char* value = std::getenv("TOLVEX_PRINT");
    return value == nullptr || *value == '\0' || std::strcmp(value, "cups") == 0;
}

// The first match wins when names repeat. The pointer leads into the fake's list and is void after
// setfake or clearfake.
const fakeprinter* findfake(const std::string& name) {
    for (const fakeprinter& p : fake().list)
        if (p.name == name) return &p;
    return nullptr;
}

} // namespace

std::vector<std::string> printers() {
    try {
        if (fake().active) {
            std::vector<std::string> names;
            for (const fakeprinter& p : fake().list)
                names.push_back(p.name);
            return names;
        }
        return usecups() ? cups::printers() : std::vector<std::string>();
    } catch (...) {
        plat::sys::swallowed();
        return {};
    }
}

std::string defaultprinter() {
    try {
        if (fake().active) return fake().defaultname;
        return usecups() ? cups::defaultprinter() : std::string();
    } catch (...) {
        plat::sys::swallowed();
        return {};
    }
}

bool page(const std::string& printer, pageinfo& out) {
    // Cleared before the lookup, so an unknown fake printer leaves zeros and not the values of an
    // earlier call.
    out = {};
    try {
        if (fake().active) {
            const fakeprinter* p = findfake(printer);
            if (p != nullptr) out = p->info;
            return p != nullptr;
        }
        return usecups() && cups::page(printer, out);
    } catch (...) {
        plat::sys::swallowed();
        return false;
    }
}

bool printpage(const std::string& printer, const plat::bitmap& picture, const std::string& title, int copies,
               std::string& reason) {
    reason.clear();
    try {
        // Zero or negative counts become one copy before either back end sees them.
        if (copies < 1) copies = 1;
        if (fake().active) {
            const fakeprinter* p = findfake(printer);
            if (p == nullptr || p->rejects) {
                reason = p == nullptr ? "no such printer" : "the printer refuses jobs";
                return false;
            }
            fakejob job{printer, title, copies, {}};
            if (!job.picture.assign(picture)) {
                reason = "out of memory";
                return false;
            }
            // Recorded only once the picture has been taken over, so a failed job leaves no
            // half-filled entry.
            fake().jobs.push_back(std::move(job));
            return true;
        }
        if (!usecups()) {
            reason = "printing is off";
            return false;
        }
        return cups::printpage(printer, picture, title, copies, reason);
    } catch (...) {
        plat::sys::swallowed();
        reason = "failure";
        return false;
    }
}

// An empty list still activates the fake and then stands for a system without printers. Jobs
// recorded under an earlier fake are dropped.
void setfake(std::vector<fakeprinter> list, const std::string& defaultname) {
    fake().active = true;
    fake().list = std::move(list);
    fake().defaultname = defaultname;
    fake().jobs.clear();
}

void clearfake() {
    // Assigning a fresh state also resets active, so the next call goes to the real back end.
    fake() = {};
}

bool fakeactive() {
    return fake().active;
}

// This is the live list, not a copy: a caller may clear it between cases, and setfake and
// clearfake empty it.
std::vector<fakejob>& fakejobs() {
    return fake().jobs;
}

} // namespace plat::print
