// System colours: negative colour values name an entry of a fixed table (the low byte is the
// entry). There is no desktop theme to ask, so the table holds one classic grey scheme.
#pragma once

#include "platform/gfx/bitmap.h"

namespace plat {

constexpr color syscolorbase = static_cast<color>(0xFF000000u);
constexpr color syscolor(int index) {
    return syscolorbase | (index & 255);
}

constexpr color clscrollbar = syscolor(0);
constexpr color clbackground = syscolor(1);
constexpr color clactivecaption = syscolor(2);
constexpr color clinactivecaption = syscolor(3);
constexpr color clmenu = syscolor(4);
constexpr color clwindow = syscolor(5);
constexpr color clwindowframe = syscolor(6);
constexpr color clmenutext = syscolor(7);
constexpr color clwindowtext = syscolor(8);
constexpr color clcaptiontext = syscolor(9);
constexpr color clactiveborder = syscolor(10);
constexpr color clinactiveborder = syscolor(11);
constexpr color clappworkspace = syscolor(12);
constexpr color clhighlight = syscolor(13);
constexpr color clhighlighttext = syscolor(14);
constexpr color clbtnface = syscolor(15);
constexpr color clbtnshadow = syscolor(16);
constexpr color clgraytext = syscolor(17);
constexpr color clbtntext = syscolor(18);
constexpr color clinactivecaptiontext = syscolor(19);
constexpr color clbtnhighlight = syscolor(20);
constexpr color cl3ddkshadow = syscolor(21);
constexpr color cl3dlight = syscolor(22);
constexpr color clinfotext = syscolor(23);
constexpr color clinfobk = syscolor(24);
constexpr color clhotlight = syscolor(26);
constexpr color clgradientactivecaption = syscolor(27);
constexpr color clgradientinactivecaption = syscolor(28);
constexpr color clmenuhighlight = syscolor(29);
constexpr color clmenubar = syscolor(30);

// A plain colour for any value: system colours through the table (black for entries it does
// not have), everything else, clnone included, unchanged.
color colortorgb(color c);

} // namespace plat
