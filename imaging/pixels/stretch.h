// Nearest-pixel stretching between bitmaps, with a key colour.
#pragma once

#include "imaging/pixels/colorvalues.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/region.h"

#include <cstddef>
#include <cstdint>

namespace tolvex {

// 24-bit pixel rows seen from outside a bitmap (strips may be wider than a bitmap may be).
struct pixelrows24 {
    uint8_t* bits = nullptr;
    int width = 0, height = 0;
    size_t stride = 0;
    uint8_t* row(int y) const { return bits + static_cast<size_t>(y) * stride; }
};
pixelrows24 rowsof(plat::bitmap& b);

// Stretches the whole source into the destination rectangle (right and bottom outside); a
// rectangle whose right lies left of its left is mirrored left to right, likewise top to bottom.
bool stretchcopy(plat::rect destrect, plat::bitmap* source, color key, plat::bitmap* destination);
// As stretchcopy, drawing only inside the clip rectangle (right and bottom outside).
bool stretchcopyclipped(plat::rect destrect, plat::rect cliprect, color key, plat::bitmap* destination,
                        plat::bitmap* source);
bool stretchrows(plat::rect destrect, plat::rect cliprect, color key, const pixelrows24& destination,
                 const pixelrows24& source);

// Both rectangles inclusive. Modes: 0 copy, 1 invert the destination, 2 invert the source,
// 3 the colour, 4 pure white becomes (254, 254, 254), 5 the source's top-left colour becomes
// pure white and pure white becomes (254, 254, 254).
bool stretchcopykeyed(plat::rect destrect, plat::rect sourcerect, color key, plat::bitmap* source,
                      plat::bitmap* destination);
bool stretchcopymode(plat::rect destrect, plat::rect sourcerect, color c, color key, int mode, plat::bitmap* source,
                     plat::bitmap* destination);

} // namespace tolvex
