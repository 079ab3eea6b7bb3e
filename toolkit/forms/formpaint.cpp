// How a framework window places its control tree and paints it: each control through a clip
// region that leaves out what lies outside its ancestors and what its visible children cover,
// optionally through an off-screen bitmap. Requests outside the paint handler mark the control
// dirty; the form paints each dirty control once before the loop round's flush.
#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "core/diag/swallowed.h"
#include "core/general/colors.h"
#include "core/general/numbertexts.h"
#include "core/services/counters.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/regions/windowshape.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/forms/formhelpers.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualpage.h"

namespace tolvex {

namespace {

// Caps the climb through parents in visibleregionof, so a chain of parents that loops still comes
// to an end.
constexpr int walklimit = 100;

// Without a storage nothing can be notifying. While this answers true, childpaintable and
// paintalone both refuse, so no control is painted.
bool settingsnotifying() {
    tvirtualstorage* storage = getstorage();
    return storage != nullptr && storage->phase() != 0;
}

bool curved(const tvirtualcontrol* c) {
    return c->iscurved();
}

// Falls back to the plain rectangle when no shaped region is made, so callers have a region to
// combine either way.
plat::region regionof(const plat::rect& r, bool rounded) {
    std::unique_ptr<plat::region> made = makeregion(r.left, r.top, r.right, r.bottom, rounded);
    return made ? std::move(*made) : plat::region::fromrect(r);
}

plat::rect clientof(const tvirtualcontrol* c) {
    return c->clientrectonform();
}

bool overlapsclient(const plat::rect& r, int w, int h) {
    return !r.empty() && r.right >= 0 && r.left <= w && r.bottom >= 0 && r.top <= h;
}

} // namespace

void tvirtualform::layoutcontrol(tvirtualcontrol* control, bool force, bool repaintafter, bool useparent) {
    layoutandplace(control, force, repaintafter, useparent, true);
}

// Brings the tree's rectangles in line with the window. A null control means the root; a
// parentless one that isn't the root is ignored. With useparent the placing starts one level
// higher, so a recursive call places the siblings too. force lets a hidden form be placed, but not
// a dying one.
void tvirtualform::layoutandplace(tvirtualcontrol* control, bool force, bool repaintafter, bool useparent,
                                  bool recursive) {
    if (dying || rootpage == nullptr || (!isvisible() && !force)) return;
    try {
        tvirtualcontrol* root = rootpage;
        if (control == nullptr) control = root;
        if (control != root && control->parent == nullptr) return;
        // Cleared before the root is sized, so a change flagged during the steps below stays set
        // and makes paintcontrolnow ask for another round.
        root->children->changed = 0;
        const int w = clientwidth(), h = clientheight();
        root->setboundsex(0, 0, w, h, force);
        root->formrect = root->visiblerect = plat::rect{0, 0, w, h};
        root->fullyvisible = 1;
        tvirtualcontrol* start = useparent && control != root ? control->parent : control;
        placetree(start, clientof(start), recursive);
        if (repaintafter && isvisible()) paintpage(start, true);
    } catch (...) {
        swallowed();
    }
}

// Turns positions relative to the parent into form coordinates, parents first, since a child reads
// its parent's rectangles. Under a parent at x 10 with border 5, a child with left 20 and width 50
// lands at 35 to 85. If the parent shows only up to 60, the child's visible part is 35 to 60 and
// fullyvisible becomes 0.
void tvirtualform::placetree(tvirtualcontrol* control, plat::rect bound, bool recursive) {
    if (control == nullptr) return;
    int64_t l = control->left, t = control->top;
    int64_t r = l + control->width, b = t + control->height;
    if (control->parent != nullptr) {
        const tvirtualcontrol* p = control->parent;
        const int64_t ox = int64_t(p->formrect.left) + p->border, oy = int64_t(p->formrect.top) + p->border;
        l += ox;
        r += ox;
        t += oy;
        b += oy;
        // The bound passed in gives way to the parent's visible rectangle; it matters only for a
        // parentless control other than the root.
        bound = p->visiblerect;
    } else if (control == rootpage) {
        l = t = 0;
        r = control->width;
        b = control->height;
        bound = {0, 0, control->width, control->height};
    }
    // Half the int range keeps widths within int: 1073741823 less -1073741824 is 2147483647, the
    // largest int.
    auto fit = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
    plat::rect visible;
    // Both ends are pulled into the bound, the right one no further than the left one. With a
    // bound of 0 to 100, a control at 120 to 150 gives 100 to 100, which is empty but not
    // inverted. The max calls keep the limits in the order std::clamp requires.
    visible.left = fit(std::clamp<int64_t>(l, bound.left, std::max(bound.left, bound.right)));
    visible.right = fit(std::clamp<int64_t>(r, visible.left, std::max<int64_t>(visible.left, bound.right)));
    visible.top = fit(std::clamp<int64_t>(t, bound.top, std::max(bound.top, bound.bottom)));
    visible.bottom = fit(std::clamp<int64_t>(b, visible.top, std::max<int64_t>(visible.top, bound.bottom)));
    control->visiblerect = visible;
    control->formrect = plat::rect{fit(l), fit(t), fit(r), fit(b)};
    control->fullyvisible = control->formrect == control->visiblerect;
    if (!recursive) return;
    for (int i = 0; i < control->children->count(); ++i)
        placetree(control->children->item(i), control->visiblerect, true);
}

bool tvirtualform::paintpage(tvirtualcontrol* control, bool withchildren) {
    return paintcontrol(control, withchildren, true);
}

// Inside the paint handler the control is painted at once. Elsewhere it is marked for paintdirty,
// and false just means that nothing has been painted yet.
bool tvirtualform::paintcontrol(tvirtualcontrol* control, bool withchildren, bool defer) {
    // A window that is not shown has nothing to bring up to date.
    if (dying || !isvisible() || control == nullptr) return false;
    if (inpainthandler) return paintimmediately(control, withchildren);
    // A whole repaint is already due and will reach this control, so a request that may be
    // deferred adds nothing.
    if (defer && !paintnow && repaintpending) return false;
    markdirty(control, withchildren);
    return false;
}

// Paints a piece of the control at once, without its children, even outside the paint handler. The
// piece comes in client coordinates and waits in partrect_ in form coordinates, where paintalone
// cuts the visible region down to it.
bool tvirtualform::paintcontrolpart(tvirtualcontrol* control, const plat::rect& clientpart) {
    if (control == nullptr || clientpart.empty()) return false;
    const plat::rect client = clientof(control);
    partrect_ = plat::rect{client.left + clientpart.left, client.top + clientpart.top, client.left + clientpart.right,
                           client.top + clientpart.bottom};
    const bool painted = paintimmediately(control, false);
    // Reached even when the painting throws, since paintimmediately swallows that. A part left
    // behind would narrow the paints that follow.
    partrect_.reset();
    return painted;
}

// The handler, paintdirty and paintcontrolpart all paint through here. It puts depth, origin and
// clip back whether the paint succeeds, is refused or throws. On a minimized window it paints
// nothing, and hiddenfrompaint notes the repaint that is owed.
bool tvirtualform::paintimmediately(tvirtualcontrol* control, bool withchildren) {
    if (dying || !isvisible() || hiddenfrompaint()) return false;
    // The whole tree is painted now: whatever was dirty until here is part of it.
    if (withchildren && control == rootpage) {
        dropdirty();
        // This paint settles what was owed from the time off screen, so tick need not repaint once
        // more.
        repaintwhenshown = 0;
    }
    countobjectkind(okpaintevent, countup);
    ++paintdepth;
    const plat::point savedorigin = paintorigin;
    const std::optional<plat::region> savedclip = paintclip;
    bool painted = false;
    try {
        painted = paintcontrolnow(control, withchildren);
    } catch (...) {
        swallowed();
    }
    paintdepth = std::max(paintdepth - 1, 0);
    paintorigin = savedorigin;
    paintclip = savedclip;
    countobjectkind(okpaintevent, countdown);
    return painted;
}

// dirtymark is 0 for clean, 1 for the control alone and 2 for the control with its children. The
// first mark lists the control; later ones can raise the mark but not lower it, so 2 followed by 1
// stays 2.
void tvirtualform::markdirty(tvirtualcontrol* control, bool withchildren) {
    if (dying || control == nullptr || control->dying) return;
    if (control->dirtymark == 0) dirty_.push_back(control);
    control->dirtymark = std::max<uint8_t>(control->dirtymark, withchildren ? 2 : 1);
}

// Takes the control out of both lists, so no later paint reaches it through them. In a running
// pass its entry is emptied rather than erased, because paintdirty walks painting_ by index.
void tvirtualform::forgetdirty(tvirtualcontrol* control) {
    if (control == nullptr) return;
    if (control->dirtymark != 0) std::erase(dirty_, control);
    control->dirtymark = 0;
    for (dirtyentry& e : painting_)
        if (e.control == control) e.control = nullptr;
}

void tvirtualform::dropdirty() {
    for (dirtyentry& e : painting_) {
        if (e.control != nullptr) e.control->dirtymark = 0;
        e.control = nullptr;
    }
    for (tvirtualcontrol* c : dirty_)
        c->dirtymark = 0;
    dirty_.clear();
}

// Adds the child indexes leading from the root to the control: the third child of the root's first
// child gives 0, 2, and the root itself gives an empty path. They are collected from the bottom
// up, hence the reversal. On failure paths_ is cut back to its old length.
bool tvirtualform::appendtreepath(const tvirtualcontrol* control) {
    const size_t start = paths_.size();
    for (const tvirtualcontrol* c = control; c != rootpage; c = c->parent) {
        const int index = c == nullptr || c->parent == nullptr ? -1 : c->parent->children->indexof(c);
        // An index below 0 means the climb left the tree before it met the root; the limit of 1000
        // ends a chain of parents that loops.
        if (index < 0 || paths_.size() - start >= 1000) {
            paths_.resize(start);
            return false;
        }
        paths_.push_back(index);
    }
    std::reverse(paths_.begin() + static_cast<std::ptrdiff_t>(start), paths_.end());
    return true;
}

// Paints what markdirty collected, in tree order, and returns true when requests are left over
// after the last pass.
bool tvirtualform::paintdirty() {
    if (dirty_.empty() || ispainting()) return false;
    if (dying || !isvisible() || rootpage == nullptr || hiddenfrompaint()) {
        dropdirty();
        return false;
    }
    // Paints may ask for more paints; those that keep asking wait for the next round.
    constexpr int passes = 3;
    for (int pass = 0; pass < passes && !dirty_.empty(); ++pass) {
        // Each control's child indexes from the root down: sorted, they give tree order.
        paths_.clear();
        painting_.clear();
        for (tvirtualcontrol* c : dirty_) {
            const size_t start = paths_.size();
            if (appendtreepath(c))
                painting_.push_back({c, start, paths_.size() - start});
            else
                c->dirtymark = 0; // out of the tree: nothing to paint
        }
        // Emptied before painting, so requests made by the paints gather here for the next pass. A
        // control still waiting in painting_ keeps its mark, so a new request doesn't list it
        // twice.
        dirty_.clear();
        // Entries hold offsets because paths_ may move in memory while it grows; spans are taken
        // once it is complete.
        auto path = [this](const dirtyentry& e) {
            return std::span<const int>(paths_.data() + e.pathstart, e.pathlength);
        };
        std::sort(painting_.begin(), painting_.end(), [&](const dirtyentry& a, const dirtyentry& b) {
            const auto pa = path(a), pb = path(b);
            return std::lexicographical_compare(pa.begin(), pa.end(), pb.begin(), pb.end());
        });
        // Tree order puts a control's descendants right after it: one painted with its
        // children covers them.
        std::optional<std::span<const int>> covered;
        for (size_t i = 0; i < painting_.size(); ++i) {
            tvirtualcontrol* c = painting_[i].control;
            if (c == nullptr) continue; // freed, or covered by a whole repaint
            const uint8_t mark = c->dirtymark;
            // Cleared before the paint, so a request the control makes while painting lists it
            // again.
            c->dirtymark = 0;
            painting_[i].control = nullptr;
            const std::span<const int> own = path(painting_[i]);
            // A path that begins with the covered one lies below it: after 0, 2 was painted with
            // its children, 0, 2, 5 is skipped and 0, 3 is not.
            if (covered && own.size() >= covered->size() && std::equal(covered->begin(), covered->end(), own.begin()))
                continue;
            // Only a paint that succeeded with the children covers them; after a refused one the
            // descendants still get their own turn.
            if (mark != 0 && paintimmediately(c, mark == 2) && mark == 2) covered = own;
        }
        painting_.clear();
    }
    return !dirty_.empty();
}

// Decides for both sides: paintalone cuts a child that passes out of its parent's clip, and lets
// the parent paint over the place of one that fails. A child that passed here but was then refused
// by paintalone would leave its area unpainted.
bool tvirtualform::childpaintable(tvirtualcontrol* child) const {
    if (!paintallowed || settingsnotifying() || child == nullptr) return false;
    if (child != rootpage && child->isupdating()) return false;
    return child->visible && !child->detached && !child->visiblerect.empty();
}

// Paints the control, then its children in list order. A refused control takes its whole subtree
// with it, and the result speaks for the control, not for the children.
bool tvirtualform::paintcontrolnow(tvirtualcontrol* control, bool withchildren) {
    if (control == nullptr || rootpage == nullptr) return false;
    tvirtualcontrol* root = rootpage;
    const int cw = clientwidth(), ch = clientheight();
    // The tree's rectangles belong to another window size, visibility or set of children, so
    // painting by them would misplace controls. The form asks for a round that lays them out
    // first.
    if ((lastvisibility != 0) != isvisible() || cw != root->width || ch != root->height || root->children->changed) {
        requestrepaint();
        return false;
    }
    plat::canvas* canvas = formcanvas();
    if (canvas == nullptr || !paintalone(control, *canvas)) return false;
    ++control->paints;
    ++controlpaints;
    if (withchildren) {
        for (int i = 0; i < control->children->count(); ++i) {
            tvirtualcontrol* child = control->children->item(i);
            if (child != control) paintcontrolnow(child, true);
        }
    }
    return true;
}

// The visible region: the ancestors' client areas down to the control's own rectangle.
bool tvirtualform::visibleregionof(tvirtualcontrol* control, plat::region& visibleregion) {
    if (control == rootpage) {
        visibleregion = regionof(control->formrect, curved(control));
    } else {
        std::vector<tvirtualcontrol*> chain;
        tvirtualcontrol* c = control;
        while (c != nullptr && static_cast<int>(chain.size()) < walklimit) {
            if (!c->visible || c->detached) return false;
            chain.push_back(c);
            // A fully visible ancestor's rectangle lies inside what its parent shows, so
            // rectangles higher up would not cut it further. The control itself doesn't end the
            // climb, since its parent's border still has to be cut away.
            if (c != control && c->fullyvisible) break;
            c = c->parent;
        }
        // chain: the control first, the top ancestor last.
        bool first = true;
        // Runs from the highest ancestor down to the parent and leaves out entry 0, the control:
        // ancestors count with their client area, the control with its whole rectangle. With three
        // entries k is 2, then 1.
        for (size_t k = chain.size(); k-- > 1;) {
            const plat::rect r = clientof(chain[k]);
            if (r.empty()) return false;
            const plat::region part = regionof(r, curved(chain[k]));
            visibleregion = first ? part : plat::region::combine(visibleregion, part, plat::region::op::and_);
            first = false;
        }
        if (control->formrect.empty()) return false;
        const plat::region own = regionof(control->formrect, curved(control));
        visibleregion = first ? own : plat::region::combine(visibleregion, own, plat::region::op::and_);
        if (visibleregion.empty()) return false;
    }
    return true;
}

// Shifts pixels already on screen by dy rows instead of painting them again. Returns the rows
// involved, in client coordinates; an empty rectangle means that nothing was moved.
plat::rect tvirtualform::scrollcontrol(tvirtualcontrol* control, const plat::rect& clientpart, int dy) {
    if (control == nullptr || clientpart.empty() || dy == 0 || dying || !isvisible() || window_ == nullptr ||
        ispainting() || inpainthandler || !paintallowed || settingsnotifying() || resizing || moving || flickerfree ||
        control->buffered || !control->canpaint() || repaintpending || rootpage == nullptr ||
        clientwidth() != rootpage->width || clientheight() != rootpage->height || rootpage->children->changed)
        return {};
    // The pixels on screen must be the control's alone and up to date: nothing waits to paint
    // over them, no child or overlapping sibling shows in them.
    for (int i = 0; i < control->children->count(); ++i)
        if (childpaintable(control->children->item(i))) return {};
    const plat::rect client = clientof(control);
    plat::rect part{client.left + clientpart.left, client.top + clientpart.top, client.left + clientpart.right,
                    client.top + clientpart.bottom};
    // Looks at the siblings on each level up, because a sibling of an ancestor can overlap the
    // part just as well as one of the control's own.
    for (tvirtualcontrol* c = control; c != nullptr && c->parent != nullptr; c = c->parent) {
        if (c->dirtymark != 0 || c->parent->dirtymark != 0) return {};
        for (int i = 0; i < c->parent->children->count(); ++i) {
            tvirtualcontrol* s = c->parent->children->item(i);
            if (s == c || !childpaintable(s)) continue;
            const plat::rect& o = s->formrect;
            if (o.left < part.right && part.left < o.right && o.top < part.bottom && part.top < o.bottom) return {};
        }
    }
    // Only rows the control shows across the whole width move: rounded corners keep theirs.
    plat::region visible;
    if (!visibleregionof(control, visible)) return {};
    // Starts inverted, so the first run found wins, and finding none leaves a height below zero
    // that the test after the loop turns away.
    int top = part.bottom, bottom = part.top; // the longest run of whole rows
    // Rows without a band as wide as the part are stepped singly and restart the run; adjoining
    // bands extend it. If round corners narrow rows 0 to 4 and 95 to 99, runtop reaches 5 and the
    // run ends at 95.
    for (int y = part.top, runtop = part.top; y < part.bottom;) {
        const plat::rect* band = nullptr;
        for (const plat::rect& r : visible.rects())
            if (r.top <= y && y < r.bottom && r.left <= part.left && r.right >= part.right) band = &r;
        int next = y + 1;
        if (band != nullptr) {
            next = std::min(band->bottom, part.bottom);
            if (next - runtop > bottom - top) top = runtop, bottom = next;
        } else {
            runtop = next;
        }
        y = next;
    }
    part.top = top, part.bottom = bottom;
    // A run no taller than the shift keeps no row: 20 rows moved by 20 would all leave it.
    if (part.height() <= std::abs(dy)) return {};
    window_->scroll(part, 0, dy);
    return {part.left - client.left, part.top - client.top, part.right - client.left, part.bottom - client.top};
}

// Paints one control without its children: first the border ring, then the client area less the
// children. The refusals come before anything is drawn, and false makes paintcontrolnow skip the
// subtree.
bool tvirtualform::paintalone(tvirtualcontrol* control, plat::canvas& target) {
    // The canvas's clip and origin are as this found them: a paint nested in another's leaves
    // the outer one's, and children start from the state their parent started from.
    plat::canvassaver keep(target);
    plat::canvas* canvas = &target;
    tvirtualcontrol* root = rootpage;
    const int cw = clientwidth(), ch = clientheight();
    // While the window is sized or dragged in this mode only the root paints, with a text or a
    // snap bar in place of the controls.
    const bool outline = (resizing || moving) && (fastresize || snapzone != 0);
    if (settingsnotifying() || dying || !isvisible()) return false;
    if (control != root && !control->canpaint()) return false;
    if (!control->visible || control->detached || (control != root && control->parent == nullptr)) return false;
    if (!overlapsclient(control->formrect, cw, ch)) return false;
    if (control != root && outline) return false;
    plat::region visibleregion;
    if (!visibleregionof(control, visibleregion)) return false;
    if (partrect_) {
        visibleregion =
            plat::region::combine(visibleregion, plat::region::fromrect(*partrect_), plat::region::op::and_);
        if (visibleregion.empty()) return false;
    }

    const plat::rect client = clientof(control);
    // Clip and origin go into the form's fields as well as the canvas; paintimmediately puts the
    // fields back, the saver above the canvas.
    auto clipto = [&](const plat::region& r, const plat::point& origin) {
        paintclip = r;
        paintorigin = origin;
        canvas->setclip(r);
        canvas->setorigin(origin.x, origin.y);
    };
    const plat::point outerorigin{control->formrect.left, control->formrect.top};
    if (client.empty()) {
        clipto(visibleregion, outerorigin);
        setupcanvas(control, *canvas);
        control->paintborder(*canvas);
        window_->present(visibleregion.bounds());
    } else {
        countedbitmap buffer;
        if (flickerfree || control->buffered || outline) buffer = newbitmap24(control->width, control->height);

        // The border ring.
        const plat::region clientregion = regionof(client, curved(control));
        // Cutting the ring as a region lets paintborder fill its whole rectangle and still leave
        // the client area alone; paintframe counts on that.
        const plat::region ring = plat::region::combine(visibleregion, clientregion, plat::region::op::diff);
        if (!ring.empty()) {
            clipto(ring, outerorigin);
            setupcanvas(control, *canvas);
            control->paintborder(*canvas);
        }

        // The client area less the children that paint themselves.
        plat::region clip = plat::region::combine(visibleregion, clientregion, plat::region::op::and_);
        if (!outline) {
            for (int i = 0; i < control->children->count(); ++i) {
                tvirtualcontrol* child = control->children->item(i);
                if (!childpaintable(child) || child->formrect.empty()) continue;
                clip = plat::region::combine(clip, regionof(child->formrect, curved(child)), plat::region::op::diff);
            }
        }
        const plat::point clientorigin{client.left, client.top};
        clipto(clip, clientorigin);
        std::unique_ptr<plat::canvas> buffercanvas;
        plat::canvas* paintcanvas = canvas;
        // The bitmap's 0, 0 stands for the client corner, so the control draws in the same
        // coordinates with or without it. The clip takes effect when the bitmap is copied.
        if (buffer) {
            buffercanvas = std::make_unique<plat::canvas>(*buffer);
            paintcanvas = buffercanvas.get();
            control->paintbuffer = buffer.get();
        }
        setupcanvas(control, *paintcanvas);
        if (outline && control == root) {
            paintcanvas->fillrect(control->clientrect());
            const plat::rect b = bounds();
            if (resizing)
                paintsizetext(*paintcanvas, thousands(b.width()) + "w" + " x " + thousands(b.height()) + "h");
            else
                paintmoveoverlay(paintcanvas);
        } else if (!outline) {
            control->paint(*paintcanvas);
            // With a null canvas nothing is drawn, but the snap zone is brought up to date, and a
            // nonzero one turns the next paint into an outline.
            if (moving) paintmoveoverlay(nullptr);
        }
        control->paintbuffer = nullptr;
        if (buffer) canvas->draw(0, 0, *buffer);
        window_->present(visibleregion.bounds());
    }
    return true;
}

// Centres by the form's size: a text 100 wide in a form of 600 starts at 250. The clear brush
// keeps the background behind the letters and is then set to solid, whatever it was before.
void tvirtualform::paintsizetext(plat::canvas& canvas, const std::string& text) {
    const tfontmap* map = rootpage != nullptr ? rootpage->colors->fontmap : nullptr;
    const int tw = map != nullptr ? map->textwidth(text) : canvas.textwidth(text);
    const int th = map != nullptr ? map->maxheight : canvas.textheight(text);
    canvas.brush.style = plat::brushstyle::clear;
    canvas.textout((width() - tw) / 2, (height() - th) / 2, text);
    canvas.brush.style = plat::brushstyle::solid;
}

// Works out the snap zone from the cursor and then, given a canvas, draws the bar for that zone or
// else the window's position as text.
void tvirtualform::paintmoveoverlay(plat::canvas* canvas) {
    const plat::rect area = plat::win::workarea();
    const plat::point cursor = plat::win::cursorpos();
    const bool maysnap = !secondary || static_cast<tobjectex*>(this) == mainform();
    // The sides are tested before top and bottom, so they win in the corners. With a right edge of
    // 1920 the zone starts at 1919, the last column inside.
    if (maysnap) {
        if (cursor.x <= area.left)
            snapzone = 1;
        else if (cursor.x >= area.right - 1)
            snapzone = 2;
        else if (cursor.y <= area.top)
            snapzone = 3;
        else if (cursor.y >= area.bottom - 1)
            snapzone = 4;
        else
            snapzone = 0;
    }
    if (canvas == nullptr) return;
    const plat::rect b = bounds();
    const int border = rootpage != nullptr ? rootpage->border : 0;
    if (maysnap && snapzone != 0) {
        canvas->brush.color = standardcolors.font;
        canvas->brush.style = plat::brushstyle::solid;
        plat::rect bar;
        switch (snapzone) {
        case 1:
            // Taking off the window's corner and the border gives client coordinates: with the
            // work area at 0, the window at -100 and a border of 5, the bar runs from 95 to 159.
            bar.left = area.left - b.left - border;
            bar = {bar.left, 0, bar.left + 64, b.height()};
            break;
        case 2: {
            const int sw = plat::win::screenwidth();
            // The work area's width equals its right edge only if it starts at 0. For an area from
            // 60 to 1920 on a screen of 1920 the width is 1860, so the screen's width is taken.
            const int e = (area.left > 0 && sw <= area.right) ? sw : area.width();
            bar = {e - b.left - border - 64, 0, e - b.left - border, b.height()};
            break;
        }
        case 3: {
            int y = area.top - b.top;
            if (!(area.top <= 0 && safearea)) y -= border;
            bar = {0, y, b.width(), y + 64};
            break;
        }
        default:
            bar = {0, 0, b.width(), 32};
            break;
        }
        canvas->fillrect(bar);
        return;
    }
    paintsizetext(*canvas, thousands(b.left) + "x" + " , " + thousands(b.top) + "y");
}

// Gives the canvas the control's font and colours before paintborder or paint runs. Later lines
// override earlier ones, so disabled beats pressed. A passive control shows no press, focus or
// hover but can still look disabled.
void tvirtualform::setupcanvas(tvirtualcontrol* control, plat::canvas& canvas) {
    if (dying || control == nullptr) return;
    const colorset& set = *control->colors;
    const bool display = !control->passive;
    const bool pressed = display && control->ispressed();
    const bool focusedlook = display && control->hasfocus();
    const bool hovered = display && control->ishot();
    const bool disabled = control->greydisabled && !control->isenabled();
    if (canvas.font.name != set.fontname && !set.fontname.empty()) canvas.font.name = set.fontname;
    if (set.fontmap != nullptr && canvas.font.size != set.fontmap->font.size) canvas.font.size = set.fontmap->font.size;
    canvas.brush.style = plat::brushstyle::solid;
    canvas.pen.style = plat::penstyle::solid;
    canvas.font.color = (control->pressedtextcolor && pressed) ? set.fonthighlight : set.font;
    if (disabled) canvas.font.color = set.fontdisable;
    canvas.font.style = (control->underlinehot && (pressed || hovered)) ? plat::fsunderline : 0;
    tcolor brush;
    if (control->highlightbackground) {
        if (pressed)
            brush = control->pressedhovercolor ? set.hover : set.highlight;
        else if (focusedlook || hovered)
            brush = set.hover;
        else
            brush = set.background;
        if (disabled) brush = set.disable;
    } else {
        brush = control->ownbackground != nocolor ? control->ownbackground : set.background;
    }
    canvas.brush.color = brush;
    tcolor pen;
    // With borders off the pen takes the brush colour, so an outline doesn't stand out from the
    // fill.
    if (controlborders)
        pen = (control->highlightframe && (pressed || focusedlook || hovered)) ? set.highlight : set.border;
    else
        pen = brush;
    if (disabled && controlborders) pen = set.disableborder;
    canvas.pen.color = pen;
}

// The constructor hooks this to the root's onpaintborder. With a border of 5, rings 0 to 3 are
// framed with shades shifted by 0, 5, 10 and 15, and ring 4 is filled with a shift of 20.
void tvirtualform::paintframe(tvirtualcontrol* root, plat::canvas& canvas) {
    tcolor frame = canvas.pen.color;
    if (!controlborders) frame = root->colors->border;
    if (resizing || moving) frame = root->colors->highlight;
    const int rings = root->border;
    for (int i = 0; i < rings; ++i) {
        canvas.brush.color = shiftcolor(frame, 5 * i);
        canvas.brush.style = plat::brushstyle::solid;
        const plat::rect r{i, i, root->width - i, root->height - i};
        if (i < rings - 1) {
            canvas.framerect(r);
        } else {
            canvas.fillrect(r);
        }
    }
}

// Takes one of three ways: an outline while sizing, a full paint when the tree matches the window,
// or a new layout with a request for another round.
void tvirtualform::formpaint() {
    if (dying || !isvisible() || rootpage == nullptr) return;
    if (inpainthandler || ispainting()) {
        requestrepaint();
        return;
    }
    inpainthandler = 1;
    try {
        tvirtualcontrol* root = rootpage;
        if (resizing && fastresize) {
            // The root alone is placed here, so its size matches the window although its children
            // haven't been placed for it. This flag is what sends the next ordinary paint through
            // the layout branch.
            outlinepainted = 1;
            layoutandplace(root, false, false, false, false);
            paintimmediately(root, false);
            paintnow = 0;
        } else if (!outlinepainted && (lastvisibility != 0) == isvisible() && clientwidth() == root->width &&
                   clientheight() == root->height && !root->children->changed) {
            paintnow = 1;
            paintpage(root, true);
        } else {
            lastvisibility = isvisible();
            layoutcontrol(root, true, false, true);
            outlinepainted = 0;
            requestrepaint();
        }
    } catch (...) {
        swallowed();
    }
    // Stands after the catch, so an exception can't leave the form treating later paint events as
    // nested ones.
    inpainthandler = 0;
}

void tvirtualform::repaintwindow() {
    if (dying || !window_) return;
    // A whole repaint: once to bring the tree up to date with the window, once to paint it.
    formpaint();
    if (repaintpending) {
        repaintpending = 0;
        formpaint();
    }
}

} // namespace tolvex
