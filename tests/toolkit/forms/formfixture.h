// Framework windows on the headless back end: a 1024 x 768 screen, the window class
// registered, the look at its presets and a timer service on an injected clock that only the
// test ticks. formenvironment serves fixtures that derive from another base; formtest stands on
// the process-state base, so a swallowed exception fails its tests.
#pragma once

#include <gtest/gtest.h>

#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "platform/sys/time.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "tests/support/processstate.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/forms/formclass.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"

namespace tolvex::testing {

struct formenvironment {
    uint32_t now = 1000;
    tmt* timers = nullptr;

    void setup() {
        plat::win::useheadless();
        plat::win::headless::setscreensize(1024, 768);
        plat::win::headless::setworkarea({});
        registervirtualformclass();
        standardcolors = standardpreset();
        titlecolors = titlepreset();
        safearea = false;
        roundedcorners = true;
        controlborders = true;
        flickerfree = false;
        fastresize = false;
        enhancedlook = false;
        plat::sys::settickSource([this] { return now; });
        resettickclock();
        timers = trootobject::createinslot<tmt>(&timersslot, tmt::ticks::manual); // ticked by the test
    }
    void teardown() {
        timersslot = nullptr;
        delete timers;
        timers = nullptr;
        programstate = 0;
        plat::sys::settickSource(nullptr);
        resettickclock();
        unregistervirtualformclass();
    }
    // Moves the clock on and runs one scheduler tick (which runs the due callbacks), then ends
    // the loop round.
    void advance(uint32_t ms) {
        now += ms;
        timers->tick(nullptr);
        paintround();
    }
    // The end of a loop round as its pre-poll hooks make it (without running posted work or
    // timers): the shown windows paint what was asked of them, then the screen shows it.
    static void paintround() {
        paintdirtyforms();
        plat::win::flushpresents();
    }
};

// A plain control of the parent at fixed bounds, which no layout moves.
inline tvirtualcontrol* fixedcontrol(tvirtualform* form, tvirtualcontrol* parent, int l, int t, int w, int h) {
    tvirtualcontrol* c = tvirtualcontrol::create<tvirtualcontrol>(form);
    c->parent = parent;
    parent->children->add(c, true);
    c->placement = placenone;
    c->attach();
    c->left = l;
    c->top = t;
    c->width = w;
    c->height = h;
    return c;
}

class formtest : public frameworktest, public formenvironment {
protected:
    void SetUp() override { setup(); }
    void TearDown() override { teardown(); }
};

// The program's title and a small icon of known pixels while it lives, what was there after.
struct programidentity {
    const std::string oldtitle = apptitle;
    const ticon oldicon = applicationicon;
    programidentity() {
        apptitle = "Tolvex";
        applicationicon.width = applicationicon.height = 2;
        applicationicon.pixels = {0xFF102030, 0x80405060, 0x00000000, 0xFFFFFFFF};
    }
    ~programidentity() {
        apptitle = oldtitle;
        applicationicon = oldicon;
    }
};

} // namespace tolvex::testing
