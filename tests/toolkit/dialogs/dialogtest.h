// Dialogs on the headless back end: the form environment with both font maps, so that the
// message routines open the framework's dialog rather than the system box.
// dialogenvironment serves fixtures that derive from another base.
#pragma once

#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/forms/formfixture.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"

namespace tolvex::testing {

struct dialogenvironment : formenvironment {
    void setup() {
        formenvironment::setup();
        createfontmaps();
        uiscale = 1.0f;
        plat::win::headless::clearmessageboxes();
    }
    void teardown() {
        modalstack::clear();
        freefontmaps();
        formenvironment::teardown();
    }
    // A step that lets the seconds pass on the test's clock, one scheduler tick a second.
    dialogstep seconds(int count) {
        return [this, count](tvirtualdlg&) {
            for (int i = 0; i < count; ++i) advance(1000);
        };
    }
};

class dialogtest : public frameworktest, public dialogenvironment {
protected:
    void SetUp() override { setup(); }
    void TearDown() override { teardown(); }
};

} // namespace tolvex::testing
