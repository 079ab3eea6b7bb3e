// The base of every owner-drawn control. Only its bounds, its border and the client size
// exist yet; the toolkit grows the rest.
#pragma once

#include "core/services/objectex.h"
#include "platform/gfx/region.h"

#include <cstdint>

namespace tolvex {

class tvirtualcontrol : public tobjectex {
public:
    plat::rect bounds; // in form coordinates, right and bottom outside
    int border = 0;

    // Copied into the control's animated picture when one is made: its pictures draw with a
    // key colour, and they cycle their frames.
    uint8_t transparent = 0;
    uint8_t glyphanimates = 1;

    // Width and height less twice the border, never below 0.
    int clientwidth() const;
    int clientheight() const;
    // Whether painting the control would show anything; always so until controls sit in windows.
    virtual bool canpaint() const { return true; }
    // Asks for a repaint; there is no window to repaint in yet.
    virtual void invalidate() {}
};

} // namespace tolvex
