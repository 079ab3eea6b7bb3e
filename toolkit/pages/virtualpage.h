// The plain panel and page: the containers every window is built from. A panel neither takes
// the focus nor highlights; a page frees its children with itself.
#pragma once

#include "toolkit/controls/virtualcontrol.h"

namespace tolvex {

class tvirtualbutton;

class tvirtualpanel : public tvirtualcontrol {
public:
    explicit tvirtualpanel(tvirtualform* owner);
};

class tvirtualpage : public tvirtualpanel {
public:
    explicit tvirtualpage(tvirtualform* owner);
    ~tvirtualpage() override;

    tvirtualcontrol* tabset = nullptr;       // the page's tab set once it has one
    tvirtualbutton* tabbutton = nullptr;     // the tab that shows this page in a tab set
    // The page that receives children: this one (a scrolling page answers its inner page).
    virtual tvirtualpage* clientpage() { return this; }
    // The page's tab set; none until tab sets exist.
    tvirtualcontrol* tabs() { return tabset; }
};

} // namespace tolvex
