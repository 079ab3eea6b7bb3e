/*
 * Runs short scripts through the tspace engine on a small bitmap and checks the pixels, variables,
 * error text and instruction counts they leave. A scriptrun holds the picture, the engine and the
 * arguments of a run; its draw clears the picture, compiles the script and executes it, in that
 * order. Results are mostly read back as a map of non-white pixels, so a stray pixel fails a test
 * as surely as a missing one. The colour set, framework counters and message boxes are shared by
 * the process, so tests that touch them save, compare or clear them first.
 */
#include "clock/script/space.h"
#include "core/diag/debug.h"
#include "core/diag/frameworkstatistics.h"
#include "core/general/colors.h"
#include "core/services/getters.h"
#include "platform/win/headless.h"
#include "toolkit/look/appearance.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace tolvex {
namespace {

using pixelmap = std::map<std::pair<int, int>, plat::color>;

// Stands for an untouched pixel: the helpers count any other colour as ink. A near white such as
// 254, 254, 254 therefore shows up as drawn.
constexpr plat::color white = plat::rgb(255, 255, 255);
constexpr plat::color black = plat::rgb(0, 0, 0);

// A white 24-bit picture, the engine and the run's arguments; origin (60, 60) by default.
struct scriptrun {
    plat::bitmap picture{120, 120};
    tspace space;
    // Script lengths are percentages of size, so at 40 a length of 100 reaches 40 pixels. The pen
    // width scales with size over refsize, and equal defaults keep it at one pixel. Angles are in
    // degrees, with 0 to the right and 90 upward.
    int originx = 60, originy = 60, size = 40, refsize = 40, angle = 0, handmode = 0;

    // Returns void because ASSERT_TRUE needs that. The assertion leaves this function alone: a
    // script that does not compile marks the test as failed with the engine's message, while the
    // caller carries on.
    void compile(const std::string& script) {
        int line = 0;
        std::string error;
        ASSERT_TRUE(space.compile(script, line, error)) << error;
    }
    // Makes a new canvas on the same bitmap and clears nothing, so a second call draws over the
    // first and starts from the variable values the first one pushed.
    void run() {
        plat::canvas canvas(picture);
        space.execute(&canvas, originx, originy, size, refsize, angle, handmode);
    }
    void draw(const std::string& script) {
        picture.clear(white);
        compile(script);
        run();
    }
    // Keys are (x, y) pairs, so comparing two maps checks position and colour of the ink over the
    // whole picture.
    pixelmap inked() const {
        pixelmap out;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixel(x, y) != white) out[{x, y}] = picture.pixel(x, y);
        return out;
    }
    // Reads by number, not by name. The scripts whose result is read here declare that variable
    // before any other, which gives it number 6.
    int32_t variable(int number) const { return space.variables.item(number); }
};

// Marks the current point with one pixel in the pen colour (a line from L to N where both are P).
const std::string dot = "tolast\r\ntonext\r\ndrawline\r\n";
// Six instructions, a number the instruction counter test relies on. At angle 0 and size 40 it
// inks (100, 60) and nothing else.
const std::string handtip = "axispoint\r\nsetlen 100\r\ncalcpoint\r\n" + dot;
// The degrees are set after axispoint, which puts them back to 0; set before it, they would be
// lost.
const std::string up = "axispoint\r\nsetdeg 90\r\nsetlen 100\r\ncalcpoint\r\n" + dot;

// The picture's y grows downward while angles turn counterclockwise, so 90 degrees from (60, 60)
// at size 40 lands on (60, 20). Angles outside 0 to 359 wrap: 450 acts as 90 and -90 as 270.
TEST(tspace, PointsFollowTheHandAngleAndTheUnit) {
    // Steps build on one another: declen 50 twice takes the unit from 40 to 20 to 10, giving y =
    // 50. A shifted axis moves the start of later points: 50 % at 90 degrees lifts it to y = 40,
    // and the full hand then ends at y = 0. The packed form needs no tolast, as it moves the last
    // point too; otherwise its drawline would leave more than one pixel.
    struct {
        const char* name;
        std::string script;
        int angle, size;
        // The target 30, -40 is expected at y = 21, not 20: the 40 pixel side comes out as 39.
        // Turned by 90 degrees, the same short side appears in x.
        int x, y;
    } cases[] = {
        {"three o'clock", handtip, 0, 40, 100, 60},
        {"twelve o'clock", handtip, 90, 40, 60, 20},
        {"nine o'clock", handtip, 180, 40, 20, 60},
        {"six o'clock", handtip, 270, 40, 60, 100},
        {"a whole turn more", handtip, 450, 40, 60, 20},
        {"negative angle", handtip, -90, 40, 60, 100},
        {"norotation points up at 0", "norotation\r\n" + up, 0, 40, 60, 20},
        {"norotation points up at 37", "norotation\r\n" + up, 37, 40, 60, 20},
        {"norotation points up at 200", "norotation\r\n" + up, 200, 40, 60, 20},
        {"declen 50 twice", "declen 50\r\ndeclen 50\r\n" + handtip, 90, 40, 60, 50},
        {"degree shift", "setdegshift 90\r\n" + handtip, 0, 40, 60, 20},
        {"last point's degrees add", "setdeg 90\r\ntolast\r\n" + handtip, 0, 40, 60, 20},
        {"negative last length flips", "setlen -1\r\ntolast\r\n" + handtip, 0, 40, 20, 60},
        {"shifted axis", "setlen 50\r\nshiftaxis\r\n" + handtip, 90, 40, 60, 0},
        {"shifted axis from last degrees",
         "setdeg 270\r\ntolast\r\nsetdeg 0\r\nsetlen 50\r\nshiftaxisf\r\naxispoint\r\ntolast\r\n" + handtip, 0, 40, 100,
         80},
        {"reset axis", "setlen 50\r\nshiftaxis\r\nresetaxis\r\n" + handtip, 90, 40, 60, 20},
        {"memory", "axispoint\r\nsetlen 100\r\ncalcpoint\r\nmempush2\r\naxispoint\r\nmempull2\r\n" + dot, 0, 40, 100,
         60},
        {"target point", "setx 30\r\nsety -40\r\ncalcpointxy\r\n" + dot, 0, 100, 90, 21},
        {"target point turned", "setx 30\r\nsety -40\r\ncalcpointxy\r\n" + dot, 90, 100, 21, 30},
        {"packed target", "xy5in1 20 0\r\ntonext\r\ndrawline", 0, 100, 80, 60},
        {"packed target up", "xy5in1 20 0\r\ntonext\r\ndrawline", 90, 100, 60, 40},
        {"packed target down", "xy5in1 0 -20\r\ntonext\r\ndrawline", 180, 100, 60, 80},
        {"packed target scaled", "setxscale 50\r\nxy5in1 20 0\r\ntonext\r\ndrawline", 0, 100, 70, 60},
        {"packed target at half unit", "xy5in1 0 -40\r\ntonext\r\ndrawline", 0, 50, 60, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scriptrun r;
        r.angle = c.angle;
        // Both sizes change together to keep the pen one pixel wide; a wider pen would spread the
        // dot over several pixels.
        r.size = r.refsize = c.size;
        r.draw(c.script);
        EXPECT_EQ(r.space.lasterror(), "");
        EXPECT_EQ(r.inked(), (pixelmap{{{c.x, c.y}, black}}));
    }
}

TEST(tspace, ThreeHandsLieOnTheirRaysAndNowhereElse) {
    // Each hand begins with axispoint and tolast, which bring the line's start back to the centre
    // and clear the degrees of the hand before. Without them the next hand would start from a
    // stale point.
    const std::string script =
        "pencolor #ff0000\r\naxispoint\r\ntolast\r\nsetlen 90\r\ncalcpoint\r\ntonext\r\ndrawline\r\n"
        "pencolor #00ff00\r\naxispoint\r\ntolast\r\nsetlen 60\r\nsetdeg 90\r\ncalcpoint\r\n"
        "tonext\r\ndrawline\r\n"
        "pencolor #0000ff\r\naxispoint\r\ntolast\r\nsetlen 30\r\nsetdeg 180\r\ncalcpoint\r\n"
        "tonext\r\ndrawline\r\n";
    // Unit steps on the screen, indexed by quarter turn; up is -1 in y.
    const int dx[] = {1, 0, -1, 0}, dy[] = {0, -1, 0, 1}; // 0, 90, 180, 270 degrees
    const struct {
        plat::color colour;
        // Length is in pixels at size 40: 90 % gives 36, 60 % gives 24 and 30 % gives 12.
        int length, quarter;
    } hands[] = {{plat::rgb(255, 0, 0), 36, 0}, {plat::rgb(0, 255, 0), 24, 1}, {plat::rgb(0, 0, 255), 12, 2}};
    for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE(q * 90);
        scriptrun r;
        r.angle = q * 90;
        r.draw(script);
        pixelmap expected;
        for (const auto& hand : hands) {
            // The hand angle and the hand's own degrees add up and wrap. With q = 3 and quarter =
            // 2, 5 % 4 = 1, so the blue hand points up.
            const int d = (q + hand.quarter) % 4;
            // Both ends are inked, so a hand of length 36 covers 37 pixels.
            for (int k = 0; k <= hand.length; ++k)
                expected[{60 + dx[d] * k, 60 + dy[d] * k}] = hand.colour;
        }
        expected[{60, 60}] = plat::rgb(0, 0, 255); // the last hand drawn covers the centre
        EXPECT_EQ(r.inked(), expected);
    }
}

// Counts the ink in one column, which equals the pen width where a horizontal line crosses it.
int thickness(const scriptrun& r, int x) {
    int n = 0;
    for (int y = 0; y < r.picture.height(); ++y)
        n += r.picture.pixel(x, y) != white;
    return n;
}

// The expected width is penwidth times unit over refsize, rounded, and at least 1. The unit is the
// current one: after declen 50 it is 20, so penwidth 8 at refsize 40 gives 8 * 20 / 40 = 4. With
// no penwidth the starting pen scales in the same way, and a refsize of 0 gives 1.
TEST(tspace, PenWidthFollowsTheReferenceSize) {
    const std::string line = "axispoint\r\ntolast\r\nsetlen 100\r\ncalcpoint\r\ntonext\r\ndrawline\r\n";
    struct {
        const char* script;
        int refsize, width;
    } cases[] = {
        {"", 10, 4},
        {"", 20, 2},
        {"", 40, 1},
        {"", 0, 1},
        {"", 80, 1},
        {"", 16, 2}, // 2.5 halves to even
        {"penwidth 8\r\n", 40, 8},
        {"penwidth 8\r\n", 80, 4},
        {"penwidth 1\r\n", 80, 1},
        {"declen 50\r\npenwidth 8\r\n", 40, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + std::to_string(c.refsize));
        scriptrun r;
        r.refsize = c.refsize;
        r.draw(c.script + line);
        // Column 70 lies well inside the line from x = 60 to 100, away from its ends, where a wide
        // pen may add ink.
        EXPECT_EQ(thickness(r, 70), c.width);
    }
}

TEST(tspace, SizeZeroAndReferenceZeroDivideByNothing) {
    scriptrun r;
    r.size = r.refsize = 0;
    // The second penwidth brings the pen back to one pixel, so the single dot shows the unit: 100
    // % of 1 moves it from x = 60 to 61.
    r.draw("penwidth 5\r\npenwidth 1\r\n" + handtip);
    EXPECT_EQ(r.space.lasterror(), "");
    EXPECT_EQ(r.inked(), (pixelmap{{{61, 60}, black}})); // unit 1
}

TEST(tspace, DrawingColoursAvoidWhiteAndTakeTheBackgroundForMinusOne) {
    // The standard set's background as it is at the time of the run.
    struct keepcolors {
        // Copied when keep is created, so keep has to stand above the assignment to the
        // background. The destructor puts the global set back for the tests that follow.
        colorset saved = standardcolors;
        ~keepcolors() { standardcolors = saved; }
    } keep;
    const plat::color background = plat::rgb(12, 34, 56);
    standardcolors.background = background;
    struct {
        const char* script;
        plat::color pixel;
    } cases[] = {
        {"pencolor #ffffff\r\n", plat::rgb(254, 254, 254)},
        {"pencolor 16777215\r\n", plat::rgb(254, 254, 254)},
        {"pencolor #102030\r\n", plat::rgb(0x10, 0x20, 0x30)},
        {"pencolor -1\r\n", background},
        {"$c -1\r\npencolor $c\r\n", background},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        scriptrun r;
        r.draw(c.script + handtip);
        EXPECT_EQ(r.inked(), (pixelmap{{{100, 60}, c.pixel}}));
    }
    // Fills: the starting brush is white, so drawn as 254.
    const std::string disc = "pencolor #000000\r\naxispoint\r\ntolast\r\nsetlen 40\r\ndrawcirclef\r\n";
    // The first element names std::pair and gives the list its type; the braces after it convert
    // to that type.
    for (const auto& [brush, centre] : {std::pair{"", plat::rgb(254, 254, 254)},
                                        {"brushcolor #ffffff\r\n", plat::rgb(254, 254, 254)},
                                        {"brushcolor -1\r\n", background},
                                        {"brushcolor #0000ff\r\n", plat::rgb(0, 0, 255)}}) {
        SCOPED_TRACE(brush);
        scriptrun r;
        r.size = r.refsize = 100;
        r.draw(brush + disc);
        EXPECT_EQ(r.picture.pixel(60, 60), centre);
        // The circle is 40 wide around y = 60, so its outline starts at y = 40. A black pixel
        // there shows that the brush colour did not reach the pen.
        EXPECT_EQ(r.picture.pixel(60, 40), black);
    }
    scriptrun r;
    // Set before the run, as this flag decides whether white is replaced by 254, 254, 254.
    r.space.avoidwhite = false;
    r.draw("pencolor #ffffff\r\nbrushcolor #0000ff\r\naxispoint\r\ntolast\r\nsetlen 80\r\ndrawcirclef");
    EXPECT_EQ(r.picture.pixel(60, 60), plat::rgb(0, 0, 255));
    // Size is 40 here, so 80 % gives a width of 32 and the top edge sits at 60 - 16 = 44. The blue
    // centre shows that the circle was drawn at all.
    EXPECT_EQ(r.picture.pixel(60, 44), white); // the pen really is white
}

plat::rect inkbounds(const scriptrun& r) {
    // Starts outside any picture used here, so the first inked pixel sets all four sides. With no
    // ink the box stays inverted, and the comparisons fail.
    plat::rect b{1000, 1000, -1, -1};
    for (const auto& [at, colour] : r.inked()) {
        b.left = std::min(b.left, at.first), b.top = std::min(b.top, at.second);
        b.right = std::max(b.right, at.first), b.bottom = std::max(b.bottom, at.second);
    }
    return b;
}

// The length is the diameter. drawcircle puts the centre half of it along the hand, so 40 from
// (60, 60) at angle 0 centres on x = 80 and covers 60 to 99. drawcirclef centres on the last point
// and covers 40 to 79. A negative last length turns the direction round, while a negative circle
// length counts by its size. A length of 1 still gets a radius of 1, hence the box from 59 to 60.
TEST(tspace, CirclesStartAtOrCentreOnTheLastPoint) {
    struct {
        const char* name;
        const char* script;
        int angle;
        plat::rect bounds; // inclusive
    } cases[] = {
        {"starts at L", "axispoint\r\ntolast\r\nsetlen 40\r\ndrawcircle", 0, {60, 40, 99, 79}},
        {"starts at L upward", "axispoint\r\ntolast\r\nsetlen 40\r\ndrawcircle", 90, {40, 20, 79, 59}},
        {"negative L reverses", "setlen -1\r\ntolast\r\nsetlen 40\r\ndrawcircle", 0, {20, 40, 59, 79}},
        {"negative length is its size", "axispoint\r\ntolast\r\nsetlen -40\r\ndrawcircle", 0, {60, 40, 99, 79}},
        {"centred on L", "axispoint\r\ntolast\r\nsetlen 40\r\ndrawcirclef", 0, {40, 40, 79, 79}},
        {"centred, reversed box", "setlen -1\r\ntolast\r\nsetlen 40\r\ndrawcirclef", 0, {40, 40, 79, 79}},
        {"at least one pixel", "axispoint\r\ntolast\r\nsetlen 1\r\ndrawcirclef", 0, {59, 59, 60, 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scriptrun r;
        r.size = r.refsize = 100;
        r.angle = c.angle;
        r.draw(c.script);
        const plat::rect b = inkbounds(r);
        EXPECT_EQ(b.left, c.bounds.left);
        EXPECT_EQ(b.top, c.bounds.top);
        EXPECT_EQ(b.right, c.bounds.right);
        EXPECT_EQ(b.bottom, c.bounds.bottom);
    }
}

TEST(tspace, SquaresFrameWithThePenAndFillWithTheBrush) {
    // At size 100 a length of 20 is a side of 20 pixels, covering 50 to 69 around the centre; 70
    // is already outside.
    const std::string square = "pencolor #ff0000\r\nbrushcolor #0000ff\r\naxispoint\r\ntolast\r\nsetlen 20\r\n";
    scriptrun r;
    r.size = r.refsize = 100;
    r.picture.clear(white);
    r.compile(square + "drawrectf");
    // Built here instead of through run, because the brush has to be read from the canvas after
    // execution.
    plat::canvas canvas(r.picture);
    r.space.execute(&canvas, 60, 60, 100, 100, 0, 0);
    EXPECT_EQ(r.picture.pixel(50, 50), plat::rgb(255, 0, 0));
    EXPECT_EQ(r.picture.pixel(69, 69), plat::rgb(255, 0, 0));
    EXPECT_EQ(r.picture.pixel(60, 60), plat::rgb(0, 0, 255));
    EXPECT_EQ(r.picture.pixel(70, 70), white);
    EXPECT_EQ(canvas.brush.color, plat::rgb(0, 0, 255)); // the script's brush stays
    // Brush style 0 leaves the inside unfilled, so the cleared white shows through although the
    // brush colour is blue.
    r.draw(square + "brushstyle 0\r\ndrawrectf");
    EXPECT_EQ(r.picture.pixel(50, 50), plat::rgb(255, 0, 0));
    EXPECT_EQ(r.picture.pixel(60, 60), white);
}

TEST(tspace, PolygonsJoinTheirPoints) {
    scriptrun r;
    r.size = r.refsize = 100;
    // Each xy5in1 also adds its point to the polygon, so no polypush is needed. After polyflush
    // the second drawpoly has no points and must end without an error.
    r.draw("pencolor #ff0000\r\nbrushcolor #00ff00\r\nxy5in1 -20 -20\r\nxy5in1 20 -20\r\nxy5in1 20 20\r\n"
           "xy5in1 -20 20\r\ndrawpoly\r\npolyflush\r\ndrawpoly");
    EXPECT_EQ(r.space.lasterror(), "");
    // Corners 28 long at 45 degrees: 19.8 truncates to 19.
    EXPECT_EQ(r.picture.pixel(40, 40), plat::rgb(255, 0, 0));
    // The corners are not mirrored: the left side lies 20 pixels from the axis and the right side
    // 19.
    EXPECT_EQ(r.picture.pixel(79, 79), plat::rgb(255, 0, 0));
    EXPECT_EQ(r.picture.pixel(60, 60), plat::rgb(0, 255, 0));
    EXPECT_EQ(inkbounds(r).left, 40);
    EXPECT_EQ(inkbounds(r).right, 79);
    // Two points make a plain line from (60, 60) to (110, 60), in the starting black pen.
    r.draw("axispoint\r\npolypush\r\nsetlen 50\r\ncalcpoint\r\npolypush\r\ndrawpoly");
    EXPECT_EQ(r.picture.pixel(60, 60), black);
    EXPECT_EQ(r.picture.pixel(80, 60), black);
}

// pull loads the working value, the commands after it change or test that value, and push stores
// it in a variable. Tests leave 1 or 0, which ifgo and elsego then act on. A return with no call
// open is passed over, so the script goes on with the next line.
TEST(tspace, VariablesAndJumpsSteerTheRun) {
    struct {
        const char* script;
        int32_t result; // $r, variable 6
    } cases[] = {
        {"pull 5\r\nadd 3\r\ntake 1\r\npush $r", 7},
        {"pull 5\r\nneg\r\npush $r", -5},
        {"pull 5\r\nif 5\r\npush $r", 1},
        {"pull 5\r\nif 4\r\npush $r", 0},
        {"pull 5\r\nifnot 4\r\npush $r", 1},
        {"pull 0\r\nnot\r\npush $r", 1},
        {"pull 3\r\nnot\r\npush $r", 0},
        {"pull $handmode\r\npush $r", 3},
        {"pull $sysbol1\r\npush $r", 1},
        {"pull $syscol2\r\npush $r", 0xFFFFFF},
        {"$x 4\r\npull -$x\r\npush $r", -4},
        {"$temp 9\r\npush $r", 0}, // every run starts $temp afresh
        {"pull 1\r\nifgo set\r\nstop\r\nlabel set\r\npull 9\r\npush $r", 9},
        {"pull 0\r\nifgo set\r\nstop\r\nlabel set\r\npull 9\r\npush $r", 0},
        {"pull 0\r\nelsego set\r\nstop\r\nlabel set\r\npull 9\r\npush $r", 9},
        {"go sub\r\nadd 10\r\npush $r\r\nstop\r\nlabel sub\r\npull 1\r\nreturn", 11},
        {"return\r\npull 4\r\npush $r", 4},
        {"pull 4\r\nstop\r\npush $r", 0},
        {"pull 4\r\nsleep -5\r\nsleep 0\r\npush $r", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        scriptrun r;
        r.handmode = 3;
        r.space.sysflag1 = true;
        // Declared ahead of the case's own variables so that $r gets number 6. Its 0 is also what
        // remains when a script stops before the push.
        r.draw(std::string("$r 0\r\n") + c.script);
        EXPECT_EQ(r.space.lasterror(), "");
        EXPECT_EQ(r.variable(6), c.result);
    }
    // Pushed values carry over to the next run of the same compilation.
    scriptrun r;
    // The declaration sets 0 once, at compile time. The first run pushes 1 and the second reads
    // that back and pushes 2.
    r.draw("$r 0\r\npull $r\r\nadd 1\r\npush $r");
    r.run();
    EXPECT_EQ(r.variable(6), 2);
}

// The main part ends with stop so that it does not fall into the subroutine. Its blue pixel
// straight down is drawn after the shading and shows which unit is in force by then. The
// subroutine inks one pixel at the current unit and counts its calls in $n, variable 6.
const std::string shading = "$n 0\r\nnorotation\r\nshadecolor1 #000000\r\nshadecolor2 #c80000\r\n%s"
                            "pencolor #0000ff\r\naxispoint\r\nsetdeg 270\r\nsetlen 100\r\ncalcpoint\r\ntolast\r\n"
                            "tonext\r\ndrawline\r\nstop\r\n"
                            "label dot\r\naxispoint\r\nsetlen 100\r\ncalcpoint\r\ntolast\r\ntonext\r\ndrawline\r\n"
                            "pull $n\r\nadd 1\r\npush $n\r\nreturn";

std::string shadingscript(const std::string& start) {
    std::string s = shading;
    // Replaces the two placeholder characters by the commands that start the shading; the text is
    // not used as a format string.
    s.replace(s.find("%s"), 2, start);
    return s;
}

TEST(tspace, ShadingRunsTheSubroutineFromLargeToSmall) {
    scriptrun r;
    r.picture = plat::bitmap(240, 240);
    r.originx = 10, r.originy = 10;
    r.size = r.refsize = 100;
    r.draw(shadingscript("shadefrom 50\r\nshadeto 100\r\nshadego dot\r\n"));
    EXPECT_EQ(r.space.lasterror(), "");
    // Both bounds are included, so 50 to 100 makes 51 passes.
    EXPECT_EQ(r.variable(6), 51);
    // One pixel per pass at the pass's unit: 100 % down to 50 %, red from 2 % of S2 to all of it.
    const pixelmap ink = r.inked();
    // 51 pixels from the passes and the blue one.
    EXPECT_EQ(ink.size(), 52u);
    // Pass i has unit 100 - i and takes p = (i + 1) * 100 / 50, at most 100. Pass 0 lies at x = 10
    // + 100 with 2 % of 200, which is 4; pass 50 would reach 102 and is held at 100.
    EXPECT_EQ(r.picture.pixel(110, 10), plat::rgb(4, 0, 0));  // pass 0: p = 2
    EXPECT_EQ(r.picture.pixel(85, 10), plat::rgb(104, 0, 0)); // pass 25: p = 52
    EXPECT_EQ(r.picture.pixel(61, 10), plat::rgb(200, 0, 0)); // pass 49: p = 100
    EXPECT_EQ(r.picture.pixel(60, 10), plat::rgb(200, 0, 0)); // the last pass shares it
    EXPECT_EQ(r.picture.pixel(59, 10), white);
    EXPECT_EQ(r.picture.pixel(10, 110), plat::rgb(0, 0, 255)); // the unit is back after the loop

    // The bounds are exchanged when given the wrong way round.
    r.draw(shadingscript("shadefrom 100\r\nshadeto 98\r\nshadego dot\r\n"));
    // 98, 99 and 100 give three passes, still starting with the largest.
    EXPECT_EQ(r.variable(6), 3);
    EXPECT_EQ(r.picture.pixel(110, 10), plat::rgb(100, 0, 0)); // p = 50 of a count of 2
    EXPECT_EQ(r.picture.pixel(108, 10), plat::rgb(200, 0, 0));

    // Alone, shadego runs once with unit 1 in S2.
    r.draw(shadingscript("shadego dot\r\n"));
    EXPECT_EQ(r.variable(6), 1);
    EXPECT_EQ(r.picture.pixel(11, 10), plat::rgb(200, 0, 0));
    EXPECT_EQ(r.inked().size(), 2u);
}

TEST(tspace, AntiqueShadingShiftsTheOtherColour) {
    scriptrun r;
    r.picture = plat::bitmap(240, 240);
    r.originx = 10, r.originy = 10;
    r.space.antiqueshading = true;
    // With only the first shade colour given, the second is derived from it. A grey has equal
    // channels, so the order of the colour bytes cannot affect the comparison.
    r.draw("norotation\r\nshadecolor1 #646464\r\nshadego dot\r\nstop\r\nlabel dot\r\naxispoint\r\nsetlen 100\r\n"
           "calcpoint\r\ntolast\r\ntonext\r\ndrawline\r\nreturn");
    EXPECT_EQ(r.picture.pixel(11, 10), shiftcolor(0x646464, 15));
}

// Checks that a cap ends the run with an error, leaves no open returns and lets the same engine
// compile and draw again.
TEST(tspace, RunawayScriptsEndAtTheCaps) {
    struct {
        const char* name;
        std::string script;
        // A jump lands behind its label. In the first script the label runs once and go runs
        // spacemaxreturns + 1 times, the last of them failing. In the second, spacemaxreturns + 1
        // calls alternate with spacemaxreturns axispoints.
        int64_t executed;
    } cases[] = {
        {"endless go", "label a\r\ngo a", spacemaxreturns + 2},
        {"endless recursion", "go a\r\nlabel a\r\naxispoint\r\ngo a", 2 * spacemaxreturns + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scriptrun r;
        r.compile(c.script);
        // The counter runs on across engines and tests, so the checks use the difference.
        const int64_t before = frameworkstatistics().counters.virtualinstructions;
        r.run();
        EXPECT_EQ(r.space.lasterror(), "Capacity reached");
        EXPECT_EQ(frameworkstatistics().counters.virtualinstructions - before, c.executed);
        EXPECT_TRUE(r.space.returnstack.empty());
        EXPECT_FALSE(r.space.running);
        r.draw(handtip);
        EXPECT_EQ(r.space.lasterror(), "");
        EXPECT_EQ(r.inked().size(), 1u);
    }
    // Long straight scripts: the last instruction within the cap still runs.
    std::string script = "pull 1\r\n";
    // Adds spacemaxinstructions - 2 labels as filler. With the pull before and the push after
    // them, the script has exactly spacemaxinstructions commands.
    for (int i = 1; i < spacemaxinstructions - 1; ++i)
        script += "label x\r\n";
    scriptrun r;
    r.draw(script + "$r 0\r\npush $r");
    EXPECT_EQ(r.space.lasterror(), "");
    EXPECT_EQ(r.variable(6), 1);
    // One more label moves the push past the cap, so $r keeps its declared 0.
    r.draw(script + "$r 0\r\nlabel x\r\npush $r");
    EXPECT_EQ(r.space.lasterror(), "Capacity reached");
    EXPECT_EQ(r.variable(6), 0);
}

// Every case must end the run with an error instead of wrapping round. Some inputs fit in 32 bits
// and fail only in a later step: the two coordinates of 2147483000 have a diagonal of about 3037
// million, and negating -2147483648 has no 32-bit result.
TEST(tspace, ValuesThatDoNotFitEndTheRun) {
    struct {
        const char* name;
        std::string script;
        int size, refsize;
    } cases[] = {
        {"point beyond the range", "setlen 2147483647\r\ncalcpoint", 1000, 1000},
        {"axis beyond the range", "setlen 2147483647\r\nshiftaxis", 1000, 1000},
        {"accumulator", "pull 2147483647\r\nadd 1", 40, 40},
        {"negated minimum", "$x -2147483648\r\nsetdeg -$x", 40, 40},
        {"degrees sum", "setdeg 2147483647\r\ntolast\r\ncalcpoint", 40, 40},
        {"target", "setx 2147483647", 40, 40},
        {"unit", "$v -2147483647\r\ndeclen $v", 1000, 1000},
        {"pen width", "penwidth 2147483647", 1000, 1},
        {"circle box", "setlen 2147483647\r\ndrawcirclef", 1000, 1000},
        {"square box", "setlen 2147483647\r\ndrawrectf", 1000, 1000},
        {"distance", "setx 2147483000\r\nsety 2147483000\r\ncalcpointxy", 40, 40},
    };
    const std::string marker = "axispoint\r\nsetlen 1\r\ncalcpoint\r\n" + dot;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scriptrun r;
        r.size = c.size;
        r.refsize = c.refsize;
        // The red marker shows that the run got as far as the failing command, and a blue one
        // would show that it went on afterwards.
        r.draw("pencolor #ff0000\r\n" + marker + c.script + "\r\npencolor #0000ff\r\n" + marker);
        EXPECT_EQ(r.space.lasterror(), "Task failed");
        int red = 0, blue = 0;
        for (const auto& [at, colour] : r.inked())
            red += colour == plat::rgb(255, 0, 0), blue += colour == plat::rgb(0, 0, 255);
        // A lower bound, since the pen width case uses size 1000 with refsize 1 and its marker
        // covers far more than one pixel.
        EXPECT_GE(red, 1);
        EXPECT_EQ(blue, 0); // nothing after the failure
        EXPECT_FALSE(r.space.running);
        EXPECT_TRUE(r.space.returnstack.empty());
    }
}

TEST(tspace, RunsReturnAtOnceWithoutCanvasOrDuringARun) {
    scriptrun r;
    r.compile(handtip);
    const int64_t before = frameworkstatistics().counters.virtualinstructions;
    r.space.execute(nullptr, 60, 60, 40, 40, 0, 0);
    EXPECT_EQ(frameworkstatistics().counters.virtualinstructions, before);
    r.picture.clear(white);
    // Imitates a call made while a run is under way, which must return before it draws or counts
    // anything.
    r.space.running = true;
    r.run();
    EXPECT_TRUE(r.inked().empty());
    EXPECT_EQ(frameworkstatistics().counters.virtualinstructions, before);
    r.space.running = false;
    r.run();
    // The six commands of handtip, now that the flag is cleared.
    EXPECT_EQ(frameworkstatistics().counters.virtualinstructions - before, 6);
    EXPECT_EQ(r.inked().size(), 1u);
}

TEST(tspace, EnginesCountThemselvesAndTheirInstructions) {
    const tframeworkcounters start = frameworkstatistics().counters;
    {
        tspace first, second;
        // Each engine adds one to both thread counters when it is created and takes it off when
        // destroyed, so after the block they are back at the start.
        EXPECT_EQ(frameworkstatistics().counters.virtualthreads, start.virtualthreads + 2);
        EXPECT_EQ(frameworkstatistics().counters.virtualthreads2, start.virtualthreads2 + 2);
        scriptrun r;
        r.draw("axispoint\r\nstop\r\naxispoint");
        // The stop is counted as well; the axispoint behind it is not.
        EXPECT_EQ(frameworkstatistics().counters.virtualinstructions, start.virtualinstructions + 2);
    }
    EXPECT_EQ(frameworkstatistics().counters.virtualthreads, start.virtualthreads);
    EXPECT_EQ(frameworkstatistics().counters.virtualthreads2, start.virtualthreads2);
    auto* engine = new tspace;
    // Zeroed while an engine still exists, to check that its destructor does not take the counters
    // below 0.
    frameworkcounters.virtualthreads = 0;
    frameworkcounters.virtualthreads2 = 0;
    delete engine;
    EXPECT_EQ(frameworkcounters.virtualthreads, 0);
    EXPECT_EQ(frameworkcounters.virtualthreads2, 0);
    // The counters are global, so the values from before the test are put back.
    frameworkcounters.virtualthreads = start.virtualthreads;
    frameworkcounters.virtualthreads2 = start.virtualthreads2;
}

TEST(tspace, ShowsValuesInTheInformationBoxAndTheFittedText) {
    // The list of boxes is shared, so earlier ones are dropped before the count is checked.
    plat::win::headless::clearmessageboxes();
    scriptrun r;
    r.draw("$v 42\r\nshowbasic -$v\r\ndebug 7");
    // An ASSERT, because the next lines index the first box and would read past an empty list.
    ASSERT_EQ(plat::win::headless::messageboxes().size(), 1u);
    EXPECT_EQ(plat::win::headless::messageboxes()[0].title, "Information");
    EXPECT_EQ(plat::win::headless::messageboxes()[0].text, "-42");
    ASSERT_NE(getdebug(), nullptr);
    EXPECT_EQ(getdebug()->fittedtext, "7");
}

} // namespace
} // namespace tolvex
