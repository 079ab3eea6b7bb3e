#include "clock/clockstartup.h"

#include "clock/clockslots.h"
#include "clock/dial/tolvexface.h"
#include "clock/page/tolvex.h"
#include "core/diag/swallowed.h"
#include "core/general/windowhelpers.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "core/startup/units.h"
#include "platform/sound/midiout.h"
#include "platform/sys/time.h"
#include "shell/runswitch.h"
#include "shell/services/shellservices.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/pages/virtualpage.h"

namespace tolvex {

namespace {

unitcounter clockunit;

constexpr uint8_t fill = 3; // a control's placement that fills its parent

} // namespace

tdialrecord dialrecord;

void clockstartup() {
    try {
        // The sound output is chosen now, so a machine without one says so once at start.
        plat::sound::currentdevice();
        if (runswitch()) return;
        // The first form made becomes the application's main form; the settings window is the
        // companion that mainform answers for it.
        auto* dial = new ttolvexface;
        ownform(dial);
        dialrecord.made = true;
        mainpages = new tvirtualform;
        mainpages->suspendpaint(true);
        dial->suspendpaint(true);
        dial->companion = mainpages;
        mainpages->fixedframe = 1;
        mainpages->showtabs = 1;
        programstartup();
        mainpages->addcontrol(nullptr, "pages", "", fill);
        dial->loadclockdata(0);
        // The clock settings page; its controls will declare the clock's slots, which the
        // start-up does in their stead until they exist. It becomes the page set's first tab
        // once the tab set exists; until then the settings window's root page holds it.
        declarepageslots(getstorage());
        if (auto* page = tvirtualcontrol::create<ttolvex>(mainpages, dial))
            page->setparent(mainpages->pageset != nullptr ? mainpages->pageset : mainpages->rootpage);
        mainpages->addcontrol(nullptr, "User Management", "", fill);
        mainpages->suspendpaint(false);
        dial->suspendpaint(false);
        if (tpg* pg = getpg()) pg->showmainwindow(580, 640);
    } catch (...) {
        swallowed();
        outofmemory();
    }
}

ttolvexface* clockdial() {
    return dynamic_cast<ttolvexface*>(firstmainform());
}

void notedialpaint() {
    if (dialrecord.paints++ == 0) dialrecord.firstpainttick = plat::sys::tickcount();
}

void clocksettingsapplied() {
    try {
        if (tvirtualstorage* storage = getstorage()) storage->changed();
    } catch (...) {
        swallowed();
    }
}

void clockunitinit() {
    if (!enterunit(clockunit)) return;
    try {
        componentlist += componentline("clock", "3.00.11122 / 01FEB2012", "clock management");
    } catch (...) {
        swallowed();
    }
}

void clockunitfinal() {
    leaveunit(clockunit);
}

} // namespace tolvex
