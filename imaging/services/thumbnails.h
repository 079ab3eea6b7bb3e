// The thumbnail cache beside the images: a folder "ZEDEROVU.ZR$\" holding, for each image
// name.ext, "name.ext.thumb" (the first frame within 640 x 480, BMP up to 200 x 200, else JPEG
// at quality 90) and "name.ext.info" (the image's last-write time as a local DOS date-time).
#pragma once

#include <string>

namespace tolvex {

// The image path's folder and "ZEDEROVU.ZR$\"; created with its parents when asked.
void thumbfolder(const std::string& imagepath, bool create, std::string& folder);
// The cache file of a kind ("thumb" or "info", a leading "." dropped).
void thumbname(const std::string& imagepath, const std::string& kind, std::string& path);
// Answers the thumbnail, made anew unless its stamp matches the image and the file is there;
// the image path itself when the image is missing or the thumbnail cannot be made or written.
void makethumbnail(const std::string& imagepath, bool& madenew, std::string& path);
void thumbnailfile(const std::string& imagepath, std::string& path);
// Deletes the cache files of images no longer in the folder of the path, then the cache
// folder itself once it is empty.
void cleanthumbs(const std::string& path);

} // namespace tolvex
