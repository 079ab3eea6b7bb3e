// Bitmaps straight from text-picture text, for the system's built-in pictures.
#pragma once

#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/virtualbitmap.h"

#include <memory>
#include <string>

namespace tolvex {

// The text's picture as a new counted bitmap; nil when it cannot be made.
countedbitmap bitmapfromtep(const std::string& text);

// A new virtual bitmap of the text's picture; a text that does not load leaves it empty.
std::unique_ptr<tvirtualbitmap> newvirtualbitmap(const std::string& text);

} // namespace tolvex
