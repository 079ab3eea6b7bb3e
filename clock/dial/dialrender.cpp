// Painting the dial: the background, the scripted hands, the smoothing filters and the blend of
// the dial's edge with the desktop under it. The key colour of a bitmap is its top-left pixel;
// every pixel of that colour is outside the dial. All per-pixel work runs on scan lines.
#include "clock/dial/tolvexface.h"

#include "clock/clockstartup.h"
#include "clock/script/space.h"
#include "core/diag/swallowed.h"
#include "core/services/counters.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "imaging/geometry/fields.h"
#include "imaging/geometry/transforms.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/colorvalues.h"
#include "imaging/pixels/copies.h"
#include "imaging/regions/screencapture.h"
#include "imaging/regions/windowshape.h"
#include "imaging/transfer/imagedata.h"
#include "platform/gfx/canvas.h"
#include "platform/win/win.h"
#include "toolkit/forms/formhelpers.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tolvex {

namespace {

inline bool samepixel(const uint8_t* a, const uint8_t* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

inline bool iswhite(const uint8_t* p) {
    return p[0] == 255 && p[1] == 255 && p[2] == 255;
}

// The red a hand pixel takes when its own red would make it the key colour.
inline uint8_t alternativered(uint8_t keyred) {
    return keyred == 255 ? 254 : static_cast<uint8_t>(keyred + 1);
}

bool samesize(const plat::bitmap* a, const plat::bitmap* b) {
    return a->width() == b->width() && a->height() == b->height();
}

} // namespace

bool ttolvexface::paintpage(tvirtualcontrol*, bool) {
    if (!applied || !dataloaded || reloading || programstate != 0 || dying) return true;
    if (!iswindowshown(this) || !constructed || !isvisible()) return true;
    if (tvirtualstorage* storage = getstorage(); storage != nullptr && storage->suspended) return true;
    ++paintdepth;
    countobjectkind(okpaintevent, countup);
    try {
        composedial();
        if (plat::canvas* canvas = formcanvas()) {
            canvas->draw(0, 0, *painted);
            handle()->presentall();
            notedialpaint();
        }
    } catch (...) {
        swallowed();
    }
    countobjectkind(okpaintevent, countdown);
    --paintdepth;
    return true;
}

void ttolvexface::composedial() {
    const int w = std::max(width(), 1), h = std::max(height(), 1);
    if (!sizebitmap24(painted, w, h)) return;
    drawtransparent(0, 0, painted, background, clnone);
    if (!handsonly && programstate == 0) drawhands(painted);
    if (smoothdial > 0) smoothbitmap(painted, smoothdial, getpixel24(painted, 0, 0), false);

    if (forceredraw || handsonly) {
        forceredraw = false;
        edgepoints->clear();
        outsidepoints->clear();
        std::string error;
        outlinepoints(painted, edgepoints, getpixel24(painted, 0, 0), error);
        const int count = edgepoints->count();
        if (count > 0) outsidepoints->setitem(count - 1, tpoint{});
        tpoint* edges = edgepoints->items();
        tpoint* outside = outsidepoints->items();
        for (int i = 0; i < count; ++i) outsidepoint(edges[i], outside[i]);
    }

    const int count = std::min(edgepoints->count(), outsidepoints->count());
    if (!smoothedge || count == 0) return;
    // One capture of the window's rectangle grown by a pixel, clipped to the screen: every
    // outside point, limited to the screen, lies inside it.
    const int sw = std::max(plat::win::screenwidth(), 1), sh = std::max(plat::win::screenheight(), 1);
    const plat::rect b = bounds();
    const int cl = std::clamp(b.left - 1, 0, sw - 1), ct = std::clamp(b.top - 1, 0, sh - 1);
    const int cr = std::clamp(b.left + w + 1, cl + 1, sw), cb = std::clamp(b.top + h + 1, ct + 1, sh);
    if (!capturescreen(0, 0, cr - cl, cb - ct, cl, ct, cr - cl, cb - ct, desktop)) return;
    if (desktop->width() != cr - cl || desktop->height() != cb - ct) return;
    const tpoint* edges = edgepoints->items();
    const tpoint* outside = outsidepoints->items();
    for (int i = 0; i < count; ++i) {
        const tpoint e = edges[i];
        if (e.x < 0 || e.x >= w || e.y < 0 || e.y >= h) continue;
        const int dx = std::clamp(outside[i].x + b.left, 0, sw - 1) - cl;
        const int dy = std::clamp(outside[i].y + b.top, 0, sh - 1) - ct;
        if (dx < 0 || dy < 0 || dx >= desktop->width() || dy >= desktop->height()) continue;
        const uint8_t* d = desktop->row(dy) + dx * 3;
        uint8_t* p = painted->row(e.y) + e.x * 3;
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] + 2 * d[c]) / 3);
    }
}

void ttolvexface::outsidepoint(const tpoint& edge, tpoint& outside) {
    const int w = painted->width(), h = painted->height();
    const int x = std::clamp(edge.x, 0, std::max(w - 1, 0)), y = std::clamp(edge.y, 0, std::max(h - 1, 0));
    outside = {x, y};
    if (w <= 0 || h <= 0) return;
    const uint8_t* key = painted->row(0);
    const uint8_t* row = painted->row(y);
    if (x - 1 < 0 || samepixel(row + (x - 1) * 3, key))
        outside = {x - 1, y};
    else if (x + 1 >= w || samepixel(row + (x + 1) * 3, key))
        outside = {x + 1, y};
    else if (y - 1 < 0 || samepixel(painted->row(y - 1) + x * 3, key))
        outside = {x, y - 1};
    else if (y + 1 >= h || samepixel(painted->row(y + 1) + x * 3, key))
        outside = {x, y + 1};
}

void ttolvexface::drawhands(plat::bitmap* target) {
    if (target == nullptr || drawing) return;
    drawing = true;
    try {
        const int w = std::max(width(), 1), h = std::max(height(), 1);
        if (!handsscript.empty()) {
            int line = 0;
            std::string error;
            // A broken script draws no hands at all rather than its first lines.
            if (!engine->compile(handsscript, line, error)) engine->reset();
        }
        engine->syscolour1 = colour3;
        engine->syscolour2 = colour4;
        engine->sysflag1 = false;
        engine->antiqueshading = antiquecapable && !antiquehands;
        const int refsize = face->width() / 2;
        auto phases = [&](plat::canvas& canvas) {
            engine->execute(&canvas, w / 2, h / 2, w / 2, refsize, 0, 0);
            engine->execute(&canvas, w / 2, h / 2, w / 2, refsize, hourangle, 1);
            engine->execute(&canvas, w / 2, h / 2, w / 2, refsize, minuteangle, 2);
            if (secondshown) engine->execute(&canvas, w / 2, h / 2, w / 2, refsize, secondangle, 3);
            engine->execute(&canvas, w / 2, h / 2, w / 2, refsize, 0, 4);
        };
        if (smoothhandsamount < 1) {
            sizebitmap24(handslayer, 1, 1);
            plat::canvas canvas(*target);
            phases(canvas);
        } else if (sizebitmap24(handslayer, w, h)) {
            handslayer->clear(0xFFFFFF);
            plat::canvas canvas(*handslayer);
            phases(canvas);
            smoothhands(handslayer, target, smoothhandsamount);
        }
    } catch (...) {
        swallowed();
    }
    drawing = false;
}

void ttolvexface::smoothhands(plat::bitmap* layer, plat::bitmap* target, int amount) {
    if (!valid24bit(layer) || !valid24bit(target) || !samesize(layer, target)) return;
    amount = std::clamp(amount, 0, 100);
    const int w = target->width(), h = target->height();
    uint8_t key[3];
    std::copy_n(target->row(0), 3, key);
    const uint8_t alternative = alternativered(key[2]);
    // Only pixels on or beside the hands are smoothed: each row's span of hand pixels, with
    // the rows above and below, grown by one.
    std::vector<std::pair<int, int>> spans(static_cast<size_t>(h), {w, -1});
    for (int y = 0; y < h; ++y) {
        const uint8_t* l = layer->row(y);
        uint8_t* t = target->row(y);
        auto& span = spans[static_cast<size_t>(y)];
        for (int x = 0; x < w; ++x, l += 3, t += 3) {
            if (iswhite(l)) continue;
            span.first = std::min(span.first, x);
            span.second = x;
            if (!handsonly && samepixel(t, key)) continue;
            t[0] = l[0];
            t[1] = l[1];
            t[2] = l[2] == key[2] ? alternative : l[2];
        }
    }
    for (int y = 0; y < h; ++y) {
        int left = w, right = -1;
        for (int r = std::max(y - 1, 0); r <= std::min(y + 1, h - 1); ++r) {
            left = std::min(left, spans[static_cast<size_t>(r)].first);
            right = std::max(right, spans[static_cast<size_t>(r)].second);
        }
        if (right < 0) continue;
        left = std::max(left - 1, 0);
        right = std::min(right + 1, w - 1);
        const uint8_t* t = target->row(y) + left * 3;
        for (int x = left; x <= right; ++x, t += 3)
            if (!samepixel(t, key)) smoothpixel(layer, target, x, y, amount);
    }
}

void ttolvexface::smoothpixel(plat::bitmap* layer, plat::bitmap* target, int x, int y, int amount) {
    const int w = target->width(), h = target->height();
    const uint8_t* l = layer->row(y) + x * 3;
    const bool nearhands = !iswhite(l) || (x > 0 && !iswhite(l - 3)) || (x + 1 < w && !iswhite(l + 3)) ||
                           (y > 0 && !iswhite(layer->row(y - 1) + x * 3)) ||
                           (y + 1 < h && !iswhite(layer->row(y + 1) + x * 3));
    if (!nearhands) return;
    const uint8_t* key = target->row(0);
    uint8_t keycopy[3] = {key[0], key[1], key[2]};
    uint8_t* p = target->row(y) + x * 3;
    int sums[3] = {0, 0, 0};
    int count = 0;
    if (y > 0) addsample(target->row(y - 1) + x * 3, keycopy, sums, count);
    if (y + 1 < h) addsample(target->row(y + 1) + x * 3, keycopy, sums, count);
    if (x > 0) addsample(p - 3, keycopy, sums, count);
    if (x + 1 < w) addsample(p + 3, keycopy, sums, count);
    addsample(p, keycopy, sums, count);
    if (count == 0) return;
    for (int c = 0; c < 3; ++c) {
        const int average = sums[c] / count;
        const int value = amount >= 100 ? average : (average * amount + p[c] * (100 - amount)) / 100;
        p[c] = static_cast<uint8_t>(std::clamp(value, 0, 255));
    }
    if (p[2] == keycopy[2]) p[2] = alternativered(keycopy[2]);
}

void ttolvexface::addsample(const uint8_t* pixel, const uint8_t* key, int* sums, int& count) {
    if (samepixel(pixel, key)) return;
    for (int c = 0; c < 3; ++c) sums[c] += pixel[c];
    ++count;
}

bool ttolvexface::dialimage(plat::bitmap* target) {
    if (target == nullptr || background == nullptr || painted == nullptr) return false;
    try {
        if (!ensure24bit(target) || !copybitmap24(target, background)) return false;
        const color key = getpixel24(target, 0, 0);
        if (!copywherecolor(target, painted, true, clnone, clnone, key)) return false;
        std::string error;
        if (!replacecolor(target, getpixel24(painted, 0, 0), 0xFFFFFF, error)) return false;
        if (!handsonly) autocropall(target, 1, error);
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

void ttolvexface::updateshape() {
    if (formhashandle(this) && background != nullptr) setwindowshape(this, background, true);
}

} // namespace tolvex
