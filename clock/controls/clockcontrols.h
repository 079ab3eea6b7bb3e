// The clock's controls that pages make by keyword: the time-setting control ("SETTIME") and
// the alarm ("ALARM"). Not built yet: plain pages that keep what the factory hands them; the
// alarm binds its settings slot itself.
#pragma once

#include "toolkit/pages/virtualpage.h"

namespace tolvex {

class tsettime : public tvirtualpage {
public:
    tsettime(tvirtualform* owner, const std::string& extra) : tvirtualpage(owner), timetext(extra) {}
    std::string timetext;
};

class talarmbasic : public tvirtualpage {
public:
    talarmbasic(tvirtualform* owner, const std::string& extra, int slot) : tvirtualpage(owner), extratext(extra) {
        sysptr = slot;
    }
    std::string extratext;
};

} // namespace tolvex
