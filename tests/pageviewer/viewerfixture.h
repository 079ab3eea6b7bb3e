// A page viewer on a headless framework window, with helpers that parse a page and dump its
// item table.
#pragma once

#include "pageviewer/viewer/pageviewer.h"
#include "tests/toolkit/factory/pagefixture.h"

#include <memory>
#include <string>

namespace tolvex::testing {

class viewertest : public pagetest {
protected:
    tpageviewer* viewer = nullptr;

    void SetUp() override {
        pagetest::SetUp();
        viewer = new tpageviewer(form.get());
        // The bare page; tests of the toolbar turn it on.
        viewer->showtoolbar = false;
    }
    void TearDown() override {
        tvirtualcontrol* control = viewer;
        tvirtualcontrol::freecontrol(control);
        viewer = nullptr;
        pagetest::TearDown();
    }
    // Puts the viewer into the shown window, placed by hand.
    void showinwindow() {
        viewer->parent = root();
        root()->children->add(viewer, true);
        viewer->placement = placenone;
        viewer->attach();
        viewer->setvisible(true);
        showandarrange();
    }
    // Parses the page into an emptied table, as the rebuild does.
    void parse(std::string text) {
        viewer->cleardocument();
        viewer->resetparser();
        viewer->parsepage(text);
    }
    std::string dump(const std::string& text) {
        parse(text);
        return viewer->items.dump();
    }
    std::string texts() const {
        std::string out;
        for (size_t i = 0; i < viewer->items.count(); ++i)
            out += "[" + viewer->items.itemtext.at(i) + "]";
        return out;
    }
};

} // namespace tolvex::testing
