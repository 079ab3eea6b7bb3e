#include "imaging/formats/virtualmoviebasic.h"

#include <algorithm>

namespace tolvex {

tvirtualmoviebasic::tvirtualmoviebasic(void* owner, bool passive) : owner_(owner), passive_(passive) {
    clear();
}

void tvirtualmoviebasic::clear() {
    width = height = 64;
    delay = 500;
    backgroundcolor = 0;
    background.setsize(32, 32);
    background.clear(0xFFFFFF);
    frame.setsize(64, 64);
}

void tvirtualmoviebasic::assign(const tvirtualmoviebasic& other) {
    if (&other == this) return;
    width = other.width;
    height = other.height;
    delay = other.delay;
    backgroundcolor = other.backgroundcolor;
    background = other.background;
    frame = other.frame;
}

void tvirtualmoviebasic::setdelay(int milliseconds) {
    delay = std::max(milliseconds, 20);
}

// No package or script format is known yet: every load and save reports it.
bool tvirtualmoviebasic::loaddata(const std::string&, std::string& error) {
    clear();
    error = "Unknown format";
    return false;
}

bool tvirtualmoviebasic::loadscript(const std::string&, const std::string&) {
    return false;
}

bool tvirtualmoviebasic::loadfile(const std::string&, std::string& error) {
    error = "Unknown format";
    return false;
}

bool tvirtualmoviebasic::savedata(std::string& data, const std::string&, const std::string&, std::string& error) {
    data.clear();
    error = "Unknown format";
    return false;
}

bool tvirtualmoviebasic::tostrip(tbitmapenhanced*) {
    return false;
}

plat::color tvirtualmoviebasic::transparentcolor() const {
    return backgroundcolor == -1 ? 0xFFFFFF : plat::clnone;
}

} // namespace tolvex
