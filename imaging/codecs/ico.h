// Windows icons and cursors: one square image per file written, the best entry of a
// multi-image file read. Transparent pictures carry pure white as key in their top-left pixel.
#pragma once

#include "core/native/icon.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/pixels/colorvalues.h"
#include "platform/gfx/bitmap.h"

#include <string>

namespace tolvex {

// The edge limited to 16..256 and rounded down to a multiple of 8.
int snapiconsize(int edge);

// The hot spot of a keyed picture: the first pixel that is not the key along a fixed walk.
bool findhotspot(plat::bitmap* picture, color key, int& x, int& y);

// format "ico" or "cur"; depth 1, 4, 8, 24 or 32, below 1 the depth the colours need. A
// transparent strip's top-left colour is the key.
bool writeico(plat::bitmap* picture, const std::string& format, std::string& error, std::string& output, int depth);
bool writeico(tbitmapenhanced* picture, const std::string& format, std::string& error, std::string& output, int depth);

// Icon data of edge x edge within limit bytes (below 1: none), trying depths 24, 8, 4 and 1.
// Without a picture the data is decoded first and replaced by the result.
bool makeicondata(tbitmapenhanced* source, std::string& data, std::string& error, const std::string& format, int limit,
                  int edge);
bool programicondata(std::string& data, int limit, std::string& error);

// A strip target also receives the record: depth, transparency and the entry's hot spot.
bool readico(plat::bitmap* target, int preferrededge, std::string& error, const std::string& data);
bool readico(tbitmapenhanced* target, int preferrededge, std::string& error, const std::string& data);
// The icon (or, without one, the data loaded into a fresh icon) drawn over black and over a
// dark grey: pixels that come out alike are opaque, the rest become the white key.
bool readiconrendered(plat::bitmap* target, ticon* icon, std::string& error, const std::string& data);
bool readiconrendered(tbitmapenhanced* target, ticon* icon, std::string& error, const std::string& data);

// A new icon of the image data at the depth its colours need, the top-left colour transparent
// when asked; empty (never nullptr, unless memory runs out) when the data does not decode.
ticon* newiconfromimage(const std::string& data, bool transparent);

} // namespace tolvex
