// The catalogue's program icons, drawn once on first use: a rounded tile in the program's
// colour with the first letter of its title, as text pictures.
#pragma once

#include <string>

namespace tolvex {

// The small icon (20 pixels high, 16 wide) or the large one (32 x 32; a two-frame animation
// blinking every 500 ms for "/browse", "/view" and "/play") of a built-in program's switch;
// empty for a switch that is not one.
const std::string& catalogueicon(const std::string& programswitch, bool large);

} // namespace tolvex
