// The plain panel and page: the containers every window is built from. A panel neither takes
// the focus nor highlights; a page frees its children with itself and may carry a tab set of
// its own with link-style tabs.
#pragma once

#include "toolkit/controls/virtualcontrol.h"

namespace tolvex {

class tvirtualbutton;
class tvirtualpages;

class tvirtualpanel : public tvirtualcontrol {
public:
    explicit tvirtualpanel(tvirtualform* owner);
};

class tvirtualpage : public tvirtualpanel {
public:
    explicit tvirtualpage(tvirtualform* owner);
    ~tvirtualpage() override;

    tvirtualpages* tabset = nullptr;     // made on first use by tabs
    tvirtualbutton* tabbutton = nullptr; // the tab that shows this page in a tab set
    // The page that receives children: this one (a scrolling page answers its inner page).
    virtual tvirtualpage* clientpage() { return this; }
    // The page's own tab set with link-style tabs, embedded as a full-width row of its client
    // page on first use; none when it cannot be made.
    tvirtualpages* tabs();
};

} // namespace tolvex
