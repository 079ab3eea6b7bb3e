// The two global font maps, one for the UI font of standard controls and one for the title
// font: made by the framework start-up, freed by its shutdown, their fonts set by
// loadappearance. Until start-up made them they are null, and whoever needs one falls back
// (the error box, for one, uses the plain message box).
#pragma once

#include <cstdint>

namespace tolvex {

class tfontmap;

extern tfontmap* uifontmap;
extern tfontmap* titlefontmap;

// Makes both maps (once) and hands them to the two colour sets; freefontmaps frees them.
void createfontmaps();
void freefontmaps();

// The width of "9" in the title map (title set) or the UI map, times the number's decimal
// digits plus 2; 0 without the map.
int numberwidth(bool title, int64_t number);

} // namespace tolvex
