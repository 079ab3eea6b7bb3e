/*
 * Implements the window back end in memory, with a simulated screen, pointer, clipboard and tray
 * driven by the functions in the headless namespace. Windows draw into a back buffer, and flush()
 * copies the damage to a front picture that stands for what is on screen. Mouse input passes
 * through route(), which picks the target window, updates activation and hover, and then delivers
 * the event. Keys go to the active window. The back end holds plain pointers to windows owned by
 * their creators, and each window takes itself out through forget() when it is destroyed.
 */
#include "platform/win/headless.h"

#include "platform/app/app.h"
#include "platform/win/backend.h"
#include "platform/win/formats.h"
#include "platform/win/keys.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace plat::win {

namespace {

class hwindow;
class htrayicon;

// Must outlive its windows and tray icons, whose destructors call back into it.
class headlessbackend final : public detail::backend {
public:
    // The screen takes the windows' damage once per loop round, after every other hook.
    headlessbackend()
        : flushhook(app::addprepollhook(
              [this] {
                  // Activation goes first, so what its handlers draw is presented in the same
                  // round.
                  grantactivation();
                  flush();
                  return false;
              },
              true)) {}
    // The hook captures this, so it must not stay registered after destruction.
    ~headlessbackend() override { app::removeprepollhook(flushhook); }
    backendkind kind() const override { return backendkind::headless; }
    std::unique_ptr<window> createwindow(const createparams& params) override;
    std::unique_ptr<trayicon> addtrayicon(const picture32& icon, const std::string& tip) override;
    void dispatchevents() override { grantactivation(); }
    void flush() override;
    // Does not block and ignores the timeout; the answer says whether a deferred activation was
    // granted.
    bool waitevents(int) override { return grantactivation(); }

    point cursorpos() override { return cursor; }
    // Windows see a move event just as for an injected one, but the input counter does not
    // advance.
    void setcursorpos(int x, int y) override {
        cursor = {x, y};
        route(headless::mouseaction::move, mousebutton::left, 0);
    }
    void sendbutton(mousebutton button, bool down) override {
        route(down ? headless::mouseaction::down : headless::mouseaction::up, button, 0);
    }

    int screenwidth() override { return screenw; }
    int screenheight() override { return screenh; }
    // An empty area stands for no reserved space, so the whole screen is returned.
    rect workarea() override {
        const rect whole{0, 0, screenw, screenh};
        return work.empty() ? whole : work;
    }
    // Reads the simulated screen content, not the windows' presented pictures. Parts beyond the
    // screen stay black: with a screen 1280 wide, a capture from x = 1270 to 1290 has ten black
    // columns on the right. out is replaced only on success.
    bool capturescreen(const rect& r, bitmap& out) override {
        bitmap b(r.width(), r.height());
        if (b.width() != r.width() || b.height() != r.height()) return false;
        b.clear(0);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (x >= 0 && y >= 0 && x < screenw && y < screenh) {
                    const color c = screen.pixel(x, y);
                    b.setpixel(x - r.left, y - r.top, c == clnone ? 0 : c);
                }
        out = std::move(b);
        return true;
    }

    // Replaces every format at once. If a format is given twice the later data stays, and the
    // serial moves even for an empty list.
    bool setclipboard(std::vector<std::pair<clipformat, std::string>> items) override {
        clipboard.clear();
        for (auto& [f, data] : items)
            clipboard[f] = std::move(data);
        ++clipserial;
        return true;
    }
    void clearclipboard() override {
        clipboard.clear();
        ++clipserial;
    }
    uint32_t clipboardserial() override { return clipserial; }
    bool hasclipboard(clipformat f) override { return clipboard.count(f) != 0; }
    bool getclipboard(clipformat f, std::string& data) override {
        auto it = clipboard.find(f);
        if (it == clipboard.end()) return false;
        data = it->second;
        return true;
    }

    // Records the box and returns at once, with nobody to answer it.
    void messagebox(const std::string& title, const std::string& text) override {
        boxes.push_back({title, text});
        if (nodisplay) std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    }

    void beep() override { ++beeps; }

    bool nodisplay = false; // taken because no display opened: message boxes go to stderr too

    // Input routing.
    hwindow* under(point p);
    void route(headless::mouseaction action, mousebutton button, uint8_t shift);
    void setactive(hwindow* w);
    // A top-level window asked for the activation while it is deferred: it gets it now, unless it
    // went away or hid meanwhile. Answers whether anything changed.
    bool grantactivation();
    void raise(hwindow* w);
    void forget(hwindow* w);
    // The pointer entered or left a window: leave for the old one, enter for the new one.
    void hover(hwindow* w, uint8_t shift);

    int flushhook = 0;
    std::vector<hwindow*> stack; // bottom to top
    hwindow* hoverwin = nullptr; // the window the pointer is in
    hwindow* activewin = nullptr;
    // While set, activate() on a top-level window only notes the request for grantactivation().
    bool deferactivation = false;
    hwindow* wantsactivation = nullptr; // asked for it while deferred
    hwindow* capturewin = nullptr; // explicit capture
    hwindow* pressedwin = nullptr; // the window where the held buttons went down
    uint8_t buttons = 0;           // ssleft, ssright, ssmiddle
    point cursor{0, 0};
    int screenw = 1280, screenh = 1024;
    std::vector<htrayicon*> trays; // oldest first
    bool traymanager = false;
    // Empty until setworkarea() gives one.
    rect work;
    bitmap screen{1280, 1024};
    std::map<clipformat, std::string> clipboard;
    uint32_t clipserial = 0;
    std::vector<headless::messageboxrecord> boxes;
    int beeps = 0;
    // Advanced by the functions that simulate user input, not by repaints or screen changes.
    uint64_t inputs = 0;
};

// Ends the program when another back end is current, since the callers have no way to report it.
headlessbackend& hb() {
    auto* b = dynamic_cast<headlessbackend*>(&detail::current());
    if (!b) {
        std::fprintf(stderr, "plat::win::headless used while another back end is current\n");
        std::abort();
    }
    return *b;
}

// A window in memory: buffer_ is what the program has drawn, front is what has been presented. The
// two differ until flushdamage() runs.
class hwindow final : public window {
public:
    hwindow(headlessbackend& owner, const createparams& p)
        : window(p.kind), b(owner), title(p.title), ownerwin(p.owner) {
        bounds_ = detail::clampbounds(p.bounds, 1, 1);
        // Message windows get no picture and no place in the stack, so they are never hit, flushed
        // or listed.
        if (p.kind != windowkind::message) buffer_.setsize(bounds_.width(), bounds_.height());
        front.setfillcolor(0); // never presented is black
        acceptsfiles = p.kind == windowkind::toplevel;
        activates = p.kind == windowkind::popup && p.activates;
        // Goes on top of everything for now; show() moves it into its proper layer.
        if (p.kind != windowkind::message) b.stack.push_back(this);
    }
    ~hwindow() override { b.forget(this); }

    void settitle(const std::string& t) override { title = t; }
    void seticon(const picture32& p) override { iconpic = p.valid() ? p : picture32{}; }

    // Does nothing for a window already shown. The window is marked visible and raised before the
    // handlers for activation and painting run.
    void show() override {
        if (visible_ || kind_ == windowkind::message) return;
        visible_ = true;
        b.raise(this);
        // As on X11: a pop-up takes the keyboard when it shows; a press elsewhere takes it away.
        if (activates) b.setactive(this);
        paint(rect{0, 0, bounds_.width(), bounds_.height()});
    }
    void hide() override {
        if (!visible_) return;
        // Cleared before under() is asked, otherwise the window being hidden would still be found
        // below the pointer.
        visible_ = false;
        if (b.hoverwin == this) b.hover(b.under(b.cursor), 0);
        if (b.capturewin == this) b.capturewin = nullptr;
        if (b.activewin == this) b.setactive(nullptr);
    }
    bool visible() const override { return visible_; }
    rect bounds() const override { return bounds_; }
    // Bounds are clamped to the minimum size first. Only a change of size repaints; a pure move
    // keeps the picture.
    void setbounds(const rect& r) override {
        const rect before = bounds_, next = applybounds(detail::clampbounds(r, minw, minh));
        const bool sized = next.width() != before.width() || next.height() != before.height();
        if (sized && visible_) paint(rect{0, 0, next.width(), next.height()});
    }
    void setminsize(int w, int h) override {
        minw = std::max(w, 1), minh = std::max(h, 1);
        // A window now too small grows at once, as setbounds() clamps to the new minimum.
        if (bounds_.width() < minw || bounds_.height() < minh) setbounds(bounds_);
    }
    // Raising takes the window out of the stack and puts it back, which moves it to its new layer.
    void setstayontop(bool on) override {
        ontop = on;
        b.raise(this);
    }
    // Pop-ups belong to the upper layer whatever setstayontop() was given.
    bool stayontop() const override { return ontop || kind_ == windowkind::popup; }
    void setskiptaskbar(bool on) override { skip = on; }
    bool skiptaskbar() const override { return skip; }
    // Gives up the activation, but sends no minimized event; injectminimized() does that.
    void minimize() override {
        if (minimized_) return;
        minimized_ = true;
        if (b.activewin == this) b.setactive(nullptr);
    }
    void restore() override {
        if (!minimized_) return;
        minimized_ = false;
        if (visible_) paint(rect{0, 0, bounds_.width(), bounds_.height()});
    }
    bool minimized() const override { return minimized_; }
    void activate() override {
        if (kind_ == windowkind::message || !visible_) return;
        minimized_ = false;
        b.raise(this);
        // Pop-ups get the activation at once even while it is deferred. A second top-level request
        // replaces the first.
        if (b.deferactivation && kind_ == windowkind::toplevel)
            b.wantsactivation = this;
        else
            b.setactive(this);
    }
    bool active() const override { return b.activewin == this; }
    void setparent(window* p) override { parentwin = p; }

    // What is on screen, made (or sized) when first needed: a window never looked at costs no
    // second picture.
    bitmap& screenimage() {
        if (front.width() != buffer_.width() || front.height() != buffer_.height())
            front.setsize(buffer_.width(), buffer_.height());
        return front;
    }
    // The damage goes on screen: one presentation of one region.
    void flushdamage() {
        region area = takedamage();
        if (area.empty()) return;
        screenimage();
        for (const rect& r : area.rects()) {
            // Damage is cut to the picture's right and bottom edges: a rectangle from 90 to 130 in
            // a window 100 wide copies columns 90 to 99, 30 bytes a row.
            const int x1 = std::min(r.right, front.width()), y1 = std::min(r.bottom, front.height());
            for (int y = r.top; y < y1; ++y)
                if (r.left < x1)
                    std::copy(buffer_.row(y) + r.left * 3, buffer_.row(y) + x1 * 3, front.row(y) + r.left * 3);
        }
        // Counts one per flush that had damage, however many rectangles it held.
        ++presents;
        lastrect = area.bounds();
        lastregion = std::move(area);
    }
    // Moves pixels already on screen, without counting as a presentation.
    void scrollscreen(const rect& dest, int dx, int dy) override { detail::movepixels(screenimage(), dest, dx, dy); }

    // hasshape tells an empty shape, which can be hit nowhere, from no shape at all, which leaves
    // the full rectangle.
    void setshape(region s) override {
        if (hasshape && s == shape) return;
        shape = std::move(s);
        hasshape = true;
    }
    void clearshape() override {
        hasshape = false;
        shape = region();
    }
    bool shaped() const override { return hasshape; }

    void setcursor(cursorshape s) override {
        // A custom cursor needs a picture, so asking for one here gives the arrow.
        cursorkind = s == cursorshape::custom ? cursorshape::arrow : s;
        cursorpic = {};
        hotspot = {};
    }
    void setcursorpicture(const picture32& p, int hotx, int hoty) override {
        if (!p.valid()) return setcursor(cursorshape::arrow);
        cursorkind = cursorshape::custom;
        cursorpic = p;
        // The hot spot is kept inside the picture: 40 in a picture 32 wide becomes 31.
        hotspot = {std::clamp(hotx, 0, p.width - 1), std::clamp(hoty, 0, p.height - 1)};
    }
    cursorshape cursor() const override { return cursorkind; }

    // The former holder is told before the capture changes hands. Taking it again sends nothing,
    // nor does releasing it.
    void setcapture() override {
        if (b.capturewin && b.capturewin != this) {
            event e;
            e.kind = eventkind::capturelost;
            b.capturewin->deliver(e);
        }
        b.capturewin = this;
    }
    void releasecapture() override {
        if (b.capturewin == this) b.capturewin = nullptr;
    }
    bool captured() const override { return b.capturewin == this; }
    void acceptfiles(bool on) override { acceptsfiles = on; }
    unsigned long nativeid() const override { return 0; }

    // A paint request: the handler brings the back buffer up to date, then the area goes on
    // screen.
    void paint(const rect& area) {
        event e;
        e.kind = eventkind::paint, e.area = area;
        deliver(e);
        present(area);
    }
    // Right and bottom are exclusive: left 10 and right 20 cover 10 to 19. The shape is tested in
    // the window's own coordinates.
    bool hit(point p) const {
        if (!visible_ || minimized_) return false;
        if (p.x < bounds_.left || p.y < bounds_.top || p.x >= bounds_.right || p.y >= bounds_.bottom) return false;
        return !hasshape || shape.contains(p.x - bounds_.left, p.y - bounds_.top);
    }
    using window::deliver;

    headlessbackend& b;
    std::string title;
    int minw = 1, minh = 1;
    bool visible_ = false, minimized_ = false, ontop = false, skip = false, acceptsfiles = false, activates = false;
    bitmap front;
    int presents = 0;
    rect lastrect;
    region lastregion;
    bool hasshape = false;
    region shape;
    cursorshape cursorkind = cursorshape::arrow;
    picture32 cursorpic, iconpic;
    point hotspot;
    window* parentwin = nullptr;
    // Set to null by forget() when the owner is destroyed first.
    window* ownerwin = nullptr;
};

std::unique_ptr<window> headlessbackend::createwindow(const createparams& params) {
    return std::make_unique<hwindow>(*this, params);
}

// A tray icon in memory: docked while the simulated tray manager runs.
class htrayicon final : public trayicon {
public:
    // Takes over the tray manager's present state without a dockchanged() call; later changes come
    // through setdocked().
    htrayicon(headlessbackend& owner, const picture32& icon, const std::string& tip) : b(owner) {
        icon_ = icon;
        tip_ = traytip(tip);
        docked_ = b.traymanager;
        b.trays.push_back(this);
    }
    ~htrayicon() override { b.trays.erase(std::find(b.trays.begin(), b.trays.end(), this)); }
    void modify(const picture32& icon, const std::string& tip) override {
        icon_ = icon;
        tip_ = traytip(tip);
    }
    bool docked() const override { return docked_; }
    unsigned long nativeid() const override { return 0; }
    // Reports real changes only, so repeating a state is silent.
    void setdocked(bool on) {
        if (on == docked_) return;
        docked_ = on;
        dockchanged(on);
    }
    void inject(mousebutton button) { click(button); }

private:
    headlessbackend& b;
    bool docked_ = false;
};

std::unique_ptr<trayicon> headlessbackend::addtrayicon(const picture32& icon, const std::string& tip) {
    return std::make_unique<htrayicon>(*this, icon, tip);
}

// Searches from the top of the stack down, so the uppermost window that is hit wins. Null means
// the desktop.
hwindow* headlessbackend::under(point p) {
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if ((*it)->hit(p)) return *it;
    return nullptr;
}

// With A and B ordinary and P staying on top, raising A turns A, B, P into B, A, P. A window not
// in the stack, such as a message window, is ignored.
void headlessbackend::raise(hwindow* w) {
    auto it = std::find(stack.begin(), stack.end(), w);
    if (it == stack.end()) return;
    stack.erase(it);
    // Stay-on-top windows keep above the others; a raised window goes to the top of its layer.
    auto pos = stack.end();
    if (!w->stayontop()) pos = std::find_if(stack.begin(), stack.end(), [](hwindow* o) { return o->stayontop(); });
    stack.insert(pos, w);
}

// activewin changes before either event, so active() already gives the new state inside the
// handlers. The old window hears first; null leaves no window active.
void headlessbackend::setactive(hwindow* w) {
    if (w == activewin) return;
    hwindow* old = activewin;
    activewin = w;
    if (old) {
        event e;
        e.kind = eventkind::deactivate;
        old->deliver(e);
    }
    if (w) {
        event e;
        e.kind = eventkind::activate;
        w->deliver(e);
    }
}

bool headlessbackend::grantactivation() {
    hwindow* w = wantsactivation;
    // Cleared before setactive(), so that a request made by a handler during the change is kept
    // for the next round.
    wantsactivation = nullptr;
    if (!w || !w->visible() || w == activewin) return false;
    setactive(w);
    return true;
}

void headlessbackend::flush() {
    for (hwindow* w : stack)
        w->flushdamage();
}

// Records the new window before delivering, and sends leave before enter. Positions are relative
// to each receiver and may lie outside it: with the pointer at x = 50, a window whose left edge is
// 100 gets -50.
void headlessbackend::hover(hwindow* w, uint8_t shift) {
    if (w == hoverwin) return;
    hwindow* old = hoverwin;
    hoverwin = w;
    for (auto [to, kind] : {std::pair{old, eventkind::mouseleave}, std::pair{w, eventkind::mouseenter}}) {
        if (!to) continue;
        event e;
        e.kind = kind;
        e.shift = shift;
        e.x = cursor.x - to->bounds().left;
        e.y = cursor.y - to->bounds().top;
        to->deliver(e);
    }
}

// Drops the back end's pointers to a dying window without sending events, since the object is
// already being destroyed.
void headlessbackend::forget(hwindow* w) {
    if (hoverwin == w) hoverwin = nullptr;
    if (wantsactivation == w) wantsactivation = nullptr;
    stack.erase(std::remove(stack.begin(), stack.end(), w), stack.end());
    if (activewin == w) activewin = nullptr;
    if (capturewin == w) capturewin = nullptr;
    if (pressedwin == w) pressedwin = nullptr;
    for (hwindow* other : stack)
        if (other->ownerwin == w) other->ownerwin = nullptr;
}

// Whatever is neither left nor right counts as the middle button.
uint8_t buttonflag(mousebutton b) {
    return b == mousebutton::left ? ssleft : b == mousebutton::right ? ssright : ssmiddle;
}

// A capture comes first, then the window where the held buttons went down, then the one under the
// pointer. A drag begun on the desktop therefore has no target, even while it crosses windows.
void headlessbackend::route(headless::mouseaction action, mousebutton button, uint8_t shift) {
    hwindow* target = capturewin ? capturewin : buttons ? pressedwin : under(cursor);
    if (action == headless::mouseaction::down) {
        // Only the first button sets the window. If right goes down while left is held, both keep
        // the first target until both are up.
        if (!buttons && !capturewin) pressedwin = target;
        buttons |= buttonflag(button);
        // Raising and activating come before the press is delivered, so its handler finds the
        // window active.
        if (target && target != activewin && target->kind() != windowkind::message) {
            raise(target);
            setactive(target);
        } else if (!target && activewin) {
            setactive(nullptr); // a press on the desktop takes the activation away
        }
    }
    // Taken before a released button is cleared, so a mouse-up still carries its own button in the
    // state, as does the press.
    const uint8_t state = static_cast<uint8_t>((shift & (ssshift | ssalt | ssctrl)) | buttons);
    // The pointer is in the window under it, whoever takes its events.
    hover(under(cursor), state);
    // Cleared before delivery, so input injected from the mouse-up handler is routed afresh.
    if (action == headless::mouseaction::up) {
        buttons &= static_cast<uint8_t>(~buttonflag(button));
        if (!buttons) pressedwin = nullptr;
    }
    if (!target) return;
    event e;
    e.kind = action == headless::mouseaction::down ? eventkind::mousedown
             : action == headless::mouseaction::up ? eventkind::mouseup
                                                   : eventkind::mousemove;
    e.button = button;
    e.shift = state;
    e.x = cursor.x - target->bounds().left;
    e.y = cursor.y - target->bounds().top;
    target->deliver(e);
}

// Lets the reading functions take const windows although screenimage() may size the front picture.
// A window of another back end makes the reference cast throw std::bad_cast.
hwindow& hw(const window& w) {
    return const_cast<hwindow&>(dynamic_cast<const hwindow&>(w));
}

} // namespace

namespace detail {
std::unique_ptr<backend> makeheadless(bool nodisplay) {
    auto b = std::make_unique<headlessbackend>();
    b->nodisplay = nodisplay;
    return b;
}
} // namespace detail

bool nodisplay() {
    auto* b = dynamic_cast<headlessbackend*>(&detail::current());
    return b != nullptr && b->nodisplay;
}

namespace headless {

std::vector<window*> windows() {
    auto& b = hb();
    return std::vector<window*>(b.stack.begin(), b.stack.end());
}

// True when this back end is current by choice, false when it stands in because no display opened.
bool chosen() {
    auto* b = dynamic_cast<headlessbackend*>(&detail::current());
    return b != nullptr && !b->nodisplay;
}

uint64_t inputserial() {
    return hb().inputs;
}

void injectmouse(mouseaction action, mousebutton button, int x, int y, uint8_t shift) {
    auto& b = hb();
    ++b.inputs;
    b.cursor = {x, y};
    b.route(action, button, shift);
}

// Picks its target as route() does, but leaves stacking, activation and hover alone. Two notches
// give a delta of 240.
void injectwheel(int notches, int x, int y, uint8_t shift) {
    auto& b = hb();
    ++b.inputs;
    b.cursor = {x, y};
    hwindow* target = b.capturewin ? b.capturewin : b.buttons ? b.pressedwin : b.under(b.cursor);
    if (!target) return;
    event e;
    e.kind = eventkind::wheel;
    e.delta = notches * 120;
    e.shift = static_cast<uint8_t>((shift & (ssshift | ssalt | ssctrl)) | b.buttons);
    e.x = x - target->bounds().left;
    e.y = y - target->bounds().top;
    target->deliver(e);
}

// Counted as input even when no window is active to receive it. A sym of 0 means the same symbol
// as basesym.
void injectkey(unsigned long basesym, bool down, uint8_t shift, unsigned long sym) {
    auto& b = hb();
    ++b.inputs;
    if (!b.activewin) return;
    // Kept for both events, so the character goes to the window that got the key-down even if its
    // handler moves the activation.
    hwindow* target = b.activewin;
    const auto k = detail::translatekey(basesym, sym ? sym : basesym, shift);
    if (k.vk != 0) {
        event e;
        e.kind = down ? eventkind::keydown : eventkind::keyup;
        e.key = k.vk;
        e.shift = static_cast<uint8_t>(shift | b.buttons);
        target->deliver(e);
    }
    // A character follows its key-down and has no event on release. A key without a virtual code
    // can still produce one.
    if (down && k.ch >= 0) {
        event e;
        e.kind = eventkind::keypress;
        e.ch = static_cast<uint8_t>(k.ch);
        e.shift = static_cast<uint8_t>(shift | b.buttons);
        target->deliver(e);
    }
}

void injectkeystroke(unsigned long basesym, uint8_t shift, unsigned long sym) {
    injectkey(basesym, true, shift, sym);
    injectkey(basesym, false, shift, sym);
}

// Acts at once, even while activation is deferred. Taking the activation away works only on the
// window that holds it.
void injectactivate(window& w, bool active) {
    auto& b = hb();
    ++b.inputs;
    if (active)
        b.setactive(&hw(w));
    else if (b.activewin == &hw(w))
        b.setactive(nullptr);
}

void deferactivation(bool on) {
    auto& b = hb();
    b.deferactivation = on;
    // A request still waiting is granted now instead of at the next loop round.
    if (!on) b.grantactivation();
}

// Only delivers the request; whether the window closes is up to its handler.
void injectclose(window& w) {
    ++hb().inputs;
    event e;
    e.kind = eventkind::close;
    hw(w).deliver(e);
}

void injectminimized(window& w, bool minimized) {
    ++hb().inputs;
    auto& h = hw(w);
    // Repeating a state sends no event. Otherwise the state changes first, and a visible window
    // being restored is painted before it hears of it.
    if (h.minimized() == minimized) return;
    if (minimized)
        h.minimize();
    else
        h.restore();
    event e;
    e.kind = minimized ? eventkind::minimized : eventkind::restored;
    h.deliver(e);
}

void injectdrop(window& w, const std::vector<std::string>& files, int x, int y) {
    ++hb().inputs;
    auto& h = hw(w);
    // As with a real drop, a window that does not accept files hears nothing.
    if (!h.acceptsfiles || files.empty()) return;
    event e;
    e.kind = eventkind::dropfiles;
    e.files = files;
    e.x = x, e.y = y;
    h.deliver(e);
}

// Runs the real list parser, so a list without usable files delivers no event.
void injecturilist(window& w, const std::string& urilist, int x, int y) {
    injectdrop(w, detail::parseurilist(urilist), x, y);
}

void injectexpose(window& w, const rect& area) {
    hw(w).paint(area);
}

void setscreensize(int width, int height) {
    auto& b = hb();
    // The sizes are clamped and stored before screenchanged(), so its handler reads the new
    // geometry.
    b.screenw = std::clamp(width, 1, maxbitmapside);
    b.screenh = std::clamp(height, 1, maxbitmapside);
    b.screen.setsize(b.screenw, b.screenh);
    detail::screenchanged();
}

void setworkarea(const rect& area) {
    hb().work = area;
    detail::screenchanged();
}

void setscreencontent(const bitmap& content) {
    auto& b = hb();
    b.screen = content;
    // Brought to the format and size of the screen, so capturescreen() can read any position
    // inside it.
    b.screen.setformat(pixelformat::pf24bit);
    b.screen.setsize(b.screenw, b.screenh);
}

// Shows the state after the last flush; damage still waiting is not in it.
const bitmap& presented(const window& w) {
    return hw(w).screenimage();
}
int presentcount(const window& w) {
    return hw(w).presents;
}
rect lastpresented(const window& w) {
    return hw(w).lastrect;
}
const region& lastpresentedregion(const window& w) {
    return hw(w).lastregion;
}
// An empty list comes back both for no shape and for an empty one.
std::vector<rect> shaperects(const window& w) {
    return hw(w).hasshape ? hw(w).shape.rects() : std::vector<rect>{};
}
point cursorhotspot(const window& w) {
    return hw(w).hotspot;
}
const picture32& cursorpicture(const window& w) {
    return hw(w).cursorpic;
}
const picture32& icon(const window& w) {
    return hw(w).iconpic;
}
window* parent(const window& w) {
    return hw(w).parentwin;
}
const std::string& title(const window& w) {
    return hw(w).title;
}
window* owner(const window& w) {
    return hw(w).ownerwin;
}

// The old content goes even when the format is unknown, which leaves the clipboard empty with a
// new serial.
void setclipboardraw(const std::string& format, const std::string& data) {
    using f = detail::backend::clipformat;
    auto& b = hb();
    b.clipboard.clear();
    if (format == "text")
        b.clipboard[f::text] = data;
    else if (format == "image/png")
        b.clipboard[f::png] = data;
    else if (format == "image/bmp")
        b.clipboard[f::bmp] = data;
    ++b.clipserial;
}

const std::vector<messageboxrecord>& messageboxes() {
    return hb().boxes;
}
void clearmessageboxes() {
    hb().boxes.clear();
}

int beepcount() {
    return hb().beeps;
}

void settraymanager(bool running) {
    auto& b = hb();
    // Set before the icons are told, so one created by a handler starts in the new state. The loop
    // runs over a copy, because such an addition would invalidate iterators into the list.
    b.traymanager = running;
    for (htrayicon* t : std::vector<htrayicon*>(b.trays)) t->setdocked(running);
}

std::vector<trayicon*> trayicons() {
    auto& b = hb();
    return std::vector<trayicon*>(b.trays.begin(), b.trays.end());
}

void injecttrayclick(trayicon& icon, mousebutton button) {
    ++hb().inputs;
    dynamic_cast<htrayicon&>(icon).inject(button);
}

} // namespace headless

} // namespace plat::win
