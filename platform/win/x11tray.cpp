// The X11 tray icon over the freedesktop system tray protocol: an XEmbed client window that the
// owner of _NET_SYSTEM_TRAY_S<screen> takes in when asked with a dock request.
#include "platform/win/x11.h"

#include "platform/app/app.h"
#include "platform/gfx/canvas.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>

namespace plat::win::detail {

namespace {

// The value of data.l[1] that makes a _NET_SYSTEM_TRAY_OPCODE message a dock request.
constexpr long opcodedock = 0;
// The size a window is created with and the minimum it asks for; the tray's real size arrives
// later as a ConfigureNotify.
constexpr int iconside = 32;
constexpr uint32_t hoverms = 600; // the pointer rests this long before the tip shows

} // namespace

// Sending a dock request proves nothing: docked_ turns true when a ReparentNotify shows a parent
// other than the root. The object outlives its window, since take() and dock() may destroy xid and
// create another, so a value from nativeid() can go stale.
class xtrayicon final : public trayicon {
public:
    xtrayicon(x11backend& owner, const picture32& icon, const std::string& tip) : b(owner) {
        Display* d = b.dpy;
        // For screen 0 this gives _NET_SYSTEM_TRAY_S0.
        const std::string selname = "_NET_SYSTEM_TRAY_S" + std::to_string(b.scr);
        selection = XInternAtom(d, selname.c_str(), False);
        opcode = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
        manageratom = XInternAtom(d, "MANAGER", False);
        xembedinfo = XInternAtom(d, "_XEMBED_INFO", False);
        trayvisual = XInternAtom(d, "_NET_SYSTEM_TRAY_VISUAL", False);
        icon_ = icon;
        // The tip must be set before createwindow(), which writes it to the new window through
        // settip().
        tip_ = traytip(tip);
        createwindow();
        b.trays.push_back(this);
        // With no tray running this does nothing, and the icon waits undocked until take() hears a
        // manager announce itself.
        dock();
    }

    ~xtrayicon() override {
        hidetip();
        // Leaving the list is what makes traytake() skip this icon if it is deleted while an event
        // is still being handed round.
        b.trays.erase(std::find(b.trays.begin(), b.trays.end(), this));
        destroywindow();
        // Sends the window's destruction now rather than with some later request.
        XFlush(b.dpy);
    }

    void modify(const picture32& icon, const std::string& tip) override {
        icon_ = icon;
        const std::string next = traytip(tip);
        if (next != tip_) {
            tip_ = next;
            settip();
        }
        paint();
        XFlush(b.dpy);
    }

    bool docked() const override { return docked_; }
    unsigned long nativeid() const override { return xid; }

    // Events about the icon window, the manager's window and the root's manager announcements.
    bool take(XEvent& ev) {
        // A new manager announces itself on the root with its selection atom in data.l[1];
        // comparing it ignores managers of other selections.
        if (ev.type == ClientMessage && ev.xclient.window == b.root && ev.xclient.message_type == manageratom &&
            static_cast<Atom>(ev.xclient.data.l[1]) == selection) {
            if (!docked_) dock();
            return false; // other icons hear it too
        }
        // Icons in the same tray share this window, so each of them has to see its DestroyNotify.
        if (manager != 0 && ev.xany.window == manager) {
            if (ev.type == DestroyNotify) {
                manager = 0;
                setdocked(false);
            }
            return true;
        }
        // A late event for a window that dock() replaced carries the old id and stops here, so its
        // DestroyNotify is not mistaken for the loss of the new window.
        if (ev.xany.window != xid) return false;
        switch (ev.type) {
        case ReparentNotify:
            // Back under the root means the tray let the icon go; another parent means it was
            // taken in.
            setdocked(ev.xreparent.parent != b.root);
            break;
        case DestroyNotify:
            // The manager destroyed the icon as it went: a fresh window waits for the next one.
            xid = 0;
            // With xid already 0 this skips XDestroyWindow, which would raise BadWindow on a
            // window that is gone, but still frees the GC and the colormap.
            destroywindow();
            createwindow();
            // Must come before dock(), which changes the visual only while docked_ is false.
            setdocked(false);
            dock();
            break;
        case ConfigureNotify:
            // A mere move also sends ConfigureNotify and needs no repaint.
            if (ev.xconfigure.width != width || ev.xconfigure.height != height) {
                width = ev.xconfigure.width, height = ev.xconfigure.height;
                paint();
            }
            break;
        case Expose:
            // The count tells how many Expose events still follow; paint() redraws the whole
            // window, so the last one is enough.
            if (ev.xexpose.count == 0) paint();
            break;
        case EnterNotify:
            // Trays show no tips of their own: the icon shows its tip after a hover.
            if (hovertimer == 0 && !tipwindow)
                hovertimer = plat::app::settimer(hoverms, false, [this] {
                    // The timer has fired: clearing its id lets a later hover start another and
                    // keeps hidetip() from killing a spent one.
                    hovertimer = 0;
                    showtip();
                });
            break;
        case LeaveNotify:
        case ButtonPress:
            // This also cancels a hover still being timed, so the tip does not open during a
            // click.
            hidetip();
            break;
        case ButtonRelease:
            // A click handler may delete this icon, so no member may be touched after click()
            // returns.
            if (ev.xbutton.button == Button1)
                click(mousebutton::left);
            else if (ev.xbutton.button == Button3)
                click(mousebutton::right);
            break;
        default:
            break;
        }
        return true;
    }

private:
    // Expects xid, gc and colormap to be empty, as destroywindow() leaves them; otherwise the old
    // ones would leak. The visual comes from argb, which dock() sets.
    void createwindow() {
        Display* d = b.dpy;
        XSetWindowAttributes at{};
        at.event_mask =
            ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask;
        width = height = iconside;
        if (argb != nullptr) {
            // The tray composites the icon through its alpha: the window starts clear.
            colormap = XCreateColormap(d, b.root, argb, AllocNone);
            // A window whose depth differs from its parent's needs its own colormap and border
            // pixel, or the server refuses it with BadMatch.
            at.colormap = colormap;
            at.background_pixel = 0;
            at.border_pixel = 0;
            xid = XCreateWindow(d, b.root, 0, 0, iconside, iconside, 0, 32, InputOutput, argb,
                                CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &at);
        } else {
            // The tray's own background shows through where the icon is transparent.
            at.background_pixmap = ParentRelative;
            // ParentRelative requires the same depth as the parent, hence the copied depth and
            // visual.
            xid = XCreateWindow(d, b.root, 0, 0, iconside, iconside, 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWBackPixmap | CWEventMask, &at);
        }
        // A GC works only with drawables of the depth it was made for, so it is made and freed
        // along with the window.
        gc = XCreateGC(d, xid, 0, nullptr);
        // XEmbed version 0, mapped once embedded.
        long info[2] = {0, 1};
        // Xlib takes format 32 data as an array of long, even where long has 64 bits.
        XChangeProperty(d, xid, xembedinfo, xembedinfo, 32, PropModeReplace, reinterpret_cast<unsigned char*>(info), 2);
        // Without a minimum size some trays give the icon a single pixel of width.
        XSizeHints hints{};
        hints.flags = PMinSize | PBaseSize;
        hints.min_width = hints.min_height = hints.base_width = hints.base_height = iconside;
        XSetWMNormalHints(d, xid, &hints);
        XClassHint ch;
        std::string name = "tolvex", cls = "Tolvex";
        ch.res_name = name.data();
        ch.res_class = cls.data();
        XSetClassHint(d, xid, &ch);
        settip();
    }

    // A hint pop-up with the tip, below the icon or above it at the bottom of the screen.
    void showtip() {
        // The tray may have dropped the icon while the hover was being timed.
        if (tip_.empty() || !xid || !docked_) return;
        font f;
        f.name = "Tahoma";
        f.size = 8;
        // The text has to be measured before the tip window exists, so a one-pixel bitmap carries
        // the canvas.
        bitmap scratch(1, 1);
        canvas measure(scratch);
        measure.font = f;
        // The margins match the text's position at (4, 2): 4 pixels on each side, 2 above and 2
        // below.
        const int w = measure.textwidth(tip_) + 8, h = measure.textheight(tip_) + 4;
        int x = 0, y = 0;
        Window child = 0;
        // The icon sits inside the tray's windows, so its own position says nothing about the
        // screen; the server translates it to root coordinates.
        XTranslateCoordinates(b.dpy, xid, b.root, 0, 0, &x, &y, &child);
        const int screenw = DisplayWidth(b.dpy, b.scr), screenh = DisplayHeight(b.dpy, b.scr);
        // On a screen 1080 high, an icon at y 1050 with height 24 and a tip 17 high would end at
        // 1093, so the tip goes to 1050 - 17 - 2 = 1031.
        y = y + height + 2 + h <= screenh ? y + height + 2 : y - h - 2;
        // The inner max keeps the upper bound from going below 0, which std::clamp does not allow;
        // a tip wider than the screen starts at its left edge.
        x = std::clamp(x, 0, std::max(0, screenw - w));
        createparams p;
        p.kind = windowkind::popup;
        p.activates = false;
        p.classname = "TrayTip";
        p.title = tip_;
        p.bounds = {x, y, x + w, y + h};
        // The qualified name matters: plain createwindow would find this class's own method.
        tipwindow = plat::win::createwindow(p);
        if (!tipwindow) return;
        canvas c(tipwindow->buffer());
        c.font = f;
        c.brush.color = rgb(255, 255, 225);
        c.pen.color = rgb(0, 0, 0);
        c.rectangle(0, 0, w, h);
        c.brush.style = brushstyle::clear;
        c.textout(4, 2, tip_);
        tipwindow->presentall();
        tipwindow->show();
    }

    void hidetip() {
        if (hovertimer != 0) plat::app::killtimer(hovertimer);
        hovertimer = 0;
        tipwindow.reset();
    }

    // Each handle is checked and then cleared, so this also works on a half-empty state. argb
    // stays, and the next createwindow() uses it again.
    void destroywindow() {
        hidetip();
        if (gc) XFreeGC(b.dpy, gc);
        gc = nullptr;
        if (xid) XDestroyWindow(b.dpy, xid);
        xid = 0;
        if (colormap) XFreeColormap(b.dpy, colormap);
        colormap = 0;
    }

    // The 32-bit visual with alpha that the manager names, if it names one the screen has.
    Visual* managervisual(Window owner) {
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        VisualID id = 0;
        if (XGetWindowProperty(b.dpy, owner, trayvisual, 0, 1, False, XA_VISUALID, &type, &format, &n, &after, &data) ==
                Success &&
            data != nullptr) {
            // Format 32 items come back as longs. A missing property or one of another type gives
            // no items, so id stays 0 and the screen's own visual is used.
            if (format == 32 && n == 1) id = static_cast<VisualID>(*reinterpret_cast<unsigned long*>(data));
            XFree(data);
        }
        if (id == 0) return nullptr;
        XVisualInfo want{};
        want.visualid = id;
        want.screen = b.scr;
        int count = 0;
        XVisualInfo* found = XGetVisualInfo(b.dpy, VisualIDMask | VisualScreenMask, &want, &count);
        Visual* v = nullptr;
        // paintargb() packs pixels as alpha, red, green, blue from the top byte down, so only a
        // visual with exactly these masks will do.
        if (found != nullptr && count > 0 && found[0].depth == 32 && found[0].c_class == TrueColor &&
            found[0].red_mask == 0xFF0000 && found[0].green_mask == 0xFF00 && found[0].blue_mask == 0xFF)
            v = found[0].visual;
        // This frees the list alone; the Visual belongs to the display and stays valid.
        if (found != nullptr) XFree(found);
        return v;
    }

    void settip() {
        XChangeProperty(b.dpy, xid, b.a.net_wm_name, b.a.utf8_string, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(tip_.data()), static_cast<int>(tip_.size()));
    }

    // Asks the selection owner, if there is one, to take the icon in.
    void dock() {
        Display* d = b.dpy;
        const Window owner = XGetSelectionOwner(d, selection);
        // No tray is running; the MANAGER message in take() leads back here.
        if (owner == 0) return;
        // A window of another visual cannot be changed: it is made afresh for the manager's.
        if (Visual* v = managervisual(owner); v != argb && !docked_) {
            // Null counts as a visual here too: a manager that names none brings an icon with an
            // alpha visual back to the screen's own.
            destroywindow();
            argb = v;
            createwindow();
        }
        manager = owner;
        // Its end reaches us as a DestroyNotify.
        XSelectInput(d, manager, StructureNotifyMask);
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = manager;
        ev.xclient.message_type = opcode;
        ev.xclient.format = 32;
        // The request carries a timestamp, the opcode and the window to embed, in that order.
        ev.xclient.data.l[0] = static_cast<long>(b.lasttime);
        ev.xclient.data.l[1] = opcodedock;
        ev.xclient.data.l[2] = static_cast<long>(xid);
        XSendEvent(d, manager, False, NoEventMask, &ev);
        XFlush(d);
    }

    void setdocked(bool on) {
        // Losing a tray can be reported twice, by the manager's DestroyNotify and by the icon's
        // own; dockchanged() runs once.
        if (on == docked_) return;
        docked_ = on;
        dockchanged(on);
    }

    // The picture fitted into the window and centred; pixels under half opacity stay the tray's.
    void paint() {
        // A positive size also keeps the divisions by w and h below from dividing by zero, as
        // fitted() then gives at least 1 for both.
        if (!xid || width <= 0 || height <= 0) return;
        Display* d = b.dpy;
        // Clearing comes first so that an invalid picture leaves an empty window, and the last
        // picture does not show through the new one's transparent parts.
        XClearWindow(d, xid);
        if (!icon_.valid()) return;
        if (argb != nullptr) {
            paintargb();
            return;
        }
        int left = 0, top = 0, w = 0, h = 0;
        fitted(left, top, w, h);
        bitmap pixels(w, h);
        // The loop writes w by h pixels, so a bitmap of another size must not reach it.
        if (pixels.width() != w || pixels.height() != h) return;
        // One bit per pixel, rows rounded up to whole bytes: a width of 22 takes 3.
        const int stride = (w + 7) / 8;
        std::string mask(static_cast<size_t>(stride) * h, '\0');
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Takes the nearest source pixel: for a picture 16 wide drawn 32 wide, x 5 reads
                // column 5 * 16 / 32 = 2.
                const uint32_t px = icon_.pixels[static_cast<size_t>(y * icon_.height / h) * icon_.width +
                                                 static_cast<size_t>(x * icon_.width / w)];
                uint8_t* out = pixels.row(y) + x * 3;
                out[0] = static_cast<uint8_t>(px), out[1] = static_cast<uint8_t>(px >> 8),
                out[2] = static_cast<uint8_t>(px >> 16);
                // X bitmap data puts the leftmost pixel in the lowest bit: x 10 sets bit 2 of byte
                // 1.
                if ((px >> 24) >= 128) mask[static_cast<size_t>(y) * stride + x / 8] |= static_cast<char>(1 << (x % 8));
            }
        XImage* img = XCreateImage(d, b.visual, static_cast<unsigned>(b.depth), ZPixmap, 0, nullptr,
                                   static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
        if (!img) return;
        // Allocated with calloc because XDestroyImage releases the data with free.
        img->data = static_cast<char*>(calloc(static_cast<size_t>(img->bytes_per_line) * h, 1));
        if (!img->data) {
            XDestroyImage(img);
            return;
        }
        b.topixels(pixels, rect{0, 0, w, h}, img, 0, 0);
        Pixmap clip = XCreateBitmapFromData(d, xid, mask.data(), static_cast<unsigned>(w), static_cast<unsigned>(h));
        XSetClipMask(d, gc, clip);
        // The mask covers only the picture, so its origin moves to where the picture is drawn.
        XSetClipOrigin(d, gc, left, top);
        XPutImage(d, xid, gc, img, 0, 0, left, top, static_cast<unsigned>(w), static_cast<unsigned>(h));
        // The GC is kept for later paints, so the mask must not stay on it.
        XSetClipMask(d, gc, 0);
        XFreePixmap(d, clip);
        XDestroyImage(img);
    }

    // The picture scaled to fit, centred, with its alpha premultiplied as compositors take it.
    void paintargb() {
        Display* d = b.dpy;
        XImage* img = XCreateImage(d, argb, 32, ZPixmap, 0, nullptr, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 32, 0);
        if (!img) return;
        // Zeroed pixels are fully transparent, which leaves the margins around the picture clear.
        img->data = static_cast<char*>(calloc(static_cast<size_t>(img->bytes_per_line) * height, 1));
        if (!img->data) {
            XDestroyImage(img);
            return;
        }
        int left = 0, top = 0, w = 0, h = 0;
        fitted(left, top, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t px = icon_.pixels[static_cast<size_t>(y * icon_.height / h) * icon_.width +
                                                 static_cast<size_t>(x * icon_.width / w)];
                const uint32_t a = px >> 24;
                // Scales a colour by alpha, rounded to nearest: 200 at alpha 128 gives (25600 +
                // 127) / 255 = 100. Alpha 255 leaves it unchanged.
                const auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
                XPutPixel(img, left + x, top + y,
                          a << 24 | pre(px >> 16 & 0xFF) << 16 | pre(px >> 8 & 0xFF) << 8 | pre(px & 0xFF));
            }
        XPutImage(d, xid, gc, img, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XDestroyImage(img);
    }

    // Where the picture goes: the largest size of its proportions in the window, centred.
    void fitted(int& left, int& top, int& w, int& h) const {
        // A 64 by 32 picture in a window of 32 by 24 gets side 24, so it is drawn 24 by 12 at left
        // 4, top 6. The lower limit of 1 keeps very thin pictures from vanishing.
        const int side = std::min(width, height);
        w = side, h = side;
        if (icon_.width > icon_.height)
            h = std::max(1, static_cast<int>(int64_t{side} * icon_.height / icon_.width));
        else if (icon_.height > icon_.width)
            w = std::max(1, static_cast<int>(int64_t{side} * icon_.width / icon_.height));
        left = (width - w) / 2, top = (height - h) / 2;
    }

    // Used up to the end of the destructor, so the backend must outlive its icons.
    x11backend& b;
    Visual* argb = nullptr; // the manager's visual with alpha; none: the screen's own
    Colormap colormap = 0;
    Atom trayvisual = 0;
    // A manager of 0 means that no tray is known.
    Window xid = 0, manager = 0;
    GC gc = nullptr;
    Atom selection = 0, opcode = 0, manageratom = 0, xembedinfo = 0;
    int width = iconside, height = iconside;
    bool docked_ = false;
    int hovertimer = 0;
    std::unique_ptr<window> tipwindow;
};

std::unique_ptr<trayicon> x11backend::addtrayicon(const picture32& icon, const std::string& tip) {
    // The caller owns the icon; trays holds a plain pointer that the destructor removes.
    return std::make_unique<xtrayicon>(*this, icon, tip);
}

bool x11backend::traytake(XEvent& ev) {
    bool taken = false;
    // A copy: a click handler may delete icons.
    for (xtrayicon* t : std::vector<xtrayicon*>(trays))
        if (std::find(trays.begin(), trays.end(), t) != trays.end()) taken = t->take(ev) || taken;
    // True if at least one icon claimed the event. take() stands first in the || above, so an
    // earlier claim does not keep the remaining icons from seeing it.
    return taken;
}

} // namespace plat::win::detail
