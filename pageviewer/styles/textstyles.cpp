// Text styles: the font slots, the current style with its stacks, and the attribute value
// readers (colours, alignments, widths, spacing, faces and sizes).
#include "pageviewer/viewer/pageviewer.h"

#include "core/containers/tdynamicvars.h"
#include "core/diag/swallowed.h"
#include "core/general/colors.h"
#include "core/general/numbers.h"
#include "core/general/textroutines.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/look/appearance.h"

#include <algorithm>

namespace tolvex {

namespace {

// Red sits in the lowest byte: rgb(255, 0, 0) is 0x0000FF and navy is 0x800000. Arguments must be
// 0..255, as larger ones spill into the next colour.
uint32_t rgb(int r, int g, int b) {
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}

struct namedcolor {
    const char* name;
    uint32_t color;
};

// Names must be in lower case, because colorvalue lowercases the value before it compares.
const namedcolor namedcolors[] = {
    {"aqua", rgb(0, 255, 255)},     {"black", rgb(0, 0, 0)},       {"blue", rgb(0, 0, 255)},
    {"dkgray", rgb(128, 128, 128)}, {"fuchsia", rgb(255, 0, 255)}, {"gray", rgb(128, 128, 128)},
    {"green", rgb(0, 128, 0)},      {"lime", rgb(0, 255, 0)},      {"ltgray", rgb(192, 192, 192)},
    {"maroon", rgb(128, 0, 0)},     {"navy", rgb(0, 0, 128)},      {"olive", rgb(128, 128, 0)},
    {"purple", rgb(128, 0, 128)},   {"red", rgb(255, 0, 0)},       {"silver", rgb(192, 192, 192)},
    {"teal", rgb(0, 128, 128)},     {"white", rgb(255, 255, 255)}, {"yellow", rgb(255, 255, 0)},
};

// The colours of the user's scheme, looked up when the page asks.
bool schemecolor(const std::string& name, uint32_t& color) {
    const colorset& s = standardcolors;
    const colorset& t = titlecolors;
    const struct {
        const char* name;
        tcolor value;
    } rows[] = {
        {"link", linkcolor},
        {"alink", activelinkcolor},
        {"vlink", linkcolor},
        {"hover", s.hover},
        {"background", s.background},
        {"highlight", s.highlight},
        {"font", s.font},
        {"fonthighlight", s.fonthighlight},
        {"title.background", t.background},
        {"title.highlight", t.highlight},
        {"title.hover", t.hover},
        {"title.font", t.font},
        {"title.fonthighlight", t.fonthighlight},
    };
    for (const auto& row : rows) {
        if (name == row.name) {
            color = static_cast<uint32_t>(row.value);
            return true;
        }
    }
    return false;
}

// Points added to the base size plus 2 for levels 1 to 7. A base of 8 gives 6, 8, 10, 12, 16, 20
// and 32.
constexpr int levelsteps[7] = {-4, -2, 0, 2, 6, 10, 22};

} // namespace

// Codes 1 to 3 are vertical, 4 and 5 horizontal; "center" shares 2 with "middle". Empty and
// unknown words give the fallback.
int alignvalue(const std::string& word, int fallback) {
    const std::string w = lowercase(word);
    if (w == "top") return 1;
    if (w == "middle" || w == "center") return 2;
    if (w == "bottom") return 3;
    if (w == "left") return 4;
    if (w == "right") return 5;
    return fallback;
}

// One of the two results is always 0, and the other carries the width. Empty text means the full
// 100 percent. Percent stays within 0..100, so readwidth can store it in one byte.
void parsewidth(const std::string& text, int32_t& pixels, int32_t& percent) {
    if (text.empty()) {
        pixels = 0;
        percent = 100;
    } else if (text.back() == '%') {
        pixels = 0;
        percent = std::clamp(texttoint(text), 0, 100);
    } else {
        percent = 0;
        pixels = std::clamp(texttoint(text), 0, tpageviewer::maxpicturesize);
    }
}

// Tries a "#" value, then the fixed names, then the user's scheme. A missing or unknown colour
// keeps the current one, and characters after "#rrggbb" are dropped.
uint32_t tpageviewer::colorvalue(const std::string& name, tdynamicvars& store) const {
    try {
        const std::string value = lowercase(store.get(name));
        if (value.empty()) return curcolor;
        if (value[0] == '#') return hextocolor(value.substr(0, 7));
        for (const auto& c : namedcolors)
            if (value == c.name) return c.color;
        uint32_t color = 0;
        if (schemecolor(value, color)) return color;
    } catch (...) {
        swallowed();
    }
    return curcolor;
}

int tpageviewer::readalign(tdynamicvars* store, int fallback) const {
    return store ? alignvalue(store->get("align"), fallback) : fallback;
}

bool tpageviewer::readwrap(tdynamicvars& store, bool fallback) const {
    // Once the attribute is present, anything but "true" turns wrapping off, even an empty value.
    return store.exists("wordwrap") ? lowercase(store.get("wordwrap")) == "true" : fallback;
}

void tpageviewer::readwidth(tdynamicvars& store, int item) {
    if (item < 0 || item >= static_cast<int>(items.count())) return;
    int32_t pixels = 0, percent = 0;
    parsewidth(store.get("width"), pixels, percent);
    items.itemwidth[item] = pixels;
    items.itempercent[item] = static_cast<uint8_t>(percent);
}

void tpageviewer::readvspace(tdynamicvars& store, int item) {
    if (item < 0 || item >= static_cast<int>(items.count())) return;
    items.itemvspace[item] = store.exists("vspace") ? std::clamp(texttoint(store.get("vspace")), 0, maxspacing) : 4;
}

void tpageviewer::readhspace(tdynamicvars& store, int item) {
    if (item < 0 || item >= static_cast<int>(items.count())) return;
    items.itemhspace[item] = store.exists("hspace") ? std::clamp(texttoint(store.get("hspace")), 0, maxspacing) : 4;
}

std::string tpageviewer::readface(tdynamicvars& store) const {
    const std::string face = store.get("face");
    if (!face.empty()) return face;
    // An empty current slot falls back to slot 0, and without that to the face last set.
    const tfontmap* font = fonts[curfont] ? fonts[curfont] : fonts[0];
    return font ? font->font.name : curface;
}

// Also corrects the caller's level to 1..7. A base of 1 at level 1 would give -1, which is
// replaced by 12.
int32_t tpageviewer::sizeforlevel(int32_t& level) const {
    level = std::clamp(level, 1, 7);
    const int base = uifontmap ? uifontmap->font.size : 8;
    const int size = base + 2 + levelsteps[level - 1];
    return size > 0 ? size : 12;
}

void tpageviewer::readsize(tdynamicvars& store, int32_t& pointsize, int32_t& level) const {
    level = cursizelevel;
    if (!store.exists("size")) {
        const tfontmap* font = fonts[curfont] ? fonts[curfont] : fonts[0];
        pointsize = font ? font->font.size : cursize;
        return;
    }
    const std::string value = store.get("size");
    const bool up = !value.empty() && value[0] == '+';
    const bool down = !value.empty() && value[0] == '-';
    // The amount is held to 1..7 before the sign applies, so "+0" still moves one level. From
    // level 3, "+2" gives 5, while "+7" gives 10, which sizeforlevel cuts to 7.
    const int n = std::clamp(texttoint(up || down ? value.substr(1) : value), 1, 7);
    level = up ? cursizelevel + n : down ? cursizelevel - n : n;
    pointsize = sizeforlevel(level);
}

// Face and size are read before selectfont, since both take their defaults from the font in
// curfont, which selectfont changes.
void tpageviewer::applyfonttag(tdynamicvars& store) {
    curface = readface(store);
    readsize(store, cursize, cursizelevel);
    if (usepagecolors) curcolor = readcolor(store);
    selectfont();
}

// Needs a matching popfont. Colours are stacked only under usepagecolors, so that flag must not
// change between the two calls or the colour stack falls out of step.
void tpageviewer::pushfont() {
    facestack.push_back(curface);
    sizestack.push_back(cursize);
    levelstack.push_back(cursizelevel);
    if (usepagecolors) colorstack.push_back(curcolor);
    selectfont();
}

void tpageviewer::popfont() {
    // An empty stack yields the fallback, so surplus closing tags do no harm. The fallback must
    // have the stack's element type, as both returns share one deduced type.
    const auto pop = [](auto& stack, auto fallback) {
        if (stack.empty()) return fallback;
        auto value = stack.back();
        stack.pop_back();
        return value;
    };
    curface = pop(facestack, fonts[0] ? fonts[0]->font.name : std::string("Arial"));
    cursize = pop(sizestack, fonts[0] ? fonts[0]->font.size : 12);
    cursizelevel = pop(levelstack, 3);
    if (usepagecolors) curcolor = pop(colorstack, textcolor);
    selectfont();
}

// Reuses a slot with the same face, size and style, or else makes the font in the first empty
// slot. Colour plays no part in the match. With no match and no empty slot, slot 0 is used.
int tpageviewer::selectfont() {
    try {
        const uint8_t style = (boldcount > 0 ? plat::fsbold : 0) | (italiccount > 0 ? plat::fsitalic : 0) |
                              (underlinecount > 0 ? plat::fsunderline : 0) | (strikecount > 0 ? plat::fsstrikeout : 0);
        int chosen = -1, empty = -1;
        for (int n = 0; n < fontslots && chosen < 0; ++n) {
            const tfontmap* f = fonts[n];
            if (!f) {
                // Slots 0 and 1 are kept for the page font and the fixed font that resetfonts
                // sets.
                if (empty < 0 && n >= 2) empty = n;
                continue;
            }
            if (f->font.size == cursize && f->font.style == style && sametext(f->font.name, curface)) chosen = n;
        }
        if (chosen < 0 && empty >= 0) {
            auto* map = new tfontmap();
            map->font.name = curface;
            map->font.size = cursize;
            map->font.style = style;
            map->remeasure();
            fonts[empty] = map;
            chosen = empty;
        }
        if (chosen < 0) chosen = 0;
        curfont = chosen;
        // The face and size follow the slot really chosen, so after a fallback to slot 0 they
        // still describe the font in use.
        if (fonts[chosen]) {
            curface = fonts[chosen]->font.name;
            cursize = fonts[chosen]->font.size;
        }
        return chosen;
    } catch (...) {
        swallowed();
        curfont = 0;
        return 0;
    }
}

void tpageviewer::usefontslot(int n) {
    n = std::clamp(n, 0, fontslots - 1);
    if (!fonts[n]) n = 0;
    curfont = n;
    if (fonts[n]) {
        curface = fonts[n]->font.name;
        cursize = fonts[n]->font.size;
    }
}

// Deletes the fonts from slot 2 up, so pointers to them are void, while slots 0 and 1 keep their
// objects. curfont is left alone; readface and readsize turn to slot 0 if its slot is now empty.
// Without measure, measurefonts has to follow later.
void tpageviewer::resetfonts(const std::string& pagefont, const std::string& fixedfont, bool measure) {
    for (int n = 2; n < fontslots; ++n) {
        delete fonts[n];
        fonts[n] = nullptr;
    }
    int32_t level = 3;
    const int32_t size = sizeforlevel(level);
    const std::string names[2] = {pagefont, fixedfont};
    for (int n = 0; n < 2; ++n) {
        if (!fonts[n]) fonts[n] = new tfontmap();
        fonts[n]->font.name = names[n];
        fonts[n]->font.size = size;
        fonts[n]->font.style = 0;
        fonts[n]->font.color = textcolor;
    }
    if (measure) measurefonts();
}

// Covers the first two slots only, because selectfont measures the others as it makes them.
void tpageviewer::measurefonts() {
    for (int n = 0; n < 2; ++n)
        if (fonts[n] != nullptr && fonts[n]->haschanged()) fonts[n]->remeasure();
}

} // namespace tolvex
