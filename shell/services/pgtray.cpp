// The controller's notification-area icon, task-bar buttons, stay-on-top style and message
// window.
#include "core/diag/swallowed.h"
#include "core/native/trayicon.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "net/sockets/network.h"
#include "platform/win/win.h"
#include "toolkit/forms/formhelpers.h"
#include "toolkit/forms/virtualform.h"

namespace tolvex {

namespace {

// The framework windows that make up the application on the screen.
template <typename Fn> void eachform(Fn fn) {
    // Forms that are closing or have no window yet are passed over, so the callbacks may use
    // handle() without testing it.
    for (tobjectex* open : openforms) {
        auto* form = dynamic_cast<tvirtualform*>(open);
        if (form != nullptr && !form->dying && form->handle() != nullptr) fn(*form);
    }
}

bool applicationactive() {
    bool active = false;
    eachform([&](tvirtualform& f) { active = active || f.handle()->active(); });
    return active;
}

plat::win::window* applicationwindow() {
    // The result is null both when there is no main form and when its window isn't made yet, so
    // callers must tell a null from a match.
    tvirtualform* main = firstmainform();
    return main != nullptr ? main->handle() : nullptr;
}

// The data pointer is the tpg that createmessagewindow registered, which makes the cast back
// valid.
lresult messageproc(void* data, hwnd window, uint32_t message, wparam w, lparam l) {
    return static_cast<tpg*>(data)->windowproc(window, message, w, l);
}

} // namespace

// The handle is registered with its procedure before the sockets are pointed at it, so a socket
// message finds a receiver.
void tpg::createmessagewindow() {
    messagewindow_ = newmsgwindowhandle();
    registermsgwindow(messagewindow_, &messageproc, this);
    setsocketwindow(messagewindow_);
}

// Can be called again, as a zero handle returns at once. The socket window is cleared only while
// it is still this one, so a window set by other code is left alone.
void tpg::destroymessagewindow() {
    if (messagewindow_ == 0) return;
    if (socketwindow() == messagewindow_) setsocketwindow(0);
    if (tmsglist* table = getmsglist()) table->remove(messagewindow_);
    messagewindow_ = 0;
}

// Any non-zero mode counts as 1. Without a main form the request is dropped and not remembered, so
// it must be made again later.
void tpg::settrayicon(int mode) {
    try {
        mode = mode != 0 ? 1 : 0;
        if (mainform() == nullptr || mode == trayiconmode) return;
        // Stored before the calls below, since updatetrayicon does nothing while the mode is 0 and
        // synctaskbar reads it too.
        trayiconmode = static_cast<uint8_t>(mode);
        if (mode == 0) {
            if (tray_) tray_->remove();
        } else {
            updatetrayicon();
        }
        synctaskbar();
    } catch (...) {
        swallowed();
    }
}

// Brings the tray entry in line with the current icon and title: an existing entry is changed in
// place, otherwise one is added. It is also called on each icon change, so it must do nothing
// while the tray is off.
void tpg::updatetrayicon() {
    try {
        if (trayiconmode == 0) return;
        const plat::win::picture32 picture = applicationicon.picture();
        if (tray_ && tray_->exists()) {
            tray_->modify(picture, apptitle);
            return;
        }
        if (!tray_) tray_ = std::make_unique<ttrayicon>();
        // A tray that starts or ends changes whether the program needs its task-bar button.
        tray_->ondock = [this](bool) { synctaskbar(); };
        tray_->add(messagehandle(), picture, apptitle);
    } catch (...) {
        swallowed();
    }
}

// Runs the handler that was there before, then passes the new icon to the tray and to each open
// form.
void tpg::oniconchange(tobjectex* sender) {
    try {
        previousiconchange(sender);
        updatetrayicon();
        eachform([](tvirtualform& f) { f.iconchanged(); });
    } catch (...) {
        swallowed();
    }
}

// applyontop runs even when the flag is unchanged, because the window's real state may have
// drifted from it. The task-bar buttons are looked at only on a change.
void tpg::setontop(int flag) {
    try {
        const uint8_t before = ontop;
        ontop = flag != 0 ? 1 : 0;
        applyontop();
        if (ontop != before) synctaskbar();
    } catch (...) {
        swallowed();
    }
}

// Works from the windows' actual state and touches only what differs, so it can be called as often
// as wanted.
void tpg::applyontop() {
    try {
        tvirtualform* main = firstmainform();
        auto* front = dynamic_cast<tvirtualform*>(mainform());
        if (main == nullptr || front == nullptr || main->handle() == nullptr) return;
        bool wanted = ontop != 0, changed = false;
        // A window in front of the main form (the settings before the dial) would be covered by it.
        const bool frontshown = front != main && front->isvisible() && front->handle() != nullptr;
        // With both windows showing, neither stays on top. Once the front form is hidden, the next
        // call gives the main form its style back from the ontop flag.
        if (frontshown && main->isvisible()) {
            wanted = false;
            if (front->handle()->stayontop()) {
                front->stayontop = 0;
                front->handle()->setstayontop(false);
                changed = true;
            }
        }
        if (main->handle()->stayontop() != wanted) {
            main->stayontop = wanted ? 1 : 0;
            main->handle()->setstayontop(wanted);
            changed = true;
        }
        // Changing the style can alter the stacking, so the front form is activated again. This
        // depends on a real change, or the regular calls through watchowner would keep pulling the
        // focus back.
        if (changed && frontshown) front->handle()->activate();
    } catch (...) {
        swallowed();
    }
}

// Notes whether the application was in front at this moment; a later tray click uses that to
// choose between hiding and showing.
void tpg::watchowner() {
    try {
        lastownerchecktime = tickms();
        // Every window of the application counts as owned by its main window; with none of
        // them active another program is in front.
        lastownerwindow = applicationactive() ? applicationwindow() : nullptr;
        synctaskbar();
    } catch (...) {
        swallowed();
    }
}

void tpg::synctaskbar() {
    try {
        // Without a tray that shows the icon, a minimised program would have no way back.
        const bool skip = trayiconmode != 0 && tray_ && tray_->docked();
        // Only top-level windows have their button switched, and only when the setting differs.
        // applyontop follows because windows may have come or gone since it last ran.
        eachform([&](tvirtualform& f) {
            if (f.handle()->kind() == plat::win::windowkind::toplevel && f.handle()->skiptaskbar() != skip)
                f.handle()->setskiptaskbar(skip);
        });
        applyontop();
    } catch (...) {
        swallowed();
    }
}

// Socket messages are served first, so network traffic goes on during start-up and modal dialogs,
// when tray clicks are ignored.
lresult tpg::windowproc(hwnd window, uint32_t message, wparam w, lparam l) {
    if (programstate >= 2) return 0;
    try {
        if (message == wm::socket) {
            if (auto* net = dynamic_cast<tnetwork*>(networkslot)) net->onsocketevent(window, message, w, l);
            return 0;
        }
        if (message != wm::trayicon || starting != 0 || modalnestingcount != 0 || trayguard != 0) return 0;
        // Only the release of a button counts, so one click toggles once and not on both press and
        // release.
        if (l != wm::lbuttonup && l != wm::rbuttonup) return 0;
        // Minimising or restoring may let further messages in; a second click that arrives
        // meanwhile is dropped. The inner catch makes sure the count goes down again.
        ++trayguard;
        try {
            // A minimised program is restored. One that is in front, was in front at the last
            // watch, or has its main form hidden is minimised. Otherwise it is brought forward and
            // noted as owner, so the next click minimises it.
            if (isminimised()) {
                setminimised(0);
            } else if (hidemainform != 0 || (lastownerwindow != nullptr && lastownerwindow == applicationwindow()) ||
                       applicationactive()) {
                setminimised(1);
            } else {
                setminimised(0);
                lastownerchecktime = tickms();
                lastownerwindow = applicationwindow();
            }
        } catch (...) {
            swallowed();
        }
        --trayguard;
    } catch (...) {
        swallowed();
    }
    return 0;
}

} // namespace tolvex
