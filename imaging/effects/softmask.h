// Soft 8-bit masks from a key colour: opaque where the picture is not the key, with feathered
// edges and a power that scales the opacity.
#pragma once

#include "imaging/pixels/colorvalues.h"
#include "platform/gfx/bitmap.h"

#include <string>

namespace tolvex {

// power and feather 0..100; the feather only acts with a key.
bool buildsoftmask(plat::bitmap* picture, plat::bitmap* mask, int power, int feather, color key, std::string& error);
bool buildmask(plat::bitmap* picture, plat::bitmap* mask, int power, int feather, color key, bool invert,
               std::string& error);

} // namespace tolvex
