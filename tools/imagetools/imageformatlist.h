// The target format list both image tools show: the writable picture types, and the file
// extension a chosen entry names.
#pragma once

#include <string>

namespace tolvex {

// The writable picture types as list items: each the format's name, " (*.", the extension and
// ")", each led by the separator byte 1.
std::string writableformatitems();
// The extension in an entry's text: after its last "." or "(" searched from the end, without a
// closing ")"; "bmp" for no entry or no extension.
std::string entryextension(const std::string& entry);

} // namespace tolvex
