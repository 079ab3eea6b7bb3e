// Where the program's main icon lies in program bytes, so a copy can carry another icon.
#pragma once

#include <cstdint>
#include <string>

namespace tolvex {

// Searches the data from the 1-based position on for the main icon's image bytes (its ICO
// data without the 22 header bytes): found, the position is where they start, the length
// their count and the bit count that of their image header.
bool findmainicon(const std::string& data, int32_t& position, int32_t& length, int32_t& bitcount);

} // namespace tolvex
