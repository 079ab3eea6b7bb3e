// Painting the dial: the background, the scripted hands, the smoothing filters and the blend of
// the dial's edge with the desktop under it. The key colour of a bitmap is its top-left pixel;
// every pixel of that colour is outside the dial. All per-pixel work runs on scan lines.
#include "clock/dial/tolvexface.h"

#include "clock/clockstartup.h"
#include "clock/dial/handsphases.h"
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
#include "imaging/pixels/fills.h"
#include "imaging/regions/screencapture.h"
#include "imaging/regions/windowshape.h"
#include "imaging/transfer/imagedata.h"
#include "platform/gfx/canvas.h"
#include "platform/win/win.h"
#include "toolkit/forms/formhelpers.h"

#include <algorithm>
#include <cstring>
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

// sum / count for the one to five samples of a smoothed pixel, with divisors the compiler knows.
inline int quotient(int sum, int count) {
    switch (count) {
    case 1:
        return sum;
    case 2:
        return sum / 2;
    case 3:
        return sum / 3;
    case 4:
        return sum / 4;
    case 5:
        return sum / 5;
    default:
        return sum / count;
    }
}

// The first pixel from the left, and the one past the last, where two rows of n pixels differ;
// the rows are known to differ.
void differingspan(const uint8_t* a, const uint8_t* b, int n, int& first, int& end) {
    constexpr int chunk = 32; // pixels compared at once
    first = 0;
    while (first + chunk <= n && std::memcmp(a + first * 3, b + first * 3, chunk * 3) == 0)
        first += chunk;
    while (samepixel(a + first * 3, b + first * 3))
        ++first;
    end = n;
    while (end - chunk >= first && std::memcmp(a + (end - chunk) * 3, b + (end - chunk) * 3, chunk * 3) == 0)
        end -= chunk;
    while (samepixel(a + (end - 1) * 3, b + (end - 1) * 3))
        --end;
}

bool samesize(const plat::bitmap* a, const plat::bitmap* b) {
    return a->width() == b->width() && a->height() == b->height();
}

} // namespace

bool ttolvexface::paintpage(tvirtualcontrol*, bool) {
    if (!applied || !dataloaded || reloading || programstate != 0 || dying) return true;
    if (!iswindowshown(this) || !constructed || !isvisible() || hiddenfrompaint()) return true;
    if (tvirtualstorage* storage = getstorage(); storage != nullptr && storage->suspended) return true;
    ++paintdepth;
    countobjectkind(okpaintevent, countup);
    try {
        // A forced redraw follows a reload: size, face or shape may have changed.
        const bool whole = forceredraw;
        composedial();
        if (plat::canvas* canvas = formcanvas()) {
            presentpainted(*canvas, whole);
            repaintwhenshown = 0; // the window shows the whole dial as it is now
            notedialpaint();
        } else {
            composedknown = false; // the window does not show this composition
        }
    } catch (...) {
        swallowed();
    }
    countobjectkind(okpaintevent, countdown);
    --paintdepth;
    return true;
}

bool ttolvexface::composable() const {
    return !handsonly && smoothdial <= 0 && !smoothedge && smoothhandsamount >= 1 && programstate == 0 &&
           valid24bit(background) && valid24bit(painted) && samesize(painted, background);
}

void ttolvexface::composedial() {
    const int w = std::max(width(), 1), h = std::max(height(), 1);
    const bool samesized = painted != nullptr && painted->width() == w && painted->height() == h;
    if (!sizebitmap24(painted, w, h)) return;
    // At rest only the hands move: the rest of the last composition stands.
    if (composedknown && samesized && !forceredraw && composedamount == smoothhandsamount && composable()) {
        drawhandschanged();
        return;
    }
    composedtop = 0;
    composedbottom = h;
    composedknown = false;
    // The same pixels as drawtransparent without a key, row by row.
    if (valid24bit(background) && samesize(painted, background))
        copybitmap24(painted, background);
    else
        drawtransparent(0, 0, painted, background, clnone);
    if (!handsonly && programstate == 0) drawhands(painted);
    if (smoothdial > 0) smoothbitmap(painted, smoothdial, getpixel24(painted, 0, 0), false);
    composedknown = composable() && handslayerknown;
    composedamount = smoothhandsamount;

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
        for (int i = 0; i < count; ++i)
            outsidepoint(edges[i], outside[i]);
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
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<uint8_t>((p[c] + 2 * d[c]) / 3);
    }
}

void ttolvexface::presentpainted(plat::canvas& canvas, bool whole) {
    plat::bitmap& screen = canvas.target();
    const int w = painted->width(), h = painted->height();
    const bool compare = !whole && !canvas.hasclip() && canvas.origin() == plat::point{} &&
                         canvas.mode == plat::copymode::copy && valid24bit(painted) &&
                         screen.format() == plat::pixelformat::pf24bit && screen.width() == w && screen.height() == h;
    if (!compare) {
        canvas.draw(0, 0, *painted);
        handle()->presentall();
        return;
    }
    // The window's buffer holds what is on screen, the last composition outside the rows this
    // one changed: each band of rows sends only the columns that differ from it.
    constexpr int band = 8;
    const size_t rowbytes = static_cast<size_t>(w) * 3;
    changedscratch.clear();
    const int first = std::clamp(composedtop, 0, h) / band * band, last = std::clamp(composedbottom, 0, h);
    for (int top = first; top < last; top += band) {
        const int bottom = std::min(top + band, h);
        int left = w, right = 0;
        for (int y = top; y < bottom; ++y) {
            const uint8_t* from = painted->row(y);
            uint8_t* to = screen.row(y);
            if (std::memcmp(from, to, rowbytes) == 0) continue;
            int a = 0, b = w;
            differingspan(from, to, w, a, b);
            std::memcpy(to + a * 3, from + a * 3, static_cast<size_t>(b - a) * 3);
            left = std::min(left, a);
            right = std::max(right, b);
        }
        if (left < right) changedscratch.push_back({left, top, right, bottom});
    }
    // The bands lie apart from the top down: the list is a region as it stands.
    if (!changedscratch.empty()) handle()->present(plat::region::frombands(std::vector<plat::rect>(changedscratch)));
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

void ttolvexface::runphases(plat::canvas& canvas) {
    const int w = std::max(width(), 1), h = std::max(height(), 1);
    // Compiled once per script text; every paint starts from the declared variables.
    const bool keep = !handsscript.empty();
    if (keep) engine->prepare(handsscript);
    engine->syscolour1 = colour3;
    engine->syscolour2 = colour4;
    engine->sysflag1 = false;
    engine->antiqueshading = antiquecapable && !antiquehands;
    const int refsize = face->width() / 2;
    handsphases->resetdrawn();
    const auto phase = [&](int angle, int mode) {
        // The second hand moves at nearly every paint: keeping what it drew would only cost.
        handsphases->run(*engine, canvas, {w / 2, h / 2, w / 2, refsize, angle, mode}, keep && mode != 3);
    };
    phase(0, 0);
    phase(hourangle, 1);
    phase(minuteangle, 2);
    if (secondshown) phase(secondangle, 3);
    phase(0, 4);
}

bool ttolvexface::drawlayer() {
    const int w = std::max(width(), 1), h = std::max(height(), 1);
    const bool resized = handslayer->width() != w || handslayer->height() != h;
    if (!sizebitmap24(handslayer, w, h)) {
        handslayerknown = false;
        return false;
    }
    // Only what the last paint drew is not white any more.
    if (resized || !handslayerknown)
        handslayer->clear(0xFFFFFF);
    else if (!handsdrawn.empty())
        fillrect24(handslayer, {handsdrawn.left, handsdrawn.top, handsdrawn.right - 1, handsdrawn.bottom - 1},
                   0xFFFFFF);
    handslayerknown = false;
    plat::canvas canvas(*handslayer);
    runphases(canvas);
    handsdrawn = handsphases->drawn(canvas);
    handslayerknown = true;
    return true;
}

void ttolvexface::drawhands(plat::bitmap* target) {
    if (target == nullptr || drawing) return;
    drawing = true;
    try {
        if (smoothhandsamount < 1) {
            sizebitmap24(handslayer, 1, 1);
            handslayerknown = false;
            plat::canvas canvas(*target);
            runphases(canvas);
        } else if (drawlayer()) {
            smoothhands(handslayer, target, smoothhandsamount, handsdrawn);
        }
    } catch (...) {
        handslayerknown = false;
        swallowed();
    }
    drawing = false;
}

void ttolvexface::drawhandschanged() {
    const int h = painted->height();
    composedtop = 0;
    composedbottom = h;
    if (drawing) return;
    drawing = true;
    try {
        const bool layerknown = handslayerknown && handslayer->width() == painted->width() &&
                                handslayer->height() == painted->height();
        plat::rect changed;
        if (drawlayer() && layerknown && handsphases->changedsince(changed)) {
            if (changed.empty())
                composedbottom = 0;
            else
                resmoothrows(std::clamp(changed.top - 1, 0, h - 1), changed.bottom, smoothhandsamount);
        } else {
            copybitmap24(painted, background);
            if (handslayerknown) smoothhands(handslayer, painted, smoothhandsamount, handsdrawn);
        }
    } catch (...) {
        handslayerknown = false;
        composedknown = false;
        swallowed();
    }
    drawing = false;
}

void ttolvexface::smoothhands(plat::bitmap* layer, plat::bitmap* target, int amount) {
    if (layer != nullptr) smoothhands(layer, target, amount, {0, 0, layer->width(), layer->height()});
}

void ttolvexface::smoothhands(plat::bitmap* layer, plat::bitmap* target, int amount, const plat::rect& area) {
    if (!valid24bit(layer) || !valid24bit(target) || !samesize(layer, target)) return;
    amount = std::clamp(amount, 0, 100);
    const int w = target->width(), h = target->height();
    uint8_t key[3];
    std::copy_n(target->row(0), 3, key);
    const uint8_t alternative = alternativered(key[2]);
    const int left = std::max(area.left, 0), right = std::min(area.right, w);
    const int top = std::max(area.top, 0), bottom = std::min(area.bottom, h);
    if (left >= right || top >= bottom) return;
    // Copy pass, noting each row's runs of hand pixels; rows outside the area hold none.
    handruns.clear();
    runstarts.assign(static_cast<size_t>(h) + 1, 0);
    for (int y = 0; y < h; ++y) {
        runstarts[static_cast<size_t>(y)] = handruns.size();
        if (y < top || y >= bottom) continue;
        const uint8_t* l = layer->row(y) + left * 3;
        uint8_t* t = target->row(y) + left * 3;
        for (int x = left; x < right; ++x, l += 3, t += 3) {
            if (iswhite(l)) continue;
            if (handruns.size() > runstarts[static_cast<size_t>(y)] && handruns.back().second == x)
                handruns.back().second = x + 1;
            else
                handruns.push_back({x, x + 1});
            if (!handsonly && samepixel(t, key)) continue;
            t[0] = l[0];
            t[1] = l[1];
            t[2] = l[2] == key[2] ? alternative : l[2];
        }
    }
    runstarts[static_cast<size_t>(h)] = handruns.size();
    // Smoothing pass in place, top to bottom and left to right. Only pixels on a hand pixel or
    // beside one (left, right, above, below) can change: the row's runs grown by one and the
    // runs of the rows above and below, visited in order, are exactly those.
    for (int y = std::max(top - 1, 0); y < std::min(bottom + 1, h); ++y) {
        nearruns.clear();
        for (int r = std::max(y - 1, 0); r <= std::min(y + 1, h - 1); ++r)
            for (size_t i = runstarts[static_cast<size_t>(r)]; i < runstarts[static_cast<size_t>(r) + 1]; ++i) {
                const auto run = handruns[i];
                nearruns.push_back(r == y ? std::pair{std::max(run.first - 1, 0), std::min(run.second + 1, w)} : run);
            }
        smoothnearruns(layer, target, y, amount, key);
    }
}

void ttolvexface::smoothnearruns(plat::bitmap* layer, plat::bitmap* target, int y, int amount, const uint8_t* key) {
    std::sort(nearruns.begin(), nearruns.end());
    int next = 0; // the first column not visited yet
    for (const auto& run : nearruns) {
        const int from = std::max(run.first, next);
        const uint8_t* t = target->row(y) + from * 3;
        for (int x = from; x < run.second; ++x, t += 3)
            if (!samepixel(t, key)) smoothpixel(layer, target, x, y, amount);
        next = std::max(next, run.second);
    }
}

namespace {

// The runs [first, second) of a row's hand pixels between left and right; none outside the rows.
void handrunsof(const plat::bitmap* layer, int y, int left, int right, std::vector<std::pair<int, int>>& runs) {
    runs.clear();
    if (y < 0 || y >= layer->height()) return;
    const uint8_t* l = layer->row(y) + left * 3;
    for (int x = left; x < right; ++x, l += 3) {
        if (iswhite(l)) continue;
        if (!runs.empty() && runs.back().second == x)
            runs.back().second = x + 1;
        else
            runs.push_back({x, x + 1});
    }
}

} // namespace

void ttolvexface::resmoothrows(int top, int changedbottom, int amount) {
    amount = std::clamp(amount, 0, 100);
    const int w = painted->width(), h = painted->height();
    const size_t rowbytes = static_cast<size_t>(w) * 3;
    const uint8_t* key = background->row(0);
    const uint8_t alternative = alternativered(key[2]);
    const int left = std::clamp(handsdrawn.left, 0, w), right = std::clamp(handsdrawn.right, left, w);
    // A row as the copy pass of smoothhands leaves it: the background under the layer's pixels.
    const auto unsmoothed = [&](int y, const std::vector<std::pair<int, int>>& runs) {
        uint8_t* t = painted->row(y);
        std::memcpy(t, background->row(y), rowbytes);
        const uint8_t* l = handslayer->row(y);
        for (const auto& run : runs)
            for (int x = run.first; x < run.second; ++x) {
                uint8_t* p = t + x * 3;
                if (samepixel(p, key)) continue;
                const uint8_t* c = l + x * 3;
                p[0] = c[0];
                p[1] = c[1];
                p[2] = c[2] == key[2] ? alternative : c[2];
            }
    };
    oldrow.resize(rowbytes);
    nextoldrow.resize(rowbytes);
    handrunsof(handslayer, top - 1, left, right, runsabove);
    handrunsof(handslayer, top, left, right, runshere);
    handrunsof(handslayer, top + 1, left, right, runsbelow);
    std::memcpy(oldrow.data(), painted->row(top), rowbytes);
    unsmoothed(top, runshere);
    int y = top;
    for (; y < h; ++y) {
        // Row y is smoothed in place over row y + 1 as yet unsmoothed, as smoothhands does.
        if (y + 1 < h) {
            std::memcpy(nextoldrow.data(), painted->row(y + 1), rowbytes);
            unsmoothed(y + 1, runsbelow);
        }
        nearruns.clear();
        for (const auto& run : runshere)
            nearruns.push_back({std::max(run.first - 1, 0), std::min(run.second + 1, w)});
        nearruns.insert(nearruns.end(), runsabove.begin(), runsabove.end());
        nearruns.insert(nearruns.end(), runsbelow.begin(), runsbelow.end());
        smoothnearruns(handslayer, painted, y, amount, key);
        // Below the changed rows, a row that came out as it was leaves every row below as it
        // was: each pixel there follows from unchanged rows and this one.
        if (y >= changedbottom && std::memcmp(painted->row(y), oldrow.data(), rowbytes) == 0) {
            if (y + 1 < h) std::memcpy(painted->row(y + 1), nextoldrow.data(), rowbytes);
            break;
        }
        std::swap(oldrow, nextoldrow);
        std::swap(runsabove, runshere);
        std::swap(runshere, runsbelow);
        handrunsof(handslayer, y + 2, left, right, runsbelow);
    }
    composedtop = top;
    composedbottom = y;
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
        const int average = quotient(sums[c], count);
        const int value = amount >= 100 ? average : (average * amount + p[c] * (100 - amount)) / 100;
        p[c] = static_cast<uint8_t>(std::clamp(value, 0, 255));
    }
    if (p[2] == keycopy[2]) p[2] = alternativered(keycopy[2]);
}

void ttolvexface::addsample(const uint8_t* pixel, const uint8_t* key, int* sums, int& count) {
    if (samepixel(pixel, key)) return;
    for (int c = 0; c < 3; ++c)
        sums[c] += pixel[c];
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
