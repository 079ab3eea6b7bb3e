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

namespace {

std::string lastinfo;
bool infoshowing = false;

} // namespace

void showinfoguarded(const std::string& text) {
    lastinfo = text;
    if (infoshowing) return;
    infoshowing = true;
    try {
        plat::win::messagebox("Tolvex", text);
    } catch (...) {
    }
    infoshowing = false;
}

const std::string& lastinfotext() {
    return lastinfo;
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
