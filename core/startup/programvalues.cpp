/*
 * Holds the storage for the program-wide values in the state they have before start-up fills them.
 * The product names and texts are usable from the start, while paths, handles and clock readings
 * begin empty or zero. Of the two functions, one swaps the application icon and notifies its
 * change handler, the other turns a typed native path into the system's form.
 */
#include "core/startup/programvalues.h"

#include "core/startup/productdata.h"
#include "platform/sys/paths.h"

namespace tolvex {

uint8_t programstate = 0;

std::string activeswitch;
std::string switchargument;
std::string hostlink;
std::string apptitle;
std::string switchtitle;
std::string programname = "Tolvex";
bool isrenamed = false;
std::string productname = "Tolvex";
std::string productdescription = productdata::description;
bool isinstalled = false;
bool isportable = false;
std::string homefolder;
std::string dataroot;
bool maywrite = false;
bool restricted = false;
bool datawritable = false;
bool standardinstance = true;
std::string packedpayload;
std::string contentpassword;
std::string packedsettings;
std::string packedscheme;
bool packedfullscreen = false;
std::string exename;
int64_t exesize = 0;
int64_t apphandle = 0;
std::string presencefile;
std::string startupshortcut;
std::string agentname;
std::string useragent;
std::string mainicon;
std::string producticon;
std::string programicon;
std::string trayicon = productdata::trayicon;
std::string productpicture = productdata::productpicture;
ticon applicationicon;
tnotifyevent applicationiconchange;
tnotifyevent applicationminimize, applicationrestore;

void setapplicationicon(const ticon& icon) {
    applicationicon = icon;
    // Runs after the assignment, so a handler that reads applicationicon already sees the new one.
    applicationiconchange(nullptr);
}
std::string editmenu;
std::string lastfilefolder;
std::string componentlist;

int64_t starttick = 0;
int64_t uptimebase = 0;
int64_t schedulertime = 0;
double startdatetime = 0;
int32_t schedulerminutes = 0;

int64_t schedulerruntime = 0;
int32_t timercount = 0;
int32_t timerdue = 0;

std::array<tobjectex*, 200> openforms{};
std::array<tobjectex*, 100> servertable{};
int64_t arrowcursor = 0;
tvirtualform* mainpages = nullptr;
bool (*mainpagesready)() = nullptr;
bool softclose = true;
bool showatstart = true;

std::string switchargumentpath() {
    // Only text that starts with "/" is converted; a relative name or an address comes back as
    // typed. A conversion that yields nothing falls back to the typed text too, so the result is
    // empty only for an empty argument.
    if (switchargument.empty() || switchargument[0] != '/') return switchargument;
    const std::string converted = plat::sys::systempath(switchargument);
    return converted.empty() ? switchargument : converted;
}

} // namespace tolvex
