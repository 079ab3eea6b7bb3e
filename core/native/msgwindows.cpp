/*
 * Routes window messages to callbacks through one table keyed by handle, and builds a light form
 * on top of it. Events of the native window are translated to message numbers and sent to the
 * shared procedure, which finds the form's entry; the form offers the message to its hook first
 * and then turns it into one of its events. Creation registers the entry and destruction removes
 * it before the native window goes. Exceptions are stopped at the dispatch and form procedures,
 * which then answer 0.
 */
#include "core/native/msgwindows.h"

#include <new>

#include "core/diag/swallowed.h"
#include "core/native/icon.h"
#include "core/services/resources.h"
#include "platform/win/win.h"

namespace tolvex {

int tmsglist::add(hwnd window, msgcallback callback, void* data) {
    int index = indexof(window);
    if (index < 0) {
        // Valid indexes run from 0 to 999, so a result of 1000 can only mean that the table is
        // full.
        if (count_ >= capacity) return capacity;
        index = count_++;
        entries_[index].window = window;
    }
    entries_[index].callback = callback;
    entries_[index].data = data;
    return index;
}

// Searches only the used front part of the table; -1 means the handle has no entry.
int tmsglist::indexof(hwnd window) const {
    for (int i = 0; i < count_; ++i)
        if (entries_[i].window == window) return i;
    return -1;
}

void tmsglist::remove(hwnd window) {
    const int index = indexof(window);
    if (index < 0) return;
    // Closes the gap and keeps the order, so an index obtained earlier may no longer fit: after
    // removing entry 1 of three, the former entry 2 is at 1.
    for (int i = index; i + 1 < count_; ++i)
        entries_[i] = entries_[i + 1];
    // Empties the slot left over at the end, so no old callback or data pointer stays behind.
    entries_[--count_] = entry{};
}

void tmsglist::clear() {
    for (int i = 0; i < count_; ++i)
        entries_[i] = entry{};
    count_ = 0;
}

lresult tmsglist::dispatch(hwnd window, uint32_t message, wparam w, lparam l) {
    try {
        const int index = indexof(window);
        if (index < 0 || entries_[index].callback == nullptr) return defwindowproc(window, message, w, l);
        // The entry is not touched after the call, so a callback may add or remove entries, its
        // own included.
        return entries_[index].callback(entries_[index].data, window, message, w, l);
    } catch (...) {
        swallowed();
        return 0;
    }
}

tmsglist* getmsglist() {
    // Lives to the end of the process: windows may still send messages while others go.
    static tmsglist* table = new (std::nothrow) tmsglist();
    return table;
}

int registermsgwindow(hwnd window, msgcallback callback, void* data) {
    tmsglist* table = getmsglist();
    return table ? table->add(window, callback, data) : 0;
}

lresult msglistwndproc(hwnd window, uint32_t message, wparam w, lparam l) {
    tmsglist* table = getmsglist();
    return table ? table->dispatch(window, message, w, l) : 0;
}

lresult defwindowproc(hwnd, uint32_t, wparam, lparam) {
    return 0;
}

// Narrowing to 16 bits first keeps a negative x out of the high word: (-1, 2) packs as 0x0002FFFF,
// and readpoint gets -1 back by sign extension.
lparam makepoint(int x, int y) {
    return static_cast<lparam>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x));
}

namespace {

hwnd nexthandle = 0x10000;

} // namespace

hwnd newmsgwindowhandle() {
    // The first handle given out is 0x10001. 0 is never handed out in practice, since tliteform
    // uses it for having no window.
    return ++nexthandle;
}

namespace {

uint32_t downmessage(plat::win::mousebutton b) {
    switch (b) {
    case plat::win::mousebutton::right:
        return wm::rbuttondown;
    case plat::win::mousebutton::middle:
        return wm::mbuttondown;
    default:
        return wm::lbuttondown;
    }
}

} // namespace

tliteform::tliteform() = default;

tliteform::~tliteform() {
    destroy();
}

bool tliteform::create(int style, int exstyle, hwnd parent) {
    (void)style;
    (void)exstyle;
    (void)parent;
    try {
        plat::win::createparams params;
        params.kind = plat::win::windowkind::message;
        params.classname = "TLiteForm";
        params.title = "Form1";
        params.bounds = plat::rect{0, 0, 100, 100};
        native_ = plat::win::createwindow(params);
        if (!native_) return false;
        handle_ = newmsgwindowhandle();
        native_->setcursor(plat::win::cursorshape::arrow);
        std::string icondata, error;
        ticon icon;
        // The icon is optional: if it is missing or does not decode, the window is still created.
        if (loadresource("mainicon", icondata, error) && icon.loadfromdata(icondata, error))
            native_->seticon(icon.picture());
        // The handler keeps the handle, not the form. Once destroy has removed the entry, a late
        // event finds none and gets the default answer.
        const hwnd self = handle_;
        // The back end's events arrive as the window messages they stand for.
        native_->sethandler([self](plat::win::window&, const plat::win::event& e) {
            switch (e.kind) {
            case plat::win::eventkind::resize:
                msglistwndproc(self, wm::size, 0, makepoint(e.width, e.height));
                break;
            case plat::win::eventkind::paint:
                msglistwndproc(self, wm::paint, 0, 0);
                break;
            case plat::win::eventkind::close:
                msglistwndproc(self, wm::close, 0, 0);
                break;
            case plat::win::eventkind::mousemove:
                msglistwndproc(self, wm::mousemove, 0, makepoint(e.x, e.y));
                break;
            case plat::win::eventkind::mousedown:
                msglistwndproc(self, downmessage(e.button), 0, makepoint(e.x, e.y));
                break;
            case plat::win::eventkind::mouseup:
                // Each release message number is one above its press: 513 and 514, 516 and 517,
                // 519 and 520.
                msglistwndproc(self, downmessage(e.button) + 1, 0, makepoint(e.x, e.y));
                break;
            default:
                break;
            }
        });
        // Must come before the bounds are set: events raised earlier find no entry and do not
        // reach the form.
        registermsgwindow(handle_, &tliteform::wndproc, this);
        const int sw = plat::win::screenwidth(), sh = plat::win::screenheight();
        // Half the screen in each direction, centred: on 1920 x 1080 it is 960 x 540 at (480,
        // 270).
        setbounds(sw / 4, sh / 4, sw / 2, sh / 2);
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

void tliteform::destroy() {
    // Handle 0 marks a form never created or already destroyed, so the destructor may follow an
    // explicit call.
    if (handle_ == 0) return;
    // The entry goes with the window, so no message reaches a freed form.
    if (tmsglist* table = getmsglist()) table->remove(handle_);
    handle_ = 0;
    native_.reset();
}

void tliteform::setbounds(int x, int y, int width, int height) {
    // The rectangle takes edges, not a size: 100 wide at x 10 ends at 110.
    if (native_) native_->setbounds(plat::rect{x, y, x + width, y + height});
}

lresult tliteform::perform(uint32_t message, wparam w, lparam l) {
    // Goes straight to the form's procedure without the table, so the hook still sees the message
    // first.
    return wndproc(this, handle_, message, w, l);
}

bool tliteform::iscaptured() const {
    return native_ && native_->captured();
}

void tliteform::capture(bool on) {
    // Asks the native window for its present state, so repeated calls with the same value change
    // nothing.
    if (!native_ || on == iscaptured()) return;
    if (on)
        native_->setcapture();
    else
        native_->releasecapture();
}

lresult tliteform::wndproc(void* data, hwnd window, uint32_t message, wparam w, lparam l) {
    try {
        auto* form = static_cast<tliteform*>(data);
        if (form->onhook) {
            const lresult r = form->onhook(form->owner, window, message, w, l);
            // A non-zero answer from the hook ends the message; 0 lets the form handle it as well.
            // For socket messages the hook's answer is final, even 0.
            if (r != 0 || message == wm::socket) return r;
        }
        return form->onmessage(message, w, l);
    } catch (...) {
        swallowed();
        return 0;
    }
}

void tliteform::readpoint(lparam l) {
    x = static_cast<int16_t>(static_cast<uint32_t>(l) & 0xFFFF);
    y = static_cast<int16_t>((static_cast<uint32_t>(l) >> 16) & 0xFFFF);
}

lresult tliteform::onmessage(uint32_t message, wparam w, lparam l) {
    const hwnd self = handle_;
    switch (message) {
    case wm::size:
        if (onsize) onsize(owner, this);
        return defwindowproc(self, message, w, l);
    case wm::paint:
        painting = true;
        if (onpaint) onpaint(owner, this);
        painting = false;
        return defwindowproc(self, message, w, l);
    case wm::close:
        if (onclose) onclose(owner, this);
        if (onclosed) onclosed(owner, this);
        return 0;
    case wm::queryendsession: {
        // Starts as yes, so the session may end unless a handler sets it to 0.
        int canend = 1;
        if (onqueryendsession) onqueryendsession(owner, this, canend);
        return canend;
    }
    case wm::endsession:
        if (onendsession) onendsession(owner, this);
        // As with close, the closed event comes after the specific one.
        if (onclosed) onclosed(owner, this);
        return 0;
    case wm::setcursor:
        if (native_) native_->setcursor(plat::win::cursorshape::arrow);
        return 0;
    case wm::command:
        return onmessage(wm::syscommand, w, l);
    case wm::mousemove:
        readpoint(l);
        if (onmousemove) onmousemove(owner, this, shift, x, y);
        return defwindowproc(self, message, w, l);
    case wm::lbuttondown:
    case wm::rbuttondown:
    case wm::mbuttondown:
        // One press is tracked at a time: while a button is down, further presses are ignored. The
        // capture keeps mouse events coming to this window until the release.
        if (buttondown) return 0;
        buttondown = true;
        capture(true);
        readpoint(l);
        // Buttons are numbered 0 left, 1 right, 2 middle; the release event passes on this stored
        // number.
        button = message == wm::lbuttondown ? 0 : message == wm::rbuttondown ? 1 : 2;
        if (onmousedown) onmousedown(owner, this, button, shift, x, y);
        // Updated after the handler, which can therefore still compare the new point with that of
        // the previous press or release.
        lastx = x;
        lasty = y;
        return defwindowproc(self, message, w, l);
    case wm::lbuttonup:
    case wm::rbuttonup:
    case wm::mbuttonup:
        // A release without a tracked press raises no event.
        if (!buttondown) return 0;
        readpoint(l);
        if (onmouseup) onmouseup(owner, this, button, shift, x, y);
        lastx = x;
        lasty = y;
        // The capture and the pressed state end after the handler, so it still sees both in force.
        capture(false);
        buttondown = false;
        return defwindowproc(self, message, w, l);
    default:
        return defwindowproc(self, message, w, l);
    }
}

} // namespace tolvex
