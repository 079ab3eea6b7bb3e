/*
 * Runs the program's shell state: start, regular upkeep, minimising, idle times, modal windows and
 * full screen. programstartup deals with another running instance, the splash and the file packs;
 * showmainwindow sizes and shows the front form and ends the starting phase. Until then the
 * starting flag keeps tick from switching full screen and onrestore from acting. create puts this
 * object's handlers in front of the application's hooks and starts the timer behind tick; the
 * destructor undoes both.
 */
#include "core/services/shellservices.h"

#include "clock/clockstartup.h"
#include "core/diag/swallowed.h"
#include "core/native/systemhelpers.h"
#include "core/general/filehelpers.h"
#include "core/general/textcodecs.h"
#include "core/general/windowhelpers.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/startup/shutdown.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "net/tools/tools.h"
#include "platform/app/app.h"
#include "platform/gfx/font.h"
#include "platform/sys/files.h"
#include "platform/win/win.h"
#include "core/services/runswitch.h"
#include "core/services/catalogue.h"
#include "toolkit/forms/formhelpers.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpages.h"

#include <algorithm>

namespace tolvex {

void tpg::create() {
    const int64_t now = tickms();
    lastownerchecktime = now;
    // The first write by tick is due after one minute; tick then spaces the later ones five
    // minutes apart. msfixed turns milliseconds into the units of tickms.
    nextinformationtime = now + 60000 * msfixed;
    nextpolltime = now;
    lastmessagetime = now;
    lastmousemove = now;
    lastinput = now;
    createmessagewindow();
    updatecaption();
    if (tmt* timers = gettimers()) timerslot = timers->addtimer(true, notifyof<&tpg::tick>(this), 200 * msfixed);
    // The former handlers are kept for two uses: onminimize and onrestore pass the event on to
    // them, and the destructor puts them back.
    previousiconchange = applicationiconchange;
    applicationiconchange = notifyof<&tpg::oniconchange>(this);
    previousminimize = applicationminimize;
    applicationminimize = notifyof<&tpg::onminimize>(this);
    previousrestore = applicationrestore;
    applicationrestore = notifyof<&tpg::onrestore>(this);
    animatedicon = std::make_unique<tvirtualiconanimated>(true, 0);
    animatedicon->setdata(trayicon);
    alerts = std::make_unique<talerts>();
}

tpg::~tpg() {
    // Each step on its own: one failing does not keep the later ones from running.
    try {
        // Reads the slot itself and accepts null, as the timer service may be gone by now and then
        // there is no timer to remove.
        if (auto* timers = dynamic_cast<tmt*>(timersslot); timers != nullptr && timerslot != 0)
            timers->removetimer(timerslot);
    } catch (...) {
        swallowed();
    }
    try {
        settrayicon(0);
    } catch (...) {
        swallowed();
    }
    try {
        destroymessagewindow();
        // Each hook is put back only while it still holds this object's handler. If someone hooked
        // in later, writing the old value would cut that handler off.
        if (applicationiconchange == notifyof<&tpg::oniconchange>(this)) applicationiconchange = previousiconchange;
        if (applicationminimize == notifyof<&tpg::onminimize>(this)) applicationminimize = previousminimize;
        if (applicationrestore == notifyof<&tpg::onrestore>(this)) applicationrestore = previousrestore;
        alerts.reset();
        animatedicon.reset();
    } catch (...) {
        swallowed();
    }
    releaseactivemarker();
    try {
        if (!presencefile.empty()) erasefilewait(presencefile, 5000);
    } catch (...) {
        swallowed();
    }
    try {
        if (receiver_) sethostreceiver(nullptr);
    } catch (...) {
        swallowed();
    }
}

void tpg::tick(tobjectex*) {
    try {
        const int64_t now = tickms();
        if (now - lastownerchecktime >= 500 * msfixed) watchowner();
        // While starting, this is left to showmainwindow, which makes the same call once the form
        // has its size.
        if (starting == 0) syncfullscreen();
        if (now >= nextinformationtime) {
            writeinfover();
            // Set only after the write has returned, so a write that throws is tried again on the
            // next tick.
            nextinformationtime = now + 5 * 60000 * msfixed;
        }
        if (receiver_ && now >= nextpolltime) receivemessage();
    } catch (...) {
        swallowed();
    }
}

tpg* runningpg() {
    return findservice<tpg>(pgslot);
}

// With no service object the answer is false, the same as when the start is over.
bool programstarting() {
    tpg* pg = runningpg();
    return pg != nullptr && pg->starting != 0;
}

namespace {

// The splash's title, picture, line font and version for this start.
void preparesplash() {
    tsplash* splash = getsplash();
    if (splash == nullptr) return;
    splash->title = activeswitch.empty() || activeswitch == "/restricted" ? "Tolvex" : apptitle;
    std::string error;
    splash->loadpicture(productpicture, error);
    // Must follow loadpicture, since the picture's width decides the font: above 460 the default
    // font at size 8, otherwise "small fonts" at 7.
    const bool wide = splash->picture.width() > 460;
    splash->setfont(wide ? "" : "small fonts", tmisc::randomaccent(), 0xFFFFFF, wide ? 8 : 7, plat::fsbold, 10, 10);
    splash->version = programversion(activeswitch);
}

} // namespace

void programstartup() {
    tpg* pg = getpg();
    if (pg == nullptr) return;
    try {
        // The marker is taken last, so a start that may not write, is not limited to one instance
        // or was allowed beside another never touches it. A true answer from takeactivemarker ends
        // this start.
        if (maywrite && issingleinstance(activeswitch) && (pg->startoptions & tpg::anotherinstancemayrun) == 0 &&
            pg->takeactivemarker())
            fatalstop();
        deleteoldfiles(makertempfolder() + "zr-presence.*.txt", 24);
        pg->writeinfover();
        // The launcher marker: a plain start says the launcher menu need not be forced.
        if (activeswitch.empty() && maywrite) {
            std::string folder, error;
            // Made when missing: a first plain start in a fresh home writes the marker too.
            if (makerfoldercreate("System\\Critical\\Settings\\", true, folder))
                getio()->savestring(folder + programname + ".menu", productversion, error);
        }
        // Comes before showsplash so that the splash already has its title, picture and version
        // when it appears.
        preparesplash();
        lastfilefolder = windowsdrive();
        if ((pg->startoptions & tpg::nosplash) == 0 && hasprogramoptions()) pg->showsplash();
        std::string error;
        if (pg->filepacksoutdated() && activeswitch.empty() && maywrite) pg->unpackfiles(error, nullptr);
    } catch (...) {
        swallowed();
        outofmemory();
    }
}

void tpg::updatecaption() {
    try {
        if (auto* front = dynamic_cast<tvirtualform*>(mainform()))
            front->setcaption(activeswitch.empty() ? "Tolvex" : apptitle);
    } catch (...) {
        swallowed();
    }
}

void tpg::showmainwindow(int width, int height) {
    auto* front = dynamic_cast<tvirtualform*>(mainform());
    try {
        updatecaption();
        if (front != nullptr) {
            const plat::rect area = plat::win::workarea();
            // The size is limited to the work area, which is itself counted as at least 200: a
            // width of 1200 on a work area 1024 wide becomes 1024.
            const int w = std::min(width, std::max(area.width(), 200));
            const int h = std::min(height, std::max(area.height(), 200));
            const plat::rect at = front->bounds();
            front->setbounds({at.left, at.top, at.left + w, at.top + h});
            centerwindow(front->placeable(), front->width(), front->height(), false);
            // Read back from the form, not taken from w and h, so the values are those the form
            // really has.
            startwidth = front->width();
            startheight = front->height();
        }
        recordstartup();
        if (tvirtualstorage* storage = getstorage()) storage->broadcast();
        finishstartup();
    } catch (...) {
        swallowed();
        outofmemory();
    }
    // Letting messages run may have ended the program and freed its windows.
    if (programstate != 0) return;
    // Looked up again because the form found at the top may have been freed while messages ran.
    front = dynamic_cast<tvirtualform*>(mainform());
    try {
        if (front != nullptr && !ispackedcopy())
            if (auto* pages = dynamic_cast<tvirtualpages*>(front->pageset); pages != nullptr && pages->count() > 0)
                pages->setpageindex(0);
        syncfullscreen();
        // The front form, then the application's main form (the clock's dial behind its settings).
        if (front != nullptr) front->show();
        if (tvirtualform* main = firstmainform(); main != nullptr && main != front) main->show();
    } catch (...) {
        swallowed();
    }
    try {
        loadappearance();
        // The LAN tools service exists only while one of its switches is on.
        ttools::startifenabled();
    } catch (...) {
        swallowed();
    }
    // Cleared only after the forms are shown and the services loaded. From here on tick follows
    // full-screen requests and onrestore reacts; started is set only if the program is not already
    // ending.
    starting = 0;
    if (programstate == 0) started = 1;
    // The autostart entry made while starting goes into the records removal reads.
    recordstartupshortcut();
}

void tpg::finishstartup() {
    // Handling messages can end the program, so programstate is tested after this call and again
    // after the second one.
    plat::app::processmessages();
    if (programstate != 0) return;
    // Brings the windows to a normal state first, even for a minimised start; startminimised at
    // the end then minimises them and sets hidemainform again.
    setminimised(0);
    plat::app::processmessages();
    if (splashshown != 0)
        if (tsplash* splash = getsplash()) splash->hidelater();
    if (programstate == 0 && (startminimized != 0 || !showatstart)) startminimised();
}

void tpg::noteinput() {
    lastinput = tickms();
}

// Compares the cursor with the place seen at the last call, so idle time counts from the call that
// noticed a move, not from the move itself. It is only as exact as the calls are frequent. A
// failure gives 0, which reads as not idle.
int64_t tpg::mouseidletime() {
    try {
        const int64_t now = tickms();
        const plat::point cursor = plat::win::cursorpos();
        if (cursor.x != lastcursorx || cursor.y != lastcursory) {
            lastmousemove = now;
            lastcursorx = cursor.x;
            lastcursory = cursor.y;
        }
        return std::max<int64_t>(now - lastmousemove, 0);
    } catch (...) {
        swallowed();
        return 0;
    }
}

int64_t tpg::inputidletime() {
    return std::max<int64_t>(tickms() - lastinput, 0);
}

// The more recent activity decides: 40 seconds without the mouse and 5 without input give 5.
int64_t tpg::idletime() {
    return std::min(mouseidletime(), inputidletime());
}

void tpg::setminimised(int flag) {
    try {
        // Only cleared here; startminimised is what sets it, so an ordinary minimise leaves it
        // alone.
        if (flag == 0) hidemainform = 0;
        for (tobjectex* open : openforms) {
            auto* form = dynamic_cast<tvirtualform*>(open);
            if (form == nullptr || form->dying || form->handle() == nullptr) continue;
            if (flag != 0) {
                // Hidden forms are passed over when minimising, and restoring touches only forms
                // that are minimised, so neither disturbs the rest.
                if (form->isvisible()) form->handle()->minimize();
            } else if (form->handle()->minimized()) {
                form->handle()->restore();
            }
        }
        // Follows the loop so that it sees the final state of all the windows.
        synctaskbar();
        if (flag == 0)
            if (tvirtualform* main = firstmainform(); main != nullptr && main->handle() != nullptr && main->isvisible())
                main->handle()->activate();
    } catch (...) {
        swallowed();
    }
}

// One minimised form is enough for true, even if others are still open on the screen.
bool tpg::isminimised() {
    for (tobjectex* open : openforms) {
        auto* form = dynamic_cast<tvirtualform*>(open);
        if (form != nullptr && !form->dying && form->handle() != nullptr && form->handle()->minimized()) return true;
    }
    return false;
}

// A flag other than 0 enters a modal level and 0 leaves one; calls must come in pairs. A leave
// without an enter is ignored because the count never drops below 0.
void tpg::modalnesting(int flag) {
    plat::app::processmessages();
    try {
        if (flag != 0) {
            ++modalnestingcount;
            // A stay-on-top window would cover the modal one.
            for (tobjectex* open : openforms) {
                auto* form = dynamic_cast<tvirtualform*>(open);
                if (form == nullptr || form->dying || form->handle() == nullptr || !form->handle()->stayontop())
                    continue;
                form->handle()->setstayontop(false);
                // Remembered for the way back. A deeper level does not list the same form again,
                // since it is no longer on top by then.
                lowered_.push_back(form);
            }
        } else if (modalnestingcount > 0) {
            --modalnestingcount;
            // Only leaving the outermost level raises the windows again; on an inner one they
            // would cover the modal window still open.
            if (modalnestingcount == 0) {
                // Goes through the open forms and not through lowered_, because a remembered form
                // may have been freed meanwhile. The stored pointers are only compared, never
                // followed.
                for (tobjectex* open : openforms) {
                    auto* form = dynamic_cast<tvirtualform*>(open);
                    if (form == nullptr || form->dying || form->handle() == nullptr) continue;
                    if (std::find(lowered_.begin(), lowered_.end(), open) != lowered_.end())
                        form->handle()->setstayontop(true);
                }
                lowered_.clear();
            }
        }
    } catch (...) {
        swallowed();
    }
}

void tpg::onminimize(tobjectex* sender) {
    setminimised(1);
    callnotify(sender, previousminimize);
}

void tpg::onrestore(tobjectex* sender) {
    // During the start the event is dropped altogether and the former handler is not called
    // either; finishstartup calls setminimised itself.
    if (starting != 0) return;
    setminimised(0);
    callnotify(sender, previousrestore);
}

// hidemainform stays set until the next setminimised(0).
void tpg::startminimised() {
    hidemainform = 1;
    setminimised(1);
}

void tpg::syncfullscreen() {
    try {
        tvirtualform* form = mainpages;
        if (form == nullptr || form->pageset == nullptr || form->header == nullptr || form->header->head == nullptr)
            return;
        // The header's visibility serves as the record of the present state: hidden means full
        // screen. If it already agrees with the request nothing is done, which keeps the call
        // cheap enough for every tick.
        const bool full = form->header->head->visible == 0;
        if (full == (fullscreenrequest != 0)) return;
        if (tvirtualstorage* storage = getstorage()) storage->broadcast();
        if (fullscreenrequest == 0) {
            fullscreenlayout(0);
            // The window state changes between fullscreenlayout and endlayout, so the page is laid
            // out once, with the final size.
            form->setwindowstate(savedwindowmode);
            endlayout();
        } else {
            // Must be read before the window goes full, or leaving full screen would bring back
            // the full state.
            savedwindowmode = form->windowstate();
            fullscreenlayout(1);
            form->setwindowstate(statefull);
            endlayout();
        }
    } catch (...) {
        swallowed();
    }
}

// Opens an update with beginupdate that endlayout has to close, so the two must be called as a
// pair. Both test the same parts of the form, so that neither runs its half alone while the form
// stays the same.
void tpg::fullscreenlayout(int flag) {
    try {
        tvirtualform* form = mainpages;
        if (form == nullptr || form->pageset == nullptr || form->rootpage == nullptr) return;
        form->rootpage->beginupdate();
        // This also changes what syncfullscreen reads as the present state, so the next tick finds
        // nothing to do.
        if (form->header != nullptr && form->header->head != nullptr) form->header->head->setvisible(flag == 0);
        form->rootpage->setborder(flag != 0 ? 0 : 5);
    } catch (...) {
        swallowed();
    }
}

void tpg::endlayout() {
    try {
        tvirtualform* form = mainpages;
        if (form == nullptr || form->pageset == nullptr || form->rootpage == nullptr) return;
        form->rootpage->endupdate();
        // Comes after endupdate, so the new layout is not made while updates are still held back.
        form->rootpage->relayoutform();
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
