/*
 * Sets up and paints buttons that serve as labels, titles and links. The constructors choose look
 * and behaviour through inherited fields, and each paint here first gives way to an onpaint
 * handler, drawing nothing itself when there is one. The title measures and paints with the same
 * font rule and the same 2-pixel gaps, so a change to the layout in its paint needs the matching
 * change in its contentwidth.
 */
#include "toolkit/controls/virtuallabel.h"

#include <algorithm>

#include "core/diag/swallowed.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "toolkit/draws/captionrow.h"
#include "toolkit/look/appearance.h"
#include "toolkit/services/toolkitservices.h"

namespace tolvex {

namespace {

// The font of a title: the client height less 2 in pixels, bold when asked.
void titlefont(tvirtualcontrol* control, plat::canvas& canvas, bool bold) {
    // A negative size asks for a height in pixels: a client height of 24 gives -22. The floor of 1
    // keeps a client height of 2 or less from giving zero or a positive size.
    canvas.font.size = -std::max(control->clientheight() - 2, 1);
    if (bold)
        canvas.font.style |= plat::fsbold;
    else
        canvas.font.style &= static_cast<uint8_t>(~plat::fsbold);
}

} // namespace

tvirtuallabel::tvirtuallabel(tvirtualform* owner) : tvirtualbutton(owner) {
    heightmode = 2;
    interaction = 0;
    border = 0;
    cursorkind = 0;
}

tvirtuallabelb::tvirtuallabelb(tvirtualform* owner) : tvirtuallabel(owner) {}

void tvirtuallabelb::paint(plat::canvas& canvas) {
    if (onpaint) {
        onpaint(this, canvas);
        return;
    }
    paintplain(canvas, textindent + 2);
}

tvirtualtitle::tvirtualtitle(tvirtualform* owner) : tvirtuallabel(owner) {
    // The label's constructor has already run, so these values replace its heightmode 2 and border
    // 0.
    heightmode = 7;
    colors = &titlecolors;
    border = 1;
}

int tvirtualtitle::contentwidth() {
    const int plain = tvirtuallabel::contentwidth();
    const std::string text = widestcaption();
    if (parent == nullptr || text.empty()) return plain;
    try {
        // The one-pixel bitmap only lends a canvas to measure with; nothing is drawn on it.
        plat::bitmap scratch(1, 1);
        plat::canvas canvas(scratch);
        if (colors != nullptr && !colors->fontname.empty()) canvas.font.name = colors->fontname;
        // The client height it gets from its height mode sizes its font, as in paint.
        canvas.font.size = -std::max(preferredheight() - 2 * border - 2, 1);
        if (bold) canvas.font.style |= plat::fsbold;
        // Follows the row that paint lays out. A caption 100 wide with a 16-pixel glyph gives 2 +
        // 100 + 2 + 16 + 2 = 122, before the two borders and extrawidth.
        int w = 2 + canvas.captionwidth(text) + 2;
        if (hasglyph()) w += glyphwidth() + 2;
        return std::max(plain, 2 * border + w + extrawidth);
    } catch (...) {
        swallowed();
        return plain;
    }
}

void tvirtualtitle::paint(plat::canvas& canvas) {
    if (onpaint) {
        onpaint(this, canvas);
        return;
    }
    try {
        titlefont(this, canvas, bold != 0);
        // With both highlights off, the underline is what shows focus or hover.
        if (!highlightframe && !highlightbackground && (hasfocus() || ishot())) canvas.font.style |= plat::fsunderline;
        canvas.fillrect(clientrect());
        const int ch = clientheight();
        int x = 2;
        if (hasglyph()) {
            const int gw = glyphwidth(), gh = glyphheight();
            glyph->draw(&canvas, {2, (ch - gh) / 2, gw, gh}, false, glyphpixelfilter(glyphfilter()), canvas.brush.color,
                        keepglyphcolors ? plat::clnone : canvas.font.color);
            x = 2 + gw + 2;
        }
        const std::string text = displaycaption();
        if (text.empty()) return;
        // A clear brush lets the fill show behind the letters. The return for an empty caption
        // comes before this, so it leaves the brush solid.
        canvas.brush.style = plat::brushstyle::clear;
        // The height of "#" places the line, so captions with different letters sit at the same
        // level. The right edge is never less than x, even when the glyph is wider than the client
        // area.
        canvas.drawtextline({x, (ch - canvas.textheight("#")) / 2, std::max(clientwidth(), x), ch}, text);
        canvas.brush.style = plat::brushstyle::solid;
    } catch (...) {
        swallowed();
    }
}

tvirtualtitleb::tvirtualtitleb(tvirtualform* owner) : tvirtualtitle(owner) {}

void tvirtualtitleb::paint(plat::canvas& canvas) {
    if (onpaint) {
        onpaint(this, canvas);
        return;
    }
    titlefont(this, canvas, bold != 0);
    canvas.fillrect(clientrect());
    canvas.brush.style = plat::brushstyle::clear;
    paintcaptionrow(nullptr, this, &canvas, textindent + 2, displaycaption());
    canvas.brush.style = plat::brushstyle::solid;
}

tvirtuallink::tvirtuallink(tvirtualform* owner) : tvirtualbutton(owner) {
    border = 0;
    cursorkind = 1;
    placement = placeright;
    highlightframe = 0;
    highlightbackground = 0;
    pressoffset = 1;
    presskey = 13;
}

int tvirtuallink::contentwidth() {
    // Without a caption the link shrinks to its glyph plus 2, so 16 gives 18, or to 2 with no
    // glyph.
    if (!caption().empty()) return tvirtualbutton::contentwidth();
    return hasglyph() ? std::max(glyphwidth() + 2, 2) : 2;
}

} // namespace tolvex
