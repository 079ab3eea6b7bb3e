// The framework's look taken from the settings store.
#pragma once

#include <cstdint>

namespace tolvex {

// The time adjustment of slot 20 (hours, minutes, seconds in its three low bytes, each
// clamped to its clock range), as loadappearance last read it.
struct ttimeadjustment {
    int hours = 0, minutes = 0, seconds = 0;
};
extern ttimeadjustment timeadjustment;

// Loads the custom translation (slot 138) and the time adjustment (slot 20). Nothing once
// the program is closing. The colours, fonts and cursors follow with the toolkit's windows.
void loadappearance();

} // namespace tolvex
