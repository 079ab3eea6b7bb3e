/*
 * Loads, times, draws and exports a picture whose frames are cells in strip_ or, while movieinuse_
 * is set, come from movie_. Loads end in loadcells, which fills the strip, takes or drops the
 * movie and only then calls applyanimation, because the cell size is worked out from those two.
 * applyanimation stores the record in info_, repaints and lets restarttimer add, adjust or remove
 * the timer. Each tick repaints and then moves info_.currentcell on, and cellshown turns that
 * field into the cell that both draw methods use. Drawing a movie frame, for the screen or for
 * tostrip, goes through the movie's one shared canvas.
 */
#include "imaging/pixels/virtualbitmapanimated.h"

#include "core/diag/frameworkstatistics.h"
#include "core/diag/swallowed.h"
#include "core/services/counters.h"
#include "core/services/getters.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "imaging/formats/virtualmoviebasic.h"
#include "imaging/loading/imagefiles.h"
#include "imaging/loading/imageload.h"

#include <algorithm>
#include <cstring>

namespace tolvex {

namespace {

constexpr int64_t oneanimation = 10000; // the live counts are fixed point
constexpr int64_t maxstripbytes = 307200000;
constexpr int64_t maxstripwidth = 65535;

// The record's fields from depth up to the header length, which every copy carries along.
void copyformatfields(tanimationinformation& to, const tanimationinformation& from) {
    to.depth = from.depth;
    to.binary = from.binary;
    to.hotx = from.hotx;
    to.hoty = from.hoty;
    to.icon32 = from.icon32;
    to.wasbase64 = from.wasbase64;
    to.savebase64 = from.savebase64;
    to.headerlength = from.headerlength;
}

// Equal records make applyanimation return early, with no repaint and no timer change. A new
// record field that matters to drawing or timing must be compared here, or a change to it alone
// would be dropped.
bool samerecord(const tanimationinformation& a, const tanimationinformation& b) {
    return a.frames == b.frames && a.currentcell == b.currentcell && a.cellwidth == b.cellwidth &&
           a.cellheight == b.cellheight && a.delay == b.delay && a.transparent == b.transparent && a.flipv == b.flipv &&
           a.fliph == b.fliph && a.depth == b.depth && a.binary == b.binary && a.hotx == b.hotx && a.hoty == b.hoty &&
           a.icon32 == b.icon32 && a.wasbase64 == b.wasbase64 && a.savebase64 == b.savebase64 &&
           a.headerlength == b.headerlength;
}

// The running timer service, never made here: a picture freed after the shutdown freed the
// service must not bring it back.
tmt* runningtimers() {
    // The cast gives null for an empty slot, so callers must test the result.
    return dynamic_cast<tmt*>(timersslot);
}

bool iswhite(const uint8_t* p) {
    return p[0] == 255 && p[1] == 255 && p[2] == 255;
}

} // namespace

// The byte limit is applied first, then the width limit. 100 cells of 1000 x 100 take 300,000
// bytes each, so 1024 would fit by size and n stays 100; their 100,000 pixels of width are too
// many, and 65535 / 1000 leaves 65. A single cell wider than 65,535 gives 0.
int stripcellcount(int frames, int cellwidth, int cellheight) {
    if (cellwidth < 1 || cellheight < 1 || frames < 1) return 0;
    int64_t n = std::min<int64_t>(frames, maxstripbytes / (int64_t{cellwidth} * cellheight * 3));
    // This branch is entered only with n of at least 1, so the clamp's upper bound n - 1 cannot
    // fall below its lower bound 0, which std::clamp requires.
    if (n * cellwidth > maxstripwidth)
        n = std::clamp<int64_t>(std::min<int64_t>(n * cellwidth, maxstripwidth) / cellwidth, 0, n - 1);
    return static_cast<int>(std::max<int64_t>(n, 0));
}

// No timer is started here, but animating_ starts as on, so the first load that brings frames and
// a delay starts it through applyanimation.
tvirtualbitmapanimated::tvirtualbitmapanimated(tvirtualcontrol* owner)
    : strip_(std::make_unique<tvirtualbitmap>()), owner_(owner) {
    resetaniminfo(info_);
    countobjectkind(okvirtualbitmapanimated, countup);
}

// The timer's callback is bound to this object, so the timer has to go before the object does.
// countanimation(false) takes the picture out of the live count only if it was in it.
tvirtualbitmapanimated::~tvirtualbitmapanimated() {
    if (tmt* timers = timer_ ? runningtimers() : nullptr) timers->removetimer(timer_);
    countanimation(false);
    countobjectkind(okvirtualbitmapanimated, countdown);
}

// counted_ remembers whether this picture is in the shared total, so repeated calls in the same
// direction change nothing and each addition is taken back once.
void tvirtualbitmapanimated::countanimation(bool up) {
    if (up == (counted_ != 0)) return;
    counted_ = up ? 1 : 0;
    frameworkcounters.virtualanimations += up ? oneanimation : -oneanimation;
}

bool tvirtualbitmapanimated::loadfromfile(const std::string& filename, std::string& error) {
    // Set beforehand so that an exception thrown before the loader writes its own message still
    // leaves the caller with a reason.
    error = "Out of memory";
    try {
        tbitmapenhanced fresh;
        fresh.defaulttransparent = defaulttransparent;
        const bool ok = loadimagefile(&fresh, filename, error);
        assign(ok ? &fresh : nullptr);
        return ok;
    } catch (...) {
        swallowed();
        assign(static_cast<plat::bitmap*>(nullptr));
        return false;
    }
}

bool tvirtualbitmapanimated::loadfromdata(const std::string& data, std::string& error) {
    error = "Out of memory";
    bool ok = false;
    try {
        tbitmapenhanced fresh;
        fresh.defaulttransparent = defaulttransparent;
        // Only loading from data passes allowmovie on; loadfromfile leaves the new bitmap's own
        // setting.
        fresh.allowmovie = allowmovie;
        std::string work = data;
        ok = loadimage(&fresh, work, error) && !data.empty();
        if (!ok && error.empty()) error = "Data corrupt";
        assign(ok ? &fresh : nullptr);
    } catch (...) {
        swallowed();
        ok = false;
        assign(static_cast<plat::bitmap*>(nullptr));
    }
    // applyanimation repaints only when the record changes. New pixels with the same frames, size
    // and delay would not show without this call.
    repaint();
    return ok;
}

void tvirtualbitmapanimated::setdata(const std::string& data) {
    std::string error;
    loadfromdata(data, error);
}

void tvirtualbitmapanimated::assign(plat::bitmap* source) {
    tanimationinformation record;
    resetaniminfo(record);
    // The cast fails for a plain bitmap and for null, and the freshly reset record is then used.
    if (auto* e = dynamic_cast<tbitmapenhanced*>(source)) record = e->info;
    loadcells(source, nullptr, record);
}

void tvirtualbitmapanimated::assign(tvirtualbitmapanimated* source) {
    // Without this test the strip and the movie would be loaded from themselves.
    if (source == this) return;
    tanimationinformation record;
    resetaniminfo(record);
    if (source) record = source->info_;
    loadcells(nullptr, source, record);
}

void tvirtualbitmapanimated::loadcells(plat::bitmap* bitmap, tvirtualbitmapanimated* animated,
                                       const tanimationinformation& source) {
    try {
        // The picture leaves the count before anything can throw and comes back only after the new
        // record is in place with more than one frame. A failed load therefore stays uncounted.
        countanimation(false);
        tanimationinformation record = info_;
        record.format = source.format;
        record.subformat = source.subformat;
        copyformatfields(record, source);
        // A copy starts at its first cell, wherever the source's animation stood.
        record.currentcell = 0;
        record.frames = source.frames;
        record.delay = source.delay;
        record.fliph = source.fliph;
        record.flipv = source.flipv;
        record.transparent = source.transparent;

        std::string error;
        if (animated)
            strip_->loadgraphic(animated->strip_.get(), error);
        else
            strip_->loadgraphic(bitmap, error);

        const tvirtualmoviebasic* movie = nullptr;
        if (auto* e = dynamic_cast<tbitmapenhanced*>(bitmap); e && e->hasmovie && e->movie) movie = e->movie.get();
        if (animated && animated->movieinuse_ && animated->movie_) movie = animated->movie_.get();
        takemovie(movie);

        // Must come after the strip and movie are loaded: the cell size still in the record
        // belongs to the old picture and is replaced from the new one here.
        applyanimation(record, true);
        if (info_.frames > 1) countanimation(true);
    } catch (...) {
        swallowed();
        std::string error;
        strip_->loadgraphic(static_cast<plat::bitmap*>(nullptr), error);
    }
}

// Without a source the movie object is emptied but kept for the next load, so movie_ alone doesn't
// tell whether a movie supplies the frames; movieinuse_ does.
void tvirtualbitmapanimated::takemovie(const tvirtualmoviebasic* source) {
    if (!source) {
        movieinuse_ = 0;
        if (movie_) movie_->clear();
        return;
    }
    if (!movie_) movie_ = std::make_unique<tvirtualmoviebasic>(nullptr, true);
    movie_->assign(*source);
    movieinuse_ = 1;
}

bool tvirtualbitmapanimated::applyanimation(tanimationinformation record, bool repaintnow) {
    try {
        record.frames = std::max(record.frames, 0);
        // Relies on frames having been raised to at least 0 just above. With 4 frames a current
        // cell of 9 becomes 3; with no frames it becomes 0.
        record.currentcell = std::clamp(record.currentcell, 0, std::max(record.frames - 1, 0));
        record.delay = std::max(record.delay, 0);
        if (movieinuse_ && movie_) {
            record.cellwidth = movie_->width;
            record.cellheight = std::max(movie_->height, 0);
            movie_->setdelay(record.delay);
        } else {
            // The caller's cell size is ignored. A strip 403 pixels wide with 4 frames gives cells
            // of 100, and the last 3 columns belong to no cell.
            record.cellwidth = record.frames > 0 ? strip_->width() / record.frames : strip_->width();
            record.cellheight = strip_->height();
        }
        if (record.frames < 1 || record.delay < 1) record.currentcell = 0;
        if (samerecord(record, info_)) return false;
        info_ = std::move(record);
        if (repaintnow) repaint();
        restarttimer();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

void tvirtualbitmapanimated::setanimating(bool on) {
    if (on == (animating_ != 0)) return;
    animating_ = on ? 1 : 0;
    // Switching can change the cell shown even though currentcell stays: with restonfirst set, a
    // stopped picture goes back to cell 0.
    repaint();
    restarttimer();
}

bool tvirtualbitmapanimated::isempty() const {
    return info_.frames < 1 || strip_->isempty();
}

// With restonfirst off, a stopped picture stays on the cell it had reached. Without a delay it is
// cell 0 in either case.
int tvirtualbitmapanimated::cellshown() const {
    if (info_.frames < 1 || info_.delay < 1 || strip_->isempty()) return 0;
    if (!animating_ && restonfirst) return 0;
    return info_.currentcell;
}

// Brings the timer in line with the current state, so it must run after any change to animating_,
// the delay, the frames or the strip. A slot that is still valid keeps its timer and only gets the
// new interval.
void tvirtualbitmapanimated::restarttimer() {
    try {
        const bool wanted = animating_ && info_.delay > 0 && info_.frames > 0 && !strip_->isempty();
        if (!wanted) {
            // Looks for a running service only, so that stopping a picture doesn't create one.
            if (tmt* timers = runningtimers()) timers->removetimer(timer_);
            timer_ = 0;
            return;
        }
        tmt* timers = gettimers();
        if (!timers) {
            timer_ = 0;
            return;
        }
        // Widened to 64 bits before multiplying, so a long delay doesn't overflow int.
        const int64_t interval = int64_t{info_.delay} * msfixed;
        if (timer_ && timers->validslot(timer_))
            timers->setinterval(timer_, interval);
        else
            timer_ = timers->addtimer(true, notifyof<&tvirtualbitmapanimated::tick>(this), interval);
    } catch (...) {
        swallowed();
    }
}

bool tvirtualbitmapanimated::canrepaint() const {
    // A picture without an owner can still repaint: the three events are raised and only the
    // owner's invalidation is left out.
    return (!owner_ || ownercanpaint(owner_)) && info_.frames > 0 && !strip_->isempty();
}

void tvirtualbitmapanimated::repaintcalls() {
    beforerepaint(this);
    if (owner_) invalidateowner(owner_);
    afterrepaint(this);
    afterrepaint2(this);
}

// The repaint comes before the step, so the new cell is announced by the following tick. With 3
// frames the current cell runs 0, 1, 2 and then 3 wraps to 0; a movie's answer beyond the last
// frame also wraps.
void tvirtualbitmapanimated::tick(tobjectex*) {
    try {
        if (canrepaint()) repaintcalls();
        if (!animating_) return;
        // A movie names the frame its sound has reached.
        int next = info_.currentcell + 1;
        if (movieinuse_ && movie_) next = movie_->syncframe(next);
        info_.currentcell = next < info_.frames ? next : 0;
    } catch (...) {
        swallowed();
    }
}

// repainting_ stops a handler that calls repaint, directly or through applyanimation, from
// recursing without end. Exceptions are caught before the flag is cleared, so one throwing handler
// can't block later repaints.
void tvirtualbitmapanimated::repaint() {
    if (repainting_) return;
    repainting_ = 1;
    try {
        if (canrepaint()) repaintcalls();
    } catch (...) {
        swallowed();
    }
    repainting_ = 0;
}

void tvirtualbitmapanimated::draw(plat::canvas* canvas, const plat::rect& area, bool rowbyrow, tpixelcallback callback,
                                  plat::color keyreplacement, plat::color recolour) {
    if (!canvas) return;
    // area.right and area.bottom are a width and a height here, not edges. Negative values become
    // 0 and draw nothing.
    const int width = std::clamp(area.right, 0, info_.cellwidth);
    const int height = std::clamp(area.bottom, 0, info_.cellheight);
    if (width == 0 || height == 0) return;
    // Cells lie side by side, so cell 2 of width 100 starts at strip column 200.
    const int cellx = cellshown() * info_.cellwidth;
    try {
        if (movieinuse_ && movie_) {
            // The movie draws the cell into its own bitmap.
            movie_->drawframe(cellshown(), &movie_->canvas, keyreplacement);
            canvas->draw(area.left, area.top, movie_->canvas);
            return;
        }
        plat::color key = plat::clnone;
        if (!strip_->isempty() && keyreplacement != plat::clnone) key = strip_->getpixel(cellx, 0);
        const bool recolours = recolour != plat::clnone;
        strip_->setdrawsettings(callback, info_.transparent ? drawreplacekey : drawplain,
                                recolours ? recolour : plat::clnone, recolours ? 0 : plat::clnone, keyreplacement, key);
        if (!strip_->beginrender()) return;
        if (rowbyrow) {
            for (int r = 0; r < height; ++r) {
                if (!strip_->renderrow(info_.flipv ? height - 1 - r : r, cellx, width, info_.fliph != 0)) break;
                canvas->draw(area.left, area.top + r, *strip_->renderbitmap());
            }
        } else if (strip_->renderblock(0, height, cellx, width, info_.fliph != 0, info_.flipv != 0)) {
            canvas->draw(area.left, area.top, *strip_->renderbitmap());
        }
    } catch (...) {
        swallowed();
    }
    // Reached after a row fails and after an exception too, so a render that was begun is also
    // ended.
    strip_->endrender();
}

void tvirtualbitmapanimated::drawtobitmap(plat::bitmap* target, const plat::rect& area, tpixelcallback callback,
                                          plat::color keyreplacement, plat::color recolour) {
    if (!target || !ensure24bit(target) || target->empty()) return;
    const int width = std::clamp(area.right, 0, info_.cellwidth);
    const int height = std::clamp(area.bottom, 0, info_.cellheight);
    if (width == 0 || height == 0) return;
    const int cellx = cellshown() * info_.cellwidth;
    // Clips pixel by pixel against the target, so the area may lie partly outside it: with
    // area.left at -3 the first three pixels of each row are skipped. Skipping white is what
    // leaves the target visible under a transparent picture, whose key is rendered with
    // drawwhitekey.
    auto put = [&](const uint8_t* row, int count, int y, bool skipwhite) {
        if (y < 0 || y >= target->height()) return;
        uint8_t* to = target->row(y);
        for (int i = 0; i < count; ++i, row += 3) {
            const int x = area.left + i;
            if (x < 0 || x >= target->width() || (skipwhite && iswhite(row))) continue;
            std::memcpy(to + static_cast<ptrdiff_t>(x) * 3, row, 3);
        }
    };
    try {
        if (movieinuse_ && movie_) {
            movie_->drawframe(cellshown(), &movie_->canvas, keyreplacement);
            const plat::bitmap& frame = movie_->canvas;
            for (int r = 0; r < frame.height() && r < info_.cellheight; ++r)
                put(frame.row(info_.flipv ? frame.height() - 1 - r : r), std::min(frame.width(), info_.cellwidth),
                    area.top + r, false);
            return;
        }
        const plat::color key = strip_->isempty() ? plat::clnone : strip_->getpixel(cellx, 0);
        const bool recolours = recolour != plat::clnone;
        const bool transparent = info_.transparent != 0;
        strip_->setdrawsettings(callback, transparent ? drawwhitekey : drawplain, recolours ? recolour : plat::clnone,
                                recolours ? 0 : plat::clnone, keyreplacement, key);
        if (strip_->beginrender()) {
            for (int r = 0; r < height; ++r) {
                if (!strip_->renderrow(info_.flipv ? height - 1 - r : r, cellx, width, info_.fliph != 0)) break;
                plat::bitmap* rendered = strip_->renderbitmap();
                put(rendered->row(0), std::min(width, rendered->width()), area.top + r, transparent);
            }
        }
    } catch (...) {
        swallowed();
    }
    strip_->endrender();
}

bool tvirtualbitmapanimated::tostrip(plat::bitmap* target) {
    try {
        if (!target || target->format() != plat::pixelformat::pf24bit) return false;
        const int cw = info_.cellwidth, ch = info_.cellheight;
        if (cw < 1 || ch < 1) return false;
        tanimationinformation fresh;
        resetaniminfo(fresh);
        fresh.cellwidth = cw;
        fresh.cellheight = ch;
        fresh.delay = info_.delay;
        fresh.transparent = info_.transparent;
        copyformatfields(fresh, info_);
        // Our bitmaps are narrower than the export's own limit allows.
        const int n = std::min(stripcellcount(info_.frames, cw, ch), plat::maxbitmapside / cw);
        if (n < 1 || !plat::bitmapsizeallowed(cw * n, ch)) return false;
        fresh.frames = n;
        const bool movie = movieinuse_ && movie_;
        if (!movie && strip_->height() < ch) return false;
        // The target changes from here on. A later false, from a missing row or a movie frame of
        // another size, leaves it resized and perhaps partly filled.
        if (!target->setsize(1, 1) || !target->setsize(cw * n, ch)) return false;
        if (!movie) {
            // Leftover columns are not copied: 4 cells of 100 from a strip 403 wide take 1200
            // bytes a row. When n is below the frame count, the first n cells are exported.
            const size_t bytes = static_cast<size_t>(std::min(cw * n, strip_->width())) * 3;
            for (int y = 0; y < ch; ++y) {
                const uint8_t* row = strip_->scanline(y);
                if (!row) return false;
                std::memcpy(target->row(y), row, bytes);
            }
        } else {
            const plat::bitmap& frame = movie_->canvas;
            for (int f = 0; f < n; ++f) {
                movie_->drawframe(f, &movie_->canvas, plat::clnone);
                // The copy below reads cw pixels from each of ch rows, so a frame of any other
                // size must be refused first.
                if (frame.width() != cw || frame.height() != ch) return false;
                for (int y = 0; y < ch; ++y)
                    std::memcpy(target->row(y) + static_cast<ptrdiff_t>(f) * cw * 3, frame.row(y),
                                static_cast<size_t>(cw) * 3);
                // Makes the top-left pixel of each cell white, because draw and drawtobitmap take
                // a cell's key colour from there.
                if (fresh.transparent) std::memset(target->row(0) + static_cast<ptrdiff_t>(f) * cw * 3, 255, 3);
            }
        }
        // Written last, so the target's record describes the cells only once they have all been
        // copied.
        if (auto* e = dynamic_cast<tbitmapenhanced*>(target)) e->info = fresh;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace tolvex
