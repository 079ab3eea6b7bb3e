// The alert sound chooser made by the keyword "ALERTAUDIO3". Not built yet: a plain page that
// keeps its extra text and binds its settings slot itself.
#pragma once

#include "toolkit/pages/virtualpage.h"

namespace tolvex {

class tvirtualalertaudio : public tvirtualpage {
public:
    tvirtualalertaudio(tvirtualform* owner, const std::string& extra, int slot)
        : tvirtualpage(owner), extratext(extra) {
        sysptr = slot;
    }
    std::string extratext;
};

} // namespace tolvex
