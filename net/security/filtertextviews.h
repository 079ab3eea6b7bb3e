// The text views that edit the security filter's rule texts and filter snippets on settings
// pages: each rewrites its text into the normal form whenever it goes into its settings slot
// and when it is read back from there.
#pragma once

#include "toolkit/text/virtualtext.h"

#include <string>

namespace tolvex {

class tvirtualsecurityfilter : public tvirtualtext {
public:
    using tvirtualtext::tvirtualtext;
    // The normal text of a filter that parsed the text.
    std::string filtertext(const std::string& text) override;
};

class tvirtualfiltersnippet : public tvirtualtext {
public:
    using tvirtualtext::tvirtualtext;
    // Each counted line as count "=" text; comments and refused lines as they were.
    std::string filtertext(const std::string& text) override;
};

} // namespace tolvex
