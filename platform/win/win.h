// Native windows and the screen: one interface over an X11 and a headless back end.
// Windows are borderless; the system draws everything into each window's back buffer and
// marks areas of it with present(); the event loop puts what was marked on screen once per
// round, just before it waits. Input arrives at the window's handler
// with the designed codes (virtual keys, Windows-1252 characters, wheel steps of 120).
// Everything here runs on the user-interface thread.
#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/gfx/region.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::win {

// The largest window side the X protocol carries. Sizes clamp to 1..maxwindowside and further to
// what a back buffer can hold (maxbitmapside a side, maxbitmappixels in all).
constexpr int maxwindowside = 32767;

enum class windowkind : uint8_t {
    toplevel, // borderless top-level window with a task-bar entry
    popup,    // override-redirect window for menus, drop-down lists and hints
    message   // hidden window that only receives messages
};

enum class mousebutton : uint8_t { left = 0, right = 1, middle = 2 };

// Modifier and button state carried by input events.
enum shiftflags : uint8_t {
    ssshift = 1,
    ssalt = 2,
    ssctrl = 4,
    ssleft = 8,
    ssright = 16,
    ssmiddle = 32,
};

// Virtual-key codes of the keys the system looks at.
namespace vk {
constexpr int back = 8, tab = 9, clear = 12, enter = 13, shift = 16, control = 17, menu = 18, pause = 19, capital = 20,
              escape = 27, space = 32, prior = 33, next = 34, end = 35, home = 36, left = 37, up = 38, right = 39,
              down = 40, insert = 45, del = 46, lwin = 91, rwin = 92, apps = 93, numpad0 = 96, multiply = 106,
              add = 107, subtract = 109, decimal = 110, divide = 111, f1 = 112, f24 = 135, numlock = 144, scroll = 145;
}

enum class eventkind : uint8_t {
    paint,       // area: bring this part of the back buffer up to date; it goes on screen afterwards
    resize,      // width, height: the window's new client size (the back buffer has it already)
    move,        // x, y: the window's new screen position
    mousedown,   // button, x, y (client), shift
    mouseup,     // button, x, y, shift
    mousemove,   // x, y, shift
    wheel,       // delta (120 per notch, positive away from the user), x, y (client), shift
    keydown,     // key (virtual-key code), shift
    keyup,       // key, shift
    keypress,    // ch (Windows-1252 byte; Ctrl+letter gives 1..26)
    activate,    // the window became the active one
    deactivate,  // the window lost the activation
    close,       // the window manager (or the user through it) asks the window to close
    dropfiles,   // files, x, y (client): files dropped on the window
    capturelost, // the window lost an explicit capture to another window
    mouseenter,  // x, y (client), shift: the pointer came into the window
    mouseleave,  // x, y (client), shift: the pointer left the window
    // The user or the window manager minimised or restored the window; the program's own
    // minimize and restore calls do not report it.
    minimized,
    restored
};

struct event {
    eventkind kind = eventkind::paint;
    int x = 0, y = 0;
    int width = 0, height = 0;
    mousebutton button = mousebutton::left;
    uint8_t shift = 0;
    int key = 0;
    uint8_t ch = 0;
    int delta = 0;
    rect area;
    std::vector<std::string> files;
};

class window;
using eventhandler = std::function<void(window& w, const event& e)>;

enum class cursorshape : uint8_t { arrow, hand, ibeam, busy, size, drag, cross, custom };

// A picture with alpha: 0xAARRGGBB per pixel, rows top-down, alpha not premultiplied.
struct picture32 {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    bool valid() const { return width > 0 && height > 0 && pixels.size() == static_cast<size_t>(width) * height; }
};

struct createparams {
    windowkind kind = windowkind::toplevel;
    std::string classname = "TVirtualForm"; // the system's own name of the kind of window
    std::string title;
    rect bounds{0, 0, 100, 100};
    window* owner = nullptr; // pop-ups and dialogs stay above their owner
    // A pop-up takes the activation when it shows, and a press outside it takes it away again
    // (it hears deactivate); off, it never takes the keyboard or the mouse (hints).
    bool activates = true;
};

class window {
public:
    virtual ~window() = default;
    window(const window&) = delete;
    window& operator=(const window&) = delete;

    windowkind kind() const { return kind_; }
    void sethandler(eventhandler h) { handler_ = std::move(h); }

    virtual void settitle(const std::string& title) = 0;
    // The task-bar and switcher icon; an invalid picture removes it.
    virtual void seticon(const picture32& icon) = 0;

    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool visible() const = 0;
    // Screen rectangle of the window; setbounds moves and sizes together (sizes clamp to the
    // minimum size, to 1..maxwindowside and to what the back buffer can hold: the width to
    // maxbitmapside, then the height to maxbitmapside and maxbitmappixels / width). When
    // memory for the buffer runs out the size stays as it was (no resize event).
    virtual rect bounds() const = 0;
    virtual void setbounds(const rect& r) = 0;
    virtual void setminsize(int width, int height) = 0;
    virtual void setstayontop(bool on) = 0;
    virtual bool stayontop() const = 0;
    // Off by default: the window has a task-bar button. On, the task bar leaves it out.
    virtual void setskiptaskbar(bool on) = 0;
    virtual bool skiptaskbar() const = 0;
    virtual void minimize() = 0;
    virtual void restore() = 0;
    virtual bool minimized() const = 0;
    // Activates the window and brings it to the front (best effort under a window manager).
    virtual void activate() = 0;
    virtual bool active() const = 0;
    // Embeds the window in another one (nullptr: top level again).
    virtual void setparent(window* parent) = 0;

    // The back buffer, always the window's client size; draw into it at any time.
    bitmap& buffer() { return buffer_; }
    // Marks an area of the back buffer for the screen: it joins the window's damage region,
    // which the event loop's pre-poll flush puts on screen in one go (clipped to the window).
    void present(const rect& r);
    void present(region r);
    void presentall() { present(rect{0, 0, buffer_.width(), buffer_.height()}); }
    // What was presented and is not on screen yet.
    const region& damage() const { return damage_; }
    // Moves the pixels of area (client coordinates) by dx, dy in the back buffer and on screen
    // together, without sending them again. Pixels moved out of area are dropped; the part of
    // area that nothing moved into keeps its old pixels, for the caller to paint and present.
    // Damage not yet on screen moves with its pixels.
    void scroll(const rect& area, int dx, int dy);

    // The window keeps only the pixels of the region (client coordinates); cleared, the
    // whole rectangle. Setting the same shape again costs only the comparison.
    virtual void setshape(region shape) = 0;
    virtual void clearshape() = 0;
    virtual bool shaped() const = 0;

    virtual void setcursor(cursorshape shape) = 0;
    // A cursor made from a picture with its hot spot; it lasts until the next setcursor.
    virtual void setcursorpicture(const picture32& picture, int hotx, int hoty) = 0;
    virtual cursorshape cursor() const = 0;

    // The window takes every mouse event until releasecapture (or until another window
    // takes the capture). While a button is held the pressing window has it anyway.
    virtual void setcapture() = 0;
    virtual void releasecapture() = 0;
    virtual bool captured() const = 0;

    // Accepts files dropped on the window (on by default for top-level windows).
    virtual void acceptfiles(bool on) = 0;

    // The window system's own id of the window (the X window; 0 on the headless back end).
    virtual unsigned long nativeid() const = 0;

protected:
    explicit window(windowkind kind) : kind_(kind) {}
    void deliver(const event& e);
    bool sizechanges(const rect& next) const {
        return next.width() != bounds_.width() || next.height() != bounds_.height();
    }
    // Takes a new geometry: the back buffer follows the size, the handler hears of a new
    // size and a new position. Answers the geometry taken: the old size when the buffer could
    // not get the new one.
    rect applybounds(const rect& next);
    // The damage cut to the buffer, leaving none behind (empty: nothing to show).
    region takedamage();
    // Moves what the screen shows of dest - (dx, dy) to dest; the back buffer has moved already.
    virtual void scrollscreen(const rect& dest, int dx, int dy) = 0;

    windowkind kind_;
    rect bounds_;
    bitmap buffer_;
    region damage_;
    eventhandler handler_;
};

// Creates a window of the current back end; nullptr when the back end cannot make one.
std::unique_ptr<window> createwindow(const createparams& params);

// Back ends. The first use picks one: TOLVEX_BACKEND=x11|headless, else X11 when a display
// opens, else headless.
enum class backendkind : uint8_t { headless, x11 };
backendkind currentbackend();
// Switches to the headless back end (fresh state) or to X11 on the named display ("" for
// $DISPLAY). Answers false when the display cannot be opened (headless is current then).
// Windows of the previous back end must be destroyed first.
void useheadless();
bool usex11(const std::string& display = "");
// True when the program runs without windows because no display opened: nobody can see or
// answer a window then.
bool nodisplay();
// Handles whatever events are waiting now, without blocking (the event loop calls it when
// the X connection has data; tests call it while they wait).
void dispatchevents();
// Puts every window's damage on screen now (the event loop does it before each wait), with one
// round trip to the display at most.
void flushpresents();
// Puts the damage on screen, then waits up to timeoutms for events and handles them; answers
// whether any arrived.
bool waitevents(int timeoutms);

// Cursor position in screen coordinates; setting it moves the pointer.
point cursorpos();
void setcursorpos(int x, int y);
// A synthetic button press or release at the current cursor position.
void sendbutton(mousebutton button, bool down);
// Tick count (plat::sys::tickcount) of the last user input to any of our windows.
uint32_t lastinputtime();

// The screen.
int screenwidth();
int screenheight();
// The desktop area that panels leave free: _NET_WORKAREA, else the whole screen.
rect workarea();
// Called on the user-interface thread after the screen's size or the work area changed (a
// monitor left, RandR, a panel moved); one handler, an empty one removes it.
void onscreenchange(std::function<void()> handler);
// Colour of one screen pixel (0 outside the screen) and a rectangle of the screen's content
// into a 24-bit bitmap of the rectangle's size; parts outside the screen stay black.
color screenpixel(int x, int y);
bool capturescreen(const rect& r, bitmap& out);

// The clipboard (the CLIPBOARD selection). Texts are byte strings: UTF-8 where they are valid
// UTF-8, else Windows-1252; get answers UTF-8. Data over maxclipboardbytes is ignored.
constexpr size_t maxclipboardbytes = 64u * 1024 * 1024;
bool setclipboardtext(const std::string& text);
bool hasclipboardtext();
bool getclipboardtext(std::string& text);
bool setclipboardpicture(const bitmap& picture);
bool hasclipboardpicture();
bool getclipboardpicture(bitmap& picture);
// Empties the clipboard, also when another program holds it.
void clearclipboard();
// A local file address ("file:///home/u/c%20d.png", percent-escapes decoded) in the system's
// path form; "" for any other address or a file on none of the drives.
std::string fileaddresspath(const std::string& address);
// A count that moves whenever the clipboard changes (a new owner, or content set or cleared),
// so that callers ask the owner what it holds only after a change.
uint32_t clipboardserial();

// A plain message box with an OK button; blocks until it is dismissed. With no display at
// all it writes to standard error.
void messagebox(const std::string& title, const std::string& text);
// The display's bell.
void beep();

} // namespace plat::win
