/*
 * Draws the built-in icons in memory, encodes each as text and serves them in a fixed order or by
 * name. A table ties groups of names to drawings; the first request walks it once, painting each
 * motif with a placeholder fill, turning that fill into shades and writing the bitmap as text.
 * Drive names try driveicon first, and the blinking paste icon and the recording lamp have paths
 * of their own. The results sit in one static pair of tables that later calls only read, so
 * references handed out stay valid. Table order matters, because one icon is built from an earlier
 * one.
 */
#include "toolkit/icons/builtinicons.h"

#include "core/general/driveicons.h"
#include "core/general/textroutines.h"
#include "imaging/formats/tepwriter.h"
#include "imaging/transfer/imagedata.h"
#include "platform/gfx/canvas.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace tolvex {

namespace {

// What a picture shows. Each is drawn in the outline colour and filled with a marker colour
// that is then shaded with as many colours as the picture's depth asks for.
enum class motif {
    page,
    lines,
    note,
    speaker,
    globe,
    picture,
    window,
    palette,
    lock,
    bars,
    scissors,
    pages,
    clipboard,
    folder,
    openfolder,
    printer,
    box,
    tick,
    cross,
    gear,
    sliders,
    house,
    info,
    monitor,
    dot,
    rightarrow,
    square,
    circle,
    magnifier,
    star,
    uparrow,
    leftarrow,
    downarrow,
    person,
    refresh,
    stack,
    logo,
    broken,
    question,
    power,
    chip,
    startmenu,
    programs,
    list,
    disk,
    flag,
    newpage
};

// One picture's recipe. The depth is in bits and decides how many shades the fill gets: 1 leaves
// only white and the outline, while 4 gives 14 shades beside those two.
struct drawing {
    motif what;
    int width, height, depth;
    unsigned hue; // the shading's colour, as 0xRRGGBB
};

constexpr plat::color paper = plat::rgb(255, 255, 255); // the key colour: the top-left pixel
constexpr plat::color ink = plat::rgb(30, 30, 30);
// Stands for pixels still to be shaded. shade() finds them by exact equality, so this value must
// differ from paper and ink, and no finished part of a picture may use it.
constexpr plat::color marker = plat::rgb(1, 2, 3);

// Lets one motif serve pictures of different sizes: shapes are given on a 20 by 20 grid and scaled
// to the bitmap. A painter belongs to one picture, since some motifs leave the brush changed when
// they end.
class painter {
public:
    // Pen and brush start as outline and marker, so a motif sets a colour only where it wants an
    // area to stay white.
    painter(plat::bitmap& b) : c(b), w(b.width()), h(b.height()) {
        c.pen.color = ink;
        c.brush.color = marker;
    }
    // Coordinates in 1/20 of the picture's sides.
    int x(int v) const { return v * w / 20; }
    // Both scalings divide in integers and round down: at 15 pixels, 13 becomes 195 / 20 = 9 and
    // 19 becomes 14. At 9 pixels, 1 and 2 both land on 0, so fine detail can vanish in narrow
    // icons. 20 lands exactly on the far side.
    int y(int v) const { return v * h / 20; }
    void rect(int l, int t, int r, int b) { c.rectangle(x(l), y(t), x(r), y(b)); }
    void oval(int l, int t, int r, int b) { c.ellipse(x(l), y(t), x(r), y(b)); }
    void line(int x0, int y0, int x1, int y1) {
        c.moveto(x(x0), y(y0));
        c.lineto(x(x1), y(y1));
    }
    // The corner lists do not repeat their first point at the end, so the canvas is relied on to
    // close the outline.
    void poly(std::initializer_list<plat::point> pts) {
        std::vector<plat::point> scaled;
        for (const auto& p : pts)
            scaled.push_back({x(p.x), y(p.y)});
        c.polygon(scaled);
    }
    void page() { poly({{2, 1}, {13, 1}, {18, 6}, {18, 19}, {2, 19}}); }
    void pagelines() {
        page();
        // Rows at 8, 11, 14 and 17, all below the cut corner, which ends at 6.
        for (int v = 8; v < 18; v += 3)
            line(5, v, 15, v);
    }

    // Open to drawmotif(), which changes the brush through it.
    plat::canvas c;
    int w, h;
};

// Paints one motif from back to front: a filled shape covers what lies under it, so the order of
// calls within a case is part of the picture. Areas filled with marker are coloured later by
// shade(), and areas filled with paper stay white. A new motif needs a case here, or its picture
// stays blank.
void drawmotif(painter& p, motif what) {
    switch (what) {
    case motif::page:
        p.page();
        break;
    case motif::lines:
        p.pagelines();
        break;
    case motif::newpage:
        p.page();
        // The star has the same marker fill as the sheet, so only its outline sets it apart; the
        // shading runs over both as one area.
        p.poly({{10, 6}, {12, 10}, {16, 10}, {13, 13}, {14, 17}, {10, 14}, {6, 17}, {7, 13}, {4, 10}, {8, 10}});
        break;
    case motif::note:
        p.oval(2, 13, 10, 19);
        p.rect(8, 2, 11, 16);
        p.poly({{8, 2}, {18, 5}, {18, 9}, {11, 7}});
        break;
    case motif::speaker:
        p.poly({{2, 7}, {7, 7}, {12, 2}, {12, 18}, {7, 13}, {2, 13}});
        p.line(15, 6, 18, 3);
        p.line(15, 10, 19, 10);
        p.line(15, 14, 18, 17);
        break;
    case motif::globe:
        p.oval(1, 2, 19, 18);
        p.line(1, 10, 19, 10);
        p.line(10, 2, 10, 18);
        p.line(3, 6, 17, 6);
        p.line(3, 14, 17, 14);
        break;
    case motif::picture:
        p.rect(1, 3, 19, 17);
        p.poly({{2, 16}, {7, 8}, {11, 13}, {14, 10}, {18, 16}});
        p.oval(13, 5, 17, 9);
        break;
    case motif::window:
        p.rect(1, 3, 19, 17);
        p.line(1, 6, 19, 6);
        p.rect(3, 8, 17, 15);
        break;
    case motif::palette:
        p.oval(1, 3, 19, 17);
        // The four wells take the marker too, so they show as outlines on one continuous shading
        // rather than as holes.
        p.oval(4, 6, 7, 9);
        p.oval(9, 5, 12, 8);
        p.oval(13, 8, 16, 11);
        p.oval(8, 12, 12, 15);
        break;
    case motif::lock:
        p.oval(5, 2, 15, 12);
        // Painted after the oval, so the body hides the oval's lower part and the rest reads as a
        // shackle.
        p.rect(3, 8, 17, 19);
        p.rect(9, 11, 11, 16);
        break;
    case motif::bars:
        p.rect(2, 12, 6, 19);
        p.rect(8, 6, 12, 19);
        p.rect(14, 2, 18, 19);
        break;
    case motif::scissors:
        p.oval(1, 13, 9, 19);
        p.oval(11, 13, 19, 19);
        p.poly({{5, 13}, {14, 1}, {16, 2}, {8, 14}});
        p.poly({{15, 13}, {6, 1}, {4, 2}, {12, 14}});
        break;
    case motif::pages:
        p.rect(1, 1, 13, 14);
        // Hides the first sheet where they overlap, from 7 to 13 across and 6 to 14 down.
        p.rect(7, 6, 19, 19);
        break;
    case motif::clipboard:
        p.rect(1, 3, 15, 19);
        p.rect(5, 1, 11, 5);
        p.rect(9, 8, 19, 19);
        break;
    case motif::folder:
        p.poly({{1, 4}, {8, 4}, {10, 6}, {19, 6}, {19, 17}, {1, 17}});
        p.line(1, 8, 19, 8);
        break;
    case motif::openfolder:
        p.poly({{1, 4}, {8, 4}, {10, 6}, {17, 6}, {17, 9}, {1, 17}});
        p.poly({{4, 9}, {19, 9}, {16, 17}, {1, 17}});
        break;
    case motif::printer:
        p.rect(5, 2, 15, 8);
        // The body covers the foot of the upper sheet, and the lower sheet drawn next covers part
        // of the body.
        p.rect(1, 7, 19, 15);
        p.rect(5, 12, 15, 19);
        break;
    case motif::box:
        // With a white brush no marker pixel is left, so shade() has nothing to fill and the hue
        // in the table has no effect. Only the outline remains, drawn on the full grid from 0 to
        // 20.
        p.c.brush.color = paper;
        p.rect(0, 0, 20, 20);
        break;
    case motif::tick:
        p.poly({{1, 11}, {4, 8}, {8, 12}, {16, 3}, {19, 6}, {8, 18}});
        break;
    case motif::cross:
        p.poly({{2, 4},
                {5, 2},
                {10, 8},
                {15, 2},
                {18, 4},
                {13, 10},
                {18, 16},
                {15, 18},
                {10, 12},
                {5, 18},
                {2, 16},
                {7, 10}});
        break;
    case motif::gear:
        p.poly({{8, 1},   {12, 1}, {12, 4}, {16, 3}, {18, 7}, {16, 9}, {19, 10}, {18, 14}, {15, 14}, {16, 17}, {12, 19},
                {10, 16}, {8, 19}, {4, 17}, {5, 14}, {1, 14}, {1, 10}, {4, 9},   {2, 7},   {4, 3},   {8, 4}});
        p.oval(7, 7, 13, 13);
        break;
    case motif::sliders:
        // The rails come first, so that each knob hides the piece of rail behind it.
        for (int v : {4, 10, 16})
            p.line(2, v, 18, v);
        p.rect(4, 2, 8, 7);
        p.rect(12, 8, 16, 13);
        p.rect(7, 14, 11, 19);
        break;
    case motif::house:
        p.poly({{10, 1}, {19, 9}, {16, 9}, {16, 19}, {4, 19}, {4, 9}, {1, 9}});
        p.rect(8, 12, 12, 19);
        break;
    case motif::info:
        p.oval(1, 1, 19, 19);
        p.rect(9, 8, 11, 16);
        p.rect(9, 4, 11, 6);
        break;
    case motif::monitor:
        p.rect(1, 2, 19, 14);
        p.rect(3, 4, 17, 12);
        p.rect(6, 16, 14, 19);
        break;
    case motif::dot:
        p.oval(3, 7, 17, 13);
        break;
    case motif::rightarrow:
        p.poly({{3, 3}, {17, 10}, {3, 17}});
        break;
    case motif::square:
        p.rect(2, 5, 18, 15);
        break;
    case motif::circle:
        p.oval(1, 5, 19, 15);
        break;
    case motif::magnifier:
        p.oval(1, 1, 13, 13);
        p.poly({{11, 12}, {13, 10}, {19, 17}, {17, 19}});
        break;
    case motif::star:
        p.poly({{10, 1}, {12, 7}, {19, 7}, {14, 11}, {16, 18}, {10, 14}, {4, 18}, {6, 11}, {1, 7}, {8, 7}});
        break;
    case motif::uparrow:
        p.poly({{10, 2}, {19, 10}, {14, 10}, {14, 18}, {6, 18}, {6, 10}, {1, 10}});
        break;
    case motif::leftarrow:
        p.poly({{1, 10}, {10, 3}, {10, 7}, {19, 7}, {19, 13}, {10, 13}, {10, 17}});
        break;
    case motif::downarrow:
        p.poly({{10, 18}, {19, 10}, {14, 10}, {14, 2}, {6, 2}, {6, 10}, {1, 10}});
        p.rect(1, 18, 19, 20);
        break;
    case motif::person:
        p.oval(6, 1, 14, 9);
        p.poly({{2, 19}, {4, 11}, {16, 11}, {18, 19}});
        break;
    case motif::refresh:
        p.oval(2, 3, 18, 17);
        // Turns the oval into a ring: the white centre is not marker, so shade() passes over it.
        // The marker brush must be back before the arrowhead, or the head would stay white as
        // well.
        p.c.brush.color = paper;
        p.oval(6, 7, 14, 13);
        p.c.brush.color = marker;
        p.poly({{12, 1}, {19, 3}, {14, 8}});
        break;
    case motif::stack:
        p.rect(1, 2, 19, 7);
        p.rect(1, 8, 19, 13);
        p.rect(1, 14, 19, 19);
        break;
    case motif::logo:
        p.oval(1, 1, 19, 19);
        p.c.brush.color = paper;
        p.oval(6, 6, 14, 14);
        p.c.brush.color = marker;
        p.line(10, 1, 10, 19);
        break;
    case motif::broken:
        p.rect(1, 1, 19, 19);
        p.line(1, 1, 19, 19);
        p.line(19, 1, 1, 19);
        break;
    case motif::question:
        p.oval(1, 1, 19, 19);
        // The hook of the mark comes from the ink pen, while its stem and dot are white boxes with
        // an ink outline. The brush may stay white, because the painter ends with this picture.
        p.c.brush.color = paper;
        p.rect(9, 9, 11, 14);
        p.rect(9, 15, 11, 17);
        p.line(7, 6, 10, 4);
        p.line(10, 4, 13, 6);
        p.line(13, 6, 10, 9);
        break;
    case motif::power:
        p.oval(2, 3, 18, 19);
        p.c.brush.color = paper;
        p.oval(6, 7, 14, 15);
        // Opens the ring at the top between 8 and 12, and has to follow both ovals to show.
        p.rect(8, 1, 12, 11);
        break;
    case motif::chip:
        p.page();
        p.rect(6, 8, 14, 16);
        // The lines reach two units past the body on either side, which makes them look like pins.
        for (int v : {9, 12, 15})
            p.line(4, v, 16, v);
        break;
    case motif::startmenu:
        p.rect(1, 1, 19, 19);
        p.rect(3, 3, 9, 9);
        p.rect(11, 3, 17, 9);
        p.rect(3, 11, 9, 17);
        p.rect(11, 11, 17, 17);
        break;
    case motif::programs:
        p.poly({{1, 4}, {8, 4}, {10, 6}, {19, 6}, {19, 17}, {1, 17}});
        p.rect(6, 9, 14, 15);
        break;
    case motif::list:
        // Three rows, each a bullet 4 units high with a bar 2 units high at its middle: the first
        // spans 2 to 6 and its bar 3 to 5.
        for (int v : {2, 8, 14}) {
            p.rect(1, v, 5, v + 4);
            p.rect(7, v + 1, 19, v + 3);
        }
        break;
    case motif::disk:
        p.rect(1, 1, 19, 19);
        p.rect(5, 1, 15, 7);
        p.rect(4, 11, 16, 19);
        break;
    case motif::flag:
        p.line(3, 1, 3, 19);
        p.poly({{3, 2}, {18, 6}, {3, 11}});
        break;
    }
}

// Shades the marker pixels with depth's worth of colours, from light to dark in reading
// order: the white key, the outline and the shades give exactly 2^depth colours.
void shade(plat::bitmap& b, int depth, unsigned hue) {
    // Two of the colours are taken by paper and ink: depth 2 leaves 2 shades, depth 6 leaves 62
    // and depth 1 leaves none.
    const int shades = (1 << depth) - 2;
    // The pixels are collected before the first is recoloured, because a pixel's shade depends on
    // its place within the total count.
    std::vector<std::pair<int, int>> body;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.pixel(x, y) == marker) body.emplace_back(x, y);
    // top is the hue's strongest channel; the 1 among the candidates keeps the divisions below
    // defined for a black hue.
    const int hr = static_cast<int>(hue >> 16 & 255), hg = static_cast<int>(hue >> 8 & 255),
              hb = static_cast<int>(hue & 255), top = std::max({hr, hg, hb, 1});
    for (size_t i = 0; i < body.size(); ++i) {
        // With no shade to give out, as at depth 1, the fill becomes solid outline colour.
        plat::color c = ink;
        if (shades > 0) {
            // Splits the body into runs of nearly equal length: with 100 pixels and 2 shades,
            // pixels 0 to 49 get k = 0 and 50 to 99 get k = 1. k stays below shades because i
            // stays below the count. A body with fewer pixels than shades skips some of them, so
            // the full number of colours needs a large enough shape.
            const int k = static_cast<int>(i * static_cast<size_t>(shades) / body.size());
            // The hue's strongest channel alone tells the shades apart: 220 down to 60, never
            // white or the outline.
            const int v = 220 - (shades > 1 ? k * 160 / (shades - 1) : 0);
            // Scaling by v / top keeps the hue's proportions. Blue 0x3060C0 is 48, 96, 192, so v =
            // 220 gives 55, 110, 220 and v = 60 gives 15, 30, 60.
            c = plat::rgb(hr * v / top, hg * v / top, hb * v / top);
        }
        b.setpixel(body[i].first, body[i].second, c);
    }
}

// The steps depend on each other: the motif needs the white ground, shading needs the marker
// pixels and encoding needs the final colours. If encoding fails the text is emptied, so no
// partial picture gets out.
std::string makepicture(const drawing& d) {
    plat::bitmap b(d.width, d.height);
    b.clear(paper);
    painter p(b);
    drawmotif(p, d.what);
    shade(b, d.depth, d.hue);
    std::string text, error;
    if (!writetep(&b, text, error)) text.clear();
    return text;
}

// The first name doubles as a key: made() tests only that one for drives and special icons, so a
// name needing such treatment must lead its group.
struct group {
    std::vector<const char*> names;
    drawing picture;
};

// Colours of the shading.
constexpr unsigned blue = 0x3060C0, green = 0x30A040, red = 0xC03030, yellow = 0xD0A020, grey = 0x808080,
                   purple = 0x8040B0, teal = 0x209090, brown = 0x906030;

// Names must be in lower case here, because builtinicon() lowers the name it is given and then
// wants an exact match. The order of the entries is the order in which the set is offered.
const std::vector<group>& groups() {
    static const std::vector<group> all = {
        {{"*filemid*"}, {motif::note, 15, 20, 2, purple}},
        {{"*filewav*", "*filemp3*", "*filewma*", "*filecda*"}, {motif::speaker, 15, 20, 4, purple}},
        {{"*filehtm*", "*web*"}, {motif::globe, 15, 20, 4, blue}},
        {{"*filebmp*", "*fileani*", "*filecur*", "*image*"}, {motif::picture, 16, 20, 6, green}},
        {{"*fileexe*"}, {motif::window, 16, 20, 3, blue}},
        {{"*filetxt*"}, {motif::lines, 14, 20, 6, grey}},
        {{"*filescheme*", "*scheme*"}, {motif::palette, 16, 20, 5, yellow}},
        {{"*fileini*"}, {motif::lines, 16, 20, 6, yellow}},
        {{"*filesys*"}, {motif::chip, 16, 20, 6, grey}},
        {{"*filelog*"}, {motif::lines, 16, 20, 3, teal}},
        {{"*filesecure*"}, {motif::lock, 20, 20, 3, yellow}},
        {{"*colors*"}, {motif::palette, 15, 20, 2, red}},
        {{"*pix*"}, {motif::picture, 17, 20, 2, green}},
        {{"*lview*"}, {motif::list, 20, 20, 2, blue}},
        {{"*lstats*", "*status*", "*stats*"}, {motif::bars, 15, 20, 3, green}},
        {{"*cut*"}, {motif::scissors, 9, 20, 2, grey}},
        {{"*copy*"}, {motif::pages, 15, 20, 2, blue}},
        {{"*paste*"}, {motif::clipboard, 16, 20, 3, brown}},
        {{"*pastea*"}, {motif::clipboard, 16, 20, 3, brown}}, // blinks
        {{"*open*"}, {motif::openfolder, 15, 20, 3, yellow}},
        {{"*print*"}, {motif::printer, 16, 20, 5, grey}},
        {{"*ticked*"}, {motif::tick, 9, 9, 1, green}},
        {{"*unticked*"}, {motif::box, 9, 9, 1, grey}},
        {{"*admin*"}, {motif::person, 14, 20, 4, blue}},
        {{"*new*"}, {motif::newpage, 11, 20, 2, yellow}},
        {{"*yes*"}, {motif::tick, 13, 20, 1, green}},
        {{"*no*"}, {motif::cross, 15, 20, 1, red}},
        {{"*good*"}, {motif::tick, 13, 20, 2, green}},
        {{"*bad*"}, {motif::cross, 11, 20, 2, red}},
        {{"*cancel*"}, {motif::cross, 11, 20, 1, red}},
        {{"*settings*"}, {motif::gear, 17, 20, 4, grey}},
        {{"*options*"}, {motif::sliders, 17, 20, 4, blue}},
        {{"*start*"}, {motif::flag, 15, 20, 4, green}},
        {{"*home*"}, {motif::house, 15, 20, 5, red}},
        {{"*info*"}, {motif::info, 18, 20, 2, blue}},
        {{"*desktop*"}, {motif::monitor, 20, 20, 5, teal}},
        {{"*bullet*"}, {motif::dot, 9, 20, 1, grey}},
        {{"*arrow*"}, {motif::rightarrow, 9, 20, 1, grey}},
        {{"*error*"}, {motif::cross, 15, 20, 3, red}},
        {{"*favicon.ico*", "*folder*"}, {motif::folder, 15, 20, 3, yellow}},
        {{"*floppydisk*"}, {motif::disk, 20, 20, 4, blue}}, // drive pictures
        {{"*removeabledisk*"}, {motif::disk, 20, 20, 4, blue}},
        {{"*fixeddisk*"}, {motif::disk, 20, 20, 4, blue}},
        {{"*cddisk*"}, {motif::disk, 20, 20, 4, blue}},
        {{"*ramdisk*"}, {motif::disk, 20, 20, 4, blue}},
        {{"*networkdisk*"}, {motif::disk, 20, 20, 5, blue}},
        {{"*saveas*"}, {motif::disk, 14, 20, 2, blue}},
        {{"*upone*"}, {motif::uparrow, 12, 20, 2, yellow}},
        {{"*new*"}, {motif::newpage, 11, 20, 2, yellow}}, // offered again: refused as a second name
        {{"*nav*", "*play*"}, {motif::rightarrow, 9, 20, 2, green}},
        {{"*stop*"}, {motif::square, 11, 20, 2, grey}},
        {{"*rec*"}, {motif::circle, 10, 20, 2, red}},
        {{"*reca*"}, {motif::circle, 10, 20, 2, red}}, // two cells
        {{"*find*"}, {motif::magnifier, 16, 20, 2, blue}},
        {{"*bookmarks*", "*fav*"}, {motif::star, 20, 20, 5, yellow}},
        {{"*undo*"}, {motif::leftarrow, 10, 20, 1, blue}},
        {{"*redo*"}, {motif::rightarrow, 10, 20, 1, blue}},
        {{"*close*"}, {motif::cross, 11, 20, 2, grey}},
        {{"*error32*"}, {motif::cross, 21, 32, 3, red}},
        {{"*download32*"}, {motif::downarrow, 32, 32, 5, green}},
        {{"*secure32*"}, {motif::lock, 32, 32, 6, yellow}},
        {{"*world32*"}, {motif::globe, 32, 32, 5, blue}},
        {{"*setup32*"}, {motif::gear, 32, 32, 5, grey}},
        {{"*sample32*"}, {motif::picture, 32, 32, 6, green}},
        {{"*startmenu32*"}, {motif::startmenu, 32, 32, 6, blue}},
        {{"*help32*"}, {motif::question, 32, 32, 6, blue}},
        {{"*help20*"}, {motif::question, 16, 20, 5, blue}},
        {{"*shutdown32*"}, {motif::power, 32, 32, 4, red}},
        {{"*fav32*"}, {motif::star, 32, 32, 5, yellow}},
        {{"*print32*"}, {motif::printer, 31, 32, 4, grey}},
        {{"*folder32*"}, {motif::folder, 32, 32, 5, yellow}},
        {{"*stats32*"}, {motif::bars, 32, 32, 3, green}},
        {{"*refresh*"}, {motif::refresh, 13, 20, 1, green}},
        {{"*setup*"}, {motif::gear, 16, 20, 5, teal}},
        {{"*file*"}, {motif::page, 14, 20, 2, grey}},
        {{"*volumes*"}, {motif::stack, 14, 20, 4, grey}},
        {{"*orvel*"}, {motif::logo, 19, 20, 4, teal}},
        {{"*badimage*"}, {motif::broken, 14, 16, 3, red}},
    };
    return all;
}

// The two-cell recording lamp: lit, then dark.
std::string recordinglamp() {
    // Two cells of 10 by 20 side by side. The ellipses are filled with their final colours, so no
    // shading step follows.
    plat::bitmap b(20, 20);
    b.clear(paper);
    {
        plat::canvas c(b);
        c.pen.color = ink;
        c.brush.color = plat::rgb(220, 30, 30);
        c.ellipse(0, 5, 10, 15);
        c.brush.color = plat::rgb(90, 20, 20);
        c.ellipse(10, 5, 20, 15);
    }
    std::string text, error;
    // A failure gives an empty text rather than a bare prefix, so it still reads as no picture.
    if (!writetep(&b, text, error)) return {};
    return "anm:c2,d750,t1#" + text;
}

// Gives an empty text for a name that is not a drive. made() takes an empty answer as the sign to
// draw the picture itself, so a drive whose icon comes back empty falls back to the disk drawing
// in the table.
std::string drivepictureof(const std::string& name) {
    static const std::map<std::string, drivepicture> drives = {
        {"*floppydisk*", drivepicture::floppy}, {"*removeabledisk*", drivepicture::removable},
        {"*fixeddisk*", drivepicture::local},   {"*cddisk*", drivepicture::cddvd},
        {"*ramdisk*", drivepicture::ram},       {"*networkdisk*", drivepicture::network}};
    auto it = drives.find(name);
    return it == drives.end() ? std::string() : driveicon(it->second);
}

// set keeps the order and the repeats of the table, while byname holds one picture for each name.
struct tables {
    std::vector<tbuiltinicon> set;
    std::map<std::string, std::string> byname; // lower-case names
};

// Fills both tables under call_once, so threads that arrive together wait for a single build.
// Calls after that find the flag set and go straight to the return.
const tables& made() {
    static tables t;
    static std::once_flag once;
    std::call_once(once, [] {
        std::string paste;
        for (const group& g : groups()) {
            const std::string first = g.names.front();
            std::string picture = drivepictureof(first);
            // Built from the paste picture kept on an earlier pass, so "*paste*" must stand before
            // "*pastea*" in the table. Neither this icon nor the lamp uses the drawing in its own
            // entry.
            if (first == "*pastea*")
                makeblinkicon(paste, 250, picture);
            else if (first == "*reca*")
                picture = recordinglamp();
            else if (picture.empty())
                picture = makepicture(g.picture);
            if (first == "*paste*") paste = picture;
            for (const char* name : g.names) {
                t.set.push_back({name, picture});
                // emplace leaves an existing entry alone, so the second "*new*" joins the set
                // without changing the lookup.
                t.byname.emplace(name, picture);
            }
        }
        // These two go into byname only: they can be asked for by name but are not offered with
        // the set.
        t.byname["*startmenu*"] = makepicture({motif::startmenu, 20, 20, 4, blue});
        t.byname["*programs*"] = makepicture({motif::programs, 20, 20, 4, yellow});
    });
    return t;
}

} // namespace

const std::vector<tbuiltinicon>& builtinicons() {
    return made().set;
}

const std::string& builtinicon(const std::string& name) {
    // Static, so that an unknown name can be answered by reference as well.
    static const std::string none;
    const auto& byname = made().byname;
    auto it = byname.find(lowercase(name));
    return it == byname.end() ? none : it->second;
}

} // namespace tolvex
