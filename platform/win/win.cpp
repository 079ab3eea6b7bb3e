#include "platform/win/win.h"

#include "platform/sys/time.h"
#include "platform/win/backend.h"
#include "platform/win/formats.h"
#include "platform/text/charset.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat::win {

namespace detail {

namespace {

std::unique_ptr<backend> active;
uint32_t lastinput = 0;

std::unique_ptr<backend> choose() {
    const char* want = std::getenv("TOLVEX_BACKEND");
    if (want && std::strcmp(want, "headless") == 0) return makeheadless();
    if (auto x = makex11("")) return x;
    if (want && std::strcmp(want, "x11") == 0)
        std::fprintf(stderr, "tolvex: TOLVEX_BACKEND=x11 but no X display opens; running without windows\n");
    return makeheadless(true);
}

} // namespace

backend& current() {
    if (!active) active = choose();
    return *active;
}

void noteinput() {
    lastinput = sys::tickcount();
}

int clampside(int v, int minimum) {
    return std::clamp(std::max(v, minimum), 1, maxwindowside);
}

rect clampbounds(const rect& r, int minwidth, int minheight) {
    const int w = clampside(r.right - r.left, minwidth), h = clampside(r.bottom - r.top, minheight);
    return rect{r.left, r.top, r.left + w, r.top + h};
}

} // namespace detail

void window::deliver(const event& e) {
    switch (e.kind) {
    case eventkind::mousedown:
    case eventkind::mouseup:
    case eventkind::mousemove:
    case eventkind::wheel:
    case eventkind::keydown:
    case eventkind::keyup:
    case eventkind::keypress:
    case eventkind::dropfiles:
        detail::noteinput();
        break;
    default:
        break;
    }
    if (handler_) handler_(*this, e);
}

void window::applybounds(const rect& next) {
    const bool moved = next.left != bounds_.left || next.top != bounds_.top, sized = sizechanges(next);
    bounds_ = next;
    if (sized) {
        if (kind_ != windowkind::message) buffer_.setsize(next.width(), next.height());
        event e;
        e.kind = eventkind::resize, e.width = next.width(), e.height = next.height();
        deliver(e);
    }
    if (moved) {
        event e;
        e.kind = eventkind::move, e.x = next.left, e.y = next.top;
        deliver(e);
    }
}

std::unique_ptr<window> createwindow(const createparams& params) {
    return detail::current().createwindow(params);
}

backendkind currentbackend() {
    return detail::current().kind();
}

void useheadless() {
    detail::active = detail::makeheadless();
}

bool usex11(const std::string& display) {
    detail::active.reset(); // one X connection at a time
    detail::active = detail::makex11(display);
    if (detail::active) return true;
    detail::active = detail::makeheadless();
    return false;
}

void dispatchevents() {
    detail::current().dispatchevents();
}
bool waitevents(int timeoutms) {
    return detail::current().waitevents(timeoutms);
}

point cursorpos() {
    return detail::current().cursorpos();
}
void setcursorpos(int x, int y) {
    detail::current().setcursorpos(x, y);
}
void sendbutton(mousebutton button, bool down) {
    detail::current().sendbutton(button, down);
}
uint32_t lastinputtime() {
    return detail::lastinput;
}

int screenwidth() {
    return detail::current().screenwidth();
}
int screenheight() {
    return detail::current().screenheight();
}
rect workarea() {
    return detail::current().workarea();
}

color screenpixel(int x, int y) {
    bitmap one;
    if (!capturescreen(rect{x, y, x + 1, y + 1}, one)) return 0;
    return one.pixel(0, 0);
}

bool capturescreen(const rect& r, bitmap& out) {
    if (r.empty() || !bitmapsizeallowed(r.width(), r.height())) return false;
    return detail::current().capturescreen(r, out);
}

using detail::backend;

bool setclipboardtext(const std::string& text) {
    if (text.size() > maxclipboardbytes) return false;
    return detail::current().setclipboard({{backend::clipformat::text, plat::systemtoutf8(text)}});
}

bool hasclipboardtext() {
    return detail::current().hasclipboard(backend::clipformat::text);
}

bool getclipboardtext(std::string& text) {
    std::string data;
    if (!detail::current().getclipboard(backend::clipformat::text, data) || data.size() > maxclipboardbytes)
        return false;
    text = std::move(data);
    return true;
}

bool setclipboardpicture(const bitmap& picture) {
    bitmap copy;
    const bitmap* p = &picture;
    if (picture.format() != pixelformat::pf24bit) {
        copy = picture;
        copy.setformat(pixelformat::pf24bit);
        p = &copy;
    }
    std::string png = detail::encodepng(*p), bmp = detail::encodebmp(*p);
    if (png.empty() || bmp.empty() || bmp.size() > maxclipboardbytes) return false;
    return detail::current().setclipboard(
        {{backend::clipformat::png, std::move(png)}, {backend::clipformat::bmp, std::move(bmp)}});
}

bool hasclipboardpicture() {
    return detail::current().hasclipboard(backend::clipformat::png) ||
           detail::current().hasclipboard(backend::clipformat::bmp);
}

bool getclipboardpicture(bitmap& picture) {
    std::string data;
    if (detail::current().getclipboard(backend::clipformat::png, data) && data.size() <= maxclipboardbytes &&
        detail::decodepng(data, picture))
        return true;
    data.clear();
    return detail::current().getclipboard(backend::clipformat::bmp, data) && data.size() <= maxclipboardbytes &&
           detail::decodebmp(data, picture);
}

void clearclipboard() {
    detail::current().setclipboard({});
}

void messagebox(const std::string& title, const std::string& text) {
    detail::current().messagebox(title, text);
}

void beep() {
    detail::current().beep();
}

} // namespace plat::win
