// The dial faces of the clock data set, drawn here with the framework's canvas and fonts. Each
// face is square with a plain white outside: the top-left pixel is the outside colour, and no
// pixel inside the dial has it.
#pragma once

#include "platform/gfx/bitmap.h"

#include <string>
#include <vector>

namespace tolvexdata {

constexpr int facesize = 300;

// The names of the faces that drawface knows, in no particular order.
std::vector<std::string> facenames();
// Whether the face is made for tinting: white outside, a pure-black dial and centre.
bool tintableface(const std::string& name);
// Draws the named face; false for a name it does not know.
bool drawface(const std::string& name, plat::bitmap& face);

} // namespace tolvexdata
