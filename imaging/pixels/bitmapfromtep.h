// A bitmap straight from text-picture text, for the system's built-in pictures.
#pragma once

#include "imaging/pixels/bitmaps.h"

#include <string>

namespace tolvex {

// The text's picture as a new counted bitmap; nil when it cannot be made.
countedbitmap bitmapfromtep(const std::string& text);

} // namespace tolvex
