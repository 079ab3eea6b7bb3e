#include "platform/gfx/syscolors.h"

#include <array>

namespace plat {

namespace {

// The classic grey desktop scheme, by entry.
constexpr std::array<color, 31> systemtable = {
    rgb(212, 208, 200), // scroll bar
    rgb(58, 110, 165),  // desktop
    rgb(10, 36, 106),   // active caption
    rgb(128, 128, 128), // inactive caption
    rgb(212, 208, 200), // menu
    rgb(255, 255, 255), // window
    rgb(0, 0, 0),       // window frame
    rgb(0, 0, 0),       // menu text
    rgb(0, 0, 0),       // window text
    rgb(255, 255, 255), // caption text
    rgb(212, 208, 200), // active border
    rgb(212, 208, 200), // inactive border
    rgb(128, 128, 128), // application workspace
    rgb(10, 36, 106),   // highlight
    rgb(255, 255, 255), // highlighted text
    rgb(212, 208, 200), // button face
    rgb(128, 128, 128), // button shadow
    rgb(128, 128, 128), // grey text
    rgb(0, 0, 0),       // button text
    rgb(212, 208, 200), // inactive caption text
    rgb(255, 255, 255), // button highlight
    rgb(64, 64, 64),    // dark 3-D shadow
    rgb(212, 208, 200), // 3-D light
    rgb(0, 0, 0),       // tooltip text
    rgb(255, 255, 225), // tooltip background
    rgb(0, 0, 0),       // unused entry
    rgb(0, 0, 128),     // hot-tracked item
    rgb(166, 202, 240), // active caption gradient
    rgb(192, 192, 192), // inactive caption gradient
    rgb(10, 36, 106),   // menu highlight
    rgb(212, 208, 200), // menu bar
};

} // namespace

color colortorgb(color c) {
    if (c >= 0) return c;
    const unsigned index = static_cast<unsigned>(c) & 255u;
    return index < systemtable.size() ? systemtable[index] : 0;
}

} // namespace plat
