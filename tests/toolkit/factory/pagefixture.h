// A framework window on the headless back end with both font maps, for building pages by
// keyword: the form is 580 x 640, shown and laid out on request.
#pragma once

#include <algorithm>
#include <memory>

#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "tests/support/services.h"
#include "tests/toolkit/forms/formfixture.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/pages/virtualpage.h"

namespace tolvex::testing {

class pagetest : public formtest {
protected:
    std::unique_ptr<tvirtualform> form;
    tvirtualstorage* store = nullptr;

    void SetUp() override {
        formtest::SetUp();
        storageslot = nullptr;
        store = defaultsettings();
        createfontmaps();
        form = std::make_unique<tvirtualform>();
        form->setbounds({0, 0, 580, 640});
    }
    void TearDown() override {
        form.reset();
        freefontmaps();
        delete store;
        formtest::TearDown();
    }
    tvirtualcontrol* root() { return form->rootpage; }
    tvirtualcontrol* add(const std::string& keyword, const std::string& caption = "", const std::string& extra = "",
                         tvirtualcontrol* parent = nullptr, uint8_t placement = placerow) {
        return form->addcontrol(keyword, caption, extra, "", placement, parent, {});
    }
    void showandarrange() {
        if (!form->isvisible()) form->show();
        form->arrange();
    }
    // Shows, lays out and paints the whole window into its back buffer.
    void paint() {
        showandarrange();
        form->repaintwindow();
    }
    plat::color at(int x, int y) { return form->handle()->buffer().pixel(x, y); }
    // The smallest rectangle holding every pixel of r that is not the background; empty when
    // there is none.
    plat::rect ink(const plat::rect& r, plat::color background) {
        plat::rect found{r.right, r.bottom, r.left, r.top};
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (at(x, y) != background) {
                    found.left = std::min(found.left, x);
                    found.top = std::min(found.top, y);
                    found.right = std::max(found.right, x + 1);
                    found.bottom = std::max(found.bottom, y + 1);
                }
        return found.left < found.right ? found : plat::rect{};
    }
    // Every pixel of r has the colour.
    bool filled(const plat::rect& r, plat::color c) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (at(x, y) != c) return false;
        return true;
    }
};

// A handler that counts its calls.
inline tnotifyevent counter(int& calls) {
    return {[](void* d, tobjectex*) { ++*static_cast<int*>(d); }, &calls};
}

} // namespace tolvex::testing
