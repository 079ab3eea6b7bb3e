// The X11 back end's shared state: the connection, its atoms and windows, the clipboard
// and the drag-and-drop receiver. Only the back end's own sources include this.
#pragma once

#include "platform/win/backend.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace plat::win::detail {

class xwindow;
class xtrayicon;

struct xatoms {
    Atom wm_protocols, wm_delete_window, wm_state, wm_change_state, net_wm_ping, motif_wm_hints, net_wm_name,
        net_wm_icon, net_wm_pid, net_wm_state, net_wm_state_above, net_wm_state_hidden, net_active_window, net_workarea,
        net_current_desktop, net_supporting_wm_check, utf8_string, string, text, text_plain_utf8, targets, multiple,
        timestamp, incr, clipboard, clipprop, image_png, image_bmp, xdnd_aware, xdnd_enter, xdnd_position, xdnd_status,
        xdnd_leave, xdnd_drop, xdnd_finished, xdnd_selection, xdnd_typelist, xdnd_actioncopy, text_urilist, dropprop,
        cardinal, atom, net_wm_state_skip_taskbar;
};

class x11backend final : public backend {
public:
    x11backend(Display* d);
    ~x11backend() override;

    backendkind kind() const override { return backendkind::x11; }
    std::unique_ptr<window> createwindow(const createparams& params) override;
    std::unique_ptr<trayicon> addtrayicon(const picture32& icon, const std::string& tip) override;
    void dispatchevents() override;
    void flush() override;
    bool waitevents(int timeoutms) override;

    point cursorpos() override;
    void setcursorpos(int x, int y) override;
    void sendbutton(mousebutton button, bool down) override;

    int screenwidth() override { return rootwidth; }
    int screenheight() override { return rootheight; }
    rect workarea() override;
    bool capturescreen(const rect& r, bitmap& out) override;

    bool setclipboard(std::vector<std::pair<clipformat, std::string>> items) override;
    bool hasclipboard(clipformat f) override;
    bool getclipboard(clipformat f, std::string& data) override;
    void clearclipboard() override;
    uint32_t clipboardserial() override;

    void messagebox(const std::string& title, const std::string& text) override;
    void beep() override;

    // Pieces the windows and the event handlers share.
    void handle(XEvent& ev);
    Cursor standardcursor(cursorshape s);
    // Reads a whole property (deleting it when asked), up to maxclipboardbytes.
    bool readproperty(Window w, Atom prop, bool del, Atom& type, int& format, std::string& data);
    // Waits (bounded) for an event that the predicate picks; other events stay queued.
    bool waitfor(XEvent& out, int timeoutms, bool (*pick)(const XEvent&, const void*), const void* arg);
    bool wmrunning();
    rect readworkarea();
    // Converts 24-bit rows into the server's pixel layout.
    void topixels(const bitmap& b, const rect& r, XImage* img, int destx, int desty) const;
    // For an image of the window's size that holds what the screen shows: writes the pixels of
    // the band that differ and adds rectangles covering them to changed. False (nothing
    // written) for a pixel layout it does not know; topixels serves those.
    bool topixelschanged(const bitmap& b, const rect& r, XImage* img, std::vector<rect>& changed) const;
    void frompixels(XImage* img, bitmap& out, int destx, int desty) const;

    Display* dpy;
    int scr;
    Window root;
    // The root's size as its last ConfigureNotify gave it: Xlib's own figures stay at the size
    // the connection opened with when RandR resizes the screen.
    int rootwidth = 0, rootheight = 0;
    Visual* visual;
    int depth;
    xatoms a{};
    bool hasshape = false, hasshm = false, hastest = false, hasrender = false, hasfixes = false;
    int fixesevent = 0; // the first event code of the fixes extension
    uint32_t clipserial = 0;
    std::map<Window, xwindow*> windows;
    std::vector<xtrayicon*> trays;
    // Hands the event to the tray icons; true when it was theirs alone.
    bool traytake(XEvent& ev);
    Window clipwin = 0; // owns the clipboard and receives converted selections
    Cursor cursors[7] = {};
    xwindow* capturewin = nullptr;
    xwindow* popupgrab = nullptr;
    Time lasttime = CurrentTime;
    // The root's work area, read again only after the root told us it changed: forms check it
    // every half second, and a property read is a round trip to the server.
    rect workareacache{};
    bool workareavalid = false;
    unsigned long flushedserial = 0; // the request serial at the last flush

    // Clipboard content while we own the selection.
    std::vector<std::pair<clipformat, std::string>> clip;
    bool ownclip = false;
    struct transfer {
        Window requestor;
        Atom property, type;
        std::string data;
        size_t sent = 0;
    };
    std::vector<transfer> transfers;
    void selectionrequest(const XSelectionRequestEvent& req);
    void propertynotify(const XPropertyEvent& ev);
    bool convert(Atom selection, Atom target, Atom prop, Window into, std::string& data, Atom& type);
    std::vector<Atom> clipboardtargets();

    // Drag and drop: the source of the drag under way and where it is.
    struct dropstate {
        Window source = 0, target = 0;
        bool accepted = false;
        int rootx = 0, rooty = 0;
        int version = 0;
    } drop;
    void xdndmessage(xwindow* w, const XClientMessageEvent& ev);
    void xdnddata(xwindow* w, const XSelectionEvent& ev);
    void xdndfinish(bool accepted);
    // Offsets and sizes of a window other modules need without the class itself.
    static rect boundsof(const xwindow* w);
    static bool acceptsfiles(const xwindow* w);
    static Window idof(const xwindow* w);
    static void deliverto(xwindow* w, const event& e);

private:
    int prepollhook = 0, flushhook = 0;
};

x11backend* x11();

// Writes out the requests Xlib holds without reading the socket afterwards, as XFlush does.
void sendrequests(Display* d);

} // namespace plat::win::detail
