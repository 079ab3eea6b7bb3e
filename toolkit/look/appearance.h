// The framework's look: the appearance settings copied into plain values by loadappearance,
// so that painting and input code never consult the settings store. Set only by the loader;
// read on the user-interface thread.
#pragma once

#include "core/general/colors.h"

#include <cstdint>
#include <string>

namespace tolvex {

class tfontmap;

// The colours and texts of one kind of control: standard controls or title controls.
// Colours are 24-bit values with red in the low byte; hex texts are "#RRGGBB".
struct colorset {
    tcolor border = 0, background = 0, highlight = 0, hover = 0, disable = 0, disableborder = 0, fontdisable = 0,
           font = 0, fonthighlight = 0;
    std::string fontname;
    tfontmap* fontmap = nullptr; // the UI or the title font map
    std::string cssfontname;     // the font name without , " ' < >
    tcolor shaded = 0;           // the background moved by 10 per channel
    std::string borderhex, backgroundhex, shadedhex, fonthex, linkhex, activehex, visitedhex;
    std::string styletext; // a style sheet for generated web pages
    std::string bodytext;  // a body tag for generated web pages
};

extern int32_t wheelspeed;
extern int32_t printrowsperpage;
extern bool printmarkers;
extern bool editingmarkers;
extern int32_t controlscrollbarsize;
extern int32_t pagescrollbarsize;
extern bool realtimehelp;
extern bool balancedresize;
extern bool fastresize;
extern bool safearea;
extern bool enhancedlook;
extern bool compactlook;
extern bool ontop;
extern bool flickerfree;
extern bool roundedcorners;
extern bool controlborders;
// softclose lives with the program values (core/startup/programvalues.h).
extern bool webservices;
extern bool askacceptimages;
extern bool virtualprinter;
extern bool virtualprinters;
extern bool listonservicesmap;
extern bool healthreports;
constexpr bool networkmonitor = false; // gates healthreports
extern bool categorybutton;
extern std::string plainfontname;
extern std::string webfontname;
extern tcolor linkcolor;
extern tcolor activelinkcolor;
extern int32_t timeadjusthours;   // -23..23
extern int32_t timeadjustminutes; // -59..59
extern int32_t timeadjustseconds; // -59..59
extern uint16_t textrowheight;    // the larger of the two maps' largest character heights
extern float uiscaleraw;          // the UI fonts' mean width over that of "arial" at 8 points
extern float uiscale;             // uiscaleraw clamped to 0.5..2.3
extern colorset standardcolors;
extern colorset titlecolors;
// The two sets as they stand before the first load.
colorset standardpreset();
colorset titlepreset();
extern std::string webfooter; // closing text of generated web pages
extern int32_t appearanceloads;

// Reads the appearance settings into the values above, sets and re-measures the fonts, builds
// the web texts, loads the screen cursors and hands the time adjustment to the date service
// and the start options to the program controller. Nothing once shutdown has run (a load
// while closing still runs); a failure keeps what was read so far.
void loadappearance();

} // namespace tolvex
