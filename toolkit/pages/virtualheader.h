// The window header: the head bar with the program icon and the window title, and below it
// the help strip. The head bar's buttons and menus join later; here it has its height and
// its painting.
#pragma once

#include "toolkit/pages/virtualpage.h"

namespace tolvex {

class tvirtualhelp;

class tvirtualhead : public tvirtualcontrol {
public:
    explicit tvirtualhead(tvirtualform* owner);

    int contentheight() override { return 2 * border + 32; }
    void paintborder(plat::canvas& canvas) override;
    void paint(plat::canvas& canvas) override;
};

class tvirtualheader : public tvirtualpage {
public:
    explicit tvirtualheader(tvirtualform* owner);

    tvirtualhead* head = nullptr;
    tvirtualhelp* helpstrip = nullptr;
    uint8_t helpshown = 1;

    void settingsnotify(int phase) override;
    void setshowhelp(bool flag);
};

} // namespace tolvex
