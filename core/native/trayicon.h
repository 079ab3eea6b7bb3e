// The program's notification-area icon in the system's terms: it belongs to a message window,
// and a released left or right button on it reaches that window as message 1026 (wm::trayicon)
// with the button's release message (514 or 517) as lParam.
#pragma once

#include "core/native/msgwindows.h"

#include <functional>
#include <memory>
#include <string>

namespace plat::win {
class trayicon;
struct picture32;
} // namespace plat::win

namespace tolvex {

class ttrayicon {
public:
    ttrayicon();
    ~ttrayicon();
    ttrayicon(const ttrayicon&) = delete;
    ttrayicon& operator=(const ttrayicon&) = delete;

    // Adds the icon (or replaces the one there is); false when the back end has no tray icons.
    bool add(hwnd window, const plat::win::picture32& icon, const std::string& tip);
    // New pixels and tip; nothing without an icon.
    void modify(const plat::win::picture32& icon, const std::string& tip);
    void remove();
    bool exists() const { return icon_ != nullptr; }
    // True while a tray manager shows the icon.
    bool docked() const;
    plat::win::trayicon* native() const { return icon_.get(); }

    // Hears the icon go into a tray and leave it.
    std::function<void(bool docked)> ondock;

private:
    std::unique_ptr<plat::win::trayicon> icon_;
    hwnd window_ = 0;
};

} // namespace tolvex
