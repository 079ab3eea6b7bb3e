// JPEG pictures with an exact transparency mask ("JPGT"): the pixels go into a JPEG file, and
// every frame's key colour and the pixels that carry it are kept beside it, so JPEG noise never
// reaches the transparent areas.
#pragma once

#include "imaging/formats/bitmapenhanced.h"
#include "platform/gfx/bitmap.h"

#include <string>

namespace tolvex {

// The image's frame strip (frame count from its record) as JPGT data; each frame's key is its
// top-left pixel. The error is not cleared on success.
bool writejpgt(tbitmapenhanced* image, std::string& out, std::string& error);

// Decodes JPGT data into a 24-bit target and restores each frame's key colour on every masked
// pixel; an enhanced target gets the frame count and the transparent flag. The error is not
// cleared on success.
bool readjpgt(plat::bitmap* target, const std::string& data, std::string& error);
bool readjpgt(tbitmapenhanced* target, const std::string& data, std::string& error);

} // namespace tolvex
