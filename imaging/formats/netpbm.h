// Plain-text Netpbm writers: PPM ("P3"), PGM ("P2", the largest channel) and PBM ("P1", 1 for a
// dark pixel).
#pragma once

#include "platform/gfx/bitmap.h"

#include <string>

namespace tolvex {

bool writeppm(plat::bitmap* picture, std::string& output, std::string& error);
bool writepgm(plat::bitmap* picture, std::string& output, std::string& error);
bool writepbm(plat::bitmap* picture, std::string& output, std::string& error);

} // namespace tolvex
