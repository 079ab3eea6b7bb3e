// A cache between the page painter and one canvas: the painter states the pen, brush and font it
// wants, and apply sets on the canvas only what differs from what was set last.
#pragma once

#include "core/services/objectex.h"
#include "platform/gfx/canvas.h"

#include <cstdint>
#include <string>

namespace tolvex {

class tcanvasbasic : public tobjectex {
public:
    tcanvasbasic() { reset(); }

    // Applied state (what the canvas holds as far as this cache knows).
    uint32_t appliedpencolor = 0;
    uint8_t appliedpenstyle = 0, appliedpenmode = 0;
    uint32_t appliedbrushcolor = 0;
    uint8_t appliedbrushstyle = 0;
    uint32_t appliedfontcolor = 0;
    int32_t appliedfontsize = 0;
    std::string appliedfontname;
    uint8_t appliedfontstyle = 0;
    plat::canvas* lastcanvas = nullptr;

    // Wanted state. Pen style 0 solid, 1 clear; brush style 0 solid, 1 clear; pen mode 4 copy
    // (the only mode the painter uses; the platform canvas has no other pen mode).
    uint32_t pencolor = 0;
    uint8_t penstyle = 0, penmode = 4;
    uint32_t brushcolor = 0xFFFFFF;
    uint8_t brushstyle = 0;
    uint32_t fontcolor = 0;
    int32_t fontsize = 12;
    std::string fontname = "arial";
    uint8_t fontstyle = 0;
    plat::canvas* canvas = nullptr;

    void reset();
    void apply();
    // How often apply set each kind of property: for tests.
    int32_t setcount = 0;
};

} // namespace tolvex
