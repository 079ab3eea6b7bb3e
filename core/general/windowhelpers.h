// Placing, centring and shaking windows, and showing result texts as errors.
#pragma once

#include "core/general/generalroutines.h"

#include <functional>
#include <optional>
#include <string>

namespace tolvex {

// What the helpers need of a control: its bounds on screen (or in its parent).
class tplaceable {
public:
    virtual ~tplaceable() = default;
    virtual trect bounds() const = 0;
    virtual void setbounds(const trect& r) = 0;
};

// Four times 5 pixels down and back, letting messages run and pausing 50 ms each way.
void shakecontrol(tplaceable* control);
// Centred on the whole screen (flag set) or on the desktop work area.
void centerwindow(tplaceable* control, int width, int height, bool wholescreen);
// Centred in the rectangle, whose sides count as at least 200; bounds set only when they differ.
void centerinrect(tplaceable* control, int width, int height, const trect& area);
// Centred over the screen's current form when there is one, else in the rectangle, then kept
// inside the rectangle.
void centeroverform(tplaceable* control, int width, int height, bool wholescreen);
// The toolkit tells where the screen's current form is (none until it sets this).
void setcurrentformbounds(std::function<std::optional<trect>()> source);
// Where the screen's current form is; none without one.
std::optional<trect> currentformbounds();

// The part of the screen that panels leave free.
trect getworkarea();
// The whole primary screen: (0, 0, screen width, screen height).
trect getscreenrect();

// Shows "Out of memory" and stops the program at once.
[[noreturn]] void outofmemory();
// Nothing for an empty text or "OK"; else the text as an error, markup escaped.
void showifnotok(const std::string& result);
void discarderror(const std::string& result);

} // namespace tolvex
