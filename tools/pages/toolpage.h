// Pieces the tool pages share: the start of their construction, the scrolling page that holds
// their viewer, the status texts of their pages and the reading of number answers.
#pragma once

#include <string>

namespace tolvex {

class tvirtualform;
class tvirtualpage;
class tvirtualpages;

// A full-height row page bound to the settings slot. "Invalid control" without a page set; a
// negative slot shows "Invalid sysptr" and stops the program. The form's page set, or nil.
tvirtualpages* begintoolpage(tvirtualpage* page, tvirtualform* owner, int slot);
// A scrolling child page of the page; its inner page (the page itself when none was made).
tvirtualpage* scrollingpage(tvirtualpage* page);
// The local network as the status pages show it: online with the prefix and its class, or
// offline with the close glyph.
std::string intranetaccesstext();
// One "<arrow>" row of a status page: the caption, the value at 30 %, a line break.
std::string statusrow(const std::string& caption, const std::string& value);
// A decimal text clamped into the range (out-of-range values too); the fallback when it is no
// number.
int boundednumber(const std::string& text, int low, int high, int fallback);

} // namespace tolvex
