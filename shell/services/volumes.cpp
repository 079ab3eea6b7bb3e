/*
 * Reads and sets the mixer's wave and MIDI levels as one percentage; a mixer that cannot be read
 * counts as silent and as not equal.
 */
#include "core/services/shellservices.h"

#include "core/diag/swallowed.h"
#include "platform/sound/mixer.h"

#include <algorithm>
#include <cmath>

namespace tolvex {

int tmisc::getvolume() {
    try {
        plat::sound::volumes v;
        if (!plat::sound::currentmixer()->getvolumes(v)) return 0;
        // The quietest of the four channels decides, so one muted channel gives 0.
        const int lowest = std::min({v.waveleft, v.waveright, v.midileft, v.midiright});
        return std::clamp(int(std::nearbyint(lowest * 100.0 / plat::sound::fullvolume)), 0, 100);
    } catch (...) {
        swallowed();
        return 0;
    }
}

void tmisc::setvolume(int percent) {
    try {
        // 50 percent gives 32750 and 100 gives 65500, which still fits in 16 bits.
        const auto value =
            uint16_t(std::min<uint32_t>(uint32_t(std::clamp(percent, 0, 100)) * 655, plat::sound::fullvolume));
        plat::sound::currentmixer()->setvolumes(plat::sound::volumes::all(value));
    } catch (...) {
        swallowed();
    }
}

bool tmisc::volumesequal() {
    try {
        plat::sound::volumes v;
        if (!plat::sound::currentmixer()->getvolumes(v)) return false;
        return v == plat::sound::volumes::all(v.waveleft);
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace tolvex
