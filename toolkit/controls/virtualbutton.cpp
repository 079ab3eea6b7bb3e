/*
 * Measures and paints a button made of a caption and an optional animated glyph, and builds the
 * glyph-only control and the tick box on top of it. The size methods and paint() share the same
 * glyph measurements, which are 0 without a usable glyph, so a change to the layout has to be made
 * in both. Painting settles the colours first, then draws background, progress, glyph and caption
 * in that order. The tick box adds a stored flag that it shows by swapping glyphs and exchanges
 * with the settings store.
 */
#include "toolkit/controls/virtualbutton.h"

#include <algorithm>
#include <cmath>

#include "core/diag/swallowed.h"
#include "core/settings/storage.h"
#include "imaging/pixels/colorvalues.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/forms/formhelpers.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"

namespace tolvex {

namespace {

// Each channel becomes the average of 0.9 x green, red and 0.75 x blue (each product to the
// nearest integer), kept within 20..230.
bool greyglyphpixel(uint8_t& blue, uint8_t& green, uint8_t& red) {
    // For green 100, red 50 and blue 200 this gives 90 and 150, and (90 + 50 + 150) / 3 is 96
    // after integer division. Black comes out as 20, not 0.
    const long g = std::lround(std::nearbyint(0.9 * green));
    const long b = std::lround(std::nearbyint(0.75 * blue));
    const auto v = static_cast<uint8_t>(std::clamp<long>((g + red + b) / 3, 20, 230));
    blue = green = red = v;
    return true;
}

// Adds 40 to each channel and stops at 255: 100 becomes 140, while 230 becomes 255 instead of
// wrapping round to a dark value.
bool lighterglyphpixel(uint8_t& blue, uint8_t& green, uint8_t& red) {
    auto up = [](uint8_t& c) { c = c > 215 ? 255 : static_cast<uint8_t>(c + 40); };
    up(blue);
    up(green);
    up(red);
    return true;
}

} // namespace

tpixelcallback glyphpixelfilter(tvirtualcontrol::glyphlook look) {
    switch (look) {
    case tvirtualcontrol::glyphlook::grey:
        return &greyglyphpixel;
    case tvirtualcontrol::glyphlook::lighter:
        return &lighterglyphpixel;
    default:
        return nullptr;
    }
}

tvirtualbutton::tvirtualbutton(tvirtualform* owner) : tvirtualcontrol(owner) {
    heightmode = 0;
    cursorkind = 1;
    presskey = 13;
}

tvirtualbutton::~tvirtualbutton() {
    try {
        // A derived destructor such as tvirtualcolor's calls teardown() too, so it has to tolerate
        // a second call. The catch keeps exceptions from leaving the destructor, which would end
        // the program.
        teardown();
        delete glyph;
        glyph = nullptr;
    } catch (...) {
        swallowed();
    }
}

void tvirtualbutton::setglyph(const std::string& text) {
    glyphtext = text;
    setcontrolpicture(glyph, this, text);
}

bool tvirtualbutton::hasglyph() const {
    // A picture object can exist and still be empty, so the pointer alone does not prove there is
    // something to draw.
    return glyph != nullptr && !glyph->isempty();
}

int tvirtualbutton::glyphwidth() const {
    return hasglyph() ? glyph->cellwidth() : 0;
}

int tvirtualbutton::glyphheight() const {
    return hasglyph() ? glyph->cellheight() : 0;
}

bool tvirtualbutton::isglyphanimating() const {
    return glyph != nullptr && glyph->animating();
}

void tvirtualbutton::setglyphanimating(bool flag) {
    if (glyph != nullptr) glyph->setanimating(flag);
}

void tvirtualbutton::setdown(bool flag) {
    if ((down != 0) == flag) return;
    down = flag;
    invalidate();
}

void tvirtualbutton::makelink(bool fromright) {
    glyphstyle = glyphleft;
    placement = fromright ? placeright : placeleft;
    border = 0;
    cursorkind = 1;
    highlightframe = 0;
    highlightbackground = 0;
    pressoffset = 1;
    presskey = 13;
    // The colours are taken at the moment of the call, so the parent has to be set before
    // makelink(); without one the button keeps its own.
    if (parent != nullptr) colors = parent->colors;
}

int tvirtualbutton::contentwidth() {
    if (parent == nullptr) return tvirtualcontrol::contentwidth();
    // Sized for the countdown's first count, so that the caption fits while it counts down.
    const std::string text = widestcaption();
    int w = tfontmap::captionwidth(colors->fontmap, text, '&', 1, static_cast<int>(text.size()));
    if (hasglyph()) {
        if (glyphstyle == glyphcentred || glyphstyle == glyphleft)
            w += glyphwidth() + 2;
        else
            w = std::max(w, glyphwidth());
    }
    // With a border of 1, a caption 40 wide, a 16-pixel glyph at the left and no extra width: 2 +
    // (40 + 18) + 0 + 6 = 66.
    return std::max(2 * border + w + extrawidth + 6, 0);
}

int tvirtualbutton::contentheight() {
    const int standard = standardheight();
    if (!hasglyph()) return standard;
    const int g = glyphheight() + 2;
    // With a 16-pixel glyph and a standard height of 20, a glyph above a caption needs 18 + 20 =
    // 38, the same glyph alone 18, and one at the left 20.
    if (glyphstyle == glyphabove) return caption().empty() ? g : g + standard;
    return std::max(g, standard);
}

bool tvirtualbutton::latchedlook() const {
    // A disabled button keeps the latched look unless greydisabled is set. The border and the fill
    // both ask here, so they change together.
    return !passive && down && !hasfocus() && !ishot() && (isenabled() || !greydisabled);
}

void tvirtualbutton::paintborder(plat::canvas& canvas) {
    // The pen is set before the base draws the border with it; a custom border handler finds the
    // pen untouched.
    if (highlightframe && latchedlook() && !onpaintborder) canvas.pen.color = colors->hover;
    tvirtualcontrol::paintborder(canvas);
}

void tvirtualbutton::paint(plat::canvas& canvas) {
    // With a custom paint handler the base control paints, and none of the button's own drawing
    // below runs.
    if (onpaint) {
        tvirtualcontrol::paint(canvas);
        return;
    }
    try {
        const std::string text = displaycaption();
        const tfontmap* map = colors->fontmap;
        const int a = tfontmap::captionwidth(map, text, '&', 1, static_cast<int>(text.size()));
        const int b = map != nullptr ? map->rowheight() : canvas.textheight("#");
        const int gap = text.empty() ? 0 : 2;
        const bool pressed = ispressed();
        const bool focus = hasfocus(), hot = ishot(), on = isenabled();
        // The offset moves the glyph and the caption by 2 pixels but not the background, which
        // gives the pressed effect.
        const int offset = pressoffset && !passive && (down || pressed) ? 2 : 0;

        // Latched look: the hover colour while neither focused nor hot.
        if (latchedlook()) {
            if (highlightframe) canvas.pen.color = colors->hover;
            if (highlightbackground) canvas.brush.color = colors->hover;
        }
        // Link look: underlined and coloured while focused, hot or latched.
        if (!highlightframe && !highlightbackground && !passive && (focus || hot || down)) {
            canvas.font.style |= plat::fsunderline;
            if (on) canvas.font.color = (pressed || down || focus) ? colors->fonthighlight : colors->hover;
        }
        // Has to follow the colour choices above, since the latched and link looks can bring text
        // and background close together. If they differ too little, the text colour is shifted to
        // keep the caption readable.
        if (on && !colorsdiffer(canvas.font.color, canvas.brush.color, 90))
            canvas.font.color = shiftcolor(canvas.font.color, 90);

        const int cw = clientwidth(), ch = clientheight();
        canvas.brush.style = plat::brushstyle::solid;
        canvas.fillrect(clientrect());
        if (progress > 0) drawprogress(canvas);

        bool glyphdrawn = false;
        int gx = 0, gy = 0;
        const int gw = glyphwidth(), gh = glyphheight();
        if (hasglyph()) {
            if (glyphstyle == glyphabove) {
                gx = (cw - gw) / 2;
                // Glyph and caption are centred as one block. With a client height of 60, a glyph
                // 32 high, a caption 16 high and a gap of 2, gy is 5 and the caption starts at 5 +
                // 32 + 2 = 39.
                gy = (ch - gh - b - gap) / 2;
            } else if (glyphstyle == glyphleft) {
                gx = extrawidth / 2 + 2;
                gy = (ch - gh) / 2;
            } else {
                // With a client width of 100, a glyph 16 wide, a caption of 40 and a gap of 2, gx
                // is 21 and the caption starts at 21 + 16 + 2 = 39.
                gx = (cw - gw - a - gap) / 2;
                gy = (ch - gh) / 2;
            }
            gx = std::max(gx, 0);
            const bool tinted = !keepglyphcolors && !passive;
            // A passive button draws its glyph without filter or tint; otherwise the glyph takes
            // the text colour settled above, unless keepglyphcolors is set.
            glyph->draw(&canvas, {gx + offset, gy + offset, gw, gh}, false,
                        passive ? nullptr : glyphpixelfilter(glyphfilter()), canvas.brush.color,
                        tinted ? canvas.font.color : plat::clnone);
            if (glyphframe) {
                // The frame lies one pixel outside the glyph and is drawn with the brush, so the
                // brush is saved and put back for the caption.
                const plat::brush saved = canvas.brush;
                canvas.brush.color = shiftcolor(colors->border, 10);
                canvas.framerect({gx + offset - 1, gy + offset - 1, gx + offset + gw + 1, gy + offset + gh + 1});
                canvas.brush = saved;
            }
            glyphdrawn = true;
        }

        if (text.empty()) return;
        int x = (cw - a) / 2, y = (ch - b) / 2;
        if (glyphdrawn) {
            if (glyphstyle == glyphabove)
                y = gy + gh + gap;
            else
                x = gx + gw + gap;
        } else if (glyphstyle == glyphleft) {
            x = 2;
        } else if (glyphstyle == glyphabove) {
            y = 2;
        }
        x = std::max(x, 0);
        y = std::max(y, 0);
        if (glyphdrawn && gw <= 1) x = 2;
        // A clear brush keeps the text from painting over the background and progress already
        // drawn.
        canvas.brush.style = plat::brushstyle::clear;
        // The right and bottom edges never fall short of the start, so a caption pushed beyond a
        // tiny client area does not give an inverted rectangle.
        canvas.drawtextline({x + offset, y + offset, std::max(cw, x + offset), std::max(ch, y + offset)}, text);
        canvas.brush.style = plat::brushstyle::solid;
    } catch (...) {
        swallowed();
    }
}

tvirtualglyph::tvirtualglyph(tvirtualform* owner) : tvirtualbutton(owner) {
    glyphstyle = glyphabove;
}

int tvirtualglyph::contentwidth() {
    // Without a glyph the control is square, as wide as it is high. With one, the caption does not
    // count towards the width.
    if (!hasglyph()) return contentheight();
    return std::max(glyphwidth() + 2, 2);
}

tvirtualtick::tvirtualtick(tvirtualform* owner) : tvirtualbutton(owner) {
    border = 0;
    setglyph(uncheckedglyph);
}

void tvirtualtick::setchecked(bool flag) {
    if ((ticked != 0) == flag) return;
    ticked = flag;
    setglyph(flag ? checkedglyph : uncheckedglyph);
    // Called after the flag and the glyph have changed, so a handler sees the new state. Setting
    // the same state again returns early and calls nothing.
    callnotify(this, onchange);
}

void tvirtualtick::click() {
    if (!isenabled()) return;
    // The box flips before the base click, so the order is onchange, the base's click handling,
    // then onafterclick, the last only if the control is not dying by then.
    setchecked(!ticked);
    tvirtualbutton::click();
    if (dying) return;
    callnotify(this, onafterclick);
}

void tvirtualtick::settingsnotify(int phase) {
    if (sysptr < 0) return;
    tvirtualstorage* storage = getstorage();
    if (storage == nullptr) return;
    // Phase 1 writes the flag to its slot and phase 2 reads it back. A differing value goes
    // through setchecked(), so loading settings can also call onchange. A negative sysptr means
    // the box has no slot.
    if (phase == 1)
        storage->setbool(sysptr, ticked);
    else if (phase == 2 && storage->getbool(sysptr) != (ticked != 0))
        setchecked(storage->getbool(sysptr));
}

} // namespace tolvex
