/*
 * Runs a script phase straight on the canvas, or answers it from a stored capture of its pixels.
 * run compares the phase's inputs with the kept ones; on a difference capture draws the phase on
 * two scratch pictures and cuts the written pixels into row spans, which putdown copies to the
 * target. A run that stays on the canvas also leaves a record in done_, and changedsince compares
 * these records with the last paint's. A paint must start with resetdrawn, because a phase that
 * runs twice without it makes the comparison unknown.
 */
#include "clock/dial/handsphases.h"

#include "core/diag/frameworkstatistics.h"
#include "imaging/pixels/fills.h"
#include "toolkit/look/appearance.h"

#include <algorithm>
#include <cstring>

namespace tolvex {

namespace {

constexpr plat::color white = 0xFFFFFF, black = 0;

// Whole-pixel boxes [left, right) x [top, bottom), as the canvas gives them.
void fillbox(plat::bitmap& b, const plat::rect& r, plat::color c) {
    if (!r.empty()) fillrect24(&b, {r.left, r.top, r.right - 1, r.bottom - 1}, c);
}

} // namespace

// A value that can alter a phase's pixels or variables belongs here, or run would put down stale
// pixels. The variables are read before the phase runs, as the run may change them.
void thandsphases::inputsof(const tspace& engine, plat::canvas& canvas, const tphasecall& call, tinputs& in) const {
    in.program = engine.programgeneration();
    in.call = call;
    in.syscolour1 = engine.syscolour1;
    in.syscolour2 = engine.syscolour2;
    in.background = standardcolors.background; // what the colour -1 draws
    in.sysflag1 = engine.sysflag1;
    in.sysflag2 = engine.sysflag2;
    in.antiqueshading = engine.antiqueshading;
    in.avoidwhite = engine.avoidwhite;
    in.width = canvas.target().width();
    in.height = canvas.target().height();
    in.penstyle = canvas.pen.style;
    engine.savevariables(in.variables);
}

void thandsphases::run(tspace& engine, plat::canvas& canvas, const tphasecall& call, bool keep) {
    plat::bitmap& target = canvas.target();
    // Kept pixels stand for the canvas's own: no clip, no origin, whole 24-bit pixels, and
    // nothing the run does beyond the canvas.
    const bool plain = call.handmode >= 0 && call.handmode < phasecount && !engine.reachesoutside() &&
                       !canvas.hasclip() && canvas.origin() == plat::point{};
    keep = keep && plain && target.format() == plat::pixelformat::pf24bit && !target.empty();
    // A run afresh: what it drew is the canvas's box grown during it alone.
    const auto execute = [&] {
        drawn_ = plat::unite(drawn_, canvas.drawn());
        canvas.resetdrawn();
        engine.execute(&canvas, call.originx, call.originy, call.size, call.refsize, call.angle, call.handmode);
        if (!plain) {
            unknown_ = true;
            return;
        }
        tdone& d = done_[static_cast<size_t>(call.handmode)];
        if (d.ran) unknown_ = true; // twice in one paint
        d = {true, false, 0, canvas.drawn()};
    };
    if (!keep) {
        execute();
        return;
    }
    tkept& kept = kept_[static_cast<size_t>(call.handmode)];
    inputsof(engine, canvas, call, scratch_);
    if (!kept.valid || !(kept.inputs == scratch_)) {
        // Cleared before the swap: from there the entry pairs new inputs with old pixels, and a
        // failed capture must not leave it usable. The swap comes before capture, which reads the
        // size and the starting variables from kept.inputs.
        kept.valid = false;
        std::swap(kept.inputs, scratch_);
        // capture returns false only before it runs the engine, so execute still starts from the
        // variables the phase was called with.
        if (!capture(engine, canvas, call, kept)) {
            execute();
            return;
        }
        kept.valid = true;
        kept.generation = ++generations_;
    }
    putdown(kept, target);
    tdone& d = done_[static_cast<size_t>(call.handmode)];
    if (d.ran) unknown_ = true;
    d = {true, true, kept.generation, kept.bounds};
    // After a hit the engine has not run, and after a capture it holds the state of the dark run;
    // the next phase needs the variables this one leaves.
    engine.restorevariables(kept.variables);
    engine.noterun(kept.error, kept.executed);
    drawn_ = plat::unite(drawn_, kept.bounds);
}

// Runs the phase on a white and on a black picture: a pixel it wrote differs from the ground in
// at least one of them, whatever its colour, and holds the colour written in both.
bool thandsphases::capture(tspace& engine, plat::canvas& canvas, const tphasecall& call, tkept& kept) {
    const int w = kept.inputs.width, h = kept.inputs.height;
    try {
        if (light_.width() != w || light_.height() != h || light_.format() != plat::pixelformat::pf24bit) {
            light_.reset(w, h, white);
            dark_.reset(w, h, black);
        }
    } catch (...) {
        return false;
    }
    if (light_.width() != w || light_.height() != h || dark_.width() != w || dark_.height() != h) return false;
    const std::vector<int32_t>& before = kept.inputs.variables;
    plat::canvas lightcanvas(light_), darkcanvas(dark_);
    lightcanvas.pen.style = darkcanvas.pen.style = canvas.pen.style;
    engine.execute(&lightcanvas, call.originx, call.originy, call.size, call.refsize, call.angle, call.handmode);
    kept.error = engine.lasterror();
    kept.executed = engine.lastexecuted();
    engine.savevariables(kept.variables);
    // The dark run must start from the same variables as the light one, or the two pictures could
    // show different drawings.
    engine.restorevariables(before);
    engine.execute(&darkcanvas, call.originx, call.originy, call.size, call.refsize, call.angle, call.handmode);
    // The two runs were looks; putting the result down counts the run once.
    frameworkcounters.virtualinstructions -= kept.executed + engine.lastexecuted();

    const plat::rect bounds = plat::unite(lightcanvas.drawn(), darkcanvas.drawn());
    kept.bounds = {};
    kept.spans.clear();
    kept.pixels.clear();
    for (int y = bounds.top; y < bounds.bottom; ++y) {
        const uint8_t* l = light_.row(y);
        const uint8_t* d = dark_.row(y);
        int x = bounds.left;
        while (x < bounds.right) {
            const auto written = [&](int at) {
                const uint8_t *a = l + static_cast<size_t>(at) * 3, *b = d + static_cast<size_t>(at) * 3;
                // An untouched pixel is 255, 255, 255 in the light picture and 0, 0, 0 in the dark
                // one. A written white shows in the dark picture (OR gives 255), a written black
                // in the light one (AND gives 0).
                return (a[0] & a[1] & a[2]) != 255 || (b[0] | b[1] | b[2]) != 0;
            };
            if (!written(x)) {
                ++x;
                continue;
            }
            const int left = x;
            while (x < bounds.right && written(x))
                ++x;
            // offset counts bytes: after a first span of 4 pixels the next starts at 12, so the
            // span is recorded before its colours are appended.
            kept.spans.push_back({y, left, x, kept.pixels.size()});
            kept.pixels.insert(kept.pixels.end(), l + static_cast<size_t>(left) * 3, l + static_cast<size_t>(x) * 3);
            kept.bounds = plat::unite(kept.bounds, {left, y, x, y + 1});
        }
    }
    fillbox(light_, bounds, white);
    fillbox(dark_, bounds, black);
    return true;
}

// Gaps between spans keep what the target already shows. The spans fit because width and height
// are among the compared inputs.
void thandsphases::putdown(const tkept& kept, plat::bitmap& target) {
    for (const tspan& s : kept.spans)
        std::memcpy(target.row(s.y) + static_cast<size_t>(s.left) * 3, kept.pixels.data() + s.offset,
                    static_cast<size_t>(s.right - s.left) * 3);
}

plat::rect thandsphases::drawn(const plat::canvas& canvas) const {
    return plat::unite(drawn_, canvas.drawn());
}

void thandsphases::resetdrawn() {
    drawn_ = {};
    lastdone_ = done_;
    // unknown_ starts true, so the first paint has nothing to compare with and changedsince can
    // first answer at the second.
    lastunknown_ = unknown_;
    done_ = {};
    unknown_ = false;
}

bool thandsphases::changedsince(plat::rect& box) const {
    box = {};
    if (unknown_ || lastunknown_) return false;
    for (size_t i = 0; i < done_.size(); ++i) {
        const tdone &now = done_[i], &last = lastdone_[i];
        if (now.ran && last.ran && now.fromkept && last.fromkept && now.generation == last.generation) continue;
        // Both boxes count, the old place and the new: a hand that moves from columns [10, 20) to
        // [15, 30) gives [10, 30).
        if (now.ran) box = plat::unite(box, now.box);
        if (last.ran) box = plat::unite(box, last.box);
    }
    return true;
}

void thandsphases::clear() {
    for (tkept& kept : kept_)
        kept.valid = false;
}

} // namespace tolvex
