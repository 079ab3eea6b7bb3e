// Text controls on a shown 580 x 640 page window of the factory fixture, with helpers that
// type keys into the focused control and read its pixels from the window's back buffer.
#pragma once

#include <X11/keysym.h>

#include <string>
#include <vector>

#include "core/startup/programvalues.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "tests/toolkit/popups/popupfixture.h"
#include "toolkit/menus/editmenu.h"
#include "toolkit/menus/menus.h"
#include "toolkit/text/virtualbasetext.h"

namespace tolvex::testing {

class texttest : public pagetest {
protected:
    void SetUp() override {
        pagetest::SetUp();
        showandarrange();
        form->handle()->activate();
        plat::win::clearclipboard();
        editmenu.clear();
        buildeditmenu(editmenu);
    }
    void TearDown() override {
        if (tmenus* menus = getmenus()) menus->freemenu(editmenu);
        editmenu.clear();
        modalstack::clear();
        pagetest::TearDown();
    }
    // The edit menu entries enabled now, by code.
    static std::vector<int> enabledcodes() {
        std::vector<int> codes;
        tmenus* menus = getmenus();
        for (int index : tmenus::menuindexes(editmenu))
            if (const tmenuentry* e = menus->entry(index); e != nullptr && e->enabled && e->tag != 0)
                codes.push_back(e->tag);
        return codes;
    }
    // Runs the steps inside the pop-up loop that the call starts.
    template <class F> static auto during(std::vector<std::function<void()>> steps, F call) {
        return runduring(std::move(steps), call);
    }
    // A control by keyword on the root page, laid out at w x h (client size).
    template <class T> T* make(const std::string& keyword, const std::string& extra = "", int w = 200, int h = 0) {
        auto* c = dynamic_cast<T*>(add(keyword, "", extra, nullptr, placeleft));
        if (c == nullptr) return nullptr;
        if (h > 0) {
            c->heightmode = 1;
            c->height = h + 2 * c->border;
        }
        c->widthmode = 1;
        c->width = w + 2 * c->border;
        c->fillline = 0;
        form->arrange();
        return c;
    }
    void focus(tvirtualcontrol* c) { form->setfocuscontrol(c); }
    // Key strokes: printable characters typed, the rest by their key symbols.
    void type(const std::string& text) {
        for (char ch : text) {
            plat::win::headless::injectkeystroke(static_cast<unsigned char>(ch));
            paintround();
        }
    }
    void press(unsigned long sym, uint8_t shift = 0) {
        plat::win::headless::injectkeystroke(sym, shift);
        paintround();
    }
    // A point in a control's client area on the screen.
    plat::point at(const tvirtualcontrol* c, int x, int y) const {
        const plat::rect b = form->bounds();
        const plat::rect r = c->clientrectonform();
        return {b.left + r.left + x, b.top + r.top + y};
    }
    void click(plat::point p, plat::win::mousebutton button = plat::win::mousebutton::left) {
        plat::win::headless::injectmouse(plat::win::headless::mouseaction::down, button, p.x, p.y);
        paintround();
        plat::win::headless::injectmouse(plat::win::headless::mouseaction::up, button, p.x, p.y);
        paintround();
    }
    // The colour at a client point of a control on the window's back buffer.
    plat::color pixel(const tvirtualcontrol* c, int x, int y) {
        const plat::rect r = c->clientrectonform();
        return form->handle()->buffer().pixel(r.left + x, r.top + y);
    }
    std::string clipboard() {
        std::string text;
        plat::win::getclipboardtext(text);
        return text;
    }
};

} // namespace tolvex::testing
