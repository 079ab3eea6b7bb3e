// Pop-ups on the headless back end: the form fixture, the two font maps, an owner window and
// helpers that inject input while a pop-up's own loop runs.
#pragma once

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "tests/toolkit/forms/formfixture.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/menus/menus.h"
#include "toolkit/popups/popmenu.h"

namespace tolvex::testing {

// Runs the steps one after the other inside the loop that the call starts (a pop-up's own
// loop), each step posted once the one before has run.
template <class F> auto runduring(std::vector<std::function<void()>> steps, F call) {
    auto shared = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
    auto next = std::make_shared<std::function<void(size_t)>>();
    *next = [shared, next](size_t i) {
        if (i >= shared->size()) return;
        (*shared)[i]();
        plat::app::post([next, i] {
            if (*next) (*next)(i + 1);
        });
    };
    plat::app::post([next] {
        if (*next) (*next)(0); // none when the call started no loop
    });
    auto result = call();
    *next = nullptr; // breaks the cycle
    plat::app::processmessages();
    return result;
}

class popuptest : public formtest {
protected:
    std::unique_ptr<tvirtualform> owner;

    void SetUp() override {
        formtest::SetUp();
        createfontmaps();
        uiscale = 1.0f;
        owner = std::make_unique<tvirtualform>();
        owner->setbounds({100, 100, 500, 400});
        owner->show();
        owner->handle()->activate();
    }
    void TearDown() override {
        owner.reset();
        modalstack::clear();
        freefontmaps();
        uiscale = 1.0f;
        formtest::TearDown();
    }
    static tmenus& menus() { return *getmenus(); }
    // Runs the steps one after the other inside the loop that the call starts.
    template <class F> static auto during(std::vector<std::function<void()>> steps, F call) {
        return runduring(std::move(steps), call);
    }
    // The centre of a control on the screen.
    static plat::point centre(const tvirtualcontrol* c) {
        const plat::rect b = c->form->bounds();
        return {b.left + (c->visiblerect.left + c->visiblerect.right) / 2,
                b.top + (c->visiblerect.top + c->visiblerect.bottom) / 2};
    }
    static void clickat(plat::point p) {
        plat::win::headless::injectmouse(plat::win::headless::mouseaction::down, plat::win::mousebutton::left, p.x,
                                         p.y);
        plat::win::headless::injectmouse(plat::win::headless::mouseaction::up, plat::win::mousebutton::left, p.x, p.y);
    }
    static void key(unsigned long sym) { plat::win::headless::injectkeystroke(sym); }
};

} // namespace tolvex::testing
