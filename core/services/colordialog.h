// The colour window a swatch opens: the colour picker run at the swatch with the swatch's
// colour, answering the chosen colour when it was accepted.
#pragma once

#include "core/general/colors.h"

namespace tolvex {

class tvirtualcolor;

// colour is in/out (24-bit, red in the low byte); true when the user accepted a colour.
bool colordialog(tvirtualcolor* swatch, tcolor& colour);

} // namespace tolvex
