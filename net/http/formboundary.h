// The boundary of a multipart/form-data request, taken from its header text.
#pragma once

#include <string>

namespace tolvex {

// The "content-type" header's value must begin with "multipart/form-data;" (any case); the
// boundary is the next blank-separated token after it, less everything up to its first "=".
// False and an empty boundary otherwise.
bool formboundary(const std::string& header, std::string& boundary);

} // namespace tolvex
