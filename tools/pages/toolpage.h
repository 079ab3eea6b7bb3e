// Pieces the tool pages share: the status texts of their pages.
#pragma once

#include <string>

namespace tolvex {

// The local network as the status pages show it: online with the prefix and its class, or
// offline with the close glyph.
std::string intranetaccesstext();
// One "<arrow>" row of a status page: the caption, the value at 30 %, a line break.
std::string statusrow(const std::string& caption, const std::string& value);

} // namespace tolvex
