// The dial script engine: compiles a hands script into instructions and runs them on a canvas,
// once per drawing phase of the dial. Lengths are percent of the current unit, angles degrees
// anticlockwise from three o'clock, and the hand angle turns everything unless the script
// turns rotation off.
#pragma once

#include "core/containers/dynamiclist.h"
#include "core/general/colors.h"
#include "core/services/objectex.h"
#include "platform/gfx/canvas.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tolvex {

// A run ends after this many instructions, or when a call would nest deeper than the return
// stack's cap: scripts that never end would otherwise hang the dial's paint.
constexpr int spacemaxinstructions = 100000;
constexpr int spacemaxreturns = 4096;

// One point of the machine: where it is, its angle and length, and its target and scales.
struct tspacepoint {
    int32_t x = 0, y = 0, deg = 0, degshift = 0, len = 0, tx = 0, ty = 0, xscale = 100, yscale = 100;
};

class tspace : public tobjectex {
public:
    tspace();
    ~tspace() override;

    bool running = false;
    tdynamicbyte opcodes;
    tdynamicinteger operands;
    tdynamicboolean isvariable;
    tdynamicboolean negated;
    int32_t handmodevar = 0, tempvar = 1, syscol1var = 2, syscol2var = 3, sysbol1var = 4, sysbol2var = 5;
    int32_t unit = 0;
    std::string returnstack; // 4-byte little-endian instruction numbers
    tdynamicinteger variables;
    tcolor syscolour1 = clblack, syscolour2 = clwhite;
    bool sysflag1 = false, sysflag2 = false;
    bool avoidwhite = true;
    bool antiqueshading = false;

    // Empties the instructions and the variables, then defines the six system variables.
    void reset();
    // True on success. On failure line is the error's line number and error the whole text
    // ("Error at line N: message", CR LF, "[ line ]", CR LF); what compiled so far stays.
    bool compile(const std::string& script, int& line, std::string& error);
    // What a paint of the dial needs before its phases: the script compiled (a script that
    // does not compile leaves no instructions) and its variables at their declared values, as
    // after a fresh compile. The same text as last time is not compiled again: only the
    // variables are put back.
    void prepare(const std::string& script);
    // The variables' values, to be put back later as they were.
    void savevariables(std::vector<int32_t>& into) const;
    void restorevariables(const std::vector<int32_t>& values);
    // Counts every change of the instructions (compile, reset), so a caller can tell that what
    // it kept from an earlier run came from the same program.
    int64_t programgeneration() const { return generation_; }
    // The instructions can reach beyond the canvas (message boxes, debug output, waits, halts).
    bool reachesoutside() const { return reachesoutside_; }
    bool findcommand(const std::string& word, int& opcode) const;
    // The first label instruction with this text, case ignored; -1 when none.
    int findlabel(const std::string& label) const;

    // "$name" names a variable, "-$name" the same one negated; name keeps its "$".
    bool isvarname(const std::string& word, std::string& name, bool& negative) const;
    // Sets the variable, adding the name when it is new; answers its number.
    int setvariable(const std::string& name, int32_t value);
    // A line whose first word names a variable sets it to the second word's value.
    bool trysetvariable(const std::vector<std::string>& words);
    // A parameter word: a defined variable, or a "#" colour or decimal value. label is the
    // text a label command keeps. False with "Var not found" for an unknown variable.
    bool parseoperand(const std::string& word, int32_t& operand, bool& isvar, bool& negative, std::string& label,
                      std::string& error) const;

    // Runs the instructions once; returns at once without a canvas or while a run is going on.
    void execute(plat::canvas* canvas, int originx, int originy, int size, int refsize, int angle, int handmode);
    // Why the last run ended early ("Capacity reached" at the caps); empty after a clean run.
    const std::string& lasterror() const { return lasterror_; }
    // Instructions carried out by the last run.
    int64_t lastexecuted() const { return lastexecuted_; }
    // Takes over the outcome of a run that a caller put down again from what it kept instead
    // of running it: its end reason and its count of instructions.
    void noterun(const std::string& error, int64_t executed);

    // Polar points: degrees anticlockwise from three o'clock, screen y growing downwards; each
    // offset truncated toward zero. Lengths up to 2^40 either way.
    static int64_t polarx(int32_t origin, int64_t length, int64_t degrees);
    static int64_t polary(int32_t origin, int64_t length, int64_t degrees);
    static long double polarxf(long double origin, long double length, long double degrees);
    static long double polaryf(long double origin, long double length, long double degrees);
    // The length is scaled by the unit unless noscale. False, leaving x and y, when the
    // point does not fit in 32 bits.
    bool polarpoint(int32_t& x, int32_t& y, int64_t degrees, int64_t length, bool noscale) const;
    bool polarpointf(int32_t& x, int32_t& y, long double degrees, long double length, bool noscale) const;
    // False when the stack already holds spacemaxreturns entries.
    bool pushreturn(int index);
    bool popreturn(int& index);
    // The operand of the instruction at the run's pc: the literal, or the variable's value,
    // negated when marked.
    int64_t operand() const;
    // Pure white means "outside the dial" to the picture, so drawing colours avoid it.
    tcolor safecolor(tcolor c) const;

private:
    struct tshading;
    struct trun;
    void failat(const std::string& message, const std::string& offending, int line, std::string& error) const;
    bool compileline(const std::string& source, std::string& error, std::string& offending);
    void runinstructions(trun& r);
    void shadestep(trun& r);
    void startshading(trun& r);
    tcolor choosecolor(int64_t v) const;

    // Compiler state, kept only while compiling.
    std::vector<std::string> varnames_;
    std::vector<std::string> labels_;
    std::vector<int> lines_;
    std::unordered_map<std::string, int> labelindex_;
    int line_ = 0;

    int pc_ = 0;
    std::string lasterror_;
    int64_t lastexecuted_ = 0;
    int64_t generation_ = 0;
    bool reachesoutside_ = false;
    // What prepare compiled last, whether that is still the program, and its declared variables.
    std::string preparedscript_;
    bool prepared_ = false;
    std::vector<int32_t> declared_;
};

} // namespace tolvex
