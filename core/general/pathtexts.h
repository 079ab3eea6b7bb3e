// Small file-name helpers of the general service that carry no state.
#pragma once

#include <string>

namespace tolvex {

// The text up to its last "." (searched over the whole text); unchanged without a ".".
std::string stripext(const std::string& name);
// The number of "/" and "\" characters: the depth of a path.
int countslashes(const std::string& text);

} // namespace tolvex
