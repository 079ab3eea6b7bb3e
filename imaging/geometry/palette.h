// Palette reduction for the writers of few-colour formats: the top-left colour keeps entry 0
// and the rest of the picture is cut down to coarser steps until its colours fit the limit.
#pragma once

#include "imaging/pixels/colorvalues.h"
#include "platform/gfx/bitmap.h"

#include <string>
#include <vector>

namespace tolvex {

// The palette's length is the most entries it may take (the limit is clamped to 2..length).
bool reducecolors(plat::bitmap* b, int limit, std::vector<pixeltriple>& palette, int& count, std::string& error);
// The first position of the triple among count entries; 0 (the key's entry) when absent.
int paletteposition(const std::vector<pixeltriple>& palette, int count, pixeltriple p);

} // namespace tolvex
