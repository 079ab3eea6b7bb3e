// Plain message windows outside the owner-drawn toolkit: a process-wide table that maps window
// handles to message callbacks behind one shared window procedure, and tliteform, a light
// window on it that turns the window messages into events. The handles and message numbers
// are the system's own, so the program controller speaks to these windows as to any other.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/services/rootobject.h"

namespace plat::win {
class window;
}

namespace tolvex {

using hwnd = uintptr_t;
using wparam = uintptr_t;
using lparam = intptr_t;
using lresult = intptr_t;

namespace wm {
constexpr uint32_t size = 5, paint = 15, close = 16, queryendsession = 17, endsession = 22, setcursor = 32,
                   command = 273, syscommand = 274, mousemove = 512, lbuttondown = 513, lbuttonup = 514,
                   rbuttondown = 516, rbuttonup = 517, mbuttondown = 519, mbuttonup = 520, socket = 1025,
                   trayicon = 1026;
}

// The window procedure with the user data in front.
using msgcallback = lresult (*)(void* data, hwnd window, uint32_t message, wparam w, lparam l);

class tmsglist : public trootobject {
public:
    static constexpr int capacity = 1000;
    struct entry {
        hwnd window = 0;
        msgcallback callback = nullptr;
        void* data = nullptr;
    };

    // The entry of that handle is updated, or a new one appended; capacity when full.
    int add(hwnd window, msgcallback callback, void* data);
    int indexof(hwnd window) const;
    // Takes the handle's entry out (its window is gone).
    void remove(hwnd window);
    void clear();
    int count() const { return count_; }
    lresult dispatch(hwnd window, uint32_t message, wparam w, lparam l);

private:
    entry entries_[capacity];
    int count_ = 0;
};

// The table, made on first use; it lives to the end of the process and is not registered.
tmsglist* getmsglist();
int registermsgwindow(hwnd window, msgcallback callback, void* data);
// A handle no window of the process has had; entries made on it need no native window.
hwnd newmsgwindowhandle();
lresult msglistwndproc(hwnd window, uint32_t message, wparam w, lparam l);
// The system's default handling: nothing to do for these windows, answers 0.
lresult defwindowproc(hwnd window, uint32_t message, wparam w, lparam l);

// Packs client coordinates as mouse messages carry them (low word x, high word y).
lparam makepoint(int x, int y);

class tliteform : public tobjectex {
public:
    using hookevent = lresult (*)(tobjectex* owner, hwnd window, uint32_t message, wparam w, lparam l);
    using senderevent = void (*)(tobjectex* owner, tliteform* sender);
    using queryevent = void (*)(tobjectex* owner, tliteform* sender, int& canend);
    using buttonevent = void (*)(tobjectex* owner, tliteform* sender, int button, uint8_t shift, int x, int y);
    using moveevent = void (*)(tobjectex* owner, tliteform* sender, uint8_t shift, int x, int y);

    tliteform();
    ~tliteform() override;

    // Style and extended style -1 mean the defaults; the window is a hidden message window.
    bool create(int style, int exstyle, hwnd parent);
    void destroy();
    void setbounds(int x, int y, int width, int height);
    lresult perform(uint32_t message, wparam w, lparam l);
    void capture(bool on);
    bool iscaptured() const;

    hwnd handle() const { return handle_; }
    plat::win::window* native() const { return native_.get(); }

    tobjectex* owner = nullptr;
    hookevent onhook = nullptr;
    senderevent onpaint = nullptr;
    senderevent onclose = nullptr;
    queryevent onqueryendsession = nullptr;
    senderevent onsize = nullptr;
    buttonevent onmousedown = nullptr;
    moveevent onmousemove = nullptr;
    buttonevent onmouseup = nullptr;
    senderevent onendsession = nullptr;
    senderevent onclosed = nullptr;

    bool buttondown = false;
    int button = 0;
    uint8_t shift = 0;
    int x = 0, y = 0, lastx = 0, lasty = 0;
    bool painting = false;

private:
    static lresult wndproc(void* data, hwnd window, uint32_t message, wparam w, lparam l);
    lresult onmessage(uint32_t message, wparam w, lparam l);
    void readpoint(lparam l);

    hwnd handle_ = 0;
    std::unique_ptr<plat::win::window> native_;
};

} // namespace tolvex
