/*
 * Draws every edit menu picture in code, turns it into picture text and hands the text out by tag.
 * The first lookup draws and encodes the whole set under a once flag; after that the map is only
 * read, so later calls need no lock. The returned references point into static storage, so callers
 * may keep them.
 */
#include "toolkit/images/editmenuicons.h"

#include "imaging/formats/tepwriter.h"
#include "platform/gfx/canvas.h"

#include <map>
#include <mutex>

namespace tolvex {

namespace {

constexpr plat::color ink = plat::rgb(50, 50, 50);
constexpr plat::color paper = plat::rgb(250, 250, 250);
constexpr plat::color blue = plat::rgb(40, 90, 190);
constexpr plat::color red = plat::rgb(200, 30, 30);

void line(plat::canvas& c, int x0, int y0, int x1, int y1) {
    c.moveto(x0, y0);
    c.lineto(x1, y1);
}

// Writing lines start 3 below the top and stop short of 2 above the bottom. A page from 1 to 10
// gets them at y 4 and 6; a page 5 or less in height gets none.
void page(plat::canvas& c, int left, int top, int right, int bottom, bool lines) {
    c.pen.color = ink;
    c.brush.color = paper;
    c.rectangle(left, top, right, bottom);
    if (!lines) return;
    // The pen stays blue afterwards, so whatever is drawn next has to set its own colour.
    c.pen.color = blue;
    for (int y = top + 3; y < bottom - 2; y += 2)
        line(c, left + 2, y, right - 2, y);
}

// The canvas is new on each call, so pens and brushes set for one picture can't leak into another.
// A tag without a case gives a plain white square.
plat::bitmap drawicon(int tag) {
    plat::bitmap b(14, 14);
    b.clear(plat::rgb(255, 255, 255));
    plat::canvas c(b);
    c.pen.color = ink;
    switch (tag) {
    case 1: // scissors
        c.brush.color = paper;
        c.ellipse(1, 8, 6, 13);
        c.ellipse(8, 8, 13, 13);
        line(c, 4, 9, 10, 1);
        line(c, 10, 9, 4, 1);
        break;
    case 2: // two pages
        page(c, 1, 1, 9, 10, false);
        page(c, 5, 4, 13, 13, false);
        break;
    case 9: // two written pages
        page(c, 1, 1, 9, 10, true);
        page(c, 5, 4, 13, 13, true);
        break;
    case 3: // clipboard with a page
        c.brush.color = plat::rgb(170, 120, 60);
        c.rectangle(1, 2, 11, 13);
        c.brush.color = ink;
        c.rectangle(4, 1, 8, 3);
        page(c, 6, 5, 13, 13, true);
        break;
    case 4: // a red cross
        c.pen = {red, 2, plat::penstyle::solid};
        line(c, 3, 3, 11, 11);
        line(c, 11, 3, 3, 11);
        break;
    case 8: // everything highlighted
        c.brush.color = plat::rgb(150, 190, 250);
        c.pen = {blue, 1, plat::penstyle::dot};
        c.rectangle(1, 1, 13, 13);
        break;
    case 5: // a capital A
        c.pen = {blue, 2, plat::penstyle::solid};
        line(c, 2, 12, 7, 2);
        line(c, 7, 2, 12, 12);
        line(c, 4, 8, 10, 8);
        break;
    case 6: // a small a
        c.pen = {blue, 2, plat::penstyle::solid};
        c.brush.style = plat::brushstyle::clear;
        c.ellipse(3, 6, 10, 13);
        line(c, 10, 6, 10, 13);
        break;
    case 7: // a pencil
        c.pen = {plat::rgb(220, 160, 20), 3, plat::penstyle::solid};
        line(c, 3, 11, 11, 3);
        c.pen = {ink, 1, plat::penstyle::solid};
        line(c, 1, 13, 3, 11);
        break;
    case 12: // a printer
        page(c, 4, 1, 10, 6, false);
        c.pen.color = ink;
        c.brush.color = plat::rgb(160, 160, 160);
        c.rectangle(1, 5, 13, 11);
        page(c, 4, 9, 10, 13, true);
        break;
    }
    return b;
}

} // namespace

const std::string& editmenuicon(int tag) {
    // A tag needs both a case in drawicon and a place in this list, since only the listed tags are
    // drawn.
    static const int tags[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12};
    static std::map<int, std::string> icons;
    static std::once_flag made;
    std::call_once(made, [] {
        for (int t : tags) {
            plat::bitmap b = drawicon(t);
            std::string error;
            // A picture that can't be encoded is left as an empty text, which callers see just as
            // they see an unknown tag.
            if (!writetep(&b, icons[t], error)) icons[t].clear();
        }
    });
    static const std::string none;
    auto it = icons.find(tag);
    return it == icons.end() ? none : it->second;
}

} // namespace tolvex
