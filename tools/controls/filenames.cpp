/*
 * Judges and trims typed file names byte by byte, treating blanks, control characters and the byte
 * 160 as invisible.
 */
#include "tools/controls/filenames.h"

#include "core/general/parseurl.h"

#include <algorithm>

namespace tolvex {

bool hasvisiblechar(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b > 32 && b != 160;
    });
}

std::string cleanedname(const std::string& text) {
    std::string name = safefilename(text, false);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return name;
    const std::string stem = name.substr(0, dot);
    // A stem must show something besides dots to replace the name: ".txt" has an empty stem and
    // stays whole, while "a.b.txt" becomes "a.b".
    const bool named = std::any_of(stem.begin(), stem.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b > 32 && b != 160 && c != '.';
    });
    if (named) name = stem;
    return name;
}

} // namespace tolvex
