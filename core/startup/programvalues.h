// The program-wide values that start-up fixes and the rest of the system reads.
// They live here, in one place; start-up fills them, the timer service keeps the
// scheduler values current. Only the user-interface thread writes them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/native/icon.h"
#include "core/services/objectex.h"

namespace tolvex {

class tobjectex;
class tvirtualform;

// The product's version: the catalogue's, the presence file's and the launcher marker's.
inline constexpr char productversion[] = "3.00.24100";

// 0 running, 1 closing, 3 shut down (2 is never set; readers test for 2 or more).
extern uint8_t programstate;

extern std::string activeswitch; // "/setup"; empty when none
extern std::string switchargument;
// The switch argument taken as a file, folder or address: a native path as a Linux user types it
// ("/home/…") in the system's form; anything else as it stands.
std::string switchargumentpath();
extern std::string hostlink;
extern std::string apptitle;
extern std::string switchtitle;
extern std::string programname;
extern bool isrenamed;
extern std::string productname; // "Tolvex"
extern std::string productdescription;
extern bool isinstalled;
extern bool isportable;
extern std::string homefolder;
extern std::string dataroot;
extern bool maywrite;
extern bool restricted;
extern bool datawritable;
extern bool standardinstance;
extern std::string packedpayload;
extern std::string packedsettings;
// The password the packed secured content opened with, kept in memory only.
extern std::string contentpassword;
extern std::string packedscheme;
extern bool packedfullscreen;
extern std::string exename;
extern int64_t exesize;
extern int64_t apphandle;
extern std::string presencefile;
extern std::string startupshortcut;
extern std::string agentname;
extern std::string useragent;
extern std::string mainicon;
extern std::string producticon;
extern std::string programicon;
extern std::string trayicon;
extern std::string productpicture;
// The application's icon: the main icon, or the switch's catalogue icon when it has one.
extern ticon applicationicon;
// The application icon's change handler, run (with no sender) after setapplicationicon. Whoever
// installs one keeps the one before and calls it.
extern tnotifyevent applicationiconchange;
void setapplicationicon(const ticon& icon);
// The application's handlers for a window the user minimised or restored (the window as sender).
extern tnotifyevent applicationminimize, applicationrestore;
extern std::string editmenu;
// The folder the file dialogs start in; start-up sets the system drive's root.
extern std::string lastfilefolder;
extern std::string componentlist;

// Tick clock readings (fixed-point milliseconds).
extern int64_t starttick;
extern int64_t uptimebase;
extern int64_t schedulertime;
extern double startdatetime; // days since 30 December 1899
extern int32_t schedulerminutes;

// Written by every scheduler tick.
extern int64_t schedulerruntime; // since starttick, never negative
extern int32_t timercount;       // active timer slots
extern int32_t timerdue;         // active, enabled slots of at least 1 ms

extern std::array<tobjectex*, 200> openforms;
extern std::array<tobjectex*, 100> servertable;
extern int64_t arrowcursor; // the arrow entry of the screen cursors (its id)
// The main framework window holding the program's pages; none until the window toolkit
// makes one. mainpagesready answers its ready-to-close flag; unset means ready.
extern tvirtualform* mainpages;
extern bool (*mainpagesready)();
extern bool softclose;
// Cleared by a page that shows its window itself once it is ready: the program starts minimised.
extern bool showatstart;

} // namespace tolvex
