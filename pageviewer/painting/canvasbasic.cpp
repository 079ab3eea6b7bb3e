/*
 * Keeps calls to a canvas few by comparing each wanted pen, brush and font value with the one
 * applied last. A caller fills the wanted fields, or calls reset for defaults, and then calls
 * apply, which sets and records the differences. This holds only while nothing else alters those
 * canvas properties; a change of canvas pointer makes apply disregard the recorded values.
 */
#include "pageviewer/painting/canvasbasic.h"

#include "core/general/textroutines.h"

namespace tolvex {

// Touches the wanted values only; the canvas keeps its state until the next apply.
void tcanvasbasic::reset() {
    pencolor = 0;
    penstyle = 0;
    penmode = 4;
    brushcolor = 0xFFFFFF;
    brushstyle = 0;
    fontcolor = 0;
    fontsize = 12;
    fontname = "arial";
    fontstyle = 0;
}

void tcanvasbasic::apply() {
    if (canvas == nullptr) return;
    plat::canvas& c = *canvas;
    const bool all = canvas != lastcanvas;
    lastcanvas = canvas;
    auto note = [this] { ++setcount; };
    if (all || penstyle != appliedpenstyle) {
        c.pen.style = penstyle == 0 ? plat::penstyle::solid : plat::penstyle::clear;
        appliedpenstyle = penstyle;
        note();
    }
    bool forgetpen = all, forgetbrush = all;
    if (all || penmode != appliedpenmode) {
        appliedpenmode = penmode;
        forgetpen = true;
    }
    if (penmode == 4 && (forgetpen || pencolor != appliedpencolor)) {
        c.pen.color = static_cast<plat::color>(pencolor);
        appliedpencolor = pencolor;
        note();
    }
    if (all || brushstyle != appliedbrushstyle) {
        c.brush.style = brushstyle == 0 ? plat::brushstyle::solid : plat::brushstyle::clear;
        appliedbrushstyle = brushstyle;
        forgetbrush = true;
        note();
    }
    // A clear brush leaves a new colour pending; turning solid again sets forgetbrush, so the
    // colour is then sent.
    if (brushstyle == 0 && (forgetbrush || brushcolor != appliedbrushcolor)) {
        c.brush.color = static_cast<plat::color>(brushcolor);
        appliedbrushcolor = brushcolor;
        note();
    }
    if (all || lowercase(fontname) != lowercase(appliedfontname)) {
        c.font.name = fontname;
        appliedfontname = fontname;
        note();
    }
    if (all || fontsize != appliedfontsize) {
        c.font.size = fontsize;
        appliedfontsize = fontsize;
        note();
    }
    if (all || fontstyle != appliedfontstyle) {
        c.font.style = fontstyle;
        appliedfontstyle = fontstyle;
        note();
    }
    if (all || fontcolor != appliedfontcolor) {
        c.font.color = static_cast<plat::color>(fontcolor);
        appliedfontcolor = fontcolor;
        note();
    }
}

} // namespace tolvex
