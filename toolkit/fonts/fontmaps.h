// The two global font maps, one for the UI font of standard controls and one for the title
// font: made by the framework start-up, freed by its shutdown. The measuring maps come with
// the toolkit's fonts; until then there are none, and whoever needs one falls back (the
// error box, for one, uses the plain message box).
#pragma once

namespace tolvex {

class tfontmap;

extern tfontmap* uifontmap;
extern tfontmap* titlefontmap;

void createfontmaps();
void freefontmaps();

} // namespace tolvex
