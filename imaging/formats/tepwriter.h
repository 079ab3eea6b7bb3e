// The image services' text-picture writer: reduces the picture to at most 64 colours and
// picks the smallest depth that holds them.
#pragma once

#include "platform/gfx/bitmap.h"

#include <string>

namespace tolvex {

// Line style 0 writes one run, 1 quoted pieces joined by "+", 2 lines of 70 characters.
bool writetepstyled(plat::bitmap* picture, int linestyle, std::string& error, std::string& output);
bool writetep(plat::bitmap* picture, std::string& output, std::string& error);

} // namespace tolvex
