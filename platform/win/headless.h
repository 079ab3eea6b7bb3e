// The headless back end's side door for tests: inject input, set the screen and read what
// the windows show. Windows are memory back buffers with bounds, visibility, stacking and
// shapes; the screen, work area, cursor and clipboard live in memory; message boxes are
// recorded instead of shown. Every call here needs the headless back end to be current.
#pragma once

#include "platform/win/win.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plat::win::headless {

// Top-level and pop-up windows from bottom to top of the stacking order (stay-on-top
// windows above the others); hidden and message windows are included.
std::vector<window*> windows();

// Mouse input at a screen point: it goes to the window holding the capture, or to the window
// where the held button went down, else to the topmost visible window under the point (its
// shape decides). A press activates the window it reaches. When the window under the point
// changes, the old one hears mouseleave and the new one mouseenter first.
enum class mouseaction { down, up, move };
void injectmouse(mouseaction action, mousebutton button, int x, int y, uint8_t shift = 0);
// notches > 0 turn the wheel away from the user; 120 per notch reach the window.
void injectwheel(int notches, int x, int y, uint8_t shift = 0);
// A key with its keysym without modifiers and the keysym with them applied (0: the same),
// delivered to the active window: key down (and the typed character) or key up.
void injectkey(unsigned long basesym, bool down, uint8_t shift = 0, unsigned long sym = 0);
// Down and up together.
void injectkeystroke(unsigned long basesym, uint8_t shift = 0, unsigned long sym = 0);
void injectactivate(window& w, bool active);
// On, a top-level window's activate() is granted as a window manager grants it: not at once but
// with the next events read (waitevents, dispatchevents) or the next round of the event loop.
// Pop-ups still take the activation at once. Off (the default), every activation is at once.
void deferactivation(bool on);
void injectclose(window& w);
// The window manager minimises (true) or restores the window.
void injectminimized(window& w, bool minimized);
void injectdrop(window& w, const std::vector<std::string>& files, int x, int y);
// A text/uri-list as another program would drop it.
void injecturilist(window& w, const std::string& urilist, int x, int y);
void injectexpose(window& w, const rect& area);

// Both tell the onscreenchange handler, as a monitor change would.
void setscreensize(int width, int height);
void setworkarea(const rect& area); // an empty rectangle: the whole screen again
void setscreencontent(const bitmap& content);

// What the flushes of presented areas put on screen for the window: a picture of its client
// size; parts never presented are black. The count is of flushes that showed anything (the
// event loop makes at most one a round); the last flush's region and its bounds.
const bitmap& presented(const window& w);
int presentcount(const window& w);
rect lastpresented(const window& w);
const region& lastpresentedregion(const window& w);
// The shape as rectangles (empty when the window has no shape).
std::vector<rect> shaperects(const window& w);
point cursorhotspot(const window& w);
const picture32& cursorpicture(const window& w);
const picture32& icon(const window& w);
window* parent(const window& w);
const std::string& title(const window& w);
// The window a dialog stays above (createparams' owner).
window* owner(const window& w);

// Clipboard content by format name ("text", "image/png", "image/bmp"), as another program
// would leave it.
void setclipboardraw(const std::string& format, const std::string& data);

struct messageboxrecord {
    std::string title, text;
};
const std::vector<messageboxrecord>& messageboxes();
void clearmessageboxes();
// How often the bell sounded.
int beepcount();

// True when the headless back end is current because TOLVEX_BACKEND asked for it (the tests),
// not because no display opened. Callable whatever back end is current.
bool chosen();
// Counts every injected input (mouse, wheel, key, activation, close, drop): a test's answers.
uint64_t inputserial();

} // namespace plat::win::headless
