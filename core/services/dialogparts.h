// What the shell's small dialogs share: the text pictures on their buttons and lists, the
// choices text of a run of numbers and the chosen index of a list.
#pragma once

#include <string>

namespace tolvex {

class tvirtualcontrol;

const std::string& okglyph();       // every accept button
const std::string& cancelglyph();   // every cancel and close button
const std::string& droplistglyph(); // fixed-choice lists

// The numbers low..high zero-padded to the width, each after the character with code 1, as
// a fixed-choice list takes them: index = number - low.
std::string paddedchoices(int low, int high, int width);
// The chosen index of a fixed-choice list; 0 for any other control.
int choiceindex(tvirtualcontrol* list);

} // namespace tolvex
