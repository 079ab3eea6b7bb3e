// Image files: loading by content, saving by extension (with a page that shows the picture for
// ".htm" and ".html"), and image data re-encoded for a file.
#pragma once

#include "imaging/formats/bitmapenhanced.h"
#include "platform/gfx/bitmap.h"

#include <string>

namespace tolvex {

// A page name loads the picture beside it: the name's stem with ".GIF" when that file exists,
// else with ".JPG". An ".aas" movie script keeps its name as the target's script path.
bool loadimagefile(plat::bitmap* target, const std::string& filename, std::string& error);
bool loadimagefile(tbitmapenhanced* target, const std::string& filename, std::string& error);

// The extension names the format. A plain bitmap can only be saved as BMP (anything else shows
// an error message). An enhanced image's record is as it was afterwards.
bool saveimagefile(plat::bitmap* image, const std::string& filename, std::string& error);
bool saveimagefile(tbitmapenhanced* image, const std::string& filename, std::string& error);

// Decodes the data and saves it in the format of the file name's extension; data already in
// that format is written as it is.
bool savedataasfile(const std::string& data, const std::string& filename, std::string& error);

// The page a saved ".htm" picture comes with; the image path is escaped for HTML.
std::string imagepage(const std::string& imagepath, bool gif);

} // namespace tolvex
