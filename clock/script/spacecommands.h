// The words of the dial script language. A word's position in the table is its opcode, which
// compiled scripts keep, so the order never changes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tolvex {

// Ties each word of the script language to a small number. An enumerator's value is the index of
// its word in spacecommands, so the two lists must run in the same order: opdrawline is 10 and
// spacecommands[10] is "drawline". The values start at 0 without gaps and fit a byte, and
// isspacejump picks out the opcodes whose operand is a place in the program rather than a value.
enum tspaceopcode : uint8_t {
    opaxispoint,
    opmempush1,
    opmempush2,
    opmempush3,
    opmempull1,
    opmempull2,
    opmempull3,
    opcalcpoint,
    optolast,
    optonext,
    opdrawline,
    opdrawcircle,
    opdrawrectf,
    oppolyflush,
    oppolypush,
    opdrawpoly,
    opsetdeg,
    opsetlen,
    opstop,
    opbrushstyle,
    opbrushcolor,
    oppenwidth,
    oppencolor,
    opshiftaxis,
    opshiftaxisf,
    opresetaxis,
    opdrawcirclef,
    opnorotation,
    opdeclen,
    opgo,
    opreturn,
    oplabel,
    opshadecolor1,
    opshadecolor2,
    opshadefrom,
    opshadeto,
    opshadego,
    opshowbasic,
    ophalt,
    opifgo,
    opelsego,
    opif,
    opifnot,
    oppull,
    oppush,
    opdebug,
    opsleep,
    opnot,
    opneg,
    opadd,
    optake,
    opcalcpointxy,
    opsetx,
    opsety,
    opxy5in1,
    opsetxscale,
    opsetyscale,
    opsetdegshift,
};

// Sets the table's length: a word too many fails to compile, while a word too few would leave an
// empty entry at the end.
constexpr int spacecommandcount = 58;

constexpr std::array<std::string_view, spacecommandcount> spacecommands = {
    "axispoint",   "mempush1",    "mempush2",    "mempush3",    "mempull1",   "mempull2",  "mempull3", "calcpoint",
    "tolast",      "tonext",      "drawline",    "drawcircle",  "drawrectf",  "polyflush", "polypush", "drawpoly",
    "setdeg",      "setlen",      "stop",        "brushstyle",  "brushcolor", "penwidth",  "pencolor", "shiftaxis",
    "shiftaxisf",  "resetaxis",   "drawcirclef", "norotation",  "declen",     "go",        "return",   "label",
    "shadecolor1", "shadecolor2", "shadefrom",   "shadeto",     "shadego",    "showbasic", "halt",     "ifgo",
    "elsego",      "if",          "ifnot",       "pull",        "push",       "debug",     "sleep",    "not",
    "neg",         "add",         "take",        "calcpointxy", "setx",       "sety",      "xy5in1",   "setxscale",
    "setyscale",   "setdegshift",
};

// Ties the last enumerator, 57, to the count, so a new word goes at the end of both lists and
// raises the count by one. The order inside the lists is not tested here.
static_assert(opsetdegshift + 1 == spacecommandcount);

// Jumps name a label; their operand becomes the label's instruction index.
constexpr bool isspacejump(int opcode) {
    return opcode == opgo || opcode == opshadego || opcode == opifgo || opcode == opelsego;
}

} // namespace tolvex
