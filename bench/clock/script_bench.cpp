// One paint of the dial's hands: an 80-line hands script compiled, then run for the five
// phases (face, hour, minute, second, centre) on a 400 x 400 picture.
#include <benchmark/benchmark.h>

#include <string>

#include "clock/script/space.h"

namespace {

// Phase 0 draws the ticks, 1 to 3 a shaded hand each, 4 the centre cap.
const char* const handsscript = R"(// hands
$len 0
$wide 0
pull $handmode
if 0
ifgo face
pull $handmode
if 1
ifgo hour
pull $handmode
if 2
ifgo minute
pull $handmode
if 3
ifgo second
go centre
stop
label face
norotation
pencolor #404040
penwidth 2
setdeg 0
label tick
axispoint
setlen 90
calcpoint
tolast
axispoint
setlen 98
calcpoint
tonext
drawline
pull $temp
stop
label hour
$len 55
shadecolor1 #202020
shadecolor2 #808080
shadefrom 60
shadeto 100
shadego body
stop
label minute
shadecolor1 #202060
shadecolor2 #8080c0
shadefrom 70
shadeto 100
shadego body
stop
label second
pencolor #c00000
penwidth 1
axispoint
tolast
setlen 95
calcpoint
tonext
drawline
setlen 12
drawcirclef
stop
label body
polyflush
xy5in1 -4 0
xy5in1 0 -80
xy5in1 4 0
xy5in1 0 12
drawpoly
return
label centre
pencolor #000000
brushcolor #c0c0c0
axispoint
tolast
setlen 8
drawcirclef
brushcolor -1
setlen 3
drawcirclef
stop
)";

// Each round is a compile and five runs, so this time less that of compileonly is roughly the cost
// of running the phases. Nothing here wipes the picture between rounds: later ones draw over the
// same pixels.
void compileandrunfivephases(benchmark::State& state) {
    plat::bitmap picture(400, 400);
    plat::canvas canvas(picture);
    tolvex::tspace space;
    int line = 0;
    std::string error;
    for (auto _ : state) {
        // SkipWithError only marks the run as failed; the break is what leaves the loop before a
        // script that did not compile is run.
        if (!space.compile(handsscript, line, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        // The sixth argument is 0 for phase 0, then 90, 150, 210 and 270 for phases 1 to 4, so
        // each hand is drawn with a value of its own.
        for (int phase = 0; phase < 5; ++phase)
            space.execute(&canvas, 200, 200, 200, 200, phase == 0 ? 0 : 30 + 60 * phase, phase);
        if (!space.lasterror().empty()) {
            state.SkipWithError(space.lasterror().c_str());
            break;
        }
        benchmark::DoNotOptimize(picture.bits());
    }
}

// One space is reused, so its construction stays out of the time.
void compileonly(benchmark::State& state) {
    tolvex::tspace space;
    int line = 0;
    std::string error;
    for (auto _ : state)
        benchmark::DoNotOptimize(space.compile(handsscript, line, error));
}

} // namespace

BENCHMARK(compileandrunfivephases)->Unit(benchmark::kMicrosecond);
BENCHMARK(compileonly)->Unit(benchmark::kMicrosecond);
