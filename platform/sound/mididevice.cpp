/*
 * Supplies the default reset of a MIDI block and the recording device, which keeps its messages
 * and counters in public fields for a test to read.
 */
#include "platform/sound/mididevice.h"

#include "platform/sys/time.h"

namespace plat::sound {

bool mididevice::reset(int block) {
    bool ok = true;
    for (uint32_t channel = 0; channel < channelsperblock; ++channel) {
        // The send comes before && ok, so one refusal does not skip the rest; channel 3 gives
        // 0x40B3.
        ok = send(block, 0xB0 | channel | 64u << 8) && ok;
        ok = send(block, 0xB0 | channel | 123u << 8) && ok;
    }
    return ok;
}

bool recordingdevice::open(int) {
    ++openattempts;
    if (failopen) return false;
    ++opens;
    return true;
}

bool recordingdevice::close(int) {
    ++closeattempts;
    if (failclose) return false;
    ++closes;
    return true;
}

bool recordingdevice::send(int block, uint32_t message) {
    messages.push_back({plat::sys::tickcount(), block, message});
    return true;
}

bool recordingdevice::reset(int) {
    ++resets;
    resetticks.push_back(plat::sys::tickcount());
    return true;
}

} // namespace plat::sound
