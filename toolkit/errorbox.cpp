#include "toolkit/errorbox.h"

#include "core/diag/swallowed.h"
#include "platform/win/win.h"

namespace tolvex {

void showerror(const std::string& text) {
    try {
        plat::win::messagebox("Tolvex", text);
    } catch (...) {
        swallowed();
    }
}

void infobox(const std::string& text) {
    try {
        plat::win::messagebox("Information", text);
    } catch (...) {
        swallowed();
    }
}

trect getworkarea() {
    try {
        const plat::rect r = plat::win::workarea();
        return {r.left, r.top, r.right, r.bottom};
    } catch (...) {
        swallowed();
        return {};
    }
}

trect getscreenrect() {
    return {0, 0, screenwidth(), screenheight()};
}

} // namespace tolvex
