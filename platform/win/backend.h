// What each back end implements behind the plat::win interface.
#pragma once

#include "platform/win/tray.h"
#include "platform/win/win.h"

namespace plat::win::detail {

class backend {
public:
    virtual ~backend() = default;
    virtual backendkind kind() const = 0;
    virtual std::unique_ptr<window> createwindow(const createparams& params) = 0;
    virtual std::unique_ptr<trayicon> addtrayicon(const picture32& icon, const std::string& tip) = 0;
    virtual void dispatchevents() = 0;
    // Puts the damage of every window on screen.
    virtual void flush() = 0;
    virtual bool waitevents(int timeoutms) = 0;

    virtual point cursorpos() = 0;
    virtual void setcursorpos(int x, int y) = 0;
    virtual void sendbutton(mousebutton button, bool down) = 0;

    virtual int screenwidth() = 0;
    virtual int screenheight() = 0;
    virtual rect workarea() = 0;
    virtual bool capturescreen(const rect& r, bitmap& out) = 0;

    // Clipboard formats travel as bytes: text is UTF-8, pictures are PNG or BMP files.
    enum class clipformat { text, png, bmp };
    virtual bool setclipboard(std::vector<std::pair<clipformat, std::string>> items) = 0;
    virtual bool hasclipboard(clipformat f) = 0;
    virtual bool getclipboard(clipformat f, std::string& data) = 0;
    // Empties the clipboard whoever holds it.
    virtual void clearclipboard() = 0;
    // Moves whenever the clipboard changes owner or content.
    virtual uint32_t clipboardserial() = 0;

    virtual void messagebox(const std::string& title, const std::string& text) = 0;
    virtual void beep() = 0;
};

backend& current();
// nodisplay: taken because no display opened (message boxes then also go to stderr).
std::unique_ptr<backend> makeheadless(bool nodisplay = false);
// nullptr when the display cannot be opened.
std::unique_ptr<backend> makex11(const std::string& display);

// The tick of the last user input, shared by both back ends.
void noteinput();
// Tells the onscreenchange handler; the back ends call it once the new geometry reads back.
void screenchanged();

// Window geometry rules shared by the back ends.
int clampside(int64_t v, int minimum);
rect clampbounds(const rect& r, int minwidth, int minheight);
// Moves the pixels of dest - (dx, dy) to dest within one bitmap; dest lies inside it.
void movepixels(bitmap& b, const rect& dest, int dx, int dy);

} // namespace plat::win::detail
