// The switch dispatcher: builds the built-in program that the current switch names.
#pragma once

#include <cstdint>

namespace tolvex {

// Starts the program controller's start phase and, for a switch, builds that program's main
// window and shows it: true when it did, so the clock must not start. Without a switch it
// answers false at once. Start options: tpg::nosplash, tpg::anotherinstancemayrun.
bool runswitch(uint8_t startoptions);

// Marks the run as a packed program copy (start-up does when it finds the appended pack).
void setpackedcopy(bool packed);
bool ispackedcopy();

} // namespace tolvex
