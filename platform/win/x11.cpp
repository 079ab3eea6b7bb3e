// The X11 back end: connection, windows, input, cursors and the screen.
#include "platform/win/x11.h"

#include "platform/app/app.h"
#include "platform/text/charset.h"
#include "platform/win/keys.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrender.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

namespace plat::win::detail {

namespace {

x11backend* theone = nullptr;
int lasterror = 0;

// X errors come back asynchronously for requests on windows that other clients own (drag
// sources, selection requestors) and may vanish at any time; they are noted, never fatal.
int onxerror(Display*, XErrorEvent* e) {
    lasterror = e->error_code;
    return 0;
}

uint8_t shiftof(unsigned int state) {
    uint8_t s = 0;
    if (state & ShiftMask) s |= ssshift;
    if (state & ControlMask) s |= ssctrl;
    if (state & Mod1Mask) s |= ssalt;
    if (state & Button1Mask) s |= ssleft;
    if (state & Button2Mask) s |= ssmiddle;
    if (state & Button3Mask) s |= ssright;
    return s;
}

unsigned int maskshift(unsigned long mask) {
    unsigned int s = 0;
    while (mask && !(mask & 1))
        mask >>= 1, ++s;
    return s;
}

// The server's common layout: 32-bit pixels, blue in the first byte, the fourth unused; our
// 24-bit rows convert to it byte by byte.
bool bgrx32(const XImage* img) {
    return img->bits_per_pixel == 32 && img->byte_order == LSBFirst && img->red_mask == 0xFF0000 &&
           img->green_mask == 0xFF00 && img->blue_mask == 0xFF;
}

rect intersect(const rect& a, const rect& b) {
    rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.empty()) return {};
    return r;
}

} // namespace

x11backend* x11() {
    return theone;
}

class xwindow final : public window {
public:
    xwindow(x11backend& owner, const createparams& p) : window(p.kind), b(owner) {
        bounds_ = clampbounds(p.bounds, 1, 1);
        Display* d = b.dpy;
        XSetWindowAttributes at{};
        unsigned long mask = 0;
        if (kind_ == windowkind::message) {
            at.event_mask = PropertyChangeMask;
            mask = CWEventMask;
            xid = XCreateWindow(d, b.root, -100, -100, 1, 1, 0, 0, InputOnly, CopyFromParent, mask, &at);
        } else {
            buffer_.setsize(bounds_.width(), bounds_.height());
            at.background_pixmap = None; // the back buffer paints everything; no flash of a background
            at.bit_gravity = NorthWestGravity;
            at.border_pixel = 0;
            at.override_redirect = kind_ == windowkind::popup;
            at.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask |
                            FocusChangeMask | PropertyChangeMask;
            mask = CWBackPixmap | CWBitGravity | CWBorderPixel | CWOverrideRedirect | CWEventMask;
            xid = XCreateWindow(d, b.root, bounds_.left, bounds_.top, static_cast<unsigned>(bounds_.width()),
                                static_cast<unsigned>(bounds_.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                                mask, &at);
            gc = XCreateGC(d, xid, 0, nullptr);
        }
        b.windows[xid] = this;
        if (kind_ == windowkind::message) return;
        activates = kind_ == windowkind::popup && p.activates;

        // Window managers and task bars group and name the program's windows by this pair.
        XClassHint ch;
        std::string name = "tolvex", cls = "Tolvex";
        ch.res_name = name.data();
        ch.res_class = cls.data();
        XSetClassHint(d, xid, &ch);
        XWMHints wm{};
        wm.flags = InputHint | StateHint;
        wm.input = kind_ != windowkind::popup || p.activates ? True : False;
        wm.initial_state = NormalState;
        XSetWMHints(d, xid, &wm);
        Atom protocols[] = {b.a.wm_delete_window, b.a.net_wm_ping};
        XSetWMProtocols(d, xid, protocols, 2);
        // No decorations: the system draws its own head bar and border.
        long motif[5] = {2, 0, 0, 0, 0};
        XChangeProperty(d, xid, b.a.motif_wm_hints, b.a.motif_wm_hints, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(motif), 5);
        long pid = getpid();
        XChangeProperty(d, xid, b.a.net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&pid), 1);
        if (p.owner) {
            ownerxid = dynamic_cast<xwindow&>(*p.owner).xid;
            XSetTransientForHint(d, xid, ownerxid);
        }
        sizehints();
        settitle(p.title);
        acceptfiles(kind_ == windowkind::toplevel);
    }

    ~xwindow() override {
        Display* d = b.dpy;
        if (b.capturewin == this) {
            XUngrabPointer(d, CurrentTime);
            b.capturewin = nullptr;
        }
        if (b.popupgrab == this) {
            XUngrabPointer(d, CurrentTime);
            b.popupgrab = nullptr;
        }
        if (b.drop.target == xid) b.drop = {};
        freeimage();
        if (custom) XFreeCursor(d, custom);
        if (gc) XFreeGC(d, gc);
        XDestroyWindow(d, xid);
        XFlush(d);
        b.windows.erase(xid);
    }

    void settitle(const std::string& t) override {
        if (kind_ == windowkind::message) return;
        const std::string latin = systemtolatin1(t), utf8 = systemtoutf8(t);
        XStoreName(b.dpy, xid, latin.c_str());
        XChangeProperty(b.dpy, xid, b.a.net_wm_name, b.a.utf8_string, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
        XFlush(b.dpy);
    }

    void seticon(const picture32& p) override {
        if (kind_ == windowkind::message) return;
        if (!p.valid() || p.width > 1024 || p.height > 1024) {
            XDeleteProperty(b.dpy, xid, b.a.net_wm_icon);
            return;
        }
        // Format-32 properties travel as longs on the client side.
        std::vector<long> data;
        data.reserve(2 + p.pixels.size());
        data.push_back(p.width);
        data.push_back(p.height);
        for (uint32_t px : p.pixels)
            data.push_back(static_cast<long>(px));
        XChangeProperty(b.dpy, xid, b.a.net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()));
        XFlush(b.dpy);
    }

    void show() override {
        if (kind_ == windowkind::message || visible_) return;
        visible_ = true;
        minimized_ = false;
        XMapRaised(b.dpy, xid);
        if (activates) wantfocus = true;
        XFlush(b.dpy);
    }
    void hide() override {
        if (!visible_) return;
        visible_ = false;
        if (b.popupgrab == this) {
            XUngrabPointer(b.dpy, CurrentTime);
            b.popupgrab = nullptr;
        }
        // A pop-up that has the keyboard hands it straight back to its owner: unmapped, it would
        // leave the focus to the root, and keys to whatever window the pointer is over, until
        // the window manager chose a window of its own accord.
        if (activates && active_) {
            auto owner = b.windows.find(ownerxid);
            if (owner != b.windows.end() && owner->second->viewable)
                XSetInputFocus(b.dpy, ownerxid, RevertToParent, CurrentTime);
        }
        XUnmapWindow(b.dpy, xid);
        XFlush(b.dpy);
    }
    bool visible() const override { return visible_; }
    rect bounds() const override { return bounds_; }

    void setbounds(const rect& r) override {
        const rect next = apply(clampbounds(r, minw, minh));
        if (kind_ != windowkind::message) {
            XMoveResizeWindow(b.dpy, xid, next.left, next.top, static_cast<unsigned>(next.width()),
                              static_cast<unsigned>(next.height()));
            XFlush(b.dpy);
        }
    }
    void setminsize(int w, int h) override {
        minw = std::max(w, 1), minh = std::max(h, 1);
        if (kind_ != windowkind::message) sizehints();
        if (bounds_.width() < minw || bounds_.height() < minh) setbounds(bounds_);
    }

    void setstayontop(bool on) override {
        ontop = on;
        if (kind_ != windowkind::toplevel) return;
        if (viewable) {
            sendstate(on ? 1 : 0, b.a.net_wm_state_above);
            if (on) XRaiseWindow(b.dpy, xid);
        } else {
            writestate();
        }
        XFlush(b.dpy);
    }
    void setskiptaskbar(bool on) override {
        skip = on;
        if (kind_ != windowkind::toplevel) return;
        if (viewable)
            sendstate(on ? 1 : 0, b.a.net_wm_state_skip_taskbar);
        else
            writestate();
        XFlush(b.dpy);
    }
    bool skiptaskbar() const override { return skip; }
    bool stayontop() const override { return ontop || kind_ == windowkind::popup; }

    void minimize() override {
        if (kind_ != windowkind::toplevel || minimized_) return;
        minimized_ = true;
        // Without a window manager nobody would iconify the window: it is taken off screen.
        if (b.wmrunning())
            XIconifyWindow(b.dpy, xid, b.scr);
        else
            XUnmapWindow(b.dpy, xid);
        XFlush(b.dpy);
    }
    void restore() override {
        if (!minimized_) return;
        minimized_ = false;
        if (visible_) XMapRaised(b.dpy, xid);
        XFlush(b.dpy);
    }
    bool minimized() const override { return minimized_; }
    // A change the server reports; the program's own calls have set the flag already.
    void systemminimized(bool on) {
        if (minimized_ == on) return;
        minimized_ = on;
        event e;
        e.kind = on ? eventkind::minimized : eventkind::restored;
        deliver(e);
    }

    void activate() override {
        if (kind_ == windowkind::message || !visible_) return;
        if (minimized_) restore();
        if (b.wmrunning() && kind_ == windowkind::toplevel) {
            // The window manager decides; it raises and focuses the window when it agrees.
            XEvent ev{};
            ev.xclient.type = ClientMessage;
            ev.xclient.window = xid;
            ev.xclient.message_type = b.a.net_active_window;
            ev.xclient.format = 32;
            ev.xclient.data.l[0] = 1; // from an application
            ev.xclient.data.l[1] = static_cast<long>(b.lasttime);
            XSendEvent(b.dpy, b.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
        } else {
            XRaiseWindow(b.dpy, xid);
            if (viewable)
                XSetInputFocus(b.dpy, xid, RevertToParent, CurrentTime);
            else
                wantfocus = true;
        }
        XFlush(b.dpy);
    }
    bool active() const override { return active_; }

    void setparent(window* p) override {
        if (kind_ == windowkind::message) return;
        Window to = p ? dynamic_cast<xwindow&>(*p).xid : b.root;
        XReparentWindow(b.dpy, xid, to, bounds_.left, bounds_.top);
        parent = to;
        embedded = p != nullptr;
        XFlush(b.dpy);
    }

    // Sends the damage to the server, band by band. Once a large band gave the window its
    // full-size image, every band goes through that image: it holds what the screen shows, so
    // only the pixels that changed go out, as plain images while they are few (their pixels
    // travel in the request and need no round trip) and through shared memory when many. The
    // small bands of a window without it go as plain images of their own.
    void putdamage(uint64_t now) {
        const region area = takedamage();
        if (area.empty() || !visible_ || minimized_) return;
        // Bands of one round cover separate pixels: only an earlier round's shared put can still
        // be reading what they write.
        if (img) awaitshared();
        for (const rect& r : area.rects()) {
            const bool small = pixelsof(r) <= plainpixels;
            if (!img && small && b.hasshm) {
                if (XImage* p = ensureplain()) {
                    b.topixels(buffer_, r, p, r.left, r.top);
                    XPutImage(b.dpy, xid, gc, p, r.left, r.top, r.left, r.top, static_cast<unsigned>(r.width()),
                              static_cast<unsigned>(r.height()));
                }
                continue;
            }
            if (!ensureimage()) continue;
            if (!small) sharedused = now;
            putchanged(r);
        }
    }

    // Gives back a shared segment that no large paint has used for a while (a window at rest
    // repaints small parts only); the next large paint makes a new one.
    void releaseidleshared(uint64_t now) {
        if (shmimage && now - sharedused >= sharedkeepms) freeshared();
    }

    // The server copies the window's own pixels; what it cannot copy (parts of the source that
    // are covered or off screen) it reports as graphics exposures, which the back buffer fills.
    void scrollscreen(const rect& dest, int dx, int dy) override {
        if (!visible_ || minimized_ || !viewable) return; // nothing shown to keep: mapping exposes all
        forgetshown(dest);
        if (scrolls.size() >= maxscrolls) { // the server is far behind: send the pixels instead
            present(dest);
            return;
        }
        scrolls.push_back({NextRequest(b.dpy), dest, dx, dy});
        XCopyArea(b.dpy, xid, xid, gc, dest.left - dx, dest.top - dy, static_cast<unsigned>(dest.width()),
                  static_cast<unsigned>(dest.height()), dest.left, dest.top);
    }

    // An exposure the server sent before it made one of our copies: the copy moved the unpainted
    // pixels along, so their new place needs painting too.
    rect widenexposure(rect r, unsigned long serial) const {
        for (const scrollcopy& s : scrolls)
            if (s.serial > serial)
                r = unite(r, intersect(rect{r.left + s.dx, r.top + s.dy, r.right + s.dx, r.bottom + s.dy}, s.dest));
        return r;
    }

    // The server made every copy up to this request: older exposures have all arrived.
    void endscrolls(unsigned long serial) {
        std::erase_if(scrolls, [serial](const scrollcopy& s) { return s.serial <= serial; });
    }

    // The screen lost these pixels (an exposure): the image no longer shows what is there.
    void forgetshown(const rect& r) {
        if (!shown.empty()) shown = region::combine(shown, region::fromrect(r), region::op::diff);
    }

    void setshape(region s) override {
        if (kind_ == windowkind::message || !b.hasshape) return;
        if (hasshape_ && s == shape) return;
        std::vector<XRectangle> xr;
        xr.reserve(s.rects().size());
        for (const rect& r : s.rects()) {
            const rect c = intersect(r, rect{-32768, -32768, 32767, 32767});
            if (c.empty()) continue;
            xr.push_back(XRectangle{static_cast<short>(c.left), static_cast<short>(c.top),
                                    static_cast<unsigned short>(c.width()), static_cast<unsigned short>(c.height())});
        }
        for (int kind : {ShapeBounding, ShapeInput})
            XShapeCombineRectangles(b.dpy, xid, kind, 0, 0, xr.data(), static_cast<int>(xr.size()), ShapeSet, YXBanded);
        XFlush(b.dpy);
        shape = std::move(s);
        hasshape_ = true;
    }
    void clearshape() override {
        if (!hasshape_) return;
        for (int kind : {ShapeBounding, ShapeInput})
            XShapeCombineMask(b.dpy, xid, kind, 0, 0, None, ShapeSet);
        XFlush(b.dpy);
        hasshape_ = false;
        shape = region();
    }
    bool shaped() const override { return hasshape_; }

    void setcursor(cursorshape s) override {
        if (kind_ == windowkind::message) return;
        if (s == cursorshape::custom) s = cursorshape::arrow;
        if (s == cur && !custom) return;
        cur = s;
        XDefineCursor(b.dpy, xid, b.standardcursor(s));
        if (custom) XFreeCursor(b.dpy, custom), custom = 0;
        XFlush(b.dpy);
    }
    void setcursorpicture(const picture32& p, int hotx, int hoty) override;
    cursorshape cursor() const override { return cur; }

    void setcapture() override {
        if (kind_ == windowkind::message) return;
        if (b.capturewin && b.capturewin != this) {
            xwindow* old = b.capturewin;
            b.capturewin = nullptr;
            event e;
            e.kind = eventkind::capturelost;
            old->deliver(e);
        }
        const int r = XGrabPointer(b.dpy, xid, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                   GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        if (r == GrabSuccess) b.capturewin = this;
    }
    void releasecapture() override {
        if (b.capturewin != this) return;
        b.capturewin = nullptr;
        XUngrabPointer(b.dpy, CurrentTime);
        if (b.popupgrab) b.popupgrab->grabforpopup();
        XFlush(b.dpy);
    }
    bool captured() const override { return b.capturewin == this; }

    void acceptfiles(bool on) override {
        if (kind_ == windowkind::message) return;
        acceptsfiles = on;
        if (on) {
            long version = 5;
            XChangeProperty(b.dpy, xid, b.a.xdnd_aware, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&version), 1);
        } else {
            XDeleteProperty(b.dpy, xid, b.a.xdnd_aware);
        }
        XFlush(b.dpy);
    }

    unsigned long nativeid() const override { return xid; }

    void onevent(XEvent& ev);
    void grabforpopup() {
        XGrabPointer(b.dpy, xid, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, None, None, CurrentTime);
        b.popupgrab = this;
    }
    // The pop-up loses the activation: the grab ends and its owner learns it through the event.
    void endpopup() {
        if (b.popupgrab == this) {
            b.popupgrab = nullptr;
            XUngrabPointer(b.dpy, CurrentTime);
        }
        if (active_) {
            active_ = false;
            event e;
            e.kind = eventkind::deactivate;
            deliver(e);
        }
    }
    using window::deliver;

    x11backend& b;
    Window xid = 0, parent = 0, ownerxid = 0;
    GC gc = nullptr;
    int minw = 1, minh = 1;
    bool visible_ = false, viewable = false, minimized_ = false, ontop = false, skip = false, active_ = false,
         wantfocus = false;
    bool acceptsfiles = false, hasshape_ = false, embedded = false, pointerin = false;
    bool activates = false; // a pop-up that takes the keyboard and ends on a press outside it
    region shape;
    cursorshape cur = cursorshape::arrow;
    Cursor custom = 0;
    rect exposed;

private:
    void sizehints() {
        XSizeHints h{};
        h.flags = PMinSize | PPosition | USPosition;
        h.x = bounds_.left, h.y = bounds_.top;
        h.min_width = minw, h.min_height = minh;
        XSetWMNormalHints(b.dpy, xid, &h);
    }

    // The state a window manager reads when the window maps.
    void writestate() {
        Atom states[2];
        int n = 0;
        if (ontop) states[n++] = b.a.net_wm_state_above;
        if (skip) states[n++] = b.a.net_wm_state_skip_taskbar;
        if (n == 0)
            XDeleteProperty(b.dpy, xid, b.a.net_wm_state);
        else
            XChangeProperty(b.dpy, xid, b.a.net_wm_state, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(states), n);
    }

    void sendstate(long action, Atom what) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = xid;
        ev.xclient.message_type = b.a.net_wm_state;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = action;
        ev.xclient.data.l[1] = static_cast<long>(what);
        ev.xclient.data.l[3] = 1;
        XSendEvent(b.dpy, b.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    }

    // Takes a new geometry, ours or the server's; answers the one taken.
    rect apply(const rect& next) {
        if (sizechanges(next)) freeimage();
        return applybounds(next);
    }

    bool ensureimage() {
        const int w = buffer_.width(), h = buffer_.height();
        if (img && img->width == w && img->height == h) return true;
        freeimage();
        Display* d = b.dpy;
        if (b.hasshm) {
            img = XShmCreateImage(d, b.visual, static_cast<unsigned>(b.depth), ZPixmap, nullptr, &shminfo,
                                  static_cast<unsigned>(w), static_cast<unsigned>(h));
            if (img) {
                shminfo.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(img->bytes_per_line) * h, IPC_CREAT | 0600);
                if (shminfo.shmid >= 0) {
                    shminfo.shmaddr = img->data = static_cast<char*>(shmat(shminfo.shmid, nullptr, 0));
                    shminfo.readOnly = True;
                    lasterror = 0;
                    const bool ok = img->data != reinterpret_cast<char*>(-1) && XShmAttach(d, &shminfo);
                    XSync(d, False);
                    // Marked for removal now: it goes away with the last detach, even after a crash.
                    shmctl(shminfo.shmid, IPC_RMID, nullptr);
                    if (ok && lasterror == 0) {
                        shmimage = true;
                        return true;
                    }
                    if (img->data != reinterpret_cast<char*>(-1)) shmdt(shminfo.shmaddr);
                }
                img->data = nullptr;
                XDestroyImage(img);
                img = nullptr;
            }
            b.hasshm = false; // the server cannot reach our memory (a remote display): plain images
        }
        img = XCreateImage(d, b.visual, static_cast<unsigned>(b.depth), ZPixmap, 0, nullptr, static_cast<unsigned>(w),
                           static_cast<unsigned>(h), 32, 0);
        if (!img) return false;
        img->data = static_cast<char*>(std::malloc(static_cast<size_t>(img->bytes_per_line) * h));
        if (!img->data) {
            XDestroyImage(img);
            img = nullptr;
            return false;
        }
        return true;
    }

    static long pixelsof(const rect& r) { return static_cast<long>(r.width()) * r.height(); }

    static bool covers(const region& g, const rect& r) {
        for (const rect& c : g.rects())
            if (c.left <= r.left && c.top <= r.top && c.right >= r.right && c.bottom >= r.bottom) return true;
        return !g.empty() && region::combine(region::fromrect(r), g, region::op::diff).empty();
    }

    // Puts a band through the full-size image: where the image shows the screen's pixels only
    // what differs is written and sent, elsewhere the whole band.
    void putchanged(const rect& r) {
        changed.clear();
        if (!covers(shown, r) || !b.topixelschanged(buffer_, r, img, changed)) {
            b.topixels(buffer_, r, img, r.left, r.top);
            changed.assign(1, r);
            shown = shown.empty() ? region::fromrect(r) : region::combine(shown, region::fromrect(r), region::op::or_);
        }
        for (const rect& c : changed) {
            const auto w = static_cast<unsigned>(c.width()), h = static_cast<unsigned>(c.height());
            if (shmimage && pixelsof(c) > plainpixels) {
                shmserial = NextRequest(b.dpy);
                XShmPutImage(b.dpy, xid, gc, img, c.left, c.top, c.left, c.top, w, h, False);
                shmreading = true;
            } else {
                XPutImage(b.dpy, xid, gc, img, c.left, c.top, c.left, c.top, w, h);
            }
        }
    }

    // The segment is written again only once the server has read it for the last shared put:
    // what the server sent since (an event, a reply) may already show that; else one round trip.
    void awaitshared() {
        if (!shmreading) return;
        if (XLastKnownRequestProcessed(b.dpy) < shmserial) XSync(b.dpy, False);
        shmreading = false;
    }

    // A plain image of the window's size for small bands. Its memory is mapped untouched: only
    // the rows that small bands pass through become resident.
    XImage* ensureplain() {
        const int w = buffer_.width(), h = buffer_.height();
        if (plain && plain->width == w && plain->height == h) return plain;
        freeplain();
        plain = XCreateImage(b.dpy, b.visual, static_cast<unsigned>(b.depth), ZPixmap, 0, nullptr,
                             static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
        if (!plain) return nullptr;
        plainbytes = static_cast<size_t>(plain->bytes_per_line) * h;
        void* data = mmap(nullptr, plainbytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data == MAP_FAILED) {
            XDestroyImage(plain);
            plain = nullptr;
            return nullptr;
        }
        plain->data = static_cast<char*>(data);
        return plain;
    }

    void freeplain() {
        if (!plain) return;
        munmap(plain->data, plainbytes);
        plain->data = nullptr;
        XDestroyImage(plain);
        plain = nullptr;
    }

    void freeimage() {
        freeplain();
        freeshared();
    }

    // The full-size image: the shared segment (or, without shared memory, the plain image every
    // band uses).
    void freeshared() {
        if (!img) return;
        if (shmimage) {
            XShmDetach(b.dpy, &shminfo);
            XSync(b.dpy, False);
            shmdt(shminfo.shmaddr);
            img->data = nullptr;
            shmimage = false;
            shmreading = false;
        }
        XDestroyImage(img);
        img = nullptr;
        shown = region();
    }

    static constexpr long plainpixels = 16384;
    static constexpr uint64_t sharedkeepms = 5000;

    XImage* img = nullptr;
    XShmSegmentInfo shminfo{};
    bool shmimage = false;
    uint64_t sharedused = 0;     // when a large band last went through the full-size image
    region shown;                // where the full-size image holds what the screen shows
    std::vector<rect> changed;   // scratch: the parts of a band that differ from the screen
    bool shmreading = false;     // a shared put went out that the server may still be reading
    unsigned long shmserial = 0; // the request number of that put
    XImage* plain = nullptr;
    size_t plainbytes = 0;
    // Copies of the window's pixels whose exposures (or the word that there are none) are still
    // to come.
    struct scrollcopy {
        unsigned long serial; // the copy's request number
        rect dest;
        int dx, dy;
    };
    static constexpr size_t maxscrolls = 64;
    std::vector<scrollcopy> scrolls;

    friend class x11backend;

public:
    void configured(const XConfigureEvent& ev) {
        int x = ev.x, y = ev.y;
        // Embedded windows keep coordinates in their parent; a top-level window that the
        // window manager framed reports them in the frame, so they are taken from the root.
        if (!ev.send_event && !embedded && parent != 0 && parent != b.root) {
            Window child;
            XTranslateCoordinates(b.dpy, xid, b.root, 0, 0, &x, &y, &child);
        }
        // A server size beyond what a back buffer holds is taken clamped; the rest stays unpainted.
        apply(clampbounds(rect{x, y, x + ev.width, y + ev.height}, 1, 1));
    }
};

void xwindow::setcursorpicture(const picture32& p, int hotx, int hoty) {
    if (kind_ == windowkind::message) return;
    if (!p.valid() || p.width > 256 || p.height > 256) return setcursor(cursorshape::arrow);
    hotx = std::clamp(hotx, 0, p.width - 1);
    hoty = std::clamp(hoty, 0, p.height - 1);
    Display* d = b.dpy;
    Cursor made = 0;
    XRenderPictFormat* argb = b.hasrender ? XRenderFindStandardFormat(d, PictStandardARGB32) : nullptr;
    if (argb) {
        // XRender wants premultiplied alpha.
        std::vector<uint32_t> pre(p.pixels.size());
        for (size_t i = 0; i < pre.size(); ++i) {
            const uint32_t px = p.pixels[i], al = px >> 24;
            auto ch = [&](int shift) { return (((px >> shift) & 255) * al + 127) / 255; };
            pre[i] = (al << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
        }
        Pixmap pm = XCreatePixmap(d, xid, static_cast<unsigned>(p.width), static_cast<unsigned>(p.height), 32);
        XImage* im = XCreateImage(d, nullptr, 32, ZPixmap, 0, reinterpret_cast<char*>(pre.data()),
                                  static_cast<unsigned>(p.width), static_cast<unsigned>(p.height), 32, p.width * 4);
        if (im) {
            GC pgc = XCreateGC(d, pm, 0, nullptr);
            XPutImage(d, pm, pgc, im, 0, 0, 0, 0, static_cast<unsigned>(p.width), static_cast<unsigned>(p.height));
            XFreeGC(d, pgc);
            im->data = nullptr; // the pixels belong to the vector
            XDestroyImage(im);
            Picture pic = XRenderCreatePicture(d, pm, argb, 0, nullptr);
            made = XRenderCreateCursor(d, pic, static_cast<unsigned>(hotx), static_cast<unsigned>(hoty));
            XRenderFreePicture(d, pic);
        }
        XFreePixmap(d, pm);
    }
    if (!made) {
        // Two colours: opaque dark pixels black, opaque light ones white, the rest clear.
        const int bpl = (p.width + 7) / 8;
        std::vector<char> src(static_cast<size_t>(bpl) * p.height), msk(src.size());
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint32_t px = p.pixels[static_cast<size_t>(y) * p.width + x];
                const int lum = (((px >> 16) & 255) * 3 + ((px >> 8) & 255) * 6 + (px & 255)) / 10;
                const char bit = static_cast<char>(1 << (x & 7));
                if ((px >> 24) >= 128) msk[static_cast<size_t>(y) * bpl + x / 8] |= bit;
                if (lum < 128) src[static_cast<size_t>(y) * bpl + x / 8] |= bit;
            }
        Pixmap sp =
            XCreateBitmapFromData(d, xid, src.data(), static_cast<unsigned>(p.width), static_cast<unsigned>(p.height));
        Pixmap mp =
            XCreateBitmapFromData(d, xid, msk.data(), static_cast<unsigned>(p.width), static_cast<unsigned>(p.height));
        XColor black{}, white{};
        white.red = white.green = white.blue = 0xFFFF;
        made = XCreatePixmapCursor(d, sp, mp, &black, &white, static_cast<unsigned>(hotx), static_cast<unsigned>(hoty));
        XFreePixmap(d, sp);
        XFreePixmap(d, mp);
    }
    if (!made) return;
    XDefineCursor(d, xid, made);
    if (custom) XFreeCursor(d, custom);
    custom = made;
    cur = cursorshape::custom;
    XFlush(d);
}

void xwindow::onevent(XEvent& ev) {
    switch (ev.type) {
    case GraphicsExpose: {
        const XGraphicsExposeEvent& g = ev.xgraphicsexpose;
        present(rect{g.x, g.y, g.x + g.width, g.y + g.height});
        if (g.count == 0) endscrolls(g.serial);
        break;
    }
    case NoExpose:
        endscrolls(ev.xnoexpose.serial);
        break;
    case Expose: {
        const rect r = widenexposure(
            {ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width, ev.xexpose.y + ev.xexpose.height},
            ev.xexpose.serial);
        forgetshown(r);
        if (exposed.empty())
            exposed = r;
        else
            exposed = rect{std::min(exposed.left, r.left), std::min(exposed.top, r.top),
                           std::max(exposed.right, r.right), std::max(exposed.bottom, r.bottom)};
        if (ev.xexpose.count > 0) break;
        const rect area = exposed;
        exposed = {};
        event e;
        e.kind = eventkind::paint, e.area = area;
        deliver(e);
        present(area);
        break;
    }
    case ConfigureNotify:
        configured(ev.xconfigure);
        break;
    case ReparentNotify:
        parent = ev.xreparent.parent;
        break;
    case MapNotify:
        viewable = true;
        if (visible_) systemminimized(false);
        if (activates && b.popupgrab != this && !b.capturewin) grabforpopup();
        if (wantfocus) {
            wantfocus = false;
            XSetInputFocus(b.dpy, xid, RevertToParent, CurrentTime);
        }
        break;
    case UnmapNotify:
        viewable = false;
        if (visible_ && kind_ == windowkind::toplevel) systemminimized(true); // iconified by the window manager
        if (b.popupgrab == this) endpopup();
        break;
    case FocusIn:
    case FocusOut: {
        if (ev.xfocus.mode == NotifyGrab || ev.xfocus.mode == NotifyUngrab) break;
        if (ev.xfocus.detail == NotifyPointer || ev.xfocus.detail == NotifyInferior) break;
        const bool now = ev.type == FocusIn;
        if (now == active_) break;
        if (!now && kind_ == windowkind::popup) {
            endpopup();
            break;
        }
        active_ = now;
        event e;
        e.kind = now ? eventkind::activate : eventkind::deactivate;
        deliver(e);
        break;
    }
    case KeyPress:
    case KeyRelease: {
        b.lasttime = ev.xkey.time;
        char text[32];
        KeySym sym = 0;
        XLookupString(&ev.xkey, text, sizeof text, &sym, nullptr);
        const KeySym base = XLookupKeysym(&ev.xkey, 0);
        const uint8_t shift = shiftof(ev.xkey.state);
        const keyinfo k = translatekey(base, sym, shift);
        if (k.vk != 0) {
            event e;
            e.kind = ev.type == KeyPress ? eventkind::keydown : eventkind::keyup;
            e.key = k.vk, e.shift = shift;
            deliver(e);
        }
        if (ev.type == KeyPress && k.ch >= 0) {
            event e;
            e.kind = eventkind::keypress, e.ch = static_cast<uint8_t>(k.ch), e.shift = shift;
            deliver(e);
        }
        break;
    }
    case ButtonPress:
    case ButtonRelease: {
        b.lasttime = ev.xbutton.time;
        const unsigned int btn = ev.xbutton.button;
        if (btn == Button4 || btn == Button5) {
            if (ev.type == ButtonRelease) break;
            event e;
            e.kind = eventkind::wheel, e.delta = btn == Button4 ? 120 : -120;
            e.x = ev.xbutton.x, e.y = ev.xbutton.y, e.shift = shiftof(ev.xbutton.state);
            deliver(e);
            break;
        }
        if (btn < Button1 || btn > Button3) break;
        event e;
        e.kind = ev.type == ButtonPress ? eventkind::mousedown : eventkind::mouseup;
        e.button = btn == Button1 ? mousebutton::left : btn == Button2 ? mousebutton::middle : mousebutton::right;
        e.x = ev.xbutton.x, e.y = ev.xbutton.y, e.shift = shiftof(ev.xbutton.state);
        deliver(e);
        break;
    }
    case EnterNotify:
    case LeaveNotify: {
        // Crossings that a grab makes or ends move no pointer: the hover stays as it was.
        if (ev.xcrossing.mode != NotifyNormal) break;
        const bool in = ev.type == EnterNotify;
        if (in == pointerin) break;
        pointerin = in;
        b.lasttime = ev.xcrossing.time;
        event e;
        e.kind = in ? eventkind::mouseenter : eventkind::mouseleave;
        e.x = ev.xcrossing.x, e.y = ev.xcrossing.y, e.shift = shiftof(ev.xcrossing.state);
        deliver(e);
        break;
    }
    case MotionNotify: {
        b.lasttime = ev.xmotion.time;
        // Only the latest of the moves queued one after another matters.
        while (XEventsQueued(b.dpy, QueuedAlready) > 0) {
            XEvent next;
            XPeekEvent(b.dpy, &next);
            if (next.type != MotionNotify || next.xmotion.window != xid) break;
            XNextEvent(b.dpy, &ev);
        }
        event e;
        e.kind = eventkind::mousemove;
        e.x = ev.xmotion.x, e.y = ev.xmotion.y, e.shift = shiftof(ev.xmotion.state);
        deliver(e);
        break;
    }
    case PropertyNotify:
        if (ev.xproperty.atom == b.a.wm_state && kind_ == windowkind::toplevel) {
            Atom type;
            int format;
            std::string data;
            if (b.readproperty(xid, b.a.wm_state, false, type, format, data) && data.size() >= sizeof(long)) {
                long state;
                std::memcpy(&state, data.data(), sizeof state);
                if (state == IconicState)
                    systemminimized(true);
                else if (state == NormalState)
                    systemminimized(false);
            }
        }
        break;
    case ClientMessage: {
        const auto& cm = ev.xclient;
        if (cm.message_type == b.a.wm_protocols && cm.format == 32) {
            const Atom what = static_cast<Atom>(cm.data.l[0]);
            if (what == b.a.wm_delete_window) {
                event e;
                e.kind = eventkind::close;
                deliver(e);
            } else if (what == b.a.net_wm_ping) {
                XEvent reply = ev;
                reply.xclient.window = b.root;
                XSendEvent(b.dpy, b.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &reply);
            }
        } else {
            b.xdndmessage(this, cm);
        }
        break;
    }
    case SelectionNotify:
        b.xdnddata(this, ev.xselection);
        break;
    default:
        break;
    }
}

x11backend::x11backend(Display* d) : dpy(d) {
    theone = this;
    XSetErrorHandler(onxerror);
    scr = DefaultScreen(d);
    rootwidth = DisplayWidth(d, scr);
    rootheight = DisplayHeight(d, scr);
    root = RootWindow(d, scr);
    visual = DefaultVisual(d, scr);
    depth = DefaultDepth(d, scr);
    const char* names[] = {"WM_PROTOCOLS",
                           "WM_DELETE_WINDOW",
                           "WM_STATE",
                           "WM_CHANGE_STATE",
                           "_NET_WM_PING",
                           "_MOTIF_WM_HINTS",
                           "_NET_WM_NAME",
                           "_NET_WM_ICON",
                           "_NET_WM_PID",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_ABOVE",
                           "_NET_WM_STATE_HIDDEN",
                           "_NET_ACTIVE_WINDOW",
                           "_NET_WORKAREA",
                           "_NET_CURRENT_DESKTOP",
                           "_NET_SUPPORTING_WM_CHECK",
                           "UTF8_STRING",
                           "STRING",
                           "TEXT",
                           "text/plain;charset=utf-8",
                           "TARGETS",
                           "MULTIPLE",
                           "TIMESTAMP",
                           "INCR",
                           "CLIPBOARD",
                           "TOLVEX_CLIPBOARD",
                           "image/png",
                           "image/bmp",
                           "XdndAware",
                           "XdndEnter",
                           "XdndPosition",
                           "XdndStatus",
                           "XdndLeave",
                           "XdndDrop",
                           "XdndFinished",
                           "XdndSelection",
                           "XdndTypeList",
                           "XdndActionCopy",
                           "text/uri-list",
                           "TOLVEX_DROP",
                           "CARDINAL",
                           "ATOM",
                           "_NET_WM_STATE_SKIP_TASKBAR"};
    constexpr int count = sizeof names / sizeof names[0];
    static_assert(sizeof(xatoms) == count * sizeof(Atom));
    XInternAtoms(d, const_cast<char**>(names), count, False, reinterpret_cast<Atom*>(&a));

    int ev = 0, er = 0, major = 0, minor = 0;
    hasshape = XShapeQueryExtension(d, &ev, &er);
    hasshm = XShmQueryExtension(d);
    hastest = XTestQueryExtension(d, &ev, &er, &major, &minor);
    hasrender = XRenderQueryExtension(d, &ev, &er);
    // Held keys repeat as presses only, the way the system expects them.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(d, True, &supported);

    XSetWindowAttributes at{};
    at.event_mask = PropertyChangeMask;
    clipwin = XCreateWindow(d, root, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &at);
    // Every change of the CLIPBOARD's owner reaches us as an event, so that its content is asked
    // for only after it changed.
    hasfixes = XFixesQueryExtension(d, &fixesevent, &er);
    if (hasfixes)
        XFixesSelectSelectionInput(d, clipwin, a.clipboard,
                                   XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    // Changes of the work area, the current desktop and the screen size reach us as events.
    XSelectInput(d, root, PropertyChangeMask | StructureNotifyMask);
    XFlush(d);
    app::watchfd(ConnectionNumber(d), POLLIN, [](int, short) {
        if (theone) theone->dispatchevents();
    });
    // Before the loop sleeps: events that a round trip pulled into Xlib's queue (where poll()
    // cannot see them) are handled first, so that what they paint is in this round's flush.
    // (QLength reads Xlib's queue as XEventsQueued(QueuedAlready) does, without its lock: only
    // this thread uses the connection.)
    prepollhook = app::addprepollhook([] {
        if (theone && QLength(theone->dpy) > 0) theone->dispatchevents();
        return false;
    });
    // After every other hook: the round's damage goes on screen and buffered requests go out.
    flushhook = app::addprepollhook(
        [] {
            if (!theone) return false;
            theone->flush();
            return QLength(theone->dpy) > 0;
        },
        true);
}

x11backend::~x11backend() {
    app::removeprepollhook(flushhook);
    app::removeprepollhook(prepollhook);
    app::unwatchfd(ConnectionNumber(dpy));
    for (Cursor c : cursors)
        if (c) XFreeCursor(dpy, c);
    if (clipwin) XDestroyWindow(dpy, clipwin);
    XCloseDisplay(dpy);
    if (theone == this) theone = nullptr;
}

std::unique_ptr<window> x11backend::createwindow(const createparams& params) {
    return std::make_unique<xwindow>(*this, params);
}

void x11backend::flush() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t now = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    for (auto& [id, w] : windows) {
        w->putdamage(now);
        w->releaseidleshared(now);
    }
    // At rest the loop comes here twenty times a second: only new requests are sent, and
    // without the reads of XFlush (the loop polls the connection for what the server sends).
    if (NextRequest(dpy) != flushedserial) sendrequests(dpy);
    flushedserial = NextRequest(dpy);
}

void x11backend::dispatchevents() {
    while (XPending(dpy) > 0) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        handle(ev);
    }
}

bool x11backend::waitevents(int timeoutms) {
    XFlush(dpy);
    if (XPending(dpy) == 0) {
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        if (poll(&p, 1, std::max(timeoutms, 0)) <= 0) return false;
        if (XPending(dpy) == 0) return false;
    }
    dispatchevents();
    return true;
}

void x11backend::handle(XEvent& ev) {
    if (!trays.empty() && traytake(ev)) return;
    if (hasfixes && ev.type == fixesevent + XFixesSelectionNotify) {
        if (reinterpret_cast<const XFixesSelectionNotifyEvent&>(ev).selection == a.clipboard) ++clipserial;
        return;
    }
    switch (ev.type) {
    case SelectionRequest:
        selectionrequest(ev.xselectionrequest);
        return;
    case SelectionClear:
        if (ev.xselectionclear.window == clipwin && ev.xselectionclear.selection == a.clipboard) {
            ownclip = false;
            clip.clear();
        }
        return;
    case ConfigureNotify:
        if (ev.xconfigure.window == root) {
            const bool resized = ev.xconfigure.width != rootwidth || ev.xconfigure.height != rootheight;
            rootwidth = std::max(ev.xconfigure.width, 1);
            rootheight = std::max(ev.xconfigure.height, 1);
            workareavalid = false;
            if (resized) screenchanged();
            return;
        }
        break;
    case PropertyNotify:
        if (ev.xproperty.window == root) {
            if (ev.xproperty.atom == a.net_workarea || ev.xproperty.atom == a.net_current_desktop) {
                // Only a work area of another size moves windows: a switch of desktops, with the
                // same area, leaves a window where the user put it.
                const rect before = workarea();
                workareavalid = false;
                if (workarea() != before) screenchanged();
            }
            return;
        }
        if (!windows.count(ev.xproperty.window)) {
            propertynotify(ev.xproperty);
            return;
        }
        break;
    case ButtonPress:
        // A press that is not on the open pop-up ends it; the press itself goes on to its window.
        if (popupgrab) {
            xwindow* p = popupgrab;
            const int x = ev.xbutton.x_root, y = ev.xbutton.y_root;
            const rect r = p->bounds();
            const bool inside = ev.xbutton.window == p->xid && x >= r.left && y >= r.top && x < r.right && y < r.bottom;
            if (!inside) {
                p->endpopup();
                if (ev.xbutton.window == p->xid) return; // outside all our windows
            }
        }
        break;
    default:
        break;
    }
    auto it = windows.find(ev.xany.window);
    if (it != windows.end()) it->second->onevent(ev);
}

bool x11backend::wmrunning() {
    Atom type;
    int format;
    std::string data;
    if (!readproperty(root, a.net_supporting_wm_check, false, type, format, data) || data.size() < sizeof(long))
        return false;
    long id;
    std::memcpy(&id, data.data(), sizeof id);
    // The check window must exist and point at itself; a stale property after a crash does not.
    std::string self;
    return readproperty(static_cast<Window>(id), a.net_supporting_wm_check, false, type, format, self) && self == data;
}

Cursor x11backend::standardcursor(cursorshape s) {
    static constexpr unsigned int shapes[] = {XC_left_ptr, XC_hand2, XC_xterm,    XC_watch,
                                              XC_fleur,    XC_hand1, XC_crosshair};
    const auto i = std::min<size_t>(static_cast<size_t>(s), 6);
    if (!cursors[i]) cursors[i] = XCreateFontCursor(dpy, shapes[i]);
    return cursors[i];
}

point x11backend::cursorpos() {
    Window r, c;
    int rx = 0, ry = 0, wx, wy;
    unsigned int mask;
    XQueryPointer(dpy, root, &r, &c, &rx, &ry, &wx, &wy, &mask);
    return {rx, ry};
}

void x11backend::setcursorpos(int x, int y) {
    XWarpPointer(dpy, None, root, 0, 0, 0, 0, x, y);
    XFlush(dpy);
}

void x11backend::sendbutton(mousebutton button, bool down) {
    if (!hastest) return;
    const unsigned int b = button == mousebutton::left ? 1 : button == mousebutton::middle ? 2 : 3;
    XTestFakeButtonEvent(dpy, b, down ? True : False, CurrentTime);
    XFlush(dpy);
}

rect x11backend::workarea() {
    if (!workareavalid) {
        workareacache = readworkarea();
        workareavalid = true;
    }
    return workareacache;
}

rect x11backend::readworkarea() {
    const rect whole{0, 0, screenwidth(), screenheight()};
    Atom type;
    int format;
    std::string data;
    if (!readproperty(root, a.net_workarea, false, type, format, data) || format != 32) return whole;
    const size_t count = data.size() / sizeof(long);
    if (count < 4) return whole;
    size_t desktop = 0;
    std::string cur;
    if (readproperty(root, a.net_current_desktop, false, type, format, cur) && cur.size() >= sizeof(long)) {
        long d;
        std::memcpy(&d, cur.data(), sizeof d);
        if (d >= 0 && static_cast<size_t>(d) * 4 + 4 <= count) desktop = static_cast<size_t>(d);
    }
    long v[4];
    std::memcpy(v, data.data() + desktop * 4 * sizeof(long), sizeof v);
    if (v[2] <= 0 || v[3] <= 0) return whole;
    const rect r = intersect(rect{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[0] + v[2]),
                                  static_cast<int>(v[1] + v[3])},
                             whole);
    return r.empty() ? whole : r;
}

bool x11backend::capturescreen(const rect& r, bitmap& out) {
    bitmap shot(r.width(), r.height());
    if (shot.width() != r.width() || shot.height() != r.height()) return false;
    shot.clear(0);
    const rect part = intersect(r, rect{0, 0, screenwidth(), screenheight()});
    if (!part.empty()) {
        XImage* img = XGetImage(dpy, root, part.left, part.top, static_cast<unsigned>(part.width()),
                                static_cast<unsigned>(part.height()), AllPlanes, ZPixmap);
        if (!img) return false;
        frompixels(img, shot, part.left - r.left, part.top - r.top);
        XDestroyImage(img);
    }
    out = std::move(shot);
    return true;
}

void x11backend::topixels(const bitmap& src, const rect& r, XImage* img, int destx, int desty) const {
    const bool fast = bgrx32(img);
    const unsigned rs = maskshift(img->red_mask), gs = maskshift(img->green_mask), bs = maskshift(img->blue_mask);
    const unsigned long rm = img->red_mask >> rs, gm = img->green_mask >> gs, bm = img->blue_mask >> bs;
    for (int y = r.top; y < r.bottom; ++y) {
        const uint8_t* s = src.row(y) + r.left * 3;
        if (fast) {
            auto* d = reinterpret_cast<uint8_t*>(img->data) +
                      static_cast<size_t>(desty + y - r.top) * img->bytes_per_line + static_cast<size_t>(destx) * 4;
            for (int x = r.left; x < r.right; ++x, s += 3, d += 4)
                d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 0;
        } else {
            for (int x = r.left; x < r.right; ++x, s += 3) {
                const unsigned long px = (((s[2] * rm + 127) / 255) << rs) | (((s[1] * gm + 127) / 255) << gs) |
                                         (((s[0] * bm + 127) / 255) << bs);
                XPutPixel(img, destx + x - r.left, desty + y - r.top, px);
            }
        }
    }
}

bool x11backend::topixelschanged(const bitmap& src, const rect& r, XImage* img, std::vector<rect>& changed) const {
    if (!bgrx32(img)) return false;
    const auto packed = [](const uint8_t* s) {
        return static_cast<uint32_t>(s[0]) | static_cast<uint32_t>(s[1]) << 8 | static_cast<uint32_t>(s[2]) << 16;
    };
    const auto held = [](const uint8_t* d) {
        uint32_t v;
        std::memcpy(&v, d, sizeof v);
        return v;
    };
    // A row's changed span joins the rectangle above it when the pixels that adds cost less
    // than a request of its own (its header and the server's work for it).
    constexpr long requestpixels = 256;
    rect open{};
    const int n = r.width();
    for (int y = r.top; y < r.bottom; ++y) {
        const uint8_t* s = src.row(y) + static_cast<size_t>(r.left) * 3;
        uint8_t* d = reinterpret_cast<uint8_t*>(img->data) + static_cast<size_t>(y) * img->bytes_per_line +
                     static_cast<size_t>(r.left) * 4;
        int first = 0;
        while (first < n && held(d + first * 4) == packed(s + first * 3))
            ++first;
        if (first == n) continue;
        int end = n; // the pixel at first differs, so this stops after it
        while (held(d + (end - 1) * 4) == packed(s + (end - 1) * 3))
            --end;
        for (int x = first; x < end; ++x) {
            const uint32_t v = packed(s + x * 3);
            std::memcpy(d + x * 4, &v, sizeof v);
        }
        const rect span{r.left + first, y, r.left + end, y + 1};
        if (!open.empty()) {
            const rect joined{std::min(open.left, span.left), open.top, std::max(open.right, span.right), span.bottom};
            const long grows =
                static_cast<long>(joined.width()) * joined.height() - static_cast<long>(open.width()) * open.height();
            if (grows <= span.width() + requestpixels) {
                open = joined;
                continue;
            }
            changed.push_back(open);
        }
        open = span;
    }
    if (!open.empty()) changed.push_back(open);
    return true;
}

void x11backend::frompixels(XImage* img, bitmap& out, int destx, int desty) const {
    const bool fast = bgrx32(img);
    const unsigned rs = maskshift(img->red_mask), gs = maskshift(img->green_mask), bs = maskshift(img->blue_mask);
    const unsigned long rm = std::max(img->red_mask >> rs, 1UL), gm = std::max(img->green_mask >> gs, 1UL),
                        bm = std::max(img->blue_mask >> bs, 1UL);
    for (int y = 0; y < img->height; ++y) {
        uint8_t* d = out.row(desty + y) + static_cast<size_t>(destx) * 3;
        if (fast) {
            const auto* s = reinterpret_cast<const uint8_t*>(img->data) + static_cast<size_t>(y) * img->bytes_per_line;
            for (int x = 0; x < img->width; ++x, s += 4, d += 3)
                d[0] = s[0], d[1] = s[1], d[2] = s[2];
        } else {
            for (int x = 0; x < img->width; ++x, d += 3) {
                const unsigned long px = XGetPixel(img, x, y);
                d[2] = static_cast<uint8_t>(((px >> rs) & rm) * 255 / rm);
                d[1] = static_cast<uint8_t>(((px >> gs) & gm) * 255 / gm);
                d[0] = static_cast<uint8_t>(((px >> bs) & bm) * 255 / bm);
            }
        }
    }
}

bool x11backend::readproperty(Window w, Atom prop, bool del, Atom& type, int& format, std::string& data) {
    data.clear();
    long offset = 0;
    for (;;) {
        unsigned char* chunk = nullptr;
        unsigned long items = 0, after = 0;
        lasterror = 0;
        const int r = XGetWindowProperty(dpy, w, prop, offset, 1 << 20, False, AnyPropertyType, &type, &format, &items,
                                         &after, &chunk);
        if (r != Success || lasterror != 0 || type == None) {
            if (chunk) XFree(chunk);
            return false;
        }
        // Format-32 items arrive as longs on the client side.
        const size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
        if (data.size() + items * unit > maxclipboardbytes) {
            XFree(chunk);
            if (del) XDeleteProperty(dpy, w, prop);
            return false;
        }
        data.append(reinterpret_cast<const char*>(chunk), items * unit);
        XFree(chunk);
        // Offsets count 32-bit units of the property as the server stores it.
        offset += static_cast<long>(items * static_cast<size_t>(format) / 32);
        if (after == 0) break;
    }
    if (del) XDeleteProperty(dpy, w, prop);
    return true;
}

bool x11backend::waitfor(XEvent& out, int timeoutms, bool (*pick)(const XEvent&, const void*), const void* arg) {
    struct ctx {
        bool (*pick)(const XEvent&, const void*);
        const void* arg;
    } c{pick, arg};
    auto pred = [](Display*, XEvent* ev, XPointer p) -> Bool {
        auto* k = reinterpret_cast<ctx*>(p);
        return k->pick(*ev, k->arg) ? True : False;
    };
    XFlush(dpy);
    const int step = 20;
    for (int waited = 0;; waited += step) {
        if (XCheckIfEvent(dpy, &out, pred, reinterpret_cast<XPointer>(&c))) {
            return true;
        }
        if (waited >= timeoutms) break;
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, step);
    }
    return false;
}

std::unique_ptr<backend> makex11(const std::string& display) {
    if (theone) return nullptr; // one connection at a time
    Display* d = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    if (!d) return nullptr;
    return std::make_unique<x11backend>(d);
}

} // namespace plat::win::detail

namespace plat::win::detail {
rect x11backend::boundsof(const xwindow* w) {
    return w->bounds();
}
bool x11backend::acceptsfiles(const xwindow* w) {
    return w->acceptsfiles;
}
Window x11backend::idof(const xwindow* w) {
    return w->xid;
}
void x11backend::deliverto(xwindow* w, const event& e) {
    w->deliver(e);
}
} // namespace plat::win::detail
