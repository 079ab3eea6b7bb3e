/*
 * Builds the droplist entries of the image formats and reads the extension back out of a chosen
 * entry.
 */
#include "tools/imagetools/imageformatlist.h"

#include "shell/services/imageformattable.h"

namespace tolvex {

std::string writableformatitems() {
    std::string entries;
    int count = 0;
    picturefilter(false, true, entries, count, "\x01", "", "", "");
    if (!entries.empty() && entries.back() == '\x01') entries.pop_back();
    return entries.empty() ? std::string() : "\x01" + entries;
}

// Cuts after the last dot or opening bracket, so "x (*.png)" gives "png)" and then "png".
std::string entryextension(const std::string& entry) {
    const size_t at = entry.find_last_of(".(");
    std::string extension = at == std::string::npos ? std::string() : entry.substr(at + 1);
    if (!extension.empty() && extension.back() == ')') extension.pop_back();
    return extension.empty() ? "bmp" : extension;
}

} // namespace tolvex
