// JPEG decoding and encoding through libjpeg-turbo.
#pragma once

#include "platform/gfx/bitmap.h"

#include <string>

namespace plat {

// Decodes a JPEG file held in data to a 24-bit bitmap; grey and CMYK pictures come out as
// 24-bit too. Data that ends early gives the part that was decoded (the rest grey), as libjpeg
// does; corrupt data, a picture beyond the layer's caps or a lack of memory answer false and
// leave out as it was.
bool decodejpeg(const std::string& data, bitmap& out);

// The size in the header of a JPEG file, without decoding its pixels.
bool jpegdimensions(const std::string& data, int& width, int& height);

// Encodes a bitmap at a quality of 1 to 100 (values outside are pulled in); 8-bit bitmaps
// become grey JPEG files. False (out emptied) for an empty bitmap or a coder failure.
bool encodejpeg(const bitmap& b, int quality, std::string& out);

} // namespace plat
