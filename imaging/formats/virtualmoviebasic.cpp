/*
 * Draws and paces a movie made of shared images, placements that position them, and frames that
 * are inclusive ranges of placements. The loaders fill those lists, then applysettings brings
 * size, colour and delay into force and finishload draws the first frame. After that tick (a movie
 * on its own timer) or syncframe (a passive holder) turns the player's position into a frame
 * number; on the timer path notify renders the frame and calls the repaint handlers. The busy
 * count ties these together: while it is above zero, renderframe paints white and neither path
 * starts the sound.
 */
#include "imaging/formats/virtualmoviebasic.h"

#include "core/diag/swallowed.h"
#include "core/general/numbers.h"
#include "core/general/textroutines.h"
#include "core/general/textsplit.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "imaging/effects/softmask.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/copies.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "platform/gfx/syscolors.h"

#include <algorithm>
#include <limits>

namespace tolvex {

namespace {

constexpr int removetimeoutms = 30000;

// The running timer service, never made here: a movie freed after the shutdown freed the
// service must not bring it back.
tmt* runningtimers() {
    return dynamic_cast<tmt*>(timersslot);
}

// Placement offsets come from files: kept inside the int range the pixel routines take.
int offset(int base, int32_t by) {
    // The sum is made in 64 bits, so it cannot wrap before the clamp. Stopping at half the int
    // range leaves room to add an image's width or height later: base 10 plus 2147483647 gives
    // 1073741823.
    return static_cast<int>(std::clamp<int64_t>(int64_t{base} + by, std::numeric_limits<int>::min() / 2,
                                                std::numeric_limits<int>::max() / 2));
}

// Expects a 24-bit bitmap, since it steps three bytes per pixel; drawframeat ensures that first.
// The rectangle's edges are inclusive, and one wholly outside the bitmap ends up with left past
// right or top past bottom, so nothing is written.
void fillclipped(plat::bitmap* b, plat::rect r, plat::color c) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, b->width() - 1);
    r.bottom = std::min(r.bottom, b->height() - 1);
    const pixeltriple t = colortopixel(c);
    for (int y = r.top; y <= r.bottom; ++y) {
        uint8_t* p = b->row(y) + r.left * 3;
        for (int x = r.left; x <= r.right; ++x, p += 3)
            writetriple(p, t);
    }
}

// An empty text gives an empty list, while a blank item inside a list takes the fallback: "50,
// ,20" with fallback 100 becomes 50, 100, 20. Values are kept as read; powerof and featherof bring
// them into range when they are used.
std::vector<int32_t> numberlist(const std::string& text, int32_t fallback) {
    std::vector<int32_t> values;
    if (text.empty()) return values;
    for (const std::string& item : splitfields(text, ',')) {
        const std::string t = trim(item);
        values.push_back(t.empty() ? fallback : texttoint(t));
    }
    return values;
}

std::string listtext(const std::vector<int32_t>& values) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) text += ',';
        text += std::to_string(values[i]);
    }
    return text;
}

} // namespace

tvirtualmoviebasic::tvirtualmoviebasic(tvirtualcontrol* movieowner, bool ispassive)
    : still(1, 1), canvas(1, 1), background(1, 1), owner(movieowner), passive(ispassive) {
    // The timer starts at a provisional 500 ms; the clear below ends in applysettings, which sets
    // the real interval. A failure here leaves the player or the timer unset, and the other
    // methods test for both.
    try {
        player = newmoviesound();
        if (tmisc* misc = getmisc()) uniquename = misc->uniquename();
        if (tmt* timers = runningtimers())
            timer = timers->addtimer(true, notifyof<&tvirtualmoviebasic::tick>(this), 500 * msfixed);
    } catch (...) {
        swallowed();
    }
    clear();
}

tvirtualmoviebasic::~tvirtualmoviebasic() {
    try {
        // The timer goes first so that no tick can reach a movie that is half taken down.
        if (tmt* timers = timer ? runningtimers() : nullptr) timers->removetimer(timer);
        timer = 0;
        owner = nullptr; // the owner is being torn down: nothing may be shown on it any more
        clear();
        if (player) player->stop();
        player.reset();
        erasefilewait(tempname(), removetimeoutms);
    } catch (...) {
        swallowed();
    }
}

void tvirtualmoviebasic::setwidth(int value) {
    width = std::clamp(value, 1, maxside);
}

void tvirtualmoviebasic::setheight(int value) {
    height = std::clamp(value, 1, maxside);
}

void tvirtualmoviebasic::setcolor(plat::color value) {
    color = value;
}

void tvirtualmoviebasic::setdelay(int milliseconds) {
    delay = std::max(milliseconds, 20);
}

void tvirtualmoviebasic::setpowers(const std::string& text) {
    powers = numberlist(text, 100);
}

void tvirtualmoviebasic::setfeathers(const std::string& text) {
    feathers = numberlist(text, 0);
}

std::string tvirtualmoviebasic::getpowers() const {
    return listtext(powers);
}

std::string tvirtualmoviebasic::getfeathers() const {
    return listtext(feathers);
}

void tvirtualmoviebasic::applysettings() {
    try {
        // The setters accept 1, but a movie in force is at least 2 by 2. The limits are applied
        // again because the fields are public and the script reader writes them directly.
        width = std::clamp(width, 2, maxside);
        height = std::clamp(height, 2, maxside);
        delay = std::max(delay, 20);
        // -1 means a movie without colour and must survive unchanged, as transparentcolor and
        // drawframeat test for exactly that value.
        if (color != -1) color = plat::colortorgb(color);
        if (!passive) canvas.setsize(width, height);
        if (owner) showmoviecanvas(owner, &canvas);
        // No real frame has the number -1, so the next tick of a movie on its own timer sees a
        // change and repaints with the new settings.
        current = -1;
        if (passive) stopsound();
        // The timer runs at twice the frame rate, so a frame change is noticed within half a
        // delay: a delay of 500 gives 250 ms, a delay of 30 gives the floor of 20 ms. A passive
        // movie needs ticks just for erasing its stale sound file, so 500 ms will do.
        if (tmt* timers = timer ? runningtimers() : nullptr)
            timers->setinterval(timer, (passive ? 500 : std::max(delay / 2, 20)) * msfixed);
    } catch (...) {
        swallowed();
    }
}

int tvirtualmoviebasic::powerof(int k) const {
    if (k < 0 || k >= static_cast<int>(powers.size())) return 100;
    return std::clamp(powers[k], 0, 100);
}

int tvirtualmoviebasic::featherof(int k) const {
    if (k < 0 || k >= static_cast<int>(feathers.size())) return 0;
    return std::clamp(feathers[k], 0, 100);
}

int tvirtualmoviebasic::placementcount() const {
    // The three lists are public and run in parallel; taking the shortest keeps an index below
    // this count valid in all of them.
    return static_cast<int>(std::min({xs.size(), ys.size(), images.size()}));
}

plat::color tvirtualmoviebasic::transparentcolor() const {
    return color == -1 ? 0xFFFFFF : plat::clnone;
}

void tvirtualmoviebasic::drawframe(int frame, plat::bitmap* bitmap, plat::color fill) {
    try {
        if (!bitmap || !ensure24bit(bitmap)) return;
        if ((bitmap->width() != width || bitmap->height() != height) && !bitmap->setsize(width, height)) return;
        // Passing white for clnone means the bitmap is filled before drawing, so nothing of its
        // earlier content shows through. Callers who want to keep the target's pixels use
        // drawframeat directly.
        drawframeat(0, 0, fill == plat::clnone ? 0xFFFFFF : fill, bitmap, frame);
    } catch (...) {
        swallowed();
    }
}

void tvirtualmoviebasic::drawframeat(int x, int y, plat::color fill, plat::bitmap* bitmap, int frame) {
    try {
        if (!bitmap || bitmap->empty() || !ensure24bit(bitmap)) return;
        // Inclusive edges, as the overlay routine takes them.
        const plat::rect clip{x, y, offset(x, width - 1), offset(y, height - 1)};
        const plat::color f = color != -1 ? color : fill;
        if (f != plat::clnone) fillclipped(bitmap, clip, f);
        // A cleared movie holds a 1 by 1 background, which stands for having none; one side of 2
        // or more is enough to count as a picture.
        if (background.width() >= 2 || background.height() >= 2)
            overlaybitmap(x, y, 255, 255, plat::clnone, nullptr, nullptr, nullptr, &background, bitmap, true, clip);
        if (frames.empty()) return;
        // A frame number out of range shows the nearest frame: with 3 frames, 7 draws frame 2 and
        // -1 draws frame 0.
        const plat::point range = frames[std::clamp(frame, 0, framecount() - 1)];
        plat::bitmap mask;
        std::string error;
        for (int k = std::max(range.x, 0), last = std::min(range.y, placementcount() - 1); k <= last; ++k) {
            const int32_t index = images[k];
            if (index < 0 || index >= static_cast<int>(imagelist.size()) || !imagelist[index]) continue;
            tbitmapenhanced* image = imagelist[index].get();
            if (image->empty()) continue;
            // Powers and feathers go by position within the frame, not by placement number. For a
            // frame covering placements 4 to 6, placement 5 uses entry 1, and the same entry
            // serves the second placement of the other frames too.
            const int power = powerof(k - range.x), feather = featherof(k - range.x);
            // The image's top-left pixel is its transparent colour, so changing that pixel changes
            // what is left out when the image is drawn.
            const plat::color key = image->pixel(0, 0);
            plat::bitmap* alpha = nullptr;
            // A mask is built just for faded or softened placements; at power 100 and feather 0
            // the colour key alone does the work. If the mask fails, this placement is skipped and
            // the rest of the frame is still drawn.
            if (power != 100 || feather != 0) {
                if (!buildsoftmask(image, &mask, power, feather, key, error)) continue;
                alpha = &mask;
            }
            overlaybitmap(offset(x, xs[k]), offset(y, ys[k]), 255, 255, key, alpha, nullptr, nullptr, image, bitmap,
                          true, clip);
        }
    } catch (...) {
        swallowed();
    }
}

void tvirtualmoviebasic::renderframe() {
    try {
        if (busy > 0 || xs.empty()) {
            canvas.clear(0xFFFFFF);
            return;
        }
        if (current < 0 || current >= framecount()) current = 0;
        drawframe(current, &canvas, plat::clnone);
    } catch (...) {
        swallowed();
    }
}

bool tvirtualmoviebasic::tostrip(plat::bitmap* target) {
    try {
        if (!target || width < 1 || height < 1) return false;
        // Whole frames within the strip budget and the platform's bitmap caps, in 64 bits.
        const int64_t w = width, h = height;
        // For 640 by 480 a frame takes 921600 bytes, so the budget allows 333 frames; their 213120
        // pixels of width exceed 65535, which brings the count down to 102 before the platform
        // caps. A longer movie is cut to the frames that fit.
        int64_t n = std::min<int64_t>(framecount(), maxentrybytes / (w * h * 3));
        if (n * w > 65535) n = std::min<int64_t>(n, 65535 / w);
        n = std::min({n, plat::maxbitmapside / w, plat::maxbitmappixels / (w * h)});
        if (n < 1 || !ensure24bit(target) || !target->reset(static_cast<int>(n * w), height, 0xFFFFFF)) return false;
        plat::bitmap cell(width, height);
        for (int k = 0; k < n; ++k) {
            drawframe(k, &cell, plat::clnone);
            overlaybitmap(k * width, 0, 255, 255, plat::clnone, nullptr, nullptr, nullptr, &cell, target, false, {});
            // The top-left pixel of the cell is set back to white, the colour transparentcolor
            // gives for such a movie, in case a placement covered it.
            if (color == -1) target->setpixel(k * width, 0, 0xFFFFFF);
        }
        if (auto* e = dynamic_cast<tbitmapenhanced*>(target)) {
            resetaniminfo(e->info);
            e->info.cellwidth = width;
            e->info.cellheight = height;
            e->info.frames = static_cast<int32_t>(n);
            e->info.delay = delay;
            e->info.transparent = color == -1 ? 1 : 0;
        }
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

std::string tvirtualmoviebasic::tempname() const {
    return makertempfolder() + apptitle + "_" + uniquename + ".snd";
}

bool tvirtualmoviebasic::writetempsound() {
    try {
        const std::string name = tempname();
        // The old file is removed even when there is no sound, so a false result does not leave an
        // earlier track behind to be played.
        erasefilewait(name, removetimeoutms);
        if (sound.empty()) return false;
        tio* io = getio();
        std::string error, data = sound;
        return io && io->savefile(name, data, error);
    } catch (...) {
        swallowed();
        return false;
    }
}

int tvirtualmoviebasic::syncframe(int frame) {
    try {
        if (empty || busy > 0 || sound.empty() || !player) return frame;
        std::string error;
        if (!player->isactive() && writetempsound()) player->playfile(tempname(), error);
        if (!player->isactive()) return frame;
        // Position 1250 at a delay of 500 gives frame 2. The upper bound is the frame count
        // itself, one past the last frame, which tells the holder that the sound has outrun the
        // pictures.
        const int64_t at = player->position() / std::max(delay, 1);
        return static_cast<int>(std::clamp<int64_t>(at, 0, framecount()));
    } catch (...) {
        swallowed();
        return frame;
    }
}

void tvirtualmoviebasic::stopsound() {
    if (player && player->isactive()) player->stop();
    // Marks the temporary file as outdated even if nothing was playing; tick erases it once the
    // player is idle. stopsoundifplaying leaves the mark alone when there was nothing to stop.
    soundstale = true;
}

void tvirtualmoviebasic::stopsoundifplaying() {
    if (!player || !player->isactive()) return;
    player->stop();
    soundstale = true;
}

void tvirtualmoviebasic::notify() {
    // A handler that brings about another notify gets an immediate return instead of endless
    // recursion. The flag is dropped after the catch, so a handler that throws does not block
    // later repaints.
    if (notifying) return;
    notifying = true;
    try {
        renderframe();
        beforerepaint(this);
        if (owner && ownercanpaint(owner)) invalidateowner(owner);
        afterrepaint(this);
        afterrepaint2(this);
    } catch (...) {
        swallowed();
    }
    notifying = false;
}

void tvirtualmoviebasic::tick(tobjectex*) {
    try {
        if (programstate >= 2) return;
        // The file is erased while the player is idle, so a track that is still sounding keeps its
        // file; the mark stays set until then.
        if (soundstale && !(player && player->isactive())) {
            soundstale = false;
            erasefilewait(tempname(), removetimeoutms);
        }
        if (passive) return;
        int frame = 0;
        // Unlike syncframe this stops at the last frame, so a track longer than the pictures holds
        // that frame. With no track playing the frame is 0.
        if (!sound.empty() && player && player->isactive() && framecount() > 0)
            frame = static_cast<int>(std::clamp<int64_t>(player->position() / std::max(delay, 1), 0, framecount() - 1));
        if (frame != current) {
            current = frame;
            const bool listens = beforerepaint.assigned() || afterrepaint.assigned() || afterrepaint2.assigned() ||
                                 (owner && ownercanpaint(owner));
            if (listens) notify();
        }
        // Once the track has ended it is written out and started again, so the sound and the
        // frames that follow it loop. The busy test keeps this from happening in the middle of a
        // load.
        if (busy == 0 && !sound.empty() && player && !player->isactive() && writetempsound()) {
            std::string error;
            player->playfile(tempname(), error);
        }
    } catch (...) {
        swallowed();
    }
}

void tvirtualmoviebasic::clear() {
    ++busy;
    try {
        // A cleared movie must not go on sounding its old track, nor pace new frames by it.
        if (!passive && player) player->stop();
        width = height = 64;
        color = 0;
        delay = 500;
        sound.clear();
        background.reset(1, 1, 0xFFFFFF);
        still.reset(32, 32, 0xFFFFFF);
        xs.clear();
        ys.clear();
        images.clear();
        powers.clear();
        feathers.clear();
        frames.clear();
        imagelist.clear();
        imagenames.clear();
        nameindex_.clear();
        indexed_ = 0;
        firstfreed_ = -1;
        empty = true;
    } catch (...) {
        swallowed();
    }
    --busy;
    // Runs after the count is lowered and outside the try, so the default size and delay take
    // force even if part of the clearing failed. For a passive movie this is also where the sound
    // stops.
    applysettings();
    if (!passive) erasefilewait(tempname(), removetimeoutms);
    soundstale = true;
}

void tvirtualmoviebasic::assign(const tvirtualmoviebasic& other) {
    // Without this test clear would empty the source before it was copied.
    if (&other == this) return;
    ++busy;
    try {
        clear();
        width = other.width;
        height = other.height;
        color = other.color;
        delay = other.delay;
        background.assign(other.background);
        sound = other.sound;
        xs = other.xs;
        ys = other.ys;
        images = other.images;
        powers = other.powers;
        feathers = other.feathers;
        frames = other.frames;
        imagenames = other.imagenames;
        for (const auto& image : other.imagelist) {
            std::unique_ptr<tbitmapenhanced> copy;
            // A slot without an image is copied as an empty slot, because placements refer to
            // images by index and dropping one would shift those after it. The owner, the passive
            // flag and the handlers stay those of this movie.
            if (image) {
                copy = std::make_unique<tbitmapenhanced>();
                copy->assign(*image);
            }
            imagelist.push_back(std::move(copy));
        }
    } catch (...) {
        swallowed();
    }
    --busy;
    applysettings();
    finishload();
}

void tvirtualmoviebasic::finishload() {
    // Callers run this after the lists and the size are final: syncframe ignores the sound of a
    // movie marked empty, and drawframe sizes the still to the movie.
    empty = frames.empty();
    drawframe(0, &still, plat::clnone);
    if (!passive) drawframe(0, &canvas, plat::clnone);
}

} // namespace tolvex
