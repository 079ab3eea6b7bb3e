// The text of the LICENSE file at the top of the source tree, compiled in at build time.
#pragma once

#include <string>

namespace tolvex {

std::string licensetext();

} // namespace tolvex
