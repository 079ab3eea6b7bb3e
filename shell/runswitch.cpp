#include "core/services/runswitch.h"

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "core/startup/shutdown.h"
#include "core/startup/unpackprogram.h"
#include "platform/win/win.h"

namespace tolvex {

namespace {

bool packedcopy = false;

} // namespace

bool runswitch() {
    if (tpg* pg = getpg()) {
        pg->starting = 1;
        pg->updatecaption();
    }
    // No built-in program is part of this build yet. Unpack mode has nothing to run after its
    // copy: the framework shuts down, so the program ends as after its last window (its fatal
    // errors stop it earlier).
    if (activeswitch == "/pay") {
        unpackprogram();
        frameworkshutdown();
        return true;
    }
    return false;
}

bool catalogueentry(const std::string&, std::string& title, std::string& icon, int& flags) {
    title.clear();
    icon.clear();
    flags = 0;
    return false;
}

std::string catalogueversion(const std::string&) {
    return "";
}

void setpackedcopy(bool packed) {
    packedcopy = packed;
}

bool ispackedcopy() {
    return packedcopy;
}

void refuseinpackedcopy(const std::string& parameter) {
    if (!packedcopy) return;
    try {
        plat::win::messagebox("Error",
                              captiontext("option") + " \"" + parameter + "\" " + escapemarkup("not available"));
    } catch (...) {
        swallowed();
    }
    fatalstop();
}

} // namespace tolvex
