// The X11 back end's plain message box: a small window with the text and an OK button,
// drawn with the server's core font, for the moments when no toolkit window can be used.
#include "platform/text/charset.h"
#include "platform/win/x11.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>

namespace plat::win::detail {

namespace {

// Breaks the text into lines that fit maxchars characters, at spaces where it can.
std::vector<std::string> wraplines(const std::string& text, size_t maxchars) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The <= lets an empty text, or one that ends in a newline, give one more empty line. After
    // the last paragraph start is size + 1, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string para = text.substr(start, end - start);
        if (!para.empty() && para.back() == '\r') para.pop_back();
        while (para.size() > maxchars) {
            // The search begins at index maxchars itself, so a word that ends exactly at the limit
            // still fits. With no space to use, or only one at index 0 that would give an empty
            // line, the cut falls in mid-word.
            size_t cut = para.rfind(' ', maxchars);
            if (cut == std::string::npos || cut == 0) cut = maxchars;
            lines.push_back(para.substr(0, cut));
            // The space at the cut is dropped, so the next line does not begin with it.
            para = para.substr(cut < para.size() && para[cut] == ' ' ? cut + 1 : cut);
        }
        lines.push_back(para);
        start = end + 1;
        // The cap is checked between paragraphs, so a paragraph already begun comes out whole.
        if (lines.size() > 40) break;
    }
    return lines;
}

} // namespace

void x11backend::beep() {
    // Percent 0 rings at the keyboard's base volume.
    XBell(dpy, 0);
    XFlush(dpy);
}

void x11backend::messagebox(const std::string& title, const std::string& text) {
    // Latin-1 has one byte per character, so the sizes used for wrapping and width below count
    // characters, and XDrawString can take the bytes as they are.
    const std::vector<std::string> lines = wraplines(systemtolatin1(text), 60);
    XFontStruct* font = XLoadQueryFont(dpy, "fixed");
    // The widest glyph stands for every character, so no line is measured too narrow. The fixed
    // figures serve when the font does not load; the GC then keeps its default font.
    const int cw = font ? std::max<int>(font->max_bounds.width, 1) : 6;
    const int lh = font ? font->ascent + font->descent + 2 : 13;
    const int ascent = font ? font->ascent : 10;
    size_t longest = 10;
    for (const auto& l : lines)
        longest = std::max(longest, l.size());
    // The 40 is a margin of 20 on both sides, where draw starts its lines. A line of 60 characters
    // at 6 pixels gives 60 * 6 + 40 = 400.
    const int w = std::clamp(static_cast<int>(longest) * cw + 40, 200, screenwidth());
    const int bw = 80, bh = lh + 10;
    // Three lines with lh 13 give 39 + 23 + 50 = 112, which puts the button from y 74 to 97, below
    // the last baseline.
    const int h = std::min(static_cast<int>(lines.size()) * lh + bh + 50, screenheight());
    const int x = std::max((screenwidth() - w) / 2, 0), y = std::max((screenheight() - h) / 2, 0);
    const rect button{(w - bw) / 2, h - bh - 15, (w - bw) / 2 + bw, h - 15};

    XSetWindowAttributes at{};
    at.background_pixel = WhitePixel(dpy, scr);
    // StructureNotifyMask brings the MapNotify and DestroyNotify that the loop below relies on.
    at.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
    Window box = XCreateWindow(dpy, root, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0, CopyFromParent,
                               InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &at);
    const std::string latin = systemtolatin1(title), utf8 = systemtoutf8(title);
    // The title is stored twice: as Latin-1 for XStoreName, and as UTF-8 for window managers that
    // read the newer property.
    XStoreName(dpy, box, latin.c_str());
    XChangeProperty(dpy, box, a.net_wm_name, a.utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    // With this protocol a close request arrives as a ClientMessage; without it a window manager
    // may cut the whole connection.
    Atom protocols[] = {a.wm_delete_window};
    XSetWMProtocols(dpy, box, protocols, 1);
    XSizeHints hints{};
    hints.flags = PPosition | PMinSize | PMaxSize;
    // Equal minimum and maximum sizes keep the window from being resized, so the layout is
    // computed just once.
    hints.x = x, hints.y = y, hints.min_width = hints.max_width = w, hints.min_height = hints.max_height = h;
    XSetWMNormalHints(dpy, box, &hints);
    GC gc = XCreateGC(dpy, box, 0, nullptr);
    if (font) XSetFont(dpy, gc, font->fid);
    XMapRaised(dpy, box);
    XFlush(dpy);

    auto draw = [&] {
        XClearWindow(dpy, box);
        XSetForeground(dpy, gc, BlackPixel(dpy, scr));
        int ty = 20 + ascent;
        for (const auto& l : lines) {
            XDrawString(dpy, box, gc, 20, ty, l.data(), static_cast<int>(l.size()));
            ty += lh;
        }
        // XDrawRectangle covers one pixel more than the width and height it is given, hence the -
        // 1.
        XDrawRectangle(dpy, box, gc, button.left, button.top, static_cast<unsigned>(bw - 1),
                       static_cast<unsigned>(bh - 1));
        XDrawString(dpy, box, gc, button.left + (bw - 2 * cw) / 2, button.top + 5 + ascent, "OK", 2);
        XFlush(dpy);
    };

    // A modal loop of its own: our other windows keep painting meanwhile.
    bool done = false, pressed = false;
    while (!done) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        // Events of other windows go through the normal handler and cannot end this loop.
        if (ev.xany.window != box) {
            handle(ev);
            continue;
        }
        switch (ev.type) {
        case Expose:
            // The count tells how many Expose events still follow; drawing at the last one
            // repaints once for the group.
            if (ev.xexpose.count == 0) draw();
            break;
        case MapNotify:
            // The server refuses the focus for a window that is not viewable, so this waits for
            // MapNotify.
            XSetInputFocus(dpy, box, RevertToParent, CurrentTime);
            break;
        case KeyPress: {
            // Index 0 is the unshifted symbol, so Shift or Caps Lock makes no difference.
            const KeySym sym = XLookupKeysym(&ev.xkey, 0);
            done = sym == XK_Return || sym == XK_KP_Enter || sym == XK_Escape || sym == XK_space;
            break;
        }
        case ButtonPress:
            pressed = ev.xbutton.x >= button.left && ev.xbutton.x < button.right && ev.xbutton.y >= button.top &&
                      ev.xbutton.y < button.bottom;
            break;
        case ButtonRelease:
            // Only a press and a release both inside the button count; dragging off it before
            // letting go cancels the click.
            done = pressed && ev.xbutton.x >= button.left && ev.xbutton.x < button.right &&
                   ev.xbutton.y >= button.top && ev.xbutton.y < button.bottom;
            pressed = false;
            break;
        case ClientMessage:
            done = ev.xclient.message_type == a.wm_protocols &&
                   static_cast<Atom>(ev.xclient.data.l[0]) == a.wm_delete_window;
            break;
        case DestroyNotify:
            done = true;
            break;
        default:
            break;
        }
    }
    XFreeGC(dpy, gc);
    if (font) XFreeFont(dpy, font);
    XDestroyWindow(dpy, box);
    XFlush(dpy);
}

} // namespace plat::win::detail
