// A window's help strip as the toolkit reaches it: a page below the head bar that shows the
// hover help of the control under the mouse. The clock's realtime help strip is the one the
// "help" keyword makes.
#pragma once

#include "toolkit/pages/virtualpage.h"

#include <string>

namespace tolvex {

class thelpstrip : public tvirtualpage {
public:
    explicit thelpstrip(tvirtualform* owner) : tvirtualpage(owner) {}
    // Takes the hover help of the control under the mouse.
    virtual void sethelp(const std::string& text) = 0;
    virtual const std::string& currenthelp() const = 0;
};

} // namespace tolvex
