// The base of every owner-drawn control. Only its bounds, its border and the client size
// exist yet; the toolkit grows the rest.
#pragma once

#include "core/services/objectex.h"
#include "platform/gfx/region.h"

namespace tolvex {

class tvirtualcontrol : public tobjectex {
public:
    plat::rect bounds; // in form coordinates, right and bottom outside
    int border = 0;

    // Width and height less twice the border, never below 0.
    int clientwidth() const;
    int clientheight() const;
};

} // namespace tolvex
