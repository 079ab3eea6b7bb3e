// Animated cursors: a RIFF "ACON" file of CUR frames, read into a frame strip and written
// from one. Repeated frames are stored once and named by a step sequence.
#pragma once

#include "imaging/formats/bitmapenhanced.h"
#include "platform/gfx/bitmap.h"

#include <string>

namespace tolvex {

// The target becomes the strip of the cursor's steps; a strip target also receives the
// record (frames, delay, transparency, depth and the first frame's hot spot).
bool readani(plat::bitmap* target, std::string& error, const std::string& data);
bool readani(tbitmapenhanced* target, std::string& error, const std::string& data);

// depth 1, 4, 8, 24 or 32; anything else takes the depth the cells need. A plain bitmap is
// written as one 32 x 32 frame.
bool writeani(plat::bitmap* strip, int depth, std::string& error, std::string& output);
bool writeani(tbitmapenhanced* strip, int depth, std::string& error, std::string& output);

} // namespace tolvex
