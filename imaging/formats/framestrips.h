// Frame strips: animation frames side by side in one bitmap. Folding keeps each distinct frame
// once and records the steps in the frame list (2-byte little-endian frame numbers);
// expanding lays the steps out again.
#pragma once

#include "imaging/formats/bitmapenhanced.h"
#include "imaging/geometry/transforms.h"

#include <cstdint>
#include <string>

namespace tolvex {

// CRC-32 over red, green, blue of every pixel in the rectangle (inclusive, clipped) that is
// not the key colour (clnone: every pixel).
bool cellchecksum(plat::bitmap* strip, tpixelrect r, std::string& error, uint32_t& checksum, color key);
bool foldframes(plat::bitmap* strip, tanimationinformation& info, std::string& error);
bool expandframes(plat::bitmap* strip, tanimationinformation& info, std::string& error);
// Flips or mirrors every cell within itself; a transparent strip keeps each cell's key pixel.
bool flipcells(plat::bitmap* strip, bool vertical, std::string& error, bool horizontal);
bool flipcells(tbitmapenhanced* strip, bool vertical, std::string& error, bool horizontal);

} // namespace tolvex
