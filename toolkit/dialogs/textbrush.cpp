/*
 * Turns a text brush into file text and back, offers the choices of its drop lists and draws it.
 * Two tables tie the key names to the fields; the writer and the reader walk both, and the matcher
 * walks the drop-list table. Drawing is one chain on the caller's target: measure, size, draw,
 * turn, mirror, flip, invert, trim, then copy onto the preview. Each step works on the result of
 * the one before, and the first failure ends the chain.
 */
#include "toolkit/dialogs/textbrush.h"

#include "core/containers/tdynamictext.h"
#include "core/diag/swallowed.h"
#include "core/general/numbers.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "imaging/effects/gradients.h"
#include "imaging/effects/layeredtext.h"
#include "imaging/geometry/fields.h"
#include "imaging/geometry/transforms.h"
#include "imaging/pixels/copies.h"
#include "platform/gfx/font.h"
#include "toolkit/fonts/fonts.h"

#include <algorithm>

namespace tolvex {

namespace {

constexpr color gridgrey = 0x808080;

// Pairs a key of the file text with the member it fills, so that writing and reading share one
// table and cannot drift apart.
struct tickkey {
    const char* name;
    bool ttextbrush::*field;
};

// The ticks in the file's order.
constexpr tickkey tickkeys[] = {
    {"bold", &ttextbrush::bold},           {"italic", &ttextbrush::italic},
    {"underline", &ttextbrush::underline}, {"strikeout", &ttextbrush::strikeout},
    {"center", &ttextbrush::center},       {"mirror", &ttextbrush::mirror},
    {"flip", &ttextbrush::flip},           {"invert", &ttextbrush::invert},
    {"smooth", &ttextbrush::smooth},       {"swapcolors", &ttextbrush::swapcolors},
};

// As tickkey, with the drop list whose choices the value has to match; matchchoices needs that
// third column.
struct listkey {
    const char* name;
    std::string ttextbrush::*field;
    tbrushlist list;
};

constexpr listkey listkeys[] = {
    {"font", &ttextbrush::font, tbrushlist::font},    {"size", &ttextbrush::size, tbrushlist::size},
    {"depth", &ttextbrush::depth, tbrushlist::depth}, {"angle", &ttextbrush::angle, tbrushlist::angle},
    {"mag", &ttextbrush::mag, tbrushlist::mag},       {"rotate", &ttextbrush::rotate, tbrushlist::rotate},
};

// Both ends are included when the step lands on them: numbers(0, 315, 45) gives the eight texts
// "0", "45" up to "315". The step must be positive, or the loop would not end.
std::vector<std::string> numbers(int low, int high, int step = 1) {
    std::vector<std::string> out;
    for (int n = low; n <= high; n += step)
        out.push_back(std::to_string(n));
    return out;
}

// A number choice read back; the empty choice reads 0.
int valueof(const std::string& choice) {
    return texttoint(choice);
}

} // namespace

// A failure on the way gives an empty text, not half a file.
std::string textbrushtext(const ttextbrush& brush) {
    try {
        tdynamictext lines;
        for (const listkey& k : listkeys)
            lines.set(k.name, brush.*k.field);
        for (const tickkey& k : tickkeys)
            lines.setbool(k.name, brush.*k.field);
        lines.set("forecolor", colortohex(brush.forecolor, true));
        lines.set("backcolor", colortohex(brush.backcolor, true));
        std::string encoded;
        // Base64 keeps the line breaks of the user's text from ending the "name: value" line
        // early. An empty text, or no io service, leaves the value empty.
        if (tio* io = getio(); io != nullptr && !brush.text.empty()) encoded = io->base64encode(brush.text, 0);
        lines.set("text", encoded);
        return lines.gettext();
    } catch (...) {
        swallowed();
        return "";
    }
}

// Starts from the default brush, but a key that is missing overwrites its default. The defaults
// survive only in the fields not yet reached when an exception ends the reading.
ttextbrush readtextbrush(const std::string& text) {
    ttextbrush brush;
    try {
        tdynamictext lines;
        lines.settext(text);
        for (const listkey& k : listkeys)
            brush.*k.field = lines.get(k.name);
        for (const tickkey& k : tickkeys)
            brush.*k.field = lines.getbool(k.name);
        brush.forecolor = hextocolor(lines.get("forecolor"));
        brush.backcolor = hextocolor(lines.get("backcolor"));
        brush.text.clear();
        if (tio* io = getio(); io != nullptr) brush.text = io->base64decode(lines.get("text"));
    } catch (...) {
        swallowed();
    }
    return brush;
}

std::vector<std::string> textbrushchoices(tbrushlist list) {
    switch (list) {
    case tbrushlist::font: {
        std::vector<std::string> names;
        if (tfonts* fonts = getfonts())
            for (int i = 0; i < fonts->names->count(); ++i)
                names.push_back(fonts->names->item(i));
        // The default family is drawn through the platform's family mapping even where no
        // font of that name is installed, so it stays choosable.
        const std::string fallback = ttextbrush{}.font;
        // The comparison is exact, and the insertion place comes from a binary search, which
        // relies on the names standing in byte order. Without a font service the list holds just
        // this one name.
        if (std::find(names.begin(), names.end(), fallback) == names.end())
            names.insert(std::lower_bound(names.begin(), names.end(), fallback), fallback);
        return names;
    }
    case tbrushlist::size:
        return numbers(5, 2000);
    case tbrushlist::depth:
        return numbers(0, 255);
    case tbrushlist::angle:
        return numbers(0, 315, 45);
    case tbrushlist::mag:
        return numbers(1, 255);
    case tbrushlist::rotate:
        return numbers(0, 270, 90);
    }
    return {};
}

// Returns the list's own spelling: "arial" becomes "Arial" when the font list has it. Numbers are
// compared as text, so a size of "020" or "3" (the sizes begin at 5) gives the empty choice. The
// list is built anew on each call.
std::string choicefor(tbrushlist list, const std::string& value) {
    if (value.empty()) return value;
    for (const std::string& choice : textbrushchoices(list))
        if (sametext(choice, value)) return choice;
    return {};
}

// A value outside its list ends up empty and is then drawn as 0: a depth of "300" becomes "" and
// so no depth.
void matchchoices(ttextbrush& brush) {
    for (const listkey& k : listkeys)
        brush.*k.field = choicefor(k.list, brush.*k.field);
}

// Picks each axis by itself: 45 gives 1 and -1, right and up; 90 gives 0 and -1, straight up. An
// angle that is not listed gives 0 and 0, and an empty choice reads 0 degrees, which points right.
void shadedirection(int angle, int& hdir, int& vdir) {
    switch (angle) {
    case 0:
    case 45:
    case 315:
    case 360:
        hdir = 1;
        break;
    case 135:
    case 180:
    case 225:
        hdir = -1;
        break;
    default:
        hdir = 0;
    }
    switch (angle) {
    case 45:
    case 90:
    case 135:
        vdir = -1;
        break;
    case 225:
    case 270:
    case 315:
        vdir = 1;
        break;
    default:
        vdir = 0;
    }
}

bool rendertextbrush(const ttextbrush& brush, plat::bitmap* target, bool trim, plat::bitmap* preview, int previewwidth,
                     int previewheight, std::string& error) {
    // The error text is set ahead of the steps that report none themselves, so that an early
    // return or an exception leaves a fitting one. It is emptied only at the very end.
    error = "Unexpected error";
    try {
        if (target == nullptr || preview == nullptr) return false;
        // A new picture has no pixels yet: the text is measured on one.
        if ((target->width() < 1 || target->height() < 1) && !target->setsize(1, 1)) return false;
        const std::string text = brush.text.empty() ? "abc" : brush.text;
        error = "Out of memory";
        // The preview is made new before the text is drawn, so after a later failure it shows the
        // bare grid and not the previous brush.
        if (!preview->reset(std::max(previewwidth, 1), std::max(previewheight, 1), clwhite)) return false;
        if (!drawgrid(preview, 2, gridgrey, gridgrey, false, error)) return false;

        color front = brush.forecolor, shadow = brush.backcolor;
        // Swaps the local copies; the brush keeps its colours as the user set them.
        if (brush.swapcolors) std::swap(front, shadow);
        plat::font font;
        font.name = brush.font;
        font.size = valueof(brush.size);
        font.style = uint8_t((brush.bold ? plat::fsbold : 0) | (brush.italic ? plat::fsitalic : 0) |
                             (brush.underline ? plat::fsunderline : 0) | (brush.strikeout ? plat::fsstrikeout : 0));
        int hdir = 0, vdir = 0;
        shadedirection(valueof(brush.angle), hdir, vdir);
        const int step = valueof(brush.mag), depth = valueof(brush.depth);

        int w = 0, h = 0;
        // The first call fills w and h, the second draws. They differ only in one flag, and the
        // other arguments must stay equal or the size would not fit the drawing. A measured 60 x
        // 20 gives a target of 62 x 22.
        if (!drawtext3dex(target, text, front, shadow, depth, 1, 1, hdir, vdir, step, w, h, true, true, brush.center,
                          brush.smooth, error, font))
            return false;
        error = "Out of memory";
        if (!target->setsize(std::max(w + 2, 1), std::max(h + 2, 1))) return false;
        if (!drawtext3dex(target, text, front, shadow, depth, 1, 1, hdir, vdir, step, w, h, false, true, brush.center,
                          brush.smooth, error, font))
            return false;

        const int rotation = valueof(brush.rotate);
        // 0 and the empty choice skip the turn. Mirror and flip come afterwards and so act on the
        // turned picture; with a quarter turn the other order would give a different result.
        if ((rotation == 90 || rotation == 180 || rotation == 270) && !rotatebitmap(target, rotation, error))
            return false;
        if (brush.mirror && !mirrorbitmap(target, error)) return false;
        if (brush.flip && !flipbitmap(target, error)) return false;
        if (brush.invert && !invertbitmap(target, error)) return false;
        // Has to come before the centring below, which uses the target's final size.
        if (trim && !autocropcorners(target, 1, 1, true, error)) return false;

        // A target 62 wide in a preview 198 wide starts at x = 68. A larger target would start at
        // a negative place; it is held at 0, so its top-left part is the one shown.
        const int x = std::max((preview->width() - target->width()) / 2, 0);
        const int y = std::max((preview->height() - target->height()) / 2, 0);
        error = "Unexpected error";
        // The corner colour is read only now, after the inversion, so it matches the background as
        // it stands in the finished target.
        if (!drawtransparent(x, y, preview, target, target->pixel(0, 0))) return false;
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace tolvex
