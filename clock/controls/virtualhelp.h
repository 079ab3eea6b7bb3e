// The help strip below a window's head bar: one row showing the text it is given.
#pragma once

#include "toolkit/pages/virtualpage.h"

namespace tolvex {

class tvirtualhelp : public tvirtualpanel {
public:
    explicit tvirtualhelp(tvirtualform* owner);

    void settext(const std::string& text);
    std::string text() const { return caption(); }
};

} // namespace tolvex
