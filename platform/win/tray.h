// The notification-area (system tray) icon: a small picture with a tip that the desktop's tray
// shows while a tray manager runs. Clicks on it reach the click handler; the dock handler hears
// when the icon goes into a tray and when it leaves one (the manager ended). Without a manager
// the icon waits and docks as soon as one announces itself. Deleting the object removes it.
#pragma once

#include "platform/win/win.h"

#include <functional>
#include <memory>
#include <string>

namespace plat::win {

// The longest tip in bytes; longer titles are cut on a UTF-8 character boundary.
constexpr size_t maxtraytip = 63;
std::string traytip(const std::string& title);

class trayicon {
public:
    virtual ~trayicon() = default;
    trayicon(const trayicon&) = delete;
    trayicon& operator=(const trayicon&) = delete;

    // New pixels (drawn fitted into the space the tray gives) and a new tip.
    virtual void modify(const picture32& icon, const std::string& tip) = 0;
    // True while a tray manager holds the icon.
    virtual bool docked() const = 0;
    // The window system's id of the icon window (0 on the headless back end).
    virtual unsigned long nativeid() const = 0;

    const picture32& icon() const { return icon_; }
    const std::string& tip() const { return tip_; }
    // A released left or right button on the icon.
    void setonclick(std::function<void(mousebutton)> h) { onclick_ = std::move(h); }
    void setondock(std::function<void(bool docked)> h) { ondock_ = std::move(h); }

protected:
    trayicon() = default;
    void click(mousebutton b) {
        if (const auto h = onclick_) h(b); // a copy: the handler may delete the icon's owner state
    }
    void dockchanged(bool docked) {
        if (const auto h = ondock_) h(docked);
    }
    picture32 icon_;
    std::string tip_;

private:
    std::function<void(mousebutton)> onclick_;
    std::function<void(bool)> ondock_;
};

// Adds an icon on the current back end; nullptr when the back end cannot make one.
std::unique_ptr<trayicon> addtrayicon(const picture32& icon, const std::string& tip);

namespace headless {
// Whether a tray manager runs (off at the start): on, every icon docks; off, every icon leaves.
void settraymanager(bool running);
// The icons that exist, oldest first.
std::vector<trayicon*> trayicons();
// A button released on the icon, as a tray would pass it on.
void injecttrayclick(trayicon& icon, mousebutton button);
} // namespace headless

} // namespace plat::win
