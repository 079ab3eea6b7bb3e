#include "clock/clockslots.h"

#include "core/diag/swallowed.h"
#include "core/settings/storage.h"

namespace tolvex {

void clockdeclareslots(tvirtualstorage*) {}

void declarepageslots(tvirtualstorage* storage) {
    if (storage == nullptr) return;
    constexpr int number = tvirtualstorage::typeint, flag = tvirtualstorage::typeflag;
    const struct {
        int slot, type;
        const char* value;
        int minimum, maximum; // both 0: no limits
    } slots[] = {
        {500, number, "0", 0, 0},        // face
        {501, number, "100", 20, 400},   // size in percent of the face
        {502, number, "0", 0, 3},        // second-hand movement
        {503, flag, "0", 0, 0},          // smooth dial
        {504, flag, "1", 0, 0},          // second hand shown
        {505, flag, "0", 0, 0},          // smooth edge
        {506, number, "16739840", 0, 0}, // background 1: RGB 0, 110, 255
        {507, number, "16777215", 0, 0}, // background 2: white
        {508, number, "16777215", 0, 0}, // hands 1: white
        {509, number, "16739840", 0, 0}, // hands 2: RGB 0, 110, 255
        {510, number, "0", 0, 0},        // chime
        {511, number, "0", 0, 0},        // chime style
        {512, number, "2", 0, 0},        // chime mode
        {513, flag, "1", 0, 0},          // custom colours on
        {514, flag, "1", 0, 0},          // sound chimes
        {515, number, "0", 0, 0},        // alarm 1 to 4, packed
        {516, number, "0", 0, 0},        {517, number, "0", 0, 0},
        {518, number, "0", 0, 0},        {519, flag, "0", 0, 0}, // hands only
        {520, flag, "1", 0, 0},                                  // show hint
        {521, flag, "1", 0, 0},                                  // always on MIDI
        {522, flag, "0", 0, 0},                                  // chime speed on
        {523, number, "100", 25, 400},                           // chime speed percent
        {524, flag, "1", 0, 0},                                  // smooth hands
        {525, flag, "0", 0, 0},                                  // lock position
        {526, number, "0", 0, 0},                                // automatic volume, packed
        {527, number, "50", 0, 100},                             // smooth dial amount
        {528, number, "50", 0, 100},                             // smooth hands amount
        {529, flag, "1", 0, 0},                                  // antique hands
    };
    try {
        for (const auto& s : slots) {
            const bool limited = s.minimum != 0 || s.maximum != 0;
            storage->define(s.slot, s.type, s.value, limited ? tvirtualstorage::intlimits(s.minimum, s.maximum) : "");
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
