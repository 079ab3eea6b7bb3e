/*
 * Turns a small line-based drawing script into parallel lists of opcodes, operands and variable
 * flags, and runs those lists on a canvas. A script first goes through prepare or compile, where
 * each line becomes an instruction or a variable's start value and jumps are resolved to
 * instruction indexes. After that, execute sets up the state of one run and runinstructions steps
 * through the lists. The position, the drawing unit, the return stack and the variables belong to
 * the object, so one object can run only one script at a time. Errors inside a run are thrown as
 * runstop and end up as text in lasterror_.
 */
#include "clock/script/space.h"

#include "clock/script/spacecommands.h"
#include "core/diag/debug.h"
#include "core/diag/frameworkstatistics.h"
#include "core/diag/messages.h"
#include "core/diag/swallowed.h"
#include "core/general/general.h"
#include "core/general/lines.h"
#include "core/general/littleendian.h"
#include "core/general/numbers.h"
#include "core/general/textroutines.h"
#include "core/services/getters.h"
#include "core/startup/shutdown.h"
#include "imaging/geometry/angles.h"
#include "imaging/pixels/boxes.h"
#include "toolkit/look/appearance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace tolvex {

namespace {

// The order must match the slot constants handmodevar to sysbol2var: compile loads these names as
// the first six variable slots, while reset and execute write the values through the constants.
const char* const systemvariables[6] = {"$handmode", "$temp", "$syscol1", "$syscol2", "$sysbol1", "$sysbol2"};

// Byte 160 is the no-break space of the Latin-1 character sets. The cast is needed because char
// may be signed, and 160 would then compare as a negative number. A tab does not count as blank.
bool isblankbyte(char c) {
    return c == ' ' || static_cast<uint8_t>(c) == 160;
}

// Words between blanks and commas; two separators in a row give an empty word.
std::vector<std::string> splitwords(const std::string& line) {
    std::vector<std::string> words(1);
    for (char c : line) {
        if (c == ' ' || c == ',')
            words.emplace_back();
        else
            words.back() += c;
    }
    return words;
}

// Appends with a grow step that keeps pace with the list, so long scripts do not copy their
// instructions over and over.
template <class L, class V> void append(L& list, V value) {
    const int index = list.count();
    if (index >= list.capacity()) list.setgrowstep(std::max(200, index));
    list.setitem(index, value);
}

// A leading # marks a colour in hex notation; other words are read as plain numbers. Declarations
// and operands share this rule.
int32_t readvalue(const std::string& word) {
    if (!word.empty() && word[0] == '#') return hextocolor(word);
    return texttoint(word);
}

// A run that cannot go on: a value left its 32-bit field, or a cap was reached.
struct runstop {
    // Picks the message in execute: true gives "Capacity reached", false gives "Task failed".
    bool capacity = false;
};

// Script arithmetic is done in 64 bits and narrowed here, so a result outside the 32-bit range
// ends the run instead of wrapping round.
int32_t fit(int64_t v) {
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) throw runstop{};
    return static_cast<int32_t>(v);
}

// Written as a negated range test so that a NaN, which fails both comparisons, stops the run as
// well.
int32_t fitf(long double v) {
    // Truncated toward zero, so anything short of a whole step past the limits still fits.
    if (!(v > -2147483649.0L && v < 2147483648.0L)) throw runstop{};
    return static_cast<int32_t>(v);
}

// The angle rule of wrapangle for sums that may pass the 32-bit range.
int64_t reduceangle(int64_t degrees) {
    // The remainder keeps the sign of its input: 725 becomes 5 and -450 becomes -90.
    return degrees < -359 || degrees > 359 ? degrees % 360 : degrees;
}

// Cosine and sine of degrees, exact at the quarter turns so that hands drawn straight up,
// down or sideways land on whole pixels whatever their length.
bool quarterturn(long double degrees, int& quarter) {
    // Quarter turns are whole multiples of 90, reduced to 0 to 3: 450 degrees gives 5 and so
    // quarter 1, and -90 gives -1 and so quarter 3. The 1e15 limit keeps the cast to int64_t
    // within its range.
    const long double quarters = degrees / 90;
    if (quarters != std::trunc(quarters) || std::fabs(quarters) >= 1e15L) return false;
    quarter = static_cast<int>(((static_cast<int64_t>(quarters) % 4) + 4) % 4);
    return true;
}

long double cosdeg(long double degrees) {
    static constexpr long double values[4] = {1, 0, -1, 0};
    int quarter = 0;
    if (quarterturn(degrees, quarter)) return values[quarter];
    return std::cos(degrees * std::numbers::pi_v<long double> / 180);
}

long double sindeg(long double degrees) {
    static constexpr long double values[4] = {0, 1, 0, -1};
    int quarter = 0;
    if (quarterturn(degrees, quarter)) return values[quarter];
    return std::sin(degrees * std::numbers::pi_v<long double> / 180);
}

// The truncated coordinates of polarpointf through double trigonometry, several times faster
// than long double (whose argument reduction dominates a dial paint). Double's error stays far
// below the tolerance, so a sum that is not that near a whole number truncates the same either
// way; near one the answer is false and the caller takes the long double path.
bool quickpolar(int32_t x, int32_t y, long double degrees, long double length, long double& px, long double& py) {
    int quarter = 0;
    if (quarterturn(degrees, quarter)) return false; // exact and cheap already
    const double len = static_cast<double>(length);
    const double radians = static_cast<double>(degrees) * (std::numbers::pi / 180);
    const double vx = x + len * std::cos(radians), vy = y - len * std::sin(radians);
    // A coordinate is clear when it lies further than the tolerance from the whole numbers on both
    // sides. 41.5 passes, while 41.9999999999 does not, as the more exact sum might be 42 and
    // truncate differently.
    const auto clear = [len](double v) {
        const double tolerance = (std::fabs(len) + std::fabs(v)) * 1e-12 + 1e-9;
        const double below = std::floor(v);
        return v - below > tolerance && below + 1 - v > tolerance;
    };
    if (!clear(vx) || !clear(vy)) return false;
    px = std::trunc(static_cast<long double>(vx));
    py = std::trunc(static_cast<long double>(vy));
    return true;
}

} // namespace

// The state of one shading loop, which runs the same routine count + 1 times with a new colour and
// unit each time. startshading fills both tables beforehand. They hold 101 entries because from
// and to stay within 0 to 100, so step can reach 100 at most. loopstart is the index of the
// instruction that began the loop, or -1 when there is none, and stepflag asks the main loop to
// apply the entry of the current step.
struct tspace::tshading {
    bool on = false;
    int32_t from = 0, to = 0;
    tcolor s1 = clblack, s2 = clblack;
    std::array<tcolor, 101> colours{};
    std::array<int32_t, 101> units{};
    int count = 0, step = 0, loopstart = -1;
    bool stepflag = false;
};

// What lives for a single execute call. The axis can be moved by the script, while originx and
// originy keep the starting place for opresetaxis. startunit likewise keeps the first unit, since
// the object's unit changes during the run.
struct tspace::trun {
    plat::canvas* canvas = nullptr;
    int32_t originx = 0, originy = 0, refsize = 1, startunit = 1, rotation = 0;
    tspacepoint axis, current, last, next, mem1, mem2, mem3;
    tcolor pencolour = clblack, brushcolour = clwhite;
    std::vector<plat::point> polygon;
    tshading shade;
    int64_t executed = 0;
};

tspace::tspace() {
    ++frameworkcounters.virtualthreads;
    ++frameworkcounters.virtualthreads2;
}

tspace::~tspace() {
    // The counters are shared by the whole program; the test keeps them from going below zero.
    if (frameworkcounters.virtualthreads > 0) --frameworkcounters.virtualthreads;
    if (frameworkcounters.virtualthreads2 > 0) --frameworkcounters.virtualthreads2;
}

// Leaves an empty program that can still be run, with the system variables in their slots. Both
// compile and a failed prepare rely on this.
void tspace::reset() {
    ++generation_;
    prepared_ = false;
    reachesoutside_ = false;
    opcodes.clear();
    operands.clear();
    isvariable.clear();
    negated.clear();
    variables.clear();
    variables.setitem(handmodevar, 0);
    variables.setitem(tempvar, 0);
    variables.setitem(syscol1var, syscolour1);
    variables.setitem(syscol2var, syscolour2);
    variables.setitem(sysbol1var, sysflag1 ? 1 : 0);
    variables.setitem(sysbol2var, sysflag2 ? 1 : 0);
}

// The opcode is the position in spacecommands, so that table and the op constants must keep the
// same order. Words of fewer than two characters are refused before the search.
bool tspace::findcommand(const std::string& word, int& opcode) const {
    if (word.size() < 2) return false;
    for (int i = 0; i < spacecommandcount; ++i)
        if (spacecommands[i] == word) {
            opcode = i;
            return true;
        }
    return false;
}

// Labels are stored in lower case by compileline, so the search has to use lower case too. Gives
// -1 when there is no such label.
int tspace::findlabel(const std::string& label) const {
    const auto found = labelindex_.find(lowercase(label));
    return found == labelindex_.end() ? -1 : found->second;
}

// Accepts "$a" and "-$a"; the second gives the name "$a" with negative set. On false, name and
// negative are left as they were.
bool tspace::isvarname(const std::string& word, std::string& name, bool& negative) const {
    if (!word.empty() && word[0] == '$') {
        name = word;
        negative = false;
        return true;
    }
    if (word.size() >= 2 && word[0] == '-' && word[1] == '$') {
        name = word.substr(1);
        negative = true;
        return true;
    }
    return false;
}

// A variable's number is its position in varnames_, and the same number is its slot in variables.
// Declaring a name again overwrites the value but keeps the slot, so instructions already compiled
// stay valid.
int tspace::setvariable(const std::string& name, int32_t value) {
    auto found = std::find(varnames_.begin(), varnames_.end(), name);
    int number = static_cast<int>(found - varnames_.begin());
    if (found == varnames_.end()) varnames_.push_back(name);
    variables.setitem(number, value);
    return number;
}

// Declarations take effect while compiling and leave no instruction behind. With "$a 1" near the
// top and "$a 2" near the end, $a is 2 from the first instruction of the run on. Without a value
// the variable starts at 0.
bool tspace::trysetvariable(const std::vector<std::string>& words) {
    std::string name;
    bool negative = false;
    if (words.empty() || !isvarname(words[0], name, negative)) return false;
    setvariable(name, words.size() > 1 ? readvalue(words[1]) : 0);
    return true;
}

bool tspace::parseoperand(const std::string& word, int32_t& operand, bool& isvar, bool& negative, std::string& label,
                          std::string& error) const {
    std::string name;
    label.clear();
    if (isvarname(word, name, negative)) {
        // Lines are compiled in a single pass, so a variable has to be declared above the first
        // line that uses it. The operand then holds the slot number, not the value.
        const auto found = std::find(varnames_.begin(), varnames_.end(), name);
        if (found == varnames_.end()) {
            error = "Var not found";
            return false;
        }
        operand = static_cast<int32_t>(found - varnames_.begin());
        isvar = true;
        return true;
    }
    operand = readvalue(word);
    isvar = negative = false;
    label = !word.empty() && word[0] == '#' ? std::to_string(operand) : word;
    return true;
}

void tspace::failat(const std::string& message, const std::string& offending, int line, std::string& error) const {
    if (line < 1) {
        error = message;
        return;
    }
    error = "Error at line " + std::to_string(line);
    if (!message.empty()) error += ": " + message;
    error += "\r\n[ " + offending + " ]\r\n";
}

// One line that is neither blank nor a comment; false with the message of its error.
bool tspace::compileline(const std::string& source, std::string& error, std::string& offending) {
    offending = source;
    const std::vector<std::string> words = splitwords(lowercase(source));
    if (words.empty()) {
        error = "Invalid data";
        return false;
    }
    // Declarations are tried before commands, and a line that declares a variable ends here. A
    // line that starts with a blank has an empty first word, so it is neither and fails as an
    // unknown command.
    if (trysetvariable(words)) return true;
    int op = 0;
    if (!findcommand(words[0], op)) {
        error = "Command not found";
        return false;
    }
    int32_t operand = 0;
    bool isvar = false, negative = false;
    std::string label;
    const bool hasparam = words.size() > 1;
    if (hasparam && !parseoperand(words[1], operand, isvar, negative, label, error)) return false;
    // Each command supplies its own message for a missing parameter; the message is set only when
    // the parameter is really absent.
    const auto need = [&](const char* message) {
        if (!hasparam) error = message;
        return hasparam;
    };
    // Tells whether the operand may still refer to a variable. Jumps, labels, packed coordinates
    // and commands without a parameter turn it off, since their operand would otherwise be taken
    // for a slot number while running.
    bool keepmarks = true;
    switch (op) {
    case opsetdeg:
    case opsetdegshift:
        if (!need("Missing degree parameter")) return false;
        break;
    case opsetlen:
    case opshadefrom:
    case opshadeto:
    case opsetx:
    case opsety:
    case opsetxscale:
    case opsetyscale:
        if (!need("Missing length parameter")) return false;
        break;
    case opdeclen:
        if (!need("Missing length parameter")) return false;
        // No test for a variable is needed here, because a slot number is never negative and
        // passes unchanged.
        operand = std::max(operand, 0);
        break;
    case opbrushstyle:
        if (!need("Missing style parameter set")) return false;
        // With a variable the operand is a slot number, and clamping it would point at another
        // variable. The same holds for the pen width below.
        if (!isvar) operand = std::clamp(operand, 0, 1);
        break;
    case oppenwidth:
        if (!need("Missing style parameter set")) return false;
        if (!isvar) operand = std::max(operand, 1);
        break;
    case opbrushcolor:
    case oppencolor:
    case opshadecolor1:
    case opshadecolor2:
    case opshowbasic:
    case opif:
    case opifnot:
    case oppull:
    case opdebug:
    case opsleep:
    case opadd:
    case optake:
        if (!need("Missing value parameter")) return false;
        break;
    case oppush:
        if (!hasparam || !isvar) {
            error = "Variable expected";
            return false;
        }
        // The operand is the slot that gets written, so a minus sign in front of the name has no
        // meaning here.
        negative = false;
        break;
    case opgo:
    case opshadego:
    case opifgo:
    case opelsego:
        if (!need("Missing GO parameter")) return false;
        // A placeholder: the label may stand further down, so compile fills in the target index
        // once all lines are read.
        operand = 0;
        label = words[1];
        keepmarks = false;
        break;
    case oplabel:
        if (!need("Missing LABEL parameter")) return false;
        operand = 0;
        keepmarks = false;
        break;
    case opxy5in1: {
        if (words.size() < 3) {
            error = "Missing dual length parameters \"xlen, ylen\"";
            return false;
        }
        // Both lengths are limited to 16 bits so that they share one operand, x in the low half
        // and y in the high half. For x = -1 and y = 2 this gives 0x0002FFFF, and the sign comes
        // back when the run unpacks the halves as int16_t.
        const int32_t x = std::clamp(texttoint(words[1]), -32768, 32767);
        const int32_t y = std::clamp(texttoint(words[2]), -32768, 32767);
        operand = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                                       static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
        keepmarks = false;
        break;
    }
    default:
        operand = 0;
        keepmarks = false;
        break;
    }
    // The lists opcodes, operands, isvariable, negated, labels_ and lines_ are indexed by the same
    // instruction number, so each instruction must append to all of them.
    const int index = opcodes.count();
    append(opcodes, static_cast<uint8_t>(op));
    append(operands, operand);
    append(isvariable, keepmarks && isvar);
    append(negated, keepmarks && isvar && negative);
    const bool haslabel = isspacejump(op) || op == oplabel;
    labels_.push_back(haslabel ? label : std::string());
    lines_.push_back(line_);
    // emplace keeps an existing entry, so when a label occurs twice, jumps go to the first one.
    if (op == oplabel) labelindex_.emplace(lowercase(label), index);
    return true;
}

// Reads the lines in one pass and then resolves the jumps, so a jump may go forward or back. On
// failure, line and error describe the first problem, and the instructions compiled up to there
// stay in the lists; prepare clears them with reset.
bool tspace::compile(const std::string& script, int& line, std::string& error) {
    error = "Unexpected error";
    line = 0;
    line_ = 0;
    std::string message = error, offending;
    bool ok = false;
    try {
        reset();
        // Loaded before the first line is read, so a script can use the system variables without
        // declaring them and its own variables get the slots after them.
        varnames_.assign(std::begin(systemvariables), std::end(systemvariables));
        labels_.clear();
        lines_.clear();
        labelindex_.clear();
        ok = true;
        int pos = 1;
        std::string source;
        while (ok && nextline(pos, script, source)) {
            line = ++line_;
            if (std::all_of(source.begin(), source.end(), isblankbyte)) continue;
            // Also guards the comment test below, which reads the second character. Comments are
            // recognised only when the slashes stand at the very start of the line.
            if (source.size() < 2) {
                message = "Invalid command";
                offending = source;
                ok = false;
            } else if (source[0] == '/' && source[1] == '/') {
                continue;
            } else {
                ok = compileline(source, message, offending);
            }
        }
        // Replaces each jump's placeholder with the index of its label. A missing label is
        // reported at the line of the jump, taken from lines_, and not at the last line read.
        for (int i = 0; ok && i < opcodes.count(); ++i) {
            const int op = opcodes.item(i);
            if (!isspacejump(op)) continue;
            const int target = findlabel(labels_[i]);
            if (target < 0) {
                message = "Undefined label";
                offending = std::string(spacecommands[op]) + " " + labels_[i];
                line = lines_[i];
                ok = false;
            } else {
                operands.setitem(i, target);
            }
        }
    } catch (...) {
        swallowed();
        message = "Unexpected error";
        ok = false;
    }
    // Needed only while compiling; a run works with slot numbers and instruction indexes.
    varnames_.clear();
    labels_.clear();
    lines_.clear();
    labelindex_.clear();
    // Records whether the script holds an instruction that acts outside the canvas: a message box,
    // debug output, a wait or a halt. One is enough, so the search ends at the first.
    for (int i = 0; i < opcodes.count() && !reachesoutside_; ++i) {
        const int op = opcodes.item(i);
        reachesoutside_ = op == opshowbasic || op == opdebug || op == opsleep || op == ophalt;
    }
    if (!ok) failat(message, offending, line, error);
    return ok;
}

// Compiles only when the script has changed. Otherwise it puts the variables back to their
// declared values, as an earlier run may have altered them. A script that fails becomes an empty
// program and still counts as prepared, so it is not compiled again on every call.
void tspace::prepare(const std::string& script) {
    if (!prepared_ || script != preparedscript_) {
        int line = 0;
        std::string error;
        if (!compile(script, line, error)) reset();
        preparedscript_ = script;
        savevariables(declared_);
        prepared_ = true;
        return;
    }
    restorevariables(declared_);
}

void tspace::savevariables(std::vector<int32_t>& into) const {
    into.assign(variables.items(), variables.items() + variables.count());
}

// The count is set first so that the list has room for the copy; variables beyond the saved ones
// are dropped.
void tspace::restorevariables(const std::vector<int32_t>& values) {
    variables.setcount(static_cast<int>(values.size()));
    std::copy(values.begin(), values.end(), variables.items());
}

// Stores the same results that execute leaves after its own run, and adds to the same program-wide
// counter.
void tspace::noterun(const std::string& error, int64_t executed) {
    lasterror_ = error;
    lastexecuted_ = executed;
    frameworkcounters.virtualinstructions += executed;
}

// ---- running ---------------------------------------------------------------------------------

int64_t tspace::polarx(int32_t origin, int64_t length, int64_t degrees) {
    // The offset is truncated before it is added, so rounding goes toward the origin on both
    // sides: from 10, offsets of 0.5 and -0.5 both give 10. polarpointf truncates the sum instead,
    // and the second case gives 9.
    return origin + static_cast<int64_t>(std::trunc(length * cosdeg(degrees)));
}

int64_t tspace::polary(int32_t origin, int64_t length, int64_t degrees) {
    // The offset is subtracted because y grows downward on the canvas: 0 degrees points right and
    // 90 degrees up.
    return origin - static_cast<int64_t>(std::trunc(length * sindeg(degrees)));
}

long double tspace::polarxf(long double origin, long double length, long double degrees) {
    return origin + length * cosdeg(degrees);
}

long double tspace::polaryf(long double origin, long double length, long double degrees) {
    return origin - length * sindeg(degrees);
}

// Moves x and y by a length in a direction. The length is a percentage of the drawing unit unless
// noscale is set, so 50 with a unit of 200 moves 100 pixels. The product is formed in 128 bits so
// that it cannot overflow before the range test. On false, x and y are unchanged.
bool tspace::polarpoint(int32_t& x, int32_t& y, int64_t degrees, int64_t length, bool noscale) const {
    degrees = reduceangle(degrees);
    const __int128 scaled = noscale ? __int128{length} : __int128{length} * unit / 100;
    // Beyond this one of the two offsets leaves the 32-bit range whatever the angle.
    if (scaled > int64_t{1} << 40 || scaled < -(int64_t{1} << 40)) return false;
    length = static_cast<int64_t>(scaled);
    const int64_t px = polarx(x, length, degrees), py = polary(y, length, degrees);
    if (px != static_cast<int32_t>(px) || py != static_cast<int32_t>(py)) return false;
    x = static_cast<int32_t>(px);
    y = static_cast<int32_t>(py);
    return true;
}

bool tspace::polarpointf(int32_t& x, int32_t& y, long double degrees, long double length, bool noscale) const {
    degrees = wrapanglef(degrees);
    if (!noscale) length = length * unit * 0.01L;
    // The negated form refuses a NaN as well as lengths that are too large.
    if (!(std::fabs(length) <= 1e12L)) return false;
    long double px = 0, py = 0;
    if (!quickpolar(x, y, degrees, length, px, py))
        px = std::trunc(polarxf(x, length, degrees)), py = std::trunc(polaryf(y, length, degrees));
    if (!(px >= -2147483648.0L && px <= 2147483647.0L && py >= -2147483648.0L && py <= 2147483647.0L)) return false;
    x = static_cast<int32_t>(px);
    y = static_cast<int32_t>(py);
    return true;
}

// The stack is a byte string with four bytes for each entry, so the limit on entries is multiplied
// by 4. A full stack gives false, and the callers turn that into "Capacity reached".
bool tspace::pushreturn(int index) {
    if (returnstack.size() >= static_cast<size_t>(spacemaxreturns) * 4) return false;
    putle<int32_t>(returnstack, index);
    return true;
}

bool tspace::popreturn(int& index) {
    if (returnstack.size() < 4) return false;
    const size_t at = returnstack.size() - 4;
    const int32_t value = getle<int32_t>(returnstack, at);
    returnstack.resize(at);
    // Keeps the index within the program, or at 0 when the program is empty.
    index = std::clamp(value, 0, std::max(opcodes.count() - 1, 0));
    return true;
}

// The value of the current instruction's operand, read through the variable slot when it is marked
// as one. The 64-bit result lets the lowest 32-bit number be negated without overflow.
int64_t tspace::operand() const {
    const int32_t raw = operands.item(pc_);
    if (!isvariable.item(pc_)) return raw;
    const int64_t value = variables.item(raw);
    return negated.item(pc_) ? -value : value;
}

// With avoidwhite set, pure white becomes 0xFEFEFE, and the top byte is kept.
tcolor tspace::safecolor(tcolor c) const {
    if (avoidwhite && (static_cast<uint32_t>(c) & 0xFFFFFF) == 0xFFFFFF)
        return static_cast<tcolor>((static_cast<uint32_t>(c) & 0xFF000000) | 0xFEFEFE);
    return c;
}

// -1 stands for the standard background colour; other values must fit 32 bits or the run stops.
tcolor tspace::choosecolor(int64_t v) const {
    return v == -1 ? standardcolors.background : fit(v);
}

// Prepares the colour and unit of every step, then enters the routine. The units run from the
// larger bound down, so each pass is drawn inside the one before: from 10 to 14 with a starting
// unit of 200 gives 28, 26, 24, 22 and 20.
void tspace::startshading(trun& r) {
    tshading& s = r.shade;
    s.on = true;
    if (s.from > s.to) std::swap(s.from, s.to);
    s.count = s.to - s.from;
    s.step = 0;
    s.loopstart = pc_;
    const auto channel = [](tcolor c, int shift) {
        return static_cast<int64_t>((static_cast<uint32_t>(c) >> shift) & 0xFF);
    };
    for (int k = 0; k <= s.count; ++k) {
        // The share of the second colour. With a count of 4 the steps get 25, 50, 75, 100 and
        // again 100 percent, as the last is clamped. A channel going from 0 to 200 is then 50 at
        // the first step.
        const long double share = (k + 1) * 100.0L / std::max(s.count, 1);
        const int64_t p = static_cast<int64_t>(std::nearbyint(std::clamp(share, 0.0L, 100.0L)));
        uint32_t c = static_cast<uint32_t>(s.s2) & 0xFF000000;
        for (int shift : {0, 8, 16})
            c |= static_cast<uint32_t>((p * channel(s.s2, shift) + (100 - p) * channel(s.s1, shift)) / 100) << shift;
        s.colours[k] = static_cast<tcolor>(c);
        s.units[k] = fit(std::max<int64_t>(int64_t{s.count - k + s.from} * r.startunit / 100, 1));
    }
    // Each pass ends with a return that takes one entry, so count + 1 entries are stacked in
    // advance. opreturn recognises the loop by this index.
    for (int k = 0; k <= s.count; ++k)
        if (!pushreturn(pc_)) throw runstop{true};
    pc_ = operands.item(pc_);
    s.stepflag = true;
}

void tspace::shadestep(trun& r) {
    tshading& s = r.shade;
    s.stepflag = false;
    r.pencolour = r.brushcolour = s.colours[s.step];
    r.canvas->pen.color = safecolor(r.pencolour);
    r.canvas->brush.color = safecolor(r.brushcolour);
    // Lengths are percentages of the unit, so changing it shrinks the whole routine without the
    // script's help.
    unit = s.units[s.step];
}

void tspace::runinstructions(trun& r) {
    plat::canvas& canvas = *r.canvas;
    tspacepoint &p = r.current, &l = r.last, &n = r.next, &a = r.axis;
    const auto var = [this](int number) -> int64_t { return variables.item(number); };
    const auto setvar = [this](int number, int64_t value) { variables.setitem(number, fit(value)); };
    const auto polar = [this](int32_t& x, int32_t& y, int64_t degrees, int64_t length, bool noscale) {
        if (!polarpoint(x, y, degrees, length, noscale)) throw runstop{};
    };
    // Treats the point's length as a diameter in percent of the unit: 50 with a unit of 200 gives
    // a radius of 50 pixels. It is at least 1.
    const auto radius = [&]() { return std::max<int64_t>(std::llabs(int64_t{p.len}) * unit / 200, 1); };
    // Stacks the index of the jump itself. After the matching return, the step at the end of the
    // main loop moves on to the instruction behind the jump.
    const auto call = [&](int target) {
        if (!pushreturn(pc_)) throw runstop{true};
        pc_ = target;
    };
    // Length and direction from the axis to the target point.
    const auto aim = [&]() {
        const long double distance = pointdistancef(a.x, a.y, p.tx, p.ty);
        p.len = fitf(distance);
        p.deg = pointangle(a.x, a.y, p.tx, p.ty);
    };
    while (pc_ >= 0 && pc_ < opcodes.count()) {
        // Ends scripts that jump in circles, which would otherwise never leave the loop.
        if (r.executed >= spacemaxinstructions) throw runstop{true};
        ++r.executed;
        const int op = opcodes.item(pc_);
        switch (op) {
        case opaxispoint:
            p.x = a.x, p.y = a.y;
            p.deg = p.len = p.tx = p.ty = 0;
            break;
        case opmempush1:
            r.mem1 = p;
            break;
        case opmempush2:
            r.mem2 = p;
            break;
        case opmempush3:
            r.mem3 = p;
            break;
        case opmempull1:
            p = r.mem1;
            break;
        case opmempull2:
            p = r.mem2;
            break;
        case opmempull3:
            p = r.mem3;
            break;
        case opcalcpoint:
            // A negative length in the last point flips the direction of this one. The angle is
            // then counted from the last point's angle, so chained points turn relative to each
            // other.
            if (l.len < 0) p.len = fit(-int64_t{p.len});
            p.deg = fit(int64_t{p.deg} + l.deg);
            polar(p.x, p.y, int64_t{r.rotation} + p.degshift + p.deg, p.len, false);
            break;
        case optolast:
            l = p;
            break;
        case optonext:
            n = p;
            break;
        case opdrawline:
            canvas.moveto(l.x, l.y);
            canvas.lineto(n.x, n.y);
            // Sets the end pixel explicitly, so the line includes its end point whether or not
            // lineto paints it.
            canvas.setpixel(n.x, n.y, canvas.pen.color);
            break;
        case opdrawcircle:
        case opdrawcirclef: {
            int64_t rr = radius();
            if (l.len < 0) rr = -rr;
            int32_t cx = l.x, cy = l.y;
            // Moves the centre away from the last point by one radius, so the circle touches that
            // point instead of surrounding it. The radius is in pixels already, hence no scaling.
            if (op == opdrawcircle) polar(cx, cy, int64_t{r.rotation} + p.degshift + l.deg, rr, true);
            canvas.ellipse(fit(cx - rr), fit(cy - rr), fit(cx + rr), fit(cy + rr));
            break;
        }
        case opdrawrectf: {
            const int64_t rr = radius();
            const plat::rect box{fit(l.x - rr), fit(l.y - rr), fit(l.x + rr), fit(l.y + rr)};
            // The box is drawn with the brush; the script's brush stays as it was.
            const plat::brush saved = canvas.brush;
            drawbox(&canvas, box, 0, saved.style == plat::brushstyle::clear ? plat::clnone : saved.color,
                    canvas.pen.color);
            canvas.brush = saved;
            break;
        }
        case oppolyflush:
            r.polygon.clear();
            break;
        case oppolypush:
            r.polygon.push_back({p.x, p.y});
            break;
        case opdrawpoly:
            if (!r.polygon.empty()) canvas.polygon(r.polygon);
            break;
        case opsetdeg:
            p.deg = fit(operand());
            break;
        case opsetlen:
            p.len = fit(operand());
            break;
        case opstop:
            return;
        case opbrushstyle:
            canvas.brush.style = operand() == 0 ? plat::brushstyle::clear : plat::brushstyle::solid;
            break;
        case opbrushcolor:
            r.brushcolour = choosecolor(operand());
            canvas.brush.color = safecolor(r.brushcolour);
            break;
        case oppenwidth:
            // The width is given for a face of the reference size: 3 with a unit of 200 and a
            // reference size of 100 is drawn 6 wide. It never falls below 1.
            canvas.pen.width = fit(std::max<int64_t>(operand() * unit / r.refsize, 1));
            break;
        case oppencolor:
            r.pencolour = choosecolor(operand());
            canvas.pen.color = safecolor(r.pencolour);
            break;
        case opshiftaxis:
        case opshiftaxisf:
            if (l.len < 0) p.len = fit(-int64_t{p.len});
            p.deg = op == opshiftaxis ? r.rotation : fit(int64_t{p.deg} + l.deg);
            polar(p.x, p.y, p.deg, p.len, false);
            a.x = p.x, a.y = p.y;
            break;
        case opresetaxis:
            a.x = r.originx, a.y = r.originy;
            break;
        case opnorotation:
            r.rotation = 0;
            break;
        case opdeclen:
            // Shrinks the unit by a percentage, so everything drawn later gets smaller: 200 less
            // 10 percent is 180. The lower limit of 1 also applies when the result would be
            // negative.
            unit = fit(std::max<int64_t>(unit - unit * operand() / 100, 1));
            break;
        case opgo:
            call(operands.item(pc_));
            break;
        case opreturn: {
            int back = 0;
            // A return with nothing on the stack is ignored, and the run goes on with the next
            // instruction.
            if (!popreturn(back)) break;
            tshading& s = r.shade;
            // Only a return to the shading instruction itself ends a pass; returns from routines
            // called within a pass have another index. While steps remain, the routine is entered
            // again. After the last one the unit goes back to the run's starting size, and the
            // script continues behind the shading instruction.
            if (s.on && back == s.loopstart) {
                if (s.step < s.count) {
                    ++s.step;
                    s.stepflag = true;
                    pc_ = operands.item(s.loopstart);
                } else {
                    s.loopstart = -1;
                    unit = r.startunit;
                    s.on = false;
                    pc_ = back;
                }
            } else {
                pc_ = back;
            }
            break;
        }
        case oplabel:
            break;
        case opshadecolor1: {
            const tcolor c = choosecolor(operand());
            // The antique look swaps the two ends: the first colour, shifted by 15, becomes the
            // end of the blend, and the second, shifted by 50, becomes its start.
            if (antiqueshading)
                r.shade.s2 = shiftcolor(c, 15);
            else
                r.shade.s1 = c;
            break;
        }
        case opshadecolor2: {
            const tcolor c = choosecolor(operand());
            if (antiqueshading)
                r.shade.s1 = shiftcolor(c, 50);
            else
                r.shade.s2 = c;
            break;
        }
        case opshadefrom:
            // Ignored while a loop is running, because its count and tables were built from the
            // old bounds.
            if (!r.shade.on) r.shade.from = static_cast<int32_t>(std::clamp<int64_t>(operand(), 1, 100));
            break;
        case opshadeto:
            if (!r.shade.on) r.shade.to = static_cast<int32_t>(std::clamp<int64_t>(operand(), 1, 100));
            break;
        case opshadego:
            // There is one shading state for the run, so a shading started inside another is
            // skipped.
            if (!r.shade.on) startshading(r);
            break;
        case opshowbasic:
            infobox(std::to_string(operand()));
            break;
        case ophalt:
            fatalstop();
        case opifgo:
            // The routine may change $temp before it returns, and an opelsego that follows tests
            // the new value.
            if (var(tempvar) != 0) call(operands.item(pc_));
            break;
        case opelsego:
            if (var(tempvar) == 0) call(operands.item(pc_));
            break;
        case opif:
            // The comparison replaces $temp with 1 or 0, so the compared value is lost unless
            // oppush saved it first.
            setvar(tempvar, var(tempvar) == operand() ? 1 : 0);
            break;
        case opifnot:
            setvar(tempvar, var(tempvar) != operand() ? 1 : 0);
            break;
        case oppull:
            setvar(tempvar, operand());
            break;
        case oppush:
            // Uses the raw operand as the slot to write; operand() would give the variable's value
            // instead.
            setvar(operands.item(pc_), var(tempvar));
            break;
        case opdebug:
            if (tdebug* debug = getdebug()) debug->showfittedtext(std::to_string(operand()));
            break;
        case opsleep:
            pumpwait(static_cast<int>(std::clamp<int64_t>(operand(), 0, 10000)));
            break;
        case opnot:
            setvar(tempvar, var(tempvar) == 0 ? 1 : 0);
            break;
        case opneg:
            setvar(tempvar, -var(tempvar));
            break;
        case opadd:
            setvar(tempvar, var(tempvar) + operand());
            break;
        case optake:
            setvar(tempvar, var(tempvar) - operand());
            break;
        case opcalcpointxy:
            aim();
            p.x = a.x, p.y = a.y;
            polar(p.x, p.y, int64_t{r.rotation} + p.degshift + p.deg, p.len, false);
            break;
        case opsetx:
            p.tx = fit(operand() * p.xscale / 100 + a.x);
            break;
        case opsety:
            p.ty = fit(operand() * p.yscale / 100 + a.y);
            break;
        // Does in one step what opsetx, opsety, opcalcpointxy, optolast and oppolypush do in turn,
        // except that the point is computed by polarpointf, which truncates the finished
        // coordinate and not the offset.
        case opxy5in1: {
            const uint32_t packed = static_cast<uint32_t>(operands.item(pc_));
            const int64_t x = static_cast<int16_t>(packed & 0xFFFF), y = static_cast<int16_t>(packed >> 16);
            p.tx = fit(x * p.xscale / 100 + a.x);
            p.ty = fit(y * p.yscale / 100 + a.y);
            aim();
            int32_t px = a.x, py = a.y;
            const long double degrees = static_cast<long double>(int64_t{r.rotation} + p.degshift + p.deg);
            if (!polarpointf(px, py, degrees, p.len, false)) throw runstop{};
            p.x = px, p.y = py;
            l = p;
            r.polygon.push_back({p.x, p.y});
            break;
        }
        case opsetxscale:
            p.xscale = fit(operand());
            break;
        case opsetyscale:
            p.yscale = fit(operand());
            break;
        case opsetdegshift:
            p.degshift = fit(operand());
            break;
        default:
            break;
        }
        // Applied after the switch, so the colours and the unit are in place before the routine's
        // first instruction. This serves both the start of a loop and each repeat.
        if (r.shade.stepflag) shadestep(r);
        // Jumps leave pc_ on the label, and this moves past it.
        ++pc_;
    }
}

void tspace::execute(plat::canvas* canvas, int originx, int originy, int size, int refsize, int angle, int handmode) {
    // A call during a run returns at once, as it would overwrite the position, stack and variables
    // still in use.
    if (canvas == nullptr || running) return;
    running = true;
    returnstack.clear();
    lasterror_.clear();
    trun r;
    try {
        r.canvas = canvas;
        r.originx = originx;
        r.originy = originy;
        r.axis = {originx, originy, 0, 0, 0, 0, 0, 100, 100};
        r.current = r.last = r.next = r.mem1 = r.mem2 = r.mem3 = r.axis;
        unit = size == 0 ? 1 : size;
        r.startunit = unit;
        // A face without its own size is drawn at the dial's; never below 1, as it divides.
        r.refsize = std::max(refsize <= 0 ? size : refsize, 1);
        r.rotation = wrapangle(angle);
        canvas->pen.color = safecolor(r.pencolour);
        canvas->pen.width = std::max(static_cast<int>(std::nearbyint(static_cast<double>(size) / r.refsize)), 1);
        canvas->brush.color = safecolor(r.brushcolour);
        canvas->brush.style = plat::brushstyle::solid;
        if (opcodes.count() > 0) {
            // System variables are written afresh for every run, so a script's own declaration of
            // one has no effect here. Other variables keep what the previous run left, unless
            // prepare has restored them.
            variables.setitem(handmodevar, handmode);
            variables.setitem(tempvar, 0);
            variables.setitem(syscol1var, syscolour1);
            variables.setitem(syscol2var, syscolour2);
            variables.setitem(sysbol1var, sysflag1 ? 1 : 0);
            variables.setitem(sysbol2var, sysflag2 ? 1 : 0);
            pc_ = 0;
            runinstructions(r);
        }
    } catch (const runstop& stop) {
        lasterror_ = stop.capacity ? "Capacity reached" : "Task failed";
    } catch (...) {
        swallowed();
        lasterror_ = "Task failed";
    }
    // Reached after failed runs too, since both handlers end here; without clearing running, later
    // calls would draw nothing. The instructions done before a failure are still counted.
    returnstack.clear();
    lastexecuted_ = r.executed;
    frameworkcounters.virtualinstructions += r.executed;
    running = false;
}

} // namespace tolvex
