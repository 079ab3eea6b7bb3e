// Data formats that cross the window system: dropped-file lists and clipboard pictures.
// All of them come from other programs and are bounded before they are trusted.
#pragma once

#include "platform/gfx/bitmap.h"

#include <string>
#include <vector>

namespace plat::win::detail {

// The local files of a text/uri-list as the system writes paths. Comments, non-file URIs,
// other hosts and entries with a bad percent-escape are skipped.
std::vector<std::string> parseurilist(const std::string& data);
// One file URI as a native path; empty when the entry is not a usable local file URI.
std::string fileuritopath(const std::string& uri);
// A native path in the system's own path form ("" for a path on none of the drives).
std::string tosystempath(const std::string& native);

// 24-bit pictures as PNG and as BMP files (what image/png and image/bmp carry).
std::string encodepng(const bitmap& picture);
bool decodepng(const std::string& data, bitmap& picture);
std::string encodebmp(const bitmap& picture);
bool decodebmp(const std::string& data, bitmap& picture);

} // namespace plat::win::detail
