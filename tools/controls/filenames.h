// Names the user types for the option controls' files.
#pragma once

#include <string>

namespace tolvex {

// Holds a byte that shows: above the blank and no non-breaking space.
bool hasvisiblechar(const std::string& text);
// A typed name made a single file name and stripped of its extension. Dots that only follow
// dots begin no extension, so "..-x" keeps its name instead of becoming ".".
std::string cleanedname(const std::string& text);

} // namespace tolvex
