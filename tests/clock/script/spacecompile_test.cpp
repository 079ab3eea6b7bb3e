/*
 * Compiles short scripts with tspace and compares what it leaves in memory with exact expected
 * values; no script is run. Compiling turns each accepted command line into one entry in four
 * parallel lists, opcodes, operands, isvariable and negated, while variable lines only fill the
 * variables list. The tests read those lists directly, then cover the error texts, prepare's reuse
 * of a program, the return stack, polar points and colours. Each test builds its own tspace, so
 * state carries over only where a test calls the same object twice on purpose.
 */
#include "clock/script/space.h"
#include "clock/script/spacecommands.h"
#include "imaging/geometry/angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tolvex {
namespace {

// Script and error are std::string rather than const char* because one row holds NUL bytes, at
// which a plain C string would end.
struct compilecase {
    const char* name;
    std::string script;
    std::string error; // empty: compiles
};

// The script line counts from 1, and both message lines end in CRLF even when the script uses LF
// alone. The offending text is normally the line as written; an undefined label is the exception,
// reported in lower case, so "Go B" comes back as "go b".
std::string failure(int line, const std::string& message, const std::string& offending) {
    return "Error at line " + std::to_string(line) + ": " + message + "\r\n[ " + offending + " ]\r\n";
}

TEST(tspace, CompilesScriptsToTheirExactResults) {
    const compilecase cases[] = {
        {"empty", "", ""},
        {"comments and blanks", "// hands\r\n  \r\n\xA0\xA0\r\n\r\n//", ""},
        {"one character", "axispoint\r\n\r\nx", failure(3, "Invalid command", "x")},
        {"unknown word kept as written", "Axispoint\r\nDrawLines 5", failure(2, "Command not found", "DrawLines 5")},
        {"leading blank makes an empty command", " x", failure(1, "Command not found", " x")},
        {"undefined variable", "setdeg $nope", failure(1, "Var not found", "setdeg $nope")},
        {"ignored parameter still parsed", "drawline $nope", failure(1, "Var not found", "drawline $nope")},
        {"ignored parameter", "drawline 5", ""},
        {"degree", "SetDeg", failure(1, "Missing degree parameter", "SetDeg")},
        {"degree shift", "setdegshift", failure(1, "Missing degree parameter", "setdegshift")},
        {"empty word is a parameter", "setdeg \r\nsetdeg  90", ""},
        {"length", "setlen", failure(1, "Missing length parameter", "setlen")},
        {"declen length", "declen", failure(1, "Missing length parameter", "declen")},
        {"shade length", "shadeto", failure(1, "Missing length parameter", "shadeto")},
        {"style", "brushstyle", failure(1, "Missing style parameter set", "brushstyle")},
        {"pen style", "penwidth", failure(1, "Missing style parameter set", "penwidth")},
        {"value", "pencolor", failure(1, "Missing value parameter", "pencolor")},
        {"sleep value", "sleep", failure(1, "Missing value parameter", "sleep")},
        {"push needs a variable", "push 5", failure(1, "Variable expected", "push 5")},
        {"push without word", "push", failure(1, "Variable expected", "push")},
        {"jump", "go", failure(1, "Missing GO parameter", "go")},
        {"shading jump", "shadego", failure(1, "Missing GO parameter", "shadego")},
        {"label", "label", failure(1, "Missing LABEL parameter", "label")},
        {"dual lengths", "xy5in1 5", failure(1, "Missing dual length parameters \"xlen, ylen\"", "xy5in1 5")},
        {"dual lengths with comma", "xy5in1 5,6", ""},
        {"missing label", "label a\r\n\r\nGo B\r\nlabel c", failure(3, "Undefined label", "go b")},
        {"missing label after good jumps", "ifgo a\r\nlabel a\r\nelsego zz",
         failure(3, "Undefined label", "elsego zz")},
        {"label further down, case ignored", "shadego Dot\r\nstop\r\nlabel DOT\r\nreturn", ""},
        {"hex label is its decimal text", "label #ff\r\ngo 16777215", ""},
        {"hex jump keeps its text", "label #ff\r\ngo #ff", failure(2, "Undefined label", "go #ff")},
        {"negated variable", "$x 5\r\nsetdeg -$x", ""},
        {"LF-only lines", "axispoint\nfoo", failure(2, "Command not found", "foo")},
        {"NUL bytes are text", std::string("setdeg 1\0\r\n\0\0", 13),
         failure(2, "Command not found", std::string("\0\0", 2))},
    };
    // A new tspace for each row keeps labels and variables of one script from satisfying the next.
    // The script line is checked only through the error text, and that text only for rows that
    // must fail.
    for (const compilecase& c : cases) {
        SCOPED_TRACE(c.name);
        tspace space;
        int line = -1;
        std::string error;
        const bool ok = space.compile(c.script, line, error);
        EXPECT_EQ(ok, c.error.empty());
        if (!c.error.empty()) {
            EXPECT_EQ(error, c.error);
        }
    }
}

// What operand means depends on the row: a literal value, an index into the variables when isvar
// is set, an instruction index for a jump, or two packed 16-bit lengths for xy5in1. The negative
// flag belongs to variables; a literal carries its sign in the operand itself.
struct instructioncase {
    std::string script;
    int opcode;
    int32_t operand;
    bool isvar = false, negative = false;
};

// The last instruction each script compiles to.
TEST(tspace, CompilesOperandsWithTheirClamps) {
    // For xy5in1 the first length goes in the low half and the second in the high half, each
    // limited to 16 signed bits: -5 is FFFB and 40000 becomes 7FFF, giving 7FFFFFFB. Six system
    // variables take indices 0 to 5, so the first declared one is 6. A variable's value is not
    // clamped here, as penwidth $w shows, and push drops the minus sign. Of two equal labels the
    // first wins: "go a" lands on instruction 2, not 3.
    const instructioncase cases[] = {
        {"brushstyle 7", opbrushstyle, 1},
        {"brushstyle -3", opbrushstyle, 0},
        {"penwidth 0", oppenwidth, 1},
        {"declen -5", opdeclen, 0},
        {"xy5in1 -5 40000", opxy5in1, static_cast<int32_t>(0x7FFFFFFB)},
        {"xy5in1 -40000,-1", opxy5in1, static_cast<int32_t>(0xFFFF8000)},
        {"drawline 5", opdrawline, 0},
        {"setdeg  90", opsetdeg, 0},
        {"setdeg 90abc", opsetdeg, 90},
        {"setdeg #ff", opsetdeg, 0xFFFFFF},
        {"pencolor #0000ff", oppencolor, 0xFF0000},
        {"pencolor -1", oppencolor, -1},
        {"$x 5\r\nsetdeg -$x", opsetdeg, 6, true, true},
        {"$x 5\r\n$y 1\r\nsetdeg $Y", opsetdeg, 7, true},
        {"setdeg $handmode", opsetdeg, 0, true},
        {"$w 1\r\npenwidth $w", oppenwidth, 6, true},
        {"push -$temp", oppush, 1, true},
        {"go a\r\nlabel b\r\nlabel a\r\nlabel A\r\ngo a", opgo, 2},
        {"label #ff\r\ngo 16777215", opgo, 0},
    };
    // Only the last instruction is compared, since the lines before it merely declare the
    // variables or labels it needs.
    for (const instructioncase& c : cases) {
        SCOPED_TRACE(c.script);
        tspace space;
        int line = 0;
        std::string error;
        ASSERT_TRUE(space.compile(c.script, line, error)) << error;
        const int last = space.opcodes.count() - 1;
        ASSERT_GE(last, 0);
        EXPECT_EQ(space.opcodes.item(last), c.opcode);
        EXPECT_EQ(space.operands.item(last), c.operand);
        EXPECT_EQ(space.isvariable.item(last), c.isvar);
        EXPECT_EQ(space.negated.item(last), c.negative);
        // One index must address the same instruction in each list, so the lists have to grow
        // together.
        EXPECT_EQ(space.opcodes.count(), space.operands.count());
        EXPECT_EQ(space.opcodes.count(), space.isvariable.count());
    }
}

TEST(tspace, VariableLinesDefineValuesAfterTheSystemOnes) {
    tspace space;
    // Set before compiling, because the compile copies these fields into the system variables: the
    // colour arrives at index 2 and the flag, as 1, at index 5.
    space.syscolour1 = 0x123456;
    space.sysflag2 = true;
    int line = 0;
    std::string error;
    ASSERT_TRUE(space.compile("$x 5\r\n$y\r\n$X #ff0000\r\n$temp 9\r\n-$z 3", line, error)) << error;
    EXPECT_EQ(space.opcodes.count(), 0); // variable lines compile to nothing
    ASSERT_EQ(space.variables.count(), 9);
    // $X is the same variable as $x, so index 6 ends as 255, red being the low byte of the stored
    // colour. $temp overwrites system variable 1 instead of adding one, $y without a value is 0,
    // and the minus before $z leaves its 3 positive.
    const int32_t expected[] = {0, 9, 0x123456, 0xFFFFFF, 0, 1, 255, 0, 3};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(space.variables.item(i), expected[i]) << i;
}

TEST(tspace, FailedCompileKeepsWhatCompiledAndTheNextStartsAfresh) {
    tspace space;
    int line = 0;
    std::string error;
    EXPECT_FALSE(space.compile("axispoint\r\ntolast\r\n$v 4\r\nbogus\r\ntonext", line, error));
    EXPECT_EQ(line, 4);
    EXPECT_EQ(space.opcodes.count(), 2);
    EXPECT_EQ(space.variables.item(6), 4);
    ASSERT_TRUE(space.compile("tonext", line, error)) << error;
    EXPECT_EQ(space.opcodes.count(), 1);
    EXPECT_EQ(space.variables.count(), 6);
    // The variable of the failed compile is gone with its name.
    EXPECT_FALSE(space.compile("setdeg $v", line, error));
    EXPECT_EQ(error, failure(1, "Var not found", "setdeg $v"));
}

// A paint prepares the script before its phases: the same text is not compiled again, yet every
// paint starts from the declared values; a new text, or one that fails, compiles anew.
TEST(tspace, PrepareCompilesOncePerTextAndRestoresTheDeclaredValues) {
    tspace space;
    const std::string script = "$count 5\r\npull $count\r\nadd 1\r\npush $count\r\nshowbasic $count\r\nstop";
    space.prepare(script);
    // The generation number tells whether prepare compiled again; only equality with an earlier
    // number matters here.
    const int64_t program = space.programgeneration();
    EXPECT_TRUE(space.reachesoutside());
    const int count = space.variables.count() - 1; // the first after the six system variables
    ASSERT_EQ(count, 6);
    EXPECT_EQ(space.variables.item(count), 5);
    space.variables.setitem(count, 99); // as a run would leave it
    // Index 1 is the system variable $temp, so the restore must cover the system variables as well
    // as the declared ones.
    space.variables.setitem(1, 7);
    space.prepare(script);
    EXPECT_EQ(space.programgeneration(), program);
    EXPECT_EQ(space.variables.item(count), 5);
    EXPECT_EQ(space.variables.item(1), 0);

    space.prepare("pull 1\r\nstop");
    EXPECT_NE(space.programgeneration(), program);
    EXPECT_FALSE(space.reachesoutside());
    EXPECT_EQ(space.opcodes.count(), 2);
    // The first line is valid, and compile alone would keep its instruction; prepare has to drop
    // it so that half a script is never left to run.
    space.prepare("pull 1\r\nbogus 2");
    EXPECT_EQ(space.opcodes.count(), 0); // a failed compile leaves no instructions
    EXPECT_EQ(space.variables.count(), 6);
    // Compiling by hand in between makes prepare compile again.
    int line = 0;
    std::string error;
    ASSERT_TRUE(space.compile("pull 1\r\nstop", line, error));
    // This is the very text prepare saw last. If it compared texts alone it would skip the work
    // and leave the two instructions of the compile by hand in place.
    space.prepare("pull 1\r\nbogus 2");
    EXPECT_EQ(space.opcodes.count(), 0);
}

TEST(tspace, FindsCommandsByExactWord) {
    tspace space;
    // An opcode is the command's position in spacecommands, so the table's order is part of the
    // program format; the two fixed numbers below catch a reordering that this loop would follow
    // unnoticed.
    for (int i = 0; i < spacecommandcount; ++i) {
        int opcode = -1;
        EXPECT_TRUE(space.findcommand(std::string(spacecommands[i]), opcode));
        EXPECT_EQ(opcode, i);
    }
    int opcode = -1;
    EXPECT_TRUE(space.findcommand("setdegshift", opcode));
    EXPECT_EQ(opcode, 57);
    EXPECT_TRUE(space.findcommand("go", opcode));
    EXPECT_EQ(opcode, 29);
    // Neither a prefix nor a longer word matches, and "GO" fails because the lookup is
    // case-sensitive: compile accepts "SetDeg" only by lowering the case beforehand.
    for (const char* word : {"", "g", "GO", "drawlines", "draw", "$temp"})
        EXPECT_FALSE(space.findcommand(word, opcode)) << word;
}

TEST(tspace, TellsVariableNames) {
    tspace space;
    // The dollar sign decides, after at most one leading minus, and a bare "$" already counts as a
    // name. The returned name loses the minus, which is reported separately.
    struct {
        const char* word;
        bool isvar;
        const char* name;
        bool negative;
    } cases[] = {{"$x", true, "$x", false}, {"-$x", true, "$x", true}, {"$", true, "$", false},
                 {"x", false, "", false},   {"-x", false, "", false},  {"-", false, "", false}};
    for (const auto& c : cases) {
        std::string name;
        bool negative = false;
        EXPECT_EQ(space.isvarname(c.word, name, negative), c.isvar) << c.word;
        if (!c.isvar) continue;
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(negative, c.negative);
    }
}

TEST(tspace, LargeScriptsCompileWithTheirJumpsResolved) {
    // About a megabyte: every jump looks up the one label at the end.
    std::string script;
    // At seven bytes a line this makes 1,050,000 bytes. Scanning the program for each jump would
    // cost about 150,000 times 150,000 steps, so labels need a quicker lookup. The label is an
    // instruction too, at index 150,000, hence the count of jumps + 1.
    const int jumps = 150000;
    for (int i = 0; i < jumps; ++i)
        script += "go end\n";
    script += "label END\n";
    tspace space;
    int line = 0;
    std::string error;
    ASSERT_TRUE(space.compile(script, line, error)) << error;
    ASSERT_EQ(space.opcodes.count(), jumps + 1);
    EXPECT_EQ(space.operands.item(0), jumps);
    EXPECT_EQ(space.operands.item(jumps - 1), jumps);
}

TEST(tspace, ReturnStackHoldsLittleEndianIndicesWithinTheProgram) {
    tspace space;
    int line = 0;
    std::string error;
    ASSERT_TRUE(space.compile("axispoint\r\ntolast\r\ntonext", line, error));
    int index = -1;
    EXPECT_FALSE(space.popreturn(index));
    // Pushing stores the number as given, four bytes with the lowest first, even though the
    // program has only three instructions. The limit is applied on popping: -5 comes back as 0 and
    // 0x01020304 as 2, the last instruction.
    EXPECT_TRUE(space.pushreturn(0x01020304));
    EXPECT_EQ(space.returnstack, std::string("\x04\x03\x02\x01"));
    EXPECT_TRUE(space.pushreturn(-5));
    EXPECT_TRUE(space.pushreturn(1));
    EXPECT_TRUE(space.popreturn(index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(space.popreturn(index));
    EXPECT_EQ(index, 0); // limited to the instructions
    EXPECT_TRUE(space.popreturn(index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(space.popreturn(index));
    // The stack is empty again here, so exactly spacemaxreturns entries fit; the refused push must
    // leave its size unchanged.
    for (int i = 0; i < spacemaxreturns; ++i)
        ASSERT_TRUE(space.pushreturn(i));
    EXPECT_FALSE(space.pushreturn(0));
    EXPECT_EQ(space.returnstack.size(), static_cast<size_t>(spacemaxreturns) * 4);
}

TEST(tspace, PolarPointsTruncateEachOffset) {
    tspace space;
    // The unit is a percentage: length 100 moves 50 pixels, unless noscale takes the length as it
    // is. Angles run anticlockwise from three o'clock while y grows downwards, so 90 degrees
    // lowers y. Angles outside one turn wrap, and a negative length goes the opposite way.
    space.unit = 50;
    struct {
        int degrees, length;
        bool noscale;
        int x, y;
    } cases[] = {{0, 100, false, 150, 100},   {90, 100, false, 100, 50},  {180, 100, false, 50, 100},
                 {270, 100, false, 100, 150}, {450, 100, false, 100, 50}, {-90, 100, false, 100, 150},
                 {90, 30, true, 100, 70},     {0, -30, true, 70, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        int32_t x = 100, y = 100;
        ASSERT_TRUE(space.polarpoint(x, y, c.degrees, c.length, c.noscale));
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        x = 100, y = 100;
        ASSERT_TRUE(space.polarpointf(x, y, c.degrees, c.length, c.noscale));
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    // The whole-number point truncates each offset; the floating one its coordinates.
    int32_t x = 100, y = 100;
    // The offset is about 7.07. Truncating it first gives 100 - 7 = 93, while truncating the
    // finished coordinate 92.93 gives 92.
    ASSERT_TRUE(space.polarpoint(x, y, 45, 10, true));
    EXPECT_EQ(y, 93);
    x = 100, y = 100;
    ASSERT_TRUE(space.polarpointf(x, y, 45, 10, true));
    EXPECT_EQ(y, 92);
    // Adding 100000 would pass the 32-bit maximum of 2147483647, so the call returns false and
    // leaves the point as it was.
    x = 2147483000, y = 0;
    EXPECT_FALSE(space.polarpoint(x, y, 0, 100000, true));
    EXPECT_EQ(x, 2147483000);
    EXPECT_FALSE(space.polarpointf(x, y, 0, 100000, true));
    EXPECT_EQ(tspace::polarx(10, 7, 0), 17);
    EXPECT_EQ(tspace::polary(10, 7, 90), 3);
    EXPECT_NEAR(static_cast<double>(tspace::polarxf(0, 10, 60)), 5.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(tspace::polaryf(0, 10, 30)), -5.0, 1e-12);
}

TEST(tspace, FloatingPolarPointsLandOnTheExtendedPrecisionPixels) {
    // Every whole degree at lengths and scales a dial uses, against the sum worked out in long
    // double: exact halves (30, 60 degrees at even lengths) are where a coarser sum would tip.
    tspace space;
    // Mismatches are counted over all 43,230 combinations so that a systematic error gives one
    // failure, not thousands. At length 10, unit 100 and 60 degrees the x is 150 + 5; a sum a hair
    // below 155 would truncate to 154.
    int differing = 0;
    for (int unit : {100, 37, 250})
        for (long double length : {0.0L, 1.0L, 2.0L, 7.0L, 10.0L, 64.0L, 100.0L, 150.0L, 333.0L, 1e6L})
            for (int degrees = -720; degrees <= 720; ++degrees) {
                space.unit = unit;
                const long double scaled = length * unit * 0.01L;
                const long double wrapped = wrapanglef(degrees);
                const auto wantx = static_cast<int32_t>(std::trunc(tspace::polarxf(150, scaled, wrapped)));
                const auto wanty = static_cast<int32_t>(std::trunc(tspace::polaryf(150, scaled, wrapped)));
                int32_t x = 150, y = 150;
                ASSERT_TRUE(space.polarpointf(x, y, degrees, length, false));
                differing += x != wantx || y != wanty;
            }
    EXPECT_EQ(differing, 0);
}

TEST(tspace, SafeColourAvoidsOnlyPureWhite) {
    tspace space;
    // Only the low 24 bits are compared with white and changed, so a top byte such as 01 survives.
    // The near-white FFFFFE passes through, and with avoidwhite off white does too.
    EXPECT_EQ(space.safecolor(0xFFFFFF), 0xFEFEFE);
    EXPECT_EQ(space.safecolor(0x01FFFFFF), 0x01FEFEFE);
    EXPECT_EQ(space.safecolor(0xFFFFFE), 0xFFFFFE);
    EXPECT_EQ(space.safecolor(0), 0);
    space.avoidwhite = false;
    EXPECT_EQ(space.safecolor(0xFFFFFF), 0xFFFFFF);
}

} // namespace
} // namespace tolvex
