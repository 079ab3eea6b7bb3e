// The switch dispatcher and the catalogue of built-in programs, as far as start-up needs them.
#pragma once

#include <string>

namespace tolvex {

// Starts the program controller's start phase and runs the program that activeswitch names:
// true when it built that program, so the clock must not start. So far only unpack mode
// ("/pay") exists, which stops the program when it is done; every other switch answers false
// until the built-in programs exist.
bool runswitch();
// The catalogue entry of a switch: false when there is none (the catalogue is empty yet).
bool catalogueentry(const std::string& switchtext, std::string& title, std::string& icon, int& flags);
// The catalogue version text of a switch ("" when there is none).
std::string catalogueversion(const std::string& switchtext);
// In a packed program copy: the "not available" message for parameter, then fatalstop.
void refuseinpackedcopy(const std::string& parameter);
// Marks the run as a packed program copy (start-up does when it finds the appended pack).
void setpackedcopy(bool packed);
bool ispackedcopy();

} // namespace tolvex
