/*
 * Draws the menu's pictures in code, turns each into text once, and serves them by id from then
 * on. The first lookup draws every listed id into a bitmap, writes it as text and stores it in a
 * map shared by later lookups. Lookups return references into that map, which is not changed after
 * it is filled.
 */
#include "clock/dial/dialmenuicons.h"

#include "clock/dial/iconpalette.h"
#include "imaging/formats/tepwriter.h"
#include "platform/gfx/canvas.h"

#include <map>
#include <mutex>

namespace tolvex {

namespace {

using namespace iconpalette;

void dial(plat::canvas& c) {
    c.pen.color = ink;
    c.brush.color = paper;
    c.ellipse(1, 1, 13, 13);
}

// Pen and brush settings carry over from one shape to the next, and later shapes cover earlier
// ones, so the order of the calls within a case matters.
plat::bitmap drawicon(int id) {
    plat::bitmap b(14, 14);
    b.clear(white);
    plat::canvas c(b);
    c.pen.color = ink;
    switch (id) {
    case 10: // sliders
        c.pen = {blue, 2, plat::penstyle::solid};
        for (int x : {3, 7, 11})
            line(c, x, 1, x, 13);
        // The knobs come after the rails to cover them: they span 1 to 6, 5 to 10 and 9 to 14,
        // around the rails at 3, 7 and 11.
        c.brush.color = gold;
        c.pen = {ink, 1, plat::penstyle::solid};
        c.rectangle(1, 8, 6, 11);
        c.rectangle(5, 3, 10, 6);
        c.rectangle(9, 6, 14, 9);
        break;
    case 620: // a window with a menu
        c.brush.color = paper;
        c.rectangle(1, 1, 13, 13);
        c.brush.color = blue;
        c.rectangle(1, 1, 13, 4);
        for (int y : {6, 8, 10})
            line(c, 3, y, 10, y);
        break;
    case 500: // a printer
        c.brush.color = paper;
        c.rectangle(4, 1, 10, 6);
        c.brush.color = plat::rgb(160, 160, 160);
        // The grey body covers the foot of the upper sheet, and the lower sheet is then drawn over
        // the body.
        c.rectangle(1, 5, 13, 11);
        c.brush.color = paper;
        c.rectangle(4, 9, 10, 13);
        break;
    case 501: // two pages
        c.brush.color = paper;
        c.rectangle(1, 1, 9, 10);
        c.rectangle(5, 4, 13, 13);
        break;
    case 600: // a small dial at ten past ten
        dial(c);
        // Set after dial(), which leaves the pen in ink.
        c.pen = {blue, 1, plat::penstyle::solid};
        line(c, 7, 7, 4, 4);
        line(c, 7, 7, 10, 4);
        break;
    case 602: // a bell
        c.brush.color = gold;
        c.ellipse(3, 1, 11, 11);
        c.rectangle(2, 7, 12, 11);
        c.brush.color = ink;
        c.ellipse(6, 10, 9, 13);
        break;
    case 11: // a bar at the bottom
        c.brush.color = blue;
        // Pen and brush share one colour, so the bar shows no ink outline.
        c.pen.color = blue;
        c.rectangle(2, 9, 12, 12);
        break;
    case 603: // a question mark
        c.brush.color = blue;
        c.pen.color = blue;
        c.ellipse(1, 1, 13, 13);
        c.pen = {white, 2, plat::penstyle::solid};
        line(c, 5, 5, 7, 3);
        line(c, 7, 3, 9, 5);
        line(c, 9, 5, 7, 8);
        c.pen = {white, 1, plat::penstyle::solid};
        line(c, 7, 10, 7, 12);
        break;
    case 601: // a tick
        c.pen = {green, 2, plat::penstyle::solid};
        line(c, 2, 7, 5, 11);
        line(c, 5, 11, 12, 2);
        break;
    case 612: // cross hairs
        dial(c);
        c.pen = {blue, 1, plat::penstyle::solid};
        line(c, 7, 0, 7, 14);
        line(c, 0, 7, 14, 7);
        break;
    case 611: // an arrow turning back
        c.pen = {blue, 2, plat::penstyle::solid};
        line(c, 4, 3, 11, 3);
        line(c, 11, 3, 11, 11);
        line(c, 11, 11, 3, 11);
        line(c, 3, 11, 6, 8);
        line(c, 3, 11, 6, 13);
        break;
    default: // blank
        // Id 0 ends here and keeps the plain white bitmap, which serves as the blank lock picture.
        break;
    }
    return b;
}

// Concurrent first callers wait until the map is filled. If filling throws, the next call tries
// again.
const std::map<int, std::string>& icons() {
    static std::map<int, std::string> made;
    static std::once_flag once;
    std::call_once(once, [] {
        // A new case in drawicon needs its id here too, or lookups return the empty text.
        for (int id : {10, 620, 500, 501, 600, 602, 11, 603, 601, 612, 611, 0}) {
            plat::bitmap b = drawicon(id);
            std::string error;
            // The entry exists before the write, so a failed picture stays in the map as empty
            // text and at(0) still finds its key.
            if (!writetep(&b, made[id], error)) made[id].clear();
        }
    });
    return made;
}

} // namespace

const std::string& dialmenuicon(int id) {
    // Static, so the reference returned for an unknown id stays valid after the call.
    static const std::string none;
    // Keeps the blank picture from being handed out as an entry's own; it is reached through
    // dialmenublank.
    if (id == 0) return none;
    auto it = icons().find(id);
    return it == icons().end() ? none : it->second;
}

const std::string& dialmenublank() {
    return icons().at(0);
}

} // namespace tolvex
