// Painting the laid-out document onto the content page: background tiles, words, images,
// rules, selection, blinking, marker lines, the note pop-up, print marks and the out-of-sync
// notice; and the tick that advances blinking and animation.
#include "pageviewer/viewer/pageviewer.h"
#include "pageviewer/commands/commandrule.h"

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/services/shellservices.h"
#include "core/timers/tickclock.h"
#include "imaging/filters/filters.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/formats/virtualmoviebasic.h"
#include "imaging/pixels/stretch.h"
#include "pageviewer/painting/canvasbasic.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"

#include <algorithm>
#include <cstring>

namespace tolvex {

namespace {

// Colours are laid out with blue in the high byte and red in the low one, so 0x0000FF is red and
// 0x00FFFF, red plus green, is yellow. The markerkinds table below uses the same layout.
constexpr uint32_t grey = 0x808080, yellow = 0x00FFFF, red = 0x0000FF, blue = 0xFF0000, white = 0xFFFFFF;

// Rectangles here are half open, so two that merely touch have no common part. The empty result is
// all zeros rather than an inverted rectangle, which is why callers can test left against right
// alone and still catch a miss in the vertical direction.
plat::rect intersect(const plat::rect& a, const plat::rect& b) {
    plat::rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    return r.left < r.right && r.top < r.bottom ? r : plat::rect{};
}

// The key colour of a decoded picture: its top-left pixel when it is marked transparent.
plat::color keyof(const tbitmapenhanced* image) {
    if (image == nullptr) return plat::clnone;
    if (image->movie) return image->movie->transparentcolor();
    return image->info.transparent && image->width() > 0 ? image->pixel(0, 0) : plat::clnone;
}

// Calls paint(top, bottom) once for each run of the ring's rows that shows the view's rows
// top..bottom (the run's part of them), with the canvas moved so that view coordinates land on
// the run's rows and clipped to them. A ring turned to its first row takes one run, unclipped.
template <class F> void eachringrun(plat::canvas& canvas, int ringtop, int top, int bottom, F&& paint) {
    // With 100 rows, ringtop 30 and view rows 60..100, the first run has at = 90 and b = 70: view
    // rows 60..70 land on ring rows 90..100 with origin 30. The second has at = 0: view rows
    // 70..100 land on ring rows 0..30 with origin -70.
    const plat::bitmap& ring = canvas.target();
    const int w = ring.width(), h = ring.height();
    if (ringtop == 0 && top <= 0 && bottom >= h) {
        canvas.clearclip();
        canvas.setorigin(0, 0);
        paint(top, bottom);
        return;
    }
    // Callers may pass INT32_MIN and INT32_MAX for an open range. Clamping comes before the
    // remainder below, which would otherwise overflow or turn negative. The single-run path above
    // hands such limits on unchanged, so paint must accept them.
    top = std::max(top, 0), bottom = std::min(bottom, h);
    for (int a = top; a < bottom;) {
        const int at = (ringtop + a) % h, b = std::min(bottom, a + h - at);
        canvas.setorigin(0, at - a);
        canvas.setclip(plat::region::fromrect(plat::rect{0, at, w, at + b - a}));
        paint(a, b);
        a = b;
    }
}

// A movie's frames, else the strip's cells side by side.
int framesof(const tbitmapenhanced* image) {
    return image->movie ? image->movie->framecount() : std::max(image->info.frames, 1);
}

// A bitmap that already fits keeps its old pixels, so the caller has to overwrite the whole area
// it goes on to use. A zero or negative size is raised to one pixel.
void tryresize(plat::bitmap& b, int w, int h) {
    if (b.width() != w || b.height() != h) b.reset(std::max(w, 1), std::max(h, 1), 0);
}

// Copies src's pixels from (sx, sy) into dest at (dx, dy), w x h, leaving key-coloured pixels out.
void copykeyed(plat::bitmap& dest, int dx, int dy, const plat::bitmap& src, int sx, int sy, int w, int h,
               plat::color key) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int px = sx + x, py = sy + y;
            // Source pixels outside src are skipped and leave dest as it was, so a caller may ask
            // for a larger area than the source holds.
            if (px < 0 || py < 0 || px >= src.width() || py >= src.height()) continue;
            const plat::color c = src.pixel(px, py);
            if (c != key) dest.setpixel(dx + x, dy + y, c);
        }
}

} // namespace

// An entry's index is its bit number in itemmarks: "Spelling" is entry 2 and so bit value 4.
// Reordering the table would change the meaning of marks already stored. Entry 0 also has a
// special role in paintmarkers, where it hides the other lines.
const tpageviewer::markerkind tpageviewer::markerkinds[8] = {
    {"Mark as done", 0x0A0A0A}, {"Punctuation (\",.')", 0x808080},
    {"Spelling", 0x00FF00},     {"Look at", 0x00F5F5},
    {"Grammar", 0xFF00FF},      {"Remove", 0x0000FF},
    {"Case", 0xFF0000},         {"Note", 0xFFFF00},
};

int tpageviewer::framedelay(int delay) {
    return tmisc::snap20(delay);
}

// Builds one tile plus two lookup tables that turn a viewport column or row into a tile column or
// row, so that tilebitmap needs no division per pixel. Without a usable picture the tile is a
// plain 32 x 32 square of bgcolor.
void tpageviewer::preparetile() {
    const bool withimage = showimages && background && background->width() > 0;
    const int w = withimage ? background->width() : 32, h = withimage ? background->height() : 32;
    const int cw = content != nullptr ? content->clientwidth() : 0,
              ch = content != nullptr ? content->clientheight() : 0;
    // The tables may be larger than the client area, so shrinking the window rebuilds nothing
    // while growing it does. A new picture of the same size or a changed bgcolor is not noticed by
    // these tests; it takes effect once layoutneeded is set.
    const bool tablesfit = tilecolumns.size() >= static_cast<size_t>(cw) && tilerows.size() >= static_cast<size_t>(ch);
    if (!layoutneeded && tile.width() == w && tile.height() == h && tablesfit) return;
    tile.reset(w, h, static_cast<plat::color>(bgcolor));
    tile.clear(static_cast<plat::color>(bgcolor));
    // Key-coloured pixels are left out, so bgcolor from the clear above shows through the
    // transparent parts of the picture.
    if (withimage) copykeyed(tile, 0, 0, *background, 0, 0, w, h, keyof(background.get()));
    // The tables follow the client area: tiles are anchored at the viewport's corner.
    tilecolumns.resize(std::max(cw, 1));
    tilerows.resize(std::max(ch, 1));
    // With a tile 32 wide, viewport column 70 maps to tile column 6.
    for (size_t c = 0; c < tilecolumns.size(); ++c)
        tilecolumns[c] = static_cast<int32_t>(c % w);
    for (size_t r = 0; r < tilerows.size(); ++r)
        tilerows[r] = static_cast<int32_t>(r % h);
    layoutneeded = false;
}

// The left and top of r are the anchor of the tiling and may lie outside the bitmap; right and
// bottom are inclusive here, unlike in the other rectangles. With r.left at -40 and a tile 32
// wide, bitmap column 0 looks up entry 40 and gets tile column 8. Pixels that fall beyond the
// tables stay untouched, so preparetile has to run first.
void tpageviewer::tilebitmap(plat::bitmap& bitmap, const plat::rect& r) {
    for (int j = std::max(r.top, 0); j <= r.bottom && j < bitmap.height(); ++j) {
        const int64_t row = int64_t(j) - r.top;
        if (row < 0 || row >= static_cast<int64_t>(tilerows.size())) continue;
        const int ty = tilerows[row];
        for (int c = std::max(r.left, 0); c <= r.right && c < bitmap.width(); ++c) {
            const int64_t col = int64_t(c) - r.left;
            if (col < 0 || col >= static_cast<int64_t>(tilecolumns.size())) continue;
            bitmap.setpixel(c, j, tile.pixel(tilecolumns[col], ty));
        }
    }
}

void tpageviewer::paintbackground(plat::canvas& canvas, const plat::rect& r) {
    if (content == nullptr) return;
    const plat::rect area{0, 0, content->clientwidth(), content->clientheight()};
    // Cutting to the client area bounds the size of the patch and keeps the lookups inside the
    // tables, which are as long as that area.
    const plat::rect part = intersect(r, area);
    if (part.left >= part.right) return;
    plat::bitmap patch(part.right - part.left, part.bottom - part.top);
    // Anchored at the clipped corner, so a rectangle cut at the viewport's edge keeps its tiles
    // where the viewport puts them.
    tilebitmap(patch, {-part.left, -part.top, patch.width() - 1, patch.height() - 1});
    canvas.draw(part.left, part.top, patch);
}

// Composes the visible part of the item in imagework and copies it to the canvas in one go. The
// source may pass through cellbitmap on the way, for a movie frame, a strip's cell or a filtered
// copy, so the decoded picture itself is never drawn into.
void tpageviewer::paintimage(plat::canvas& canvas, int item, int32_t viewy, int32_t viewx) {
    if (!showimages || !isitem(item) || content == nullptr) return;
    tbitmapenhanced* image = itemimageof(item);
    const int status = items.itemstatus[item];
    if (image == nullptr && (status == 0 || status == 200)) return; // pending: nothing yet
    const int w = std::max(items.itemwidth[item], 1), h = std::max(items.itemheight[item], 1);
    const int ix = items.itemx[item] - viewx, iy = items.itemy[item] - viewy;
    // Only the part inside the client area is worked on: its pixels equal stretching the whole
    // item and cutting, and a huge item needs no huge scratch bitmap.
    const plat::rect vis = intersect({ix, iy, ix + w, iy + h}, {0, 0, content->clientwidth(), content->clientheight()});
    if (vis.left >= vis.right) return;
    const int vw = vis.right - vis.left, vh = vis.bottom - vis.top;
    // The scratch bitmap grows and does not shrink, so it can be larger than this item and still
    // hold another item's pixels. Its top-left vw x vh pixels are the part in use; the final copy
    // must not read beyond them.
    if (imagework.width() < vw || imagework.height() < vh)
        imagework.reset(std::max(imagework.width(), vw), std::max(imagework.height(), vh), 0);
    auto fillbackground = [&] { tilebitmap(imagework, {-vis.left, -vis.top, vw - 1, vh - 1}); };
    // Both offsets are zero or negative. An item starting at view column -30 is visible from
    // column 0, so ox is -30 and the copy below begins 30 pixels into the source. One starting at
    // column 50 gives ox 0.
    const int ox = ix - vis.left, oy = iy - vis.top; // the item's corner in the work bitmap
    if (image != nullptr) {
        const plat::color key = keyof(image);
        // A keyed copy skips transparent pixels, which would otherwise leave the previous item's
        // pixels showing in the scratch bitmap. Without a key the copy covers the area by itself
        // and the tiling can be saved.
        if (key != plat::clnone) fillbackground();
        plat::bitmap* source = image;
        const int frames = framesof(image);
        if (image->movie && frames > 0) {
            cellbitmap.reset(std::max(image->movie->width, 1), std::max(image->movie->height, 1), 0);
            // currentcell is advanced by animationtick; the clamp keeps a value outside this
            // movie's frames from being asked for.
            image->movie->drawframe(std::clamp(image->info.currentcell, 0, frames - 1), &cellbitmap, plat::clnone);
            source = &cellbitmap;
        } else if (frames > 1) {
            // A strip that gives no cell size is divided evenly: 96 pixels and 4 frames make cells
            // 24 wide, and cell 2 is taken from columns 48 to 72.
            const int cw = std::max(image->info.cellwidth > 0 ? image->info.cellwidth : image->width() / frames, 1);
            const int chh = std::max(image->info.cellheight > 0 ? image->info.cellheight : image->height(), 1);
            tryresize(cellbitmap, cw, chh);
            const int e = std::clamp(image->info.currentcell, 0, frames - 1);
            plat::canvas cell(cellbitmap);
            cell.copyrect({0, 0, cw, chh}, *image, {e * cw, 0, (e + 1) * cw, chh});
            source = &cellbitmap;
        }
        const std::string& filters = items.itemfilters.at(item);
        if (!filters.empty()) {
            // Filters change the bitmap they are given. The decoded picture is kept for later
            // paints and may be shared by several items, so it is copied first; a frame or cell
            // already in cellbitmap is a copy and can be filtered directly.
            if (source == image) {
                tryresize(cellbitmap, image->width(), image->height());
                plat::canvas cell(cellbitmap);
                cell.draw(0, 0, *image);
                source = &cellbitmap;
            }
            // The mask is 0 where the pixel has the key colour and white elsewhere. It has to be
            // taken before the filters run, because they may change the colours it is compared
            // with.
            plat::bitmap mask(source->width(), source->height(), plat::pixelformat::pf8bit);
            for (int y = 0; y < source->height(); ++y)
                for (int x = 0; x < source->width(); ++x)
                    mask.setpixel(x, y, key != plat::clnone && source->pixel(x, y) == key ? 0 : 0xFFFFFF);
            applyfilterskeyed(source, &mask, filters, key);
        }
        // At its natural size the picture is copied pixel by pixel, starting at the hidden offset.
        // Otherwise the full item rectangle goes to the stretch along with the visible limits, so
        // the scale does not depend on how much of the item is in view.
        if (source->width() == w && source->height() == h)
            copykeyed(imagework, 0, 0, *source, -ox, -oy, vw, vh, key);
        else
            stretchcopyclipped({ox, oy, ox + w, oy + h}, {0, 0, vw, vh}, key, &imagework, source);
    } else {
        // Reached when there is no picture and the status is neither 0 nor 200: the item shows the
        // background, the badimage picture if there is one, and a grey frame.
        fillbackground();
        if (badimage) {
            const plat::color key = keyof(badimage.get());
            copykeyed(imagework, ox + 4, oy + 3, *badimage, 0, 0, std::min(badimage->width(), vw - ox - 4),
                      std::min(badimage->height(), vh - oy - 3), key);
        }
        plat::canvas work(imagework);
        // The frame is drawn with the item's full rectangle, so a side beyond the viewport falls
        // outside and no false edge appears where the item is cut.
        work.setclip(plat::region::fromrect(plat::rect{0, 0, vw, vh}));
        work.brush = {static_cast<plat::color>(grey), plat::brushstyle::solid};
        work.framerect({ox, oy, ox + w, oy + h});
    }
    canvas.copyrect(vis, imagework, {0, 0, vw, vh});
}

// Stacks one line per set bit upward from the item's bottom edge. With marks 6 and r.bottom 100,
// bit 1 fills rows 97 to 99 and bit 2 rows 94 to 96. Marks equal to 1 give a line one row high;
// done combined with other bits, as in 5, still gives a single line, but three rows high.
void tpageviewer::paintmarkers(plat::canvas& canvas, int item, const plat::rect& r) {
    const uint8_t marks = items.itemmarks[item];
    if (!editingmarkers || marks == 0) return;
    const bool thick = marks != 1;
    int a = 0;
    for (int k = 0; k < 8; ++k) {
        if (!(marks & (1 << k))) continue;
        plat::brush keep = canvas.brush;
        canvas.brush = {static_cast<plat::color>(markerkinds[k].color), plat::brushstyle::solid};
        const int y = r.bottom - 1 + a;
        canvas.fillrect({r.left, thick ? y - 2 : y, r.right, y + 1});
        canvas.brush = keep;
        a -= 3;
        if (k == 0) break; // a finished item shows only its done line
    }
}

// Draws the items of the visible range in view coordinates: all that are on screen when whole is
// set, else those flagged dirty. An item is drawn in full if it meets the band from bandtop up to,
// but not including, bandbottom; cutting it to the band is left to the clip set by eachringrun.
void tpageviewer::paintitems(plat::canvas& canvas, bool whole, int32_t bandtop, int32_t bandbottom, bool keepdirty) {
    tcanvasbasic state;
    state.canvas = &canvas;
    const int vx = hscrollpos(), vy = vscrollpos();
    const int cw = content->clientwidth();
    // A slot out of range or without a font falls back to font 0. If that is missing too, the font
    // set for an earlier item stays and just the colour changes.
    auto usefont = [&](int slot, uint32_t color) {
        const tfontmap* f = slot >= 0 && slot < fontslots && fonts[slot] ? fonts[slot] : fonts[0];
        if (f != nullptr) {
            state.fontname = f->font.name;
            state.fontsize = f->font.size;
            state.fontstyle = f->font.style;
        }
        state.fontcolor = color;
    };
    if (firstvisible < 0) return;
    for (int i = firstvisible; i <= lastvisible && i <= lastitem; ++i) {
        const uint8_t kind = items.itemkind[i];
        if (kind == 0 || !items.itemonscreen[i] || !(whole || items.itemdirty[i])) continue;
        const plat::rect r{items.itemx[i] - vx, items.itemy[i] - vy, items.itemx[i] - vx + items.itemwidth[i],
                           items.itemy[i] - vy + items.itemheight[i]};
        if (r.bottom <= bandtop || r.top >= bandbottom) continue;
        // paintcontent asks to keep the flags in a partial paint, since one call may be just the
        // first of two ring runs. Clearing them here would leave the second half of an item across
        // the seam undrawn.
        if (!keepdirty) items.itemdirty[i] = 0;
        ++paintedlast;
        const bool selected = items.itemselected[i] != 0;
        state.brushstyle = selected ? 0 : 1;
        state.brushcolor = hilitecolor;
        state.pencolor = selected ? hilitecolor : textcolor;
        state.apply();
        // In the hidden half of the blink the item is replaced by background, and its markers are
        // left out with it.
        if (items.itemblink[i] && blinkphase) {
            paintbackground(canvas, r);
            continue;
        }
        if (kind == itemword) {
            // In a partial paint the link's earlier text is still in the buffer, perhaps in the
            // other hover colour, so it is wiped before the text is drawn again. A whole paint
            // starts on cleared rows and needs no wiping.
            if (!selected && !whole && items.itemislink[i]) paintbackground(canvas, r);
            usefont(items.itemfont[i], items.itemhover[i] ? items.itemaltcolor[i] : items.itemcolor[i]);
            state.apply();
            canvas.textrect(r, r.left, r.top, items.itemtext.at(i));
            paintmarkers(canvas, i, r);
        } else if (kind == itemimagekind) {
            paintimage(canvas, i, vy, vx);
            if (selected) {
                plat::brush keep = canvas.brush;
                canvas.brush = {static_cast<plat::color>(hilitecolor), plat::brushstyle::solid};
                // One column in three is filled, for instance 10, 13 and 16, so that the picture
                // stays recognisable under the selection.
                for (int x = r.left; x < r.right; x += 3)
                    canvas.fillrect({x, r.top, x + 1, r.bottom - 1});
                canvas.brush = keep;
            }
            paintmarkers(canvas, i, r);
        } else if (kind == itemrule) {
            plat::brush keep = canvas.brush;
            canvas.brush = {static_cast<plat::color>(selected ? hilitecolor : items.itemcolor[i]),
                            plat::brushstyle::solid};
            canvas.fillrect(r);
            canvas.brush = keep;
            paintmarkers(canvas, i, r);
        }
        if (showlinebounds) {
            int32_t lt = 0, lb = 0;
            // lineofrow gets and returns document rows, hence the subtraction of vy before
            // drawing. Each item of a line draws the same two rules again.
            if (lineofrow(items.itemy[i], lt, lb)) {
                plat::brush keep = canvas.brush;
                canvas.brush = {static_cast<plat::color>(red), plat::brushstyle::solid};
                canvas.fillrect({0, lt - vy, cw, lt - vy + 1});
                canvas.fillrect({0, lb - vy, cw, lb - vy + 1});
                canvas.brush = keep;
            }
        }
    }
}

// Centred in the client area, so its place depends on the viewport and not on the scroll position.
// It is painted after the items and covers whatever lies under it.
void tpageviewer::paintstalenotice(plat::canvas& canvas) {
    canvas.font = fonts[0] ? fonts[0]->font : plat::font{};
    canvas.font.color = static_cast<plat::color>(white);
    canvas.font.size = 10;
    canvas.font.style = plat::fsbold;
    const std::string text = ">> " + escapemarkup("Editing Markers out of sync.") + " <<";
    const plat::size s = canvas.textextent(text);
    const int x = (content->clientwidth() - s.cx) / 2, y = (content->clientheight() - s.cy) / 2;
    canvas.brush = {static_cast<plat::color>(red), plat::brushstyle::solid};
    canvas.fillrect({x - 12, y - 12, x + s.cx + 12, y + s.cy + 12});
    canvas.textout(x, y, text);
}

// Builds the lines first, because the box is sized from the widest line and the number of lines.
// hoveritem must be a valid, marked item; paintcontent checks that before calling.
void tpageviewer::paintnote(plat::canvas& canvas) {
    const int i = hoveritem;
    const uint8_t marks = items.itemmarks[i];
    std::vector<std::string> lines;
    std::string names;
    for (int k = 0; k < 8; ++k)
        if (marks & (1 << k)) names += (names.empty() ? "" : ", ") + std::string(markerkinds[k].name);
    lines.push_back(names);
    if (marks & (1 << notemarker)) {
        // Every blank met after more than 49 characters since the last break ends a line.
        std::string line;
        for (char c : items.itemnote.at(i)) {
            // The blank that ends a line is dropped. A stretch of text without blanks is never
            // broken and simply widens the box.
            if (c == ' ' && line.size() > 49) {
                lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        lines.push_back(line);
    }
    canvas.font = fonts[0] ? fonts[0]->font : plat::font{};
    canvas.font.color = 0;
    const int l = canvas.textheight("#");
    int boxw = 0;
    for (const auto& line : lines)
        boxw = std::max(boxw, canvas.textwidth(line + " "));
    boxw += 10;
    // Two lines of height 14 give a box of 2 * 14 + 10 = 38, five pixels of margin above and
    // below.
    const int boxh = static_cast<int>(lines.size()) * l + 10;
    int x = std::max(items.itemx[i] - hscrollpos(), 0);
    int y = items.itemy[i] - vscrollpos() - boxh;
    // The box goes above the item if it fits. For an item at view row 20 and a box 38 high y would
    // be -18, so the box moves to just below the item.
    if (y < 0) y = items.itemy[i] - vscrollpos() + items.itemheight[i];
    if (x + boxw > content->clientwidth()) x = content->clientwidth() - boxw;
    canvas.brush = {static_cast<plat::color>(yellow), plat::brushstyle::solid};
    canvas.fillrect({x, y, x + boxw, y + boxh});
    canvas.brush = {0, plat::brushstyle::solid};
    canvas.framerect({x, y, x + boxw, y + boxh});
    // The frame needs a solid brush and the text a clear one, so that the letters do not paint
    // over the yellow; the rule under the marker names then needs the solid one again.
    canvas.brush.style = plat::brushstyle::clear;
    for (size_t n = 0; n < lines.size(); ++n)
        canvas.textout(x + 5, y + 5 + static_cast<int>(n) * l, lines[n]);
    canvas.brush = {0, plat::brushstyle::solid};
    canvas.fillrect({x, y + l + 5, x + boxw, y + l + 6});
}

void tpageviewer::paintprintmarks(plat::canvas& canvas) {
    canvas.font = fonts[0] ? fonts[0]->font : plat::font{};
    canvas.font.color = static_cast<plat::color>(blue);
    canvas.brush = {static_cast<plat::color>(bgcolor), plat::brushstyle::solid};
    const int ch = content->clientheight(), cw = content->clientwidth(), v = vscrollpos();
    const std::string count = std::to_string(pagebottoms.size());
    for (size_t i = 0; i < pagebottoms.size(); ++i) {
        const int64_t y = int64_t(pagebottoms[i]) - v;
        // A page bottom exactly at ch is still handled: its line falls just outside the view, but
        // its label stands above the line and is visible.
        if (y < 0 || y > ch) continue;
        const int yy = static_cast<int>(y);
        const std::string text = std::to_string(i + 1) + "/" + count;
        const plat::size s = canvas.textextent(text);
        canvas.textout(cw - s.cx, yy - s.cy, text);
        // The brush is put back after each line because the next label is drawn with bgcolor
        // behind it.
        plat::brush keep = canvas.brush;
        canvas.brush = {static_cast<plat::color>(blue), plat::brushstyle::solid};
        canvas.fillrect({0, yy, cw, yy + 1});
        canvas.brush = keep;
    }
}

// Brings the back buffer up to date, then copies it to the canvas. There are three ways: redraw
// dirty items when partialpaint is set, turn the ring and paint a band after a plain scroll, or
// paint everything. partialpaint is a request for this one call and is cleared at the end, so a
// caller must set it before each paint.
void tpageviewer::paintcontent(tvirtualcontrol* control, plat::canvas& canvas) {
    restrepaint(false);
    ++busy;
    try {
        preparetile();
        const int cw = std::max(content->clientwidth(), 1), ch = std::max(content->clientheight(), 1);
        // A missing or wrongly sized buffer cannot be patched, and a print needs a picture without
        // the print marks, so these cases drop both shortcuts and lead to a full paint.
        if (printbitmap != nullptr || !backbufferready || backbuffer.width() != cw || backbuffer.height() != ch) {
            partialpaint = false;
            backbuffervalid = false;
        }
        const bool withbackground = showimages && background != nullptr;
        // canshiftbackbuffer repeats this test; the two must stay the same, or a scroll could
        // shift a buffer with the note pop-up left in it.
        const bool note = editingmarkers && form != nullptr && !form->buttondown && isitem(hoveritem) &&
                          items.itemmarks[hoveritem] != 0;
        const bool printing = printbitmap != nullptr;
        const int vx = hscrollpos(), vy = vscrollpos();
        paintedlast = 0;
        if (partialpaint) {
            // Dirty items go into the back buffer too, so that it keeps showing the screen; one
            // across the ring's seam goes into both runs.
            plat::canvas back(backbuffer);
            // The first and last runs get their open limits back, so a turned ring selects the
            // same dirty items as an unturned one.
            eachringrun(back, ringtop, INT32_MIN, INT32_MAX, [&](int top, int bottom) {
                paintitems(back, false, top <= 0 ? INT32_MIN : top, bottom >= ch ? INT32_MAX : bottom, true);
            });
            for (int i = std::max(firstvisible, 0); i <= lastvisible && i <= lastitem; ++i)
                if (items.itemkind[i] != 0 && items.itemonscreen[i]) items.itemdirty[i] = 0;
        } else {
            // A scroll alone turns the ring and paints only the uncovered band.
            const int dy = vy - backbuffery;
            // Must be asked before the buffer is resized and before backbuffery is updated, as the
            // answer compares both with the current view. shiftedlast passes the answer on to
            // scrollinplace.
            const bool shift = canshiftbackbuffer();
            shiftedlast = shift;
            if (backbuffer.width() != cw || backbuffer.height() != ch) backbuffer.reset(cw, ch, 0);
            int bandtop = 0, bandbottom = ch;
            if (shift) {
                // The remainder is taken twice because it keeps the sign of dy. With ch 100 and
                // ringtop 0, scrolling down 30 gives ringtop 30 and band 70..100; scrolling up 30
                // gives ringtop 70 and band 0..30. In both cases the band falls on the ring rows
                // that went out of view.
                ringtop = ((ringtop + dy) % ch + ch) % ch;
                bandtop = dy > 0 ? ch - dy : 0;
                bandbottom = dy > 0 ? ch : -dy;
            } else {
                // A full paint straightens the ring, so eachringrun takes its single unclipped
                // run.
                ringtop = 0;
            }
            plat::canvas full(backbuffer);
            eachringrun(full, ringtop, bandtop, bandbottom, [&](int top, int bottom) {
                full.brush = {static_cast<plat::color>(bgcolor), plat::brushstyle::solid};
                full.fillrect({0, top, cw, bottom});
                full.font = fonts[0] ? fonts[0]->font : plat::font{};
                full.font.color = static_cast<plat::color>(textcolor);
                // The brush is cleared after the fill so that text leaves the background visible
                // around its letters.
                full.brush.style = plat::brushstyle::clear;
                full.pen.color = static_cast<plat::color>(textcolor);
                if (withbackground) paintbackground(full, {0, 0, cw, ch});
                if (shift)
                    paintitems(full, true, top, bottom);
                else
                    paintitems(full, true, INT32_MIN, INT32_MAX);
                if (markingsstale) paintstalenotice(full);
                if (note) paintnote(full);
                // Print marks stand at document positions and move with the text, so unlike the
                // notice and the note they do not prevent a later shift.
                if (printmarkers && !pagebottoms.empty() && !printing) paintprintmarks(full);
            });
            // A buffer showing a viewport-fixed picture cannot be shifted next time.
            backbuffervalid = !withbackground && !note && !markingsstale && !printing;
            // A print leaves a buffer without print marks; calling it not ready makes the next
            // paint build it afresh.
            backbufferready = !printing;
            backbufferx = vx;
            backbuffery = vy;
        }
        drawbackbuffer(canvas); // a scroll clips this to what did not move on screen
        // The print bitmap gets its rows in view order, not in the ring's order, because it is
        // filled through drawbackbuffer too.
        if (printing) {
            printbitmap->reset(cw, ch, 0);
            plat::canvas print(*printbitmap);
            drawbackbuffer(print);
        }
        (void)control;
    } catch (...) {
        swallowed();
    }
    partialpaint = false;
    // Stands after the catch, so a paint that failed halfway still gives back its count.
    busy = std::max(busy - 1, 0);
}

// Undoes the turn of the ring in two copies. With 100 rows and top 30, buffer rows 30..100 go to
// view rows 0..70 and buffer rows 0..30 to view rows 70..100.
void tpageviewer::drawbackbuffer(plat::canvas& canvas) const {
    const int w = backbuffer.width(), h = backbuffer.height(), top = std::clamp(ringtop, 0, h - 1);
    canvas.copyrect({0, 0, w, h - top}, backbuffer, {0, top, w, h});
    if (top > 0) canvas.copyrect({0, h - top, w, h}, backbuffer, {0, 0, w, top});
}

bool tpageviewer::canshiftbackbuffer() const {
    const int cw = content->clientwidth(), ch = content->clientheight(), dy = vscrollpos() - backbuffery;
    // A dy of zero is refused, so a repaint without a scroll redraws everything unless
    // partialpaint is set. A dy of ch or more leaves no row worth keeping, and a sideways scroll
    // changes them all.
    if (!backbuffervalid || !backbufferready || partialpaint || printbitmap != nullptr || backbuffer.width() != cw ||
        backbuffer.height() != ch || hscrollpos() != backbufferx || dy == 0 || std::abs(dy) >= ch)
        return false;
    // A viewport-fixed picture (tiles, the note, the notice) or a changed item needs all of it.
    const bool note =
        editingmarkers && form != nullptr && !form->buttondown && isitem(hoveritem) && items.itemmarks[hoveritem] != 0;
    if ((showimages && background != nullptr) || note || markingsstale) return false;
    // A shift paints the uncovered band alone, so a changed item in the kept rows would go on
    // showing its old look.
    for (int i = std::max(firstvisible, 0); i <= lastvisible && i <= lastitem; ++i)
        if (items.itemdirty[i]) return false;
    return true;
}

// Moves the pixels already on screen and paints the rest. False means the view is not fully up to
// date and the caller has to repaint it.
bool tpageviewer::scrollinplace() {
    if (content == nullptr || form == nullptr || !content->isshowing() || !canshiftbackbuffer()) return false;
    const int cw = content->clientwidth(), ch = content->clientheight(), dy = vscrollpos() - backbuffery;
    const plat::rect moved = form->scrollcontrol(content, {0, 0, cw, ch}, -dy);
    if (moved.empty()) return false;
    // What nothing moved into: the band that came free, and rows kept out of the move.
    const plat::rect above{0, 0, cw, std::max(moved.top, moved.top - dy)},
        below{0, std::min(moved.bottom, moved.bottom - dy), cw, ch};
    // Reset first, so that a value left by an earlier paint is not taken for the result of this
    // one.
    shiftedlast = false;
    form->paintcontrolpart(content, dy > 0 ? below : above); // shifts the back buffer, paints the band
    if (!shiftedlast) return false;
    const plat::rect& rest = dy > 0 ? above : below;
    if (!rest.empty()) {
        const int32_t band = paintedlast; // one scroll counts as one paint
        // By now backbuffery equals the scroll position, so without this flag the second paint
        // would find nothing to shift and redraw the whole buffer. The first paint's count is
        // saved because paintcontent sets paintedlast to zero.
        partialpaint = true;              // the back buffer is whole: it only goes on screen
        form->paintcontrolpart(content, rest);
        partialpaint = false;
        paintedlast += band;
    }
    return true;
}

// Puts changed items on screen piece by piece. If that is not possible now it asks for a general
// repaint, marked as partial if the back buffer is ready to be patched.
void tpageviewer::paintdirtyitems() {
    if (content == nullptr || form == nullptr || !content->isshowing() || !backbufferready) {
        partialpaint = !backbufferready ? false : true;
        repaint();
        return;
    }
    // The rectangles are collected before any painting, because the first paint clears the dirty
    // flags they are chosen by.
    std::vector<plat::rect> parts;
    const plat::rect area{0, 0, content->clientwidth(), content->clientheight()};
    const int vx = hscrollpos(), vy = vscrollpos();
    for (int i = std::max(firstvisible, 0); i <= lastvisible && i <= lastitem; ++i) {
        if (!items.itemdirty[i] || !items.itemonscreen[i]) continue;
        const plat::rect r =
            intersect({items.itemx[i] - vx, items.itemy[i] - vy, items.itemx[i] - vx + items.itemwidth[i],
                       items.itemy[i] - vy + items.itemheight[i]},
                      area);
        if (r.left < r.right) parts.push_back(r);
    }
    // The first paint draws every dirty item into the back buffer; each puts its own part on screen.
    for (const plat::rect& r : parts) {
        // Set again for each part, since paintcontent clears it when it finishes.
        partialpaint = true;
        form->paintcontrolpart(content, r);
    }
    partialpaint = false;
}

// Advances blinking and animation and flags the visible items that changed. It paints nothing
// itself; the result tells the caller whether there are dirty items to paint.
bool tpageviewer::animationtick() {
    bool dirty = false;
    if (content == nullptr || !isshowing()) return false;
    try {
        const int64_t now = tickms();
        // Runs once for each change of the mute setting, in either direction.
        if (muted != mutedseen) {
            mutedseen = muted;
            for (auto* image : resimage_)
                if (image != nullptr && image->movie) image->movie->stopsound();
        }
        const bool stop = stilled || contentitems < 1 || blinkrate < 1;
        // When blinking has to stop during the hidden phase, this passes one last time to switch
        // the phase back, so that the items do not stay invisible.
        if ((blinkphase && stop) || (!stop && now >= nextblink)) {
            blinkphase = stop ? false : !blinkphase;
            for (int i = std::max(firstvisible, 0); i <= lastvisible && i <= lastitem; ++i)
                if (items.itemblink[i]) items.itemdirty[i] = 1, dirty = true;
            // Widened before multiplying: a rate above 214748 times 10000 would no longer fit in
            // 32 bits.
            nextblink = now + int64_t(std::max(blinkrate, 1)) * 10000;
        }
        const size_t count = resimage_.size();
        if (!stilled && count > 0) {
            // Looks at a limited number of resources per tick, idle ones included, and goes on
            // from there next time. With 5 resources and a limit of 2 the ticks would take 0 and
            // 1, then 2 and 3, then 4 and 0. The second bound keeps a resource from being visited
            // twice in one tick.
            for (int step = 0; step < maxanimatedpertick && step < static_cast<int>(count); ++step) {
                const size_t n = animcursor++ % count;
                tbitmapenhanced* image = resimage_[n];
                if (image == nullptr || !resanimated[n] || now < resnextframe[n]) continue;
                const int frames = framesof(image);
                int frame = resframe[n] + 1;
                // With sound on, the movie chooses the frame. Its answer may lie outside the
                // range, so both ends are checked afterwards.
                if (playsounds && !muted && image->movie) frame = image->movie->syncframe(frame);
                if (frame < 0) frame = 0;
                if (frame >= frames) {
                    // When the first resource has played to its end and a go address is waiting,
                    // the viewer follows that address instead of starting over. Both flags are
                    // cleared before the call, so the jump is made once.
                    if (static_cast<int>(n) == firstresource && gourlpending && !gourl.empty()) {
                        if (image->movie) image->movie->stopsound();
                        resanimated[n] = 0;
                        gourlpending = false;
                        triggerscope scope(opentrigger, triggerload);
                        follow(gourl);
                        continue;
                    }
                    frame = 0;
                }
                const bool changed = frame != resframe[n];
                resframe[n] = frame;
                image->info.currentcell = frame;
                resnextframe[n] = now + int64_t(framedelay(image->info.delay)) * 10000;
                // A picture with one frame wraps from 1 back to 0 and ends here: its next time is
                // set, but no item is repainted.
                if (!changed) continue;
                const std::string& address = resaddress[n];
                for (int i = std::max(firstvisible, 0); i <= lastvisible && i <= lastitem; ++i) {
                    // An item in the hidden blink phase shows background, so a new frame would not
                    // be seen. It is flagged anyway when the phase changes, and then shows the
                    // current frame.
                    if (items.itemkind[i] != itemimagekind || (items.itemblink[i] && blinkphase)) continue;
                    if (itemimageof(i) != image && items.itemsrc.at(i) != address) continue;
                    items.itemdirty[i] = 1;
                    dirty = true;
                }
            }
            animcursor %= count;
        }
    } catch (...) {
        swallowed();
    }
    return dirty;
}

} // namespace tolvex
