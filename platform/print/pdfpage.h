// A one-page PDF holding a 24-bit picture as a Flate-compressed RGB image: the page has the
// media size and the picture covers the printable area given in hundredths of millimetres.
#pragma once

#include "platform/gfx/bitmap.h"

#include <string>

namespace plat::print {

struct pdfplacement {
    int mediawidth = 0, medialength = 0; // hundredths of millimetres
    int left = 0, bottom = 0, width = 0, height = 0;
};

// Empty when the picture is empty or compression fails.
std::string pdfpage(const plat::bitmap& picture, const pdfplacement& place);

} // namespace plat::print
