/*
 * Routes the public window, screen and clipboard calls to one back end and holds the window logic
 * that does not depend on it. The back end is made on first use and kept until a switch replaces
 * it. Drawing changes a window's back buffer and adds to its damage; the back end later takes that
 * damage and shows it. Geometry passes through clamping first, then resizes the buffer, and only
 * then reaches the window's handler as events.
 */
#include "platform/win/win.h"

#include "platform/sys/time.h"
#include "platform/text/charset.h"
#include "platform/win/backend.h"
#include "platform/win/formats.h"

#include <algorithm>
#include <utility>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat::win {

namespace detail {

namespace {

std::unique_ptr<backend> active;
// Written through window::deliver for real input only, so it stays 0 until the first key, button,
// motion, wheel or drop event.
uint32_t lastinput = 0;
std::function<void()> screenhandler;

// An explicit headless request is settled before X is tried. A value other than headless or x11
// acts as if the variable were unset. The true argument is passed only when an attempt to open X
// has failed.
std::unique_ptr<backend> choose() {
    const char* want = std::getenv("TOLVEX_BACKEND");
    if (want && std::strcmp(want, "headless") == 0) return makeheadless();
    if (auto x = makex11("")) return x;
    if (want && std::strcmp(want, "x11") == 0)
        std::fprintf(stderr, "tolvex: TOLVEX_BACKEND=x11 but no X display opens; running without windows\n");
    return makeheadless(true);
}

} // namespace

// The reference dies when useheadless or usex11 replaces the back end, so callers fetch it anew
// instead of storing it.
backend& current() {
    if (!active) active = choose();
    return *active;
}

void noteinput() {
    lastinput = sys::tickcount();
}

void screenchanged() {
    // A copy: the handler may set another one while it runs.
    if (const std::function<void()> handler = screenhandler) handler();
}

// The 64-bit argument lets callers pass right - left without int overflow. The minimum is applied
// before the range, so the range wins: with minimum 40, -5 gives 40, while a minimum of 40000
// gives 32767.
int clampside(int64_t v, int minimum) {
    return static_cast<int>(std::clamp<int64_t>(std::max<int64_t>(v, minimum), 1, maxwindowside));
}

rect clampbounds(const rect& r, int minwidth, int minheight) {
    int w = clampside(int64_t{r.right} - r.left, minwidth), h = clampside(int64_t{r.bottom} - r.top, minheight);
    // The back buffer must hold the client area, or it would keep an old size while the window
    // has a new one.
    w = std::min(w, maxbitmapside);
    // The width is settled first and the height takes what the pixel budget leaves. w is the
    // divisor, which is why clampside must never answer 0.
    h = std::min({h, maxbitmapside, static_cast<int>(maxbitmappixels / w)});
    return rect{r.left, r.top, r.left + w, r.top + h};
}

// dest is where the pixels land; they come from dest shifted back by dx, dy. Both rectangles must
// lie inside the bitmap, which window::scroll ensures by clipping. With dy = 3, row 10 is filled
// from row 7, so going upwards from the bottom lets row 13 read row 10 first. memmove covers the
// overlap within a row when dy is 0.
void movepixels(bitmap& b, const rect& dest, int dx, int dy) {
    const int bpp = b.bytesperpixel();
    const size_t bytes = static_cast<size_t>(dest.width()) * bpp;
    // The single block counts on rows following one another in memory, top-down and without gaps.
    if (dx == 0 && dest.width() == b.width()) { // whole rows are one block
        std::memmove(b.row(dest.top), b.row(dest.top - dy), bytes * static_cast<size_t>(dest.height()));
        return;
    }
    auto move = [&](int y) { std::memmove(b.row(y) + dest.left * bpp, b.row(y - dy) + (dest.left - dx) * bpp, bytes); };
    // Rows go in the order that reads each source row before it is overwritten.
    if (dy > 0)
        for (int y = dest.bottom - 1; y >= dest.top; --y)
            move(y);
    else
        for (int y = dest.top; y < dest.bottom; ++y)
            move(y);
}

} // namespace detail

// The input time is noted before the handler runs, so a handler that asks for it already sees this
// event. Enter and leave events do not count as input.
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

rect window::applybounds(const rect& wanted) {
    rect next = wanted;
    bool sized = sizechanges(next);
    // Message windows take the new size without touching a buffer. For the others, a failed
    // allocation keeps the old size but still takes the new position: a 100 by 100 window asked to
    // become 5000 by 5000 at 50, 60 ends as 50, 60, 150, 160 and reports only a move.
    if (sized && kind_ != windowkind::message && !buffer_.setsize(next.width(), next.height())) {
        next.right = next.left + bounds_.width(), next.bottom = next.top + bounds_.height();
        sized = false;
    }
    const bool moved = next.left != bounds_.left || next.top != bounds_.top;
    // Stored before any event goes out, so the resize handler already finds the new position too.
    bounds_ = next;
    if (sized) {
        event e;
        e.kind = eventkind::resize, e.width = next.width(), e.height = next.height();
        deliver(e);
    }
    if (moved) {
        event e;
        e.kind = eventkind::move, e.x = next.left, e.y = next.top;
        deliver(e);
    }
    return next;
}

void window::present(const rect& r) {
    if (kind_ == windowkind::message) return;
    const rect area{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, buffer_.width()),
                    std::min(r.bottom, buffer_.height())};
    if (area.empty()) return;
    damage_ =
        damage_.empty() ? region::fromrect(area) : region::combine(damage_, region::fromrect(area), region::op::or_);
}

void window::present(region r) {
    if (kind_ == windowkind::message || r.empty()) return;
    const rect b = r.bounds();
    // Inside the buffer with nothing pending, the region is the damage as it stands.
    if (damage_.empty() && b.left >= 0 && b.top >= 0 && b.right <= buffer_.width() && b.bottom <= buffer_.height()) {
        damage_ = std::move(r);
        return;
    }
    // Clipping here keeps parts outside the buffer from ever entering the damage.
    const region area =
        region::combine(r, region::fromrect({0, 0, buffer_.width(), buffer_.height()}), region::op::and_);
    if (area.empty()) return;
    damage_ = damage_.empty() ? area : region::combine(damage_, area, region::op::or_);
}

void window::scroll(const rect& r, int dx, int dy) {
    if (kind_ == windowkind::message || (dx == 0 && dy == 0)) return;
    const rect area{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, buffer_.width()),
                    std::min(r.bottom, buffer_.height())};
    // The part of area that still lies in area after the shift. For area 0, 0, 100, 50 and dy =
    // -10 this is 0, 0, 100, 40, filled from rows 10 to 49; rows 40 to 49 keep their old pixels. A
    // shift as large as the area leaves nothing to move.
    const rect dest{std::max(area.left, area.left + dx), std::max(area.top, area.top + dy),
                    std::min(area.right, area.right + dx), std::min(area.bottom, area.bottom + dy)};
    if (area.empty() || dest.empty()) return;
    detail::movepixels(buffer_, dest, dx, dy);
    if (!damage_.empty()) {
        const region in = region::fromrect(area), to = region::fromrect(dest);
        region moved = region::combine(damage_, in, region::op::and_);
        moved.offset(dx, dy);
        moved = region::combine(moved, to, region::op::and_);
        // Old damage inside dest goes first, because its pixels have just been overwritten; the
        // shifted damage then takes its place. Damage outside dest stays, including that in the
        // strip nothing moved into.
        damage_ = region::combine(region::combine(damage_, to, region::op::diff), moved, region::op::or_);
    }
    // Comes after the damage update: the X11 back end may answer by presenting dest, and the
    // subtraction above would wipe that out again.
    scrollscreen(dest, dx, dy);
}

region window::takedamage() {
    region d = std::move(damage_);
    // A moved-from region has no promised content, so it is emptied explicitly.
    damage_ = region();
    if (d.empty()) return d;
    const rect whole{0, 0, buffer_.width(), buffer_.height()};
    const rect b = d.bounds();
    if (b.left >= 0 && b.top >= 0 && b.right <= whole.right && b.bottom <= whole.bottom) return d;
    return region::combine(d, region::fromrect(whole), region::op::and_); // the buffer shrank meanwhile
}

std::unique_ptr<window> createwindow(const createparams& params) {
    return detail::current().createwindow(params);
}

backendkind currentbackend() {
    return detail::current().kind();
}

// Existing windows must be gone by now, since an X11 window refers to its back end even in its
// destructor.
void useheadless() {
    detail::active = detail::makeheadless();
}

bool usex11(const std::string& display) {
    // makex11 answers null while a connection exists, and destroying the old back end is what ends
    // it. Without this reset, going from one X display to another would land in headless.
    detail::active.reset(); // one X connection at a time
    detail::active = detail::makex11(display);
    if (detail::active) return true;
    detail::active = detail::makeheadless();
    return false;
}

void dispatchevents() {
    detail::current().dispatchevents();
}
void flushpresents() {
    detail::current().flush();
}
bool waitevents(int timeoutms) {
    auto& b = detail::current();
    // Shown before sleeping, or finished drawing would stay invisible until the wait ends.
    b.flush();
    return b.waitevents(timeoutms);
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
void onscreenchange(std::function<void()> handler) {
    detail::screenhandler = std::move(handler);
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

// Reads into a local string first, so text keeps its value when the call fails.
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
    // Both encodings are made before the clipboard is touched, so a failure leaves its present
    // content in place.
    std::string png = detail::encodepng(*p), bmp = detail::encodebmp(*p);
    if (png.empty() || bmp.empty() || bmp.size() > maxclipboardbytes) return false;
    return detail::current().setclipboard(
        {{backend::clipformat::png, std::move(png)}, {backend::clipformat::bmp, std::move(bmp)}});
}

// A yes means only that a format is offered; getclipboardpicture can still fail on its size or its
// decoding.
bool hasclipboardpicture() {
    return detail::current().hasclipboard(backend::clipformat::png) ||
           detail::current().hasclipboard(backend::clipformat::bmp);
}

// PNG is tried first. BMP gets its turn when the PNG is absent, too large or does not decode, not
// only when it is missing.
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
    detail::current().clearclipboard();
}

std::string fileaddresspath(const std::string& address) {
    const std::string native = detail::fileuritopath(address);
    return native.empty() ? std::string() : detail::tosystempath(native);
}

uint32_t clipboardserial() {
    return detail::current().clipboardserial();
}

void messagebox(const std::string& title, const std::string& text) {
    detail::current().messagebox(title, text);
}

void beep() {
    detail::current().beep();
}

} // namespace plat::win
