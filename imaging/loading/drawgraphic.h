// Rendering a picture object into a 24-bit bitmap, as the loaders and the image copies do.
#pragma once

#include "imaging/formats/bitmapenhanced.h"
#include "imaging/pixels/colorvalues.h"
#include "platform/gfx/bitmap.h"

namespace tolvex {

// The target is sized to the picture (each side at least 1) and made 24-bit, filled with the
// background unless it is clnone, and the picture is drawn at (0, 0). An enhanced picture gives
// an enhanced target its animation record too.
bool drawbitmaponcolor(plat::bitmap* target, const plat::bitmap* picture, color background);

inline const plat::bitmap* pictureof(const plat::bitmap& b) {
    return &b;
}
inline const plat::bitmap* pictureof(const plat::bitmap* b) {
    return b;
}

// Any of the system's picture classes (text picture, XBM, Netpbm, optimised image) or a bitmap.
template <typename graphic> bool drawgraphiconcolor(plat::bitmap* target, graphic* g, color background) {
    return g && drawbitmaponcolor(target, pictureof(g->bitmap()), background);
}
inline bool drawgraphiconcolor(plat::bitmap* target, plat::bitmap* g, color background) {
    return drawbitmaponcolor(target, g, background);
}
inline bool drawgraphiconcolor(plat::bitmap* target, tbitmapenhanced* g, color background) {
    return drawbitmaponcolor(target, g, background);
}

template <typename graphic> bool drawgraphic(plat::bitmap* target, graphic* g) {
    return drawgraphiconcolor(target, g, 0xFFFFFF);
}

} // namespace tolvex
