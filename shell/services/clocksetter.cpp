/*
 * Sets the local clock through a replaceable function kept in one static slot, falling back to the
 * platform call while that slot is empty.
 */
#include "shell/services/clocksetter.h"

#include "core/diag/swallowed.h"
#include "platform/sys/errors.h"
#include "platform/sys/time.h"

namespace tolvex {

namespace {

tclocksetter& setterslot() {
    static tclocksetter setter;
    return setter;
}

bool platformsetter(double local, std::string& reason) {
    if (plat::sys::setlocaltime(local)) return true;
    reason = plat::sys::lasterror() == plat::sys::syserror::accessdenied ? "Access Denied" : "Unexpected error";
    return false;
}

} // namespace

bool setcomputerclock(double local, std::string& reason) {
    reason.clear();
    try {
        const tclocksetter& setter = setterslot();
        const bool done = setter ? setter(local, reason) : platformsetter(local, reason);
        // A setter that fails without a reason gets a general one, so a false result comes with
        // text.
        if (!done && reason.empty()) reason = "Unexpected error";
        return done;
    } catch (...) {
        // An exception from a replaced setter becomes an ordinary refusal.
        swallowed();
        reason = "Unexpected error";
        return false;
    }
}

void setclocksetter(tclocksetter setter) {
    setterslot() = std::move(setter);
}

} // namespace tolvex
