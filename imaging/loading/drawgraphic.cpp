/*
 * Sizes a target bitmap to a picture, fills in the background and draws the picture on top; false
 * covers missing arguments, failed steps and exceptions.
 */
#include "imaging/loading/drawgraphic.h"

#include "core/diag/swallowed.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/fills.h"
#include "platform/gfx/canvas.h"

#include <algorithm>

namespace tolvex {

bool drawbitmaponcolor(plat::bitmap* target, const plat::bitmap* picture, color background) {
    if (!target || !picture) return false;
    try {
        const auto* from = dynamic_cast<const tbitmapenhanced*>(picture);
        auto* to = dynamic_cast<tbitmapenhanced*>(target);
        // Drawing a picture into itself reads a copy.
        plat::bitmap snapshot;
        if (picture == target) {
            if (!snapshot.assign(*picture)) return false;
            picture = &snapshot;
        }
        if (!sizebitmap24(target, std::max(picture->width(), 1), std::max(picture->height(), 1))) return false;
        if (background != clnone && !fillbitmap(target, background)) return false;
        if (!picture->empty()) {
            plat::canvas canvas(*target);
            canvas.draw(0, 0, *picture);
        }
        // from still points at the caller's picture after picture was switched to the snapshot, so
        // drawing an object into itself is recognised here and its record is left alone.
        if (to && from && from != to) to->info = from->info;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace tolvex
