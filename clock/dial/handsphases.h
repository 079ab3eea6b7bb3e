// The drawing phases of the hands script in one dial paint. A phase that would draw as it did at
// an earlier paint (the same program, inputs, angle and variables) is put down again from the
// pixels it drew then instead of running again, so the marks, the cap and the hands that did not
// move cost a copy of their pixels. This holds because every drawing of the engine writes whole
// colours over what is there: what a phase leaves does not depend on what lay under it.
#pragma once

#include "clock/script/space.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tolvex {

// The arguments of one run of the engine (tspace::execute).
struct tphasecall {
    int originx = 0, originy = 0, size = 0, refsize = 0, angle = 0, handmode = 0;
    bool operator==(const tphasecall&) const = default;
};

class thandsphases {
public:
    // Runs one phase on the canvas. With keep, a phase that draws as it did when it was last
    // kept is put down from its pixels, and one that does not is run and kept; without keep it
    // just runs. Either way the engine's variables, end reason and count end as after the run.
    void run(tspace& engine, plat::canvas& canvas, const tphasecall& call, bool keep);
    // A box, in pixel coordinates, holding every pixel the phases wrote since resetdrawn, on
    // top of what the canvas wrote by itself.
    plat::rect drawn(const plat::canvas& canvas) const;
    // Starts a paint: what the phases did since the last call becomes the last paint's.
    void resetdrawn();
    // A box holding every pixel where this paint's phases may have left other colours than the
    // last paint's (what either drew there), empty when all drew as before; false when that is
    // not known (a run beyond the canvas, a phase out of range, no paint before).
    bool changedsince(plat::rect& box) const;
    // Forgets every kept phase.
    void clear();

private:
    // Everything a run's pixels and variables follow from.
    struct tinputs {
        int64_t program = -1;
        tphasecall call;
        tcolor syscolour1 = 0, syscolour2 = 0, background = 0;
        bool sysflag1 = false, sysflag2 = false, antiqueshading = false, avoidwhite = false;
        int width = 0, height = 0;
        plat::penstyle penstyle = plat::penstyle::solid;
        std::vector<int32_t> variables;
        bool operator==(const tinputs&) const = default;
    };
    // One row's run of written pixels; its colours start at offset in pixels.
    struct tspan {
        int y = 0, left = 0, right = 0;
        size_t offset = 0;
    };
    struct tkept {
        bool valid = false;
        tinputs inputs;
        std::vector<int32_t> variables; // after the run
        std::string error;
        int64_t executed = 0;
        plat::rect bounds;
        std::vector<tspan> spans;
        std::vector<uint8_t> pixels;
        uint64_t generation = 0; // a new one at each capture
    };
    // What a phase did at one paint: drew what it drew (box) from a capture, or ran afresh.
    struct tdone {
        bool ran = false, fromkept = false;
        uint64_t generation = 0;
        plat::rect box;
    };

    void inputsof(const tspace& engine, plat::canvas& canvas, const tphasecall& call, tinputs& in) const;
    bool capture(tspace& engine, plat::canvas& canvas, const tphasecall& call, tkept& kept);
    void putdown(const tkept& kept, plat::bitmap& target);

    static constexpr int phasecount = 5;
    std::array<tkept, phasecount> kept_;
    // Scratch pictures for captures: white and black wherever no capture is under way.
    plat::bitmap light_, dark_;
    plat::rect drawn_;
    tinputs scratch_;
    std::array<tdone, phasecount> done_, lastdone_;
    bool unknown_ = true, lastunknown_ = true;
    uint64_t generations_ = 0;
};

} // namespace tolvex
