// What the system's own picture classes share: an owned 24-bit bitmap with its size and
// drawing, and a progress event whose running reports come at most every 250 ms.
#pragma once

#include "core/diag/swallowed.h"
#include "imaging/pixels/bitmaps.h"
#include "platform/gfx/canvas.h"
#include "platform/sys/time.h"

#include <cstdint>
#include <functional>
#include <new>
#include <string>

namespace tolvex {

template <typename picture> class tpicturegraphic {
public:
    // sender, stage (0 starting, 1 running, 2 ending), percent, redraw, rectangle, message
    using tprogress = std::function<void(picture*, int, int, bool, plat::rect, const std::string&)>;

    tprogress onprogress;

    bool empty() const { return bitmap_->empty(); }
    // Whether the last load stopped at a header whose size passes the bitmap caps.
    bool lastloadpastcaps() const { return pastcaps_; }
    int width() const { return bitmap_->width(); }
    int height() const { return bitmap_->height(); }
    void setwidth(int width) {
        bitmap_->setsize(width, bitmap_->height());
        ensure24bit(bitmap_.get());
    }
    void setheight(int height) {
        bitmap_->setsize(bitmap_->width(), height);
        ensure24bit(bitmap_.get());
    }
    // Stretches the picture over the rectangle.
    void Draw(plat::canvas& canvas, const plat::rect& r) {
        try {
            if (!empty()) canvas.stretchdraw(r, *bitmap_);
        } catch (...) {
            swallowed();
        }
    }

protected:
    // Sizes the picture to the source, fills it white and draws the source at (0, 0).
    void assignpicture(const plat::bitmap& source) {
        try {
            if (&source == bitmap_.get()) return;
            plat::bitmap copy;
            if (!copy.assign(source) || !ensure24bit(&copy)) return;
            if (!bitmap_->reset(copy.width(), copy.height(), 0xFFFFFF) || !ensure24bit(bitmap_.get())) return;
            if (!copy.empty()) copybitmap24(bitmap_.get(), &copy);
        } catch (...) {
            swallowed();
        }
    }

    // Starts empty (0 x 0).
    tpicturegraphic() : bitmap_(newbitmap24(1, 1)) {
        if (!bitmap_) throw std::bad_alloc();
        bitmap_->setsize(0, 0);
    }
    ~tpicturegraphic() = default;
    tpicturegraphic(const tpicturegraphic&) = delete;
    tpicturegraphic& operator=(const tpicturegraphic&) = delete;
    tpicturegraphic(tpicturegraphic&&) = default;
    tpicturegraphic& operator=(tpicturegraphic&&) = default;

    // Makes the picture white at the size a header gives; false for no size or one past the
    // caps, which is remembered before anything of that size is allocated.
    bool resetto(int64_t width, int64_t height) {
        pastcaps_ = !plat::bitmapsizeallowed(width, height);
        return width >= 1 && height >= 1 && !pastcaps_ &&
               bitmap_->reset(static_cast<int>(width), static_cast<int>(height), 0xFFFFFF);
    }

    void progress(int stage, int percent, const std::string& message) {
        if (!onprogress) return;
        const uint32_t now = plat::sys::tickcount();
        if (stage == 1 && now - lastprogress_ < 250) return;
        lastprogress_ = now;
        onprogress(static_cast<picture*>(this), stage, percent, false, {0, 0, width(), height()}, message);
    }

    countedbitmap bitmap_;
    bool pastcaps_ = false;

private:
    uint32_t lastprogress_ = 0;
};

} // namespace tolvex
