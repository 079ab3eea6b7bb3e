// Routines that serve single clients: the strip repair and key preparation of the movie
// engine, the colour picker's hue and shade fields, the dial's outline and the text-brush
// editor's numbered grid.
#pragma once

#include "core/containers/dynamiclist.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/geometry/transforms.h"

#include <string>

namespace tolvex {

// When every frame's bottom row has the frame's top-left colour, rolls the picture down one
// row so that the clear row becomes the top one.
bool shiftstripdown(plat::bitmap* b, std::string& error);
bool shiftstripdown(tbitmapenhanced* b, std::string& error);
// Pure white becomes (254, 255, 255); with the flag, the top-left colour becomes white first.
bool keytowhite(plat::bitmap* b, bool keytowhite);
bool huestrip(plat::bitmap* b, int segmentwidth, bool shade);
bool colorsquare(plat::bitmap* b, color c, int mode);
// Every pixel not of the key colour that lies on the border or touches a key pixel.
bool outlinepoints(plat::bitmap* b, tdynamicpoint* points, color key, std::string& error);
bool drawgridrect(plat::bitmap* b, tpixelrect r, int vspacing, int hspacing, color vcolour, color hcolour,
                  bool vnumbers, bool hnumbers, std::string& error);
bool drawgrid(plat::bitmap* b, int spacing, color vcolour, color hcolour, bool numbers, std::string& error);

} // namespace tolvex
