// Windows bitmap files (BMP) read from and written to byte strings.
#pragma once

#include "platform/gfx/bitmap.h"

#include <string>

namespace plat {

// Reads a BMP file: 1, 4, 8, 16, 24 and 32 bits per pixel, RLE4 and RLE8, bit-field masks,
// top-down and bottom-up rows, the old 12-byte core header and the later longer headers.
// The picture comes out 24-bit, except an uncompressed 8-bit file whose palette is the grey
// ramp (as encodebmp writes 8-bit bitmaps), which comes out 8-bit. Alpha is dropped. Every
// size in the headers is checked against the data and the layer's caps before anything is
// allocated. On failure the answer is false and out is left as it was.
bool decodebmp(const std::string& data, bitmap& out);

// Writes a BITMAPINFOHEADER file, rows bottom-up and padded to 4 bytes: 24-bit bitmaps as
// 24-bit files, 8-bit bitmaps as 8-bit files with the grey ramp as palette. False (out
// emptied) for an empty bitmap or when memory runs out.
bool encodebmp(const bitmap& b, std::string& out);

} // namespace plat
