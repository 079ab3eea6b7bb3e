// A list on a shown owner window of the pop-up fixture, with helpers that click, press keys
// and turn the wheel over it and read its pixels from the window's back buffer.
#pragma once

#include <X11/keysym.h>

#include <string>
#include <vector>

#include "platform/win/headless.h"
#include "tests/toolkit/popups/popupfixture.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/lists/virtuallist.h"
#include "toolkit/pages/virtualpage.h"

namespace tolvex::testing {

class listtest : public popuptest {
protected:
    tvirtuallist* list = nullptr;

    void SetUp() override {
        popuptest::SetUp();
        list = static_cast<tvirtuallist*>(owner->addcontrol(owner->rootpage, "LIST", "", placeleft));
        ASSERT_NE(list, nullptr);
        list->widthmode = 1;
        list->heightmode = 1;
        list->fillheight = 0;
        list->setvisible(true);
        resize(200, 100);
        plat::win::clearclipboard();
    }
    // The client area becomes w x h.
    void resize(int w, int h) {
        list->setbounds(list->left, list->top, w + 2 * list->border, h + 2 * list->border);
        owner->arrange();
        list->layout();
        owner->arrange(); // the form places the scrollbar where the list put it
    }
    void setlines(int n) {
        std::vector<std::string> lines;
        for (int i = 0; i < n; ++i)
            lines.push_back("line " + std::to_string(i));
        list->setlines(lines);
    }
    // A point in the list's client area on the screen.
    plat::point at(int x, int y) const {
        const plat::rect b = owner->bounds();
        const plat::rect c = list->clientrectonform();
        return {b.left + c.left + x, b.top + c.top + y};
    }
    // The screen point of row `row` of the view.
    plat::point atrow(int row) const { return at(10, row * list->effectiverowheight + list->effectiverowheight / 2); }
    void click(plat::point p, plat::win::mousebutton button = plat::win::mousebutton::left) {
        plat::win::headless::injectmouse(plat::win::headless::mouseaction::down, button, p.x, p.y);
        plat::win::headless::injectmouse(plat::win::headless::mouseaction::up, button, p.x, p.y);
    }
    void press(unsigned long sym, uint8_t shift = 0) {
        list->form->setfocuscontrol(list);
        plat::win::headless::injectkeystroke(sym, shift);
    }
    // The colour at a client point of the list on the window's back buffer.
    plat::color pixel(int x, int y) const {
        const plat::rect c = list->clientrectonform();
        return owner->handle()->buffer().pixel(c.left + x, c.top + y);
    }
};

} // namespace tolvex::testing
