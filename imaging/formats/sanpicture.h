// The program's own "SAN" picture: a component stream of class "TSAN" whose properties carry
// the cell width ("pW"), the delay ("pD"), the zlib-packed BMP file of the strip ("pI"), the
// transparent and flip flags ("pT", "pFV", "pFH") and three zeros ("pF", "pSH", "pSV").
#pragma once

#include "imaging/formats/bitmapenhanced.h"

#include <string>

namespace tolvex {

// The size the packed picture's header states; false when the stream carries none.
bool sanstatedsize(const std::string& data, int64_t& width, int64_t& height);
// Writes the strip with its record; a non-zero delay is pulled into 50..1000 ms.
bool writesan(tbitmapenhanced& strip, std::string& out, std::string& error);
// Reads the picture into the target; an enhanced target (the same object, or nil) also takes
// the record. Fails on a stream that does not end properly or carries no picture.
bool readsan(plat::bitmap* target, tbitmapenhanced* enhanced, const std::string& data, std::string& error);

} // namespace tolvex
