/*
 * Shows bitmaps that belong to someone else, and captures the screen into one of them. Both
 * controls paint through paintcentred, which draws the picture and fills the margins around it.
 * The capture control also writes to its bitmap: its tick grabs the area around the pointer, and
 * the captured flag then leads to a repaint. A release that ends a drag grabs once more and can
 * close the form. The bitmap pointers are borrowed and may be null, so they are tested with
 * hasbitmap before use.
 */
#include "toolkit/controls/virtualpaint.h"

#include <algorithm>

#include "core/diag/swallowed.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "imaging/formats/virtualmoviebasic.h"
#include "imaging/loading/imageload.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/boxes.h"
#include "imaging/pixels/stretch.h"
#include "imaging/regions/screencapture.h"
#include "platform/win/win.h"
#include "toolkit/forms/virtualform.h"

namespace tolvex {

void fillaroundimage(plat::canvas* canvas, const tvirtualcontrol* control, color c, int top, int left,
                     const plat::bitmap* picture) {
    // Passes the client size on to the overload that takes a width and height; a null control
    // draws nothing.
    if (control != nullptr)
        fillaroundimage(canvas, control->clientwidth(), control->clientheight(), c, top, left, picture);
}

namespace {

bool hasbitmap(const plat::bitmap* b) {
    // A bitmap with no width or height counts as none, which keeps empty sizes out of the scaling
    // and capture.
    return b != nullptr && b->width() > 0 && b->height() > 0;
}

// Draws the bitmap centred in the client area, shrunk to fit when asked, and fills the
// margins around it with the background; answers where it went unscaled.
plat::rect paintcentred(tvirtualcontrol* control, plat::canvas& canvas, plat::bitmap* bitmap, bool fit) {
    const int cw = control->clientwidth(), ch = control->clientheight();
    const int bw = bitmap->width(), bh = bitmap->height();
    if (fit) {
        int w = bw, h = bh;
        fitsize(cw, ch, bw, bh, w, h);
        // Fitting only shrinks: the size is held to the bitmap's own, so a small picture is not
        // enlarged.
        w = std::min(w, bw);
        h = std::min(h, bh);
        // The bitmap is made at least 1 by 1, while the test below still refuses a fitted size of
        // zero. If the allocation or the stretch fails, the picture is drawn unscaled instead.
        countedbitmap scaled = newbitmap24(std::max(w, 1), std::max(h, 1));
        if (scaled && w > 0 && h > 0 && stretchcopykeyed({0, 0, w, h}, {0, 0, bw, bh}, clnone, bitmap, scaled.get())) {
            const int x = (cw - w) / 2, y = (ch - h) / 2;
            canvas.draw(x, y, *scaled);
            fillaroundimage(&canvas, control, clnone, y, x, scaled.get());
            // An empty rectangle tells the caller that no unscaled position applies.
            return {};
        }
    }
    // A bitmap larger than the client area gets a negative origin and loses both sides evenly: 160
    // wide in 100 gives x = -30 and a right edge of 130.
    const int x = (cw - bw) / 2, y = (ch - bh) / 2;
    canvas.draw(x, y, *bitmap);
    fillaroundimage(&canvas, control, clnone, y, x, bitmap);
    return {x, y, x + bw, y + bh};
}

} // namespace

void showmoviecanvas(tvirtualcontrol* owner, plat::bitmap* canvas) {
    auto* paint = dynamic_cast<tvirtualpaint*>(owner);
    if (paint == nullptr) return;
    // Only the pointer is stored, so the canvas has to outlive its use by the control. Owners of
    // another type are ignored.
    paint->bitmap = canvas;
    paint->passive = 1;
    paint->interaction = 0;
}

tvirtualpaint::tvirtualpaint(tvirtualform* owner) : tvirtualcontrol(owner) {
    heightmode = 0;
    widthmode = 0;
    border = 1;
    repaintonpress = 0;
}

int tvirtualpaint::contentwidth() {
    return hasbitmap(bitmap) ? bitmap->width() : 32;
}

int tvirtualpaint::contentheight() {
    return hasbitmap(bitmap) ? bitmap->height() : 32;
}

void tvirtualpaint::paint(plat::canvas& canvas) {
    if (!hasbitmap(bitmap) || onpaint) {
        tvirtualcontrol::paint(canvas);
        return;
    }
    try {
        const plat::rect r = paintcentred(this, canvas, bitmap, scaletofit != 0);
        // While scaling is on, drawnrect keeps the last unscaled position.
        if (!scaletofit) drawnrect = r;
    } catch (...) {
        swallowed();
    }
}

void tvirtualpaint::handleinput() {
    tvirtualcontrol::handleinput();
    // The inherited handler runs first and may leave the control dying, so that is tested before
    // the notification.
    if (!dying && form != nullptr && form->ismouseinput()) callnotify(this, onchanged);
}

tvirtualcapture::tvirtualcapture(tvirtualform* owner) : tvirtualcontrol(owner) {
    heightmode = 0;
    widthmode = 0;
    border = 1;
    repaintonpress = 0;
    cursorkind = 1;
    cornerstyle = 2;
    usagehelptext = "Drag mouse for screen capture, or position cursor and press ENTER key | Press ESC key to cancel";
    oninput = notifyof<&tvirtualcapture::captureinput>(this);
    settimer(100);
}

int tvirtualcapture::contentwidth() {
    // Unlike the picture control, this adds its border on both sides: with no bitmap and a border
    // of 1 it asks for 34.
    return (hasbitmap(bitmap) ? bitmap->width() : 32) + 2 * border;
}

int tvirtualcapture::contentheight() {
    return (hasbitmap(bitmap) ? bitmap->height() : 32) + 2 * border;
}

void tvirtualcapture::paint(plat::canvas& canvas) {
    if (!hasbitmap(bitmap) || onpaint) {
        tvirtualcontrol::paint(canvas);
        return;
    }
    try {
        paintcentred(this, canvas, bitmap, scaletofit != 0);
    } catch (...) {
        swallowed();
    }
}

void tvirtualcapture::grab() {
    if (!hasbitmap(bitmap)) return;
    try {
        const plat::point p = plat::win::cursorpos();
        const int w = bitmap->width(), h = bitmap->height();
        // Source and target have the same size, so nothing is scaled. A 200 by 100 bitmap with the
        // pointer at (500, 400) takes the area starting at (400, 350).
        capturescreen(0, 0, w, h, p.x - w / 2, p.y - h / 2, w, h, bitmap);
        // Set after the capture, so a capture that throws does not ask for a repaint.
        captured = 1;
    } catch (...) {
        swallowed();
    }
}

void tvirtualcapture::tick() {
    if (programstate >= 2 || !hasbitmap(bitmap) || dying) return;
    try {
        if (programstarting() || !isshowing()) return;
        const plat::point p = plat::win::cursorpos();
        const int l = screenleft(), t = screentop();
        const bool inside = p.x >= l && p.x < l + clientwidth() && p.y >= t && p.y < t + clientheight();
        // While the pointer is over the control, the last picture stands still.
        if (!inside) grab();
        // The flag may also come from the grab in captureinput, so it is tested whether or not
        // this tick grabbed.
        if (captured) {
            captured = 0;
            invalidate();
        }
    } catch (...) {
        swallowed();
    }
}

void tvirtualcapture::captureinput(tobjectex*) {
    if (form == nullptr || dying || !form->ismouseinput() || form->phase != phaserelease || !form->isdragging()) return;
    // The grab comes before the form closes, so the bitmap already holds the final picture when
    // the modal call ends.
    grab();
    if (closeoncapture) form->endmodal(1);
}

} // namespace tolvex
