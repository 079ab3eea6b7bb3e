// The volume-control launcher: the desktop's mixer program, found on PATH.
#include "core/diag/swallowed.h"
#include "core/services/shellservices.h"
#include "platform/sys/process.h"

namespace tolvex {

namespace {

// Mixer programs in the order they are preferred; the last one stands for all when none is
// installed.
const char* const mixers[] = {"pavucontrol", "pavucontrol-qt", "mate-volume-control", "xfce4-mixer", "alsamixergui"};

} // namespace

std::string tpg::volumecontrolpath() {
    try {
        if (volumecontrol.empty()) {
            for (const char* name : mixers) {
                volumecontrol = plat::sys::findcommand(name);
                if (!volumecontrol.empty()) break;
            }
            volumecontrolexists = !volumecontrol.empty();
            if (!volumecontrolexists) volumecontrol = std::end(mixers)[-1];
        }
    } catch (...) {
        swallowed();
        volumecontrolexists = false;
    }
    return volumecontrol;
}

bool tpg::hasvolumecontrol() {
    volumecontrolpath();
    return volumecontrolexists;
}

void tpg::showvolumecontrol() {
    try {
        if (hasvolumecontrol()) plat::sys::startprogram(volumecontrol, {});
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
