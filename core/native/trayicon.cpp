/*
 * Wraps one platform tray icon, turning its clicks into window messages and passing its docking
 * changes to ondock.
 */
#include "core/native/trayicon.h"

#include "platform/win/tray.h"

namespace tolvex {

// Defined here because unique_ptr needs the complete icon type to delete it.
ttrayicon::ttrayicon() = default;
ttrayicon::~ttrayicon() = default;

bool ttrayicon::add(hwnd window, const plat::win::picture32& icon, const std::string& tip) {
    // Dropping the old icon first means a failed add leaves none.
    icon_.reset();
    window_ = window;
    icon_ = plat::win::addtrayicon(icon, tip);
    if (!icon_) return false;
    icon_->setonclick([this](plat::win::mousebutton b) {
        const lparam released = b == plat::win::mousebutton::right ? wm::rbuttonup : wm::lbuttonup;
        msglistwndproc(window_, wm::trayicon, 0, released);
    });
    icon_->setondock([this](bool docked) {
        // The copy keeps the handler alive if it replaces ondock while running.
        if (const auto h = ondock) h(docked);
    });
    return true;
}

void ttrayicon::modify(const plat::win::picture32& icon, const std::string& tip) {
    if (icon_) icon_->modify(icon, tip);
}

void ttrayicon::remove() {
    icon_.reset();
}

bool ttrayicon::docked() const {
    return icon_ && icon_->docked();
}

} // namespace tolvex
