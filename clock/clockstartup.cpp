#include "clock/clockstartup.h"

#include "audio/player/virtualmusicplayer.h"
#include "clock/controls/alarmbasic.h"
#include "clock/dial/tolvexface.h"
#include "clock/page/tolvex.h"
#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/general/windowhelpers.h"
#include "core/services/getters.h"
#include "core/services/runswitch.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "core/startup/units.h"
#include "platform/sound/midiout.h"
#include "platform/sys/time.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/forms/formhelpers.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/pages/virtualpages.h"

namespace tolvex {

namespace {

unitcounter clockunit;

constexpr uint8_t fill = 3; // a control's placement that fills its parent

} // namespace

tdialrecord dialrecord;

void recordstartup() {
    if (auto* pages = mainpages != nullptr ? dynamic_cast<tvirtualpages*>(mainpages->pageset) : nullptr)
        for (int i = 0; i < pages->count(); ++i)
            if (tvirtualpage* page = pages->page(i)) {
                dialrecord.tabs += (i > 0 ? "|" : "") + (page->tabbutton != nullptr ? page->tabbutton->caption() : "");
                dialrecord.tabslots += (i > 0 ? "|" : "") + std::to_string(page->sysptr);
            }
    if (auto* front = dynamic_cast<tvirtualform*>(mainform())) {
        const plat::rect b = front->bounds();
        dialrecord.window = std::to_string(b.width()) + "x" + std::to_string(b.height()) + "+" +
                            std::to_string(b.left) + "+" + std::to_string(b.top);
    }
    if (tvirtualstorage* storage = getstorage()) dialrecord.face = storage->getint(500);
}

void clockstartup() {
    try {
        // The sound output is chosen now, so a machine without one says so once at start.
        plat::sound::currentdevice();
        if (runswitch(0)) return;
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
        // The clock settings page adds itself as the first tab; its controls declare the
        // clock's slots.
        ttolvex* page = tvirtualcontrol::create<ttolvex>(mainpages, dial);
        // The alarms' music players, each adding itself as the next tab and ringing its alarm.
        for (int n = 1; n <= 4; ++n) {
            tvirtualmusicplayer* player = addalarmplayer(mainpages, n);
            if (page != nullptr && page->alarms[n - 1] != nullptr) {
                page->alarms[n - 1]->setplayer(player);
                page->alarms[n - 1]->fallbacktune = dial->defaultchimepart();
            }
        }
        mainpages->addcontrol(nullptr, "User Management", "", fill);
        mainpages->suspendpaint(false);
        dial->suspendpaint(false);
        if (tpg* pg = getpg()) pg->showmainwindow(580, 640);
    } catch (...) {
        swallowed();
        outofmemory();
    }
}

tvirtualmusicplayer* addalarmplayer(tvirtualform* form, int n) {
    tvirtualmusicplayer* player =
        tvirtualmusicplayer::createsysptr(form, 539 + n, captiontext("&alarm " + std::to_string(n)), "", false);
    // An alarm player starts silent whatever was stored: its alarm rings it by a restart.
    if (player != nullptr) player->applystoredplay = false;
    return player;
}

ttolvexface* clockdial() {
    return dynamic_cast<ttolvexface*>(firstmainform());
}

void notedialpaint() {
    if (dialrecord.paints++ == 0) {
        dialrecord.firstpainttick = plat::sys::tickcount();
        dialrecord.firstpaintcpu = plat::sys::processcpumicroseconds();
    }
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
