/*
 * Draws the programs' icons as coloured tiles with one letter and hands them out as encoded text.
 * catalogueicon looks up the letter and colour by switch, has draw paint and encode the tile on
 * the first request, and keeps the text for later ones. The store is shared and guarded by a
 * mutex, and its entries stay until the program ends, so callers may hold on to the returned
 * references.
 */
#include "shell/services/catalogueicons.h"

#include "imaging/formats/tepwriter.h"
#include "platform/gfx/canvas.h"

#include <map>
#include <mutex>
#include <utility>

namespace tolvex {

namespace {

struct look {
    char letter;
    plat::color tile;
};

// Each program's letter and tile colour.
const std::map<std::string, look>& looks() {
    // Keys are lower case and matched exactly. The product's own switches are not here, so
    // catalogueicon gives them an empty text.
    static const std::map<std::string, look> table{
        {"/setup", {'S', plat::rgb(40, 110, 60)}},      {"/remove", {'R', plat::rgb(150, 50, 40)}},
        {"/menu", {'M', plat::rgb(60, 80, 160)}},       {"/help", {'?', plat::rgb(40, 120, 190)}},
        {"/pguide", {'G', plat::rgb(90, 60, 150)}},     {"/phtml", {'H', plat::rgb(200, 110, 20)}},
        {"/readme", {'R', plat::rgb(90, 90, 90)}},      {"/browse", {'B', plat::rgb(30, 120, 170)}},
        {"/view", {'V', plat::rgb(30, 140, 140)}},      {"/play", {'P', plat::rgb(170, 40, 110)}},
        {"/pix", {'D', plat::rgb(200, 80, 40)}},        {"/icons", {'I', plat::rgb(120, 150, 30)}},
        {"/ibrowser", {'B', plat::rgb(160, 120, 30)}},  {"/aedit", {'A', plat::rgb(130, 40, 160)}},
        {"/textref", {'T', plat::rgb(60, 100, 60)}},    {"/ffind", {'F', plat::rgb(50, 90, 130)}},
        {"/explore", {'E', plat::rgb(180, 140, 20)}},   {"/text", {'T', plat::rgb(80, 80, 140)}},
        {"/safe", {'S', plat::rgb(110, 70, 40)}},       {"/sfile", {'F', plat::rgb(140, 60, 60)}},
        {"/ecc", {'C', plat::rgb(200, 50, 90)}},        {"/tgif", {'G', plat::rgb(40, 150, 100)}},
        {"/wserver", {'W', plat::rgb(30, 90, 180)}},    {"/pserver", {'P', plat::rgb(70, 70, 70)}},
        {"/lsm", {'L', plat::rgb(20, 130, 120)}},       {"/lview", {'L', plat::rgb(100, 110, 40)}},
        {"/lstats", {'S', plat::rgb(150, 90, 150)}},    {"/ctimer", {'C', plat::rgb(190, 60, 30)}},
        {"/cgrab", {'C', plat::rgb(60, 130, 190)}},     {"/ic", {'I', plat::rgb(170, 100, 60)}},
    };
    return table;
}

constexpr plat::color background = plat::rgb(255, 255, 255);
constexpr plat::color lettercolor = plat::rgb(255, 255, 255);

// One tile of the given size at x, its letter white (or the tile colour on white, inverted).
void tile(plat::canvas& c, int x, int width, int height, const look& l, bool inverted) {
    // The brush must be solid for the tile and clear for the letter, or the text would paint a box
    // over the tile. The font is set before the text is measured, since centring depends on its
    // size.
    c.pen = {plat::rgb(40, 40, 40), 1, plat::penstyle::solid};
    c.brush = {inverted ? background : l.tile, plat::brushstyle::solid};
    c.roundrect(x, 0, x + width, height, width / 3, height / 3);
    c.font = plat::font{"Arial", -(height * 3 / 4), plat::fsbold};
    c.brush.style = plat::brushstyle::clear;
    const std::string text(1, l.letter);
    const plat::size extent = c.textextent(text);
    c.font.color = inverted ? l.tile : lettercolor;
    c.textout(x + (width - extent.cx) / 2, (height - extent.cy) / 2, text);
}

std::string draw(const look& l, bool large, bool animated) {
    // Animated frames lie side by side in one bitmap: two large ones make 64 by 32, with the
    // inverted tile starting at x 32.
    const int height = large ? 32 : 20, width = large ? 32 : 16;
    const int frames = animated ? 2 : 1;
    plat::bitmap b(width * frames, height);
    b.clear(background);
    plat::canvas c(b);
    for (int frame = 0; frame < frames; ++frame) tile(c, frame * width, width, height, l, frame == 1);
    std::string text, error;
    // A failed encoding gives an empty text, which catalogueicon keeps like a good one, so it is
    // not tried again.
    if (!writetep(&b, text, error)) return {};
    return animated ? "anm:c2,d500#" + text : text;
}

} // namespace

const std::string& catalogueicon(const std::string& programswitch, bool large) {
    static std::map<std::pair<std::string, bool>, std::string> made;
    static std::mutex guard;
    static const std::string none;
    const auto found = looks().find(programswitch);
    if (found == looks().end()) return none;
    // Held while drawing too, so two threads asking for the same icon do not both make it. The
    // table above needs no lock, as it does not change once built.
    std::lock_guard lock(guard);
    auto key = std::make_pair(programswitch, large);
    auto at = made.find(key);
    if (at == made.end()) {
        const bool animated =
            large && (programswitch == "/browse" || programswitch == "/view" || programswitch == "/play");
        at = made.emplace(key, draw(found->second, large, animated)).first;
    }
    // Still valid after the lock is released: adding to a std::map does not move its other
    // elements, and nothing is erased.
    return at->second;
}

} // namespace tolvex
