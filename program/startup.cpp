/*
 * Takes the program from its command line to the point where forms can open, as a chain of guarded
 * steps in frameworkstartup. A step that throws stops the steps that depend on it, while the
 * release of the storage runs regardless. The parameters must be set before that, because the
 * first step passes the first of them to readcommandline, which settles the switch and then the
 * folders. The pair runs a second time when options packed with the program or a forced "/menu"
 * supply the switch, and its results stay in shared globals that the later steps turn into agent
 * name, icons and titles.
 */
#include "program/startup.h"

#include "clock/clockstartup.h"
#include "core/diag/swallowed.h"
#include "core/general/datetimeminutes.h"
#include "core/general/filehelpers.h"
#include "core/general/generalroutines.h"
#include "core/general/parseurl.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/native/counted.h"
#include "core/native/lanaddress.h"
#include "core/native/makerpages.h"
#include "core/services/catalogue.h"
#include "core/services/counters.h"
#include "core/services/getters.h"
#include "core/services/resources.h"
#include "core/services/runswitch.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/productdata.h"
#include "core/startup/programvalues.h"
#include "core/startup/startup.h"
#include "core/timers/tickclock.h"
#include "imaging/codecs/ico.h"
#include "imaging/loading/imageformats.h"
#include "imaging/loading/imageload.h"
#include "imaging/transfer/imagetransfer.h"
#include "net/services/netservices.h"
#include "net/web/wec.h"
#include "platform/sys/files.h"
#include "platform/sys/folders.h"
#include "platform/sys/process.h"
#include "platform/sys/time.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/formclass.h"
#include "toolkit/look/cursors.h"
#include "toolkit/menus/editmenu.h"
#include "toolkit/services/toolkitservices.h"

#include <chrono>
#include <random>
#include <thread>

namespace tolvex {

namespace {

std::vector<std::string> commandline;
// Set before the steps run, so a start that failed halfway is not tried again.
bool startedonce = false;
bool clockstarted = false;
bool switched = false;  // the run carries a switch (given, packed or forced "/menu")
std::string switchicon; // the catalogue icon of the switch

// Compared exactly with the whole text that menumarker returns.
const std::string menumarkervalue = "3.00.24100";
const std::string makersub = "Orvel Vavuzeruvuz\\";

// The remainder lies between 0 and 2147483646, so the unsigned 32-bit result fits an int and is
// never negative.
int randomnumber() {
    static std::mt19937 generator{std::random_device{}()};
    return int(generator() % 2147483647u);
}

void pause100ms() {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// Deletes, creates as a one-byte file and deletes again a probe named by the caller; true
// when one creation of up to attempts succeeded.
bool writeprobe(const std::string& folder, const std::string& prefix, int attempts) {
    for (int i = 0; i < attempts; ++i) {
        // The pause falls only between attempts: ten failures wait 900 ms in total, and a first
        // success waits not at all.
        if (i > 0) pause100ms();
        std::string name = folder + prefix + std::to_string(randomnumber()) + ".RW";
        erasefile(name);
        bool made = ensurefilesize(name, 1);
        // Erased before the result is looked at, so a creation that failed partway leaves nothing
        // behind either.
        erasefile(name);
        if (made) return true;
    }
    return false;
}

std::string exefilename() {
    return extractname(plat::sys::exepath());
}

std::string exefolder() {
    return extractpath(plat::sys::exepath());
}

// Cuts at the last dot and keeps a name whose only dot leads: "a.b.exe" gives "a.b", ".exe" stays.
// It expects a bare file name, since a dot in a folder name would be cut at too.
std::string withoutext(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Character 1 stands for a double quote inside a switch argument; the text is changed in place.
void onetoquote(std::string& text) {
    for (char& c : text)
        if (c == '\x01') c = '"';
}

// The file is named after programname, so readmodes must have run first. A load error is not
// reported; the caller sees only a text that differs from the marker.
std::string menumarker() {
    std::string data, error;
    getio()->loadfileretry(makerfolder("System\\Critical\\Settings\\") + programname + ".menu", data, error, 5);
    return data;
}

// Step 4: the switch and its argument from one command-line word.
void readswitch(std::string parameter) {
    // A setup program started without a parameter acts as if given "/setup". It is known by its
    // product name or by an executable name that begins with "setup_".
    if (parameter.empty() && sametext(productname, "setup")) parameter = "/setup";
    if (parameter.empty() && sametext(tolvex::copy(exefilename(), 1, 6), "setup_")) parameter = "/setup";
    if (parameter.empty() || parameter[0] != '/') return;
    // Stays true even when the switch is dropped further down, which keeps frameworkstartup from
    // trying packed options or forcing the menu.
    switched = true;
    std::string sw = lowercase(parameter), argument;
    size_t colon = parameter.find(':');
    // Only the first colon splits, and the argument keeps its letter case: "/Help:Some:Topic"
    // gives "/help" and "Some:Topic".
    if (colon != std::string::npos) {
        sw = lowercase(parameter.substr(0, colon));
        argument = parameter.substr(colon + 1);
    }
    if (sw.size() >= 2 && sw[1] == '*') {
        sw.erase(1, 1);
        standardinstance = false;
    }
    onetoquote(argument);
    // The argument can be handed over in a file of the temporary folder. The file serves once: it
    // is erased after a successful load, and a refused name or failed load leaves the argument
    // empty.
    if (sametext(tolvex::copy(argument, 1, 5), "temp:")) {
        std::string name = argument.substr(5);
        argument.clear();
        if (isplaintempname(name)) {
            std::string file = tempfolder() + name, error;
            if (getio()->loadfile(file, argument, error))
                erasefilewait(file, 5000);
            else
                argument.clear();
            onetoquote(argument);
        }
    } else if (sametext(tolvex::copy(argument, 1, 5), "host:")) {
        // The name goes to hostlink alone, so the switch itself receives an empty argument.
        std::string name = argument.substr(5);
        hostlink = isplaintempname(name) ? safefilename(name, false) : "";
        argument.clear();
    }
    std::string title, icon;
    int flags = 0;
    bool listed = programtitleandicon(sw, title, icon);
    // Only the flags are used; they decide the branch for switches without a case of their own.
    isprogramswitch(sw, flags);
    // A switch without a catalogue entry leaves the title and icon as they were.
    auto takeentry = [&] {
        if (!listed) return;
        apptitle = title;
        switchicon = icon;
    };
    if (sw == "/remove" && !sametext(productname, "setup")) {
        takeentry();
        maywrite = false;
        refusepackedswitch(parameter);
    } else if (sw == "/setup" || sw == "/menu") {
        takeentry();
        maywrite = false;
        refusepackedswitch(parameter);
    } else if (sw == "/nomenu") {
        // With the switch cleared, activeswitch is not set and the start counts as plain, but
        // switched remains true and so no menu is forced.
        sw.clear();
        refusepackedswitch(parameter);
    } else if (sw == "/restricted") {
        sw.clear();
        restricted = true;
        maywrite = false;
        refusepackedswitch(parameter);
    } else if (sw == "/program") {
        refusepackedswitch(parameter);
    } else if (sw == "/pay") {
    } else if (sw == "/readme") {
        takeentry();
        maywrite = false;
    } else if (sw == "/help") {
        takeentry();
        refusepackedswitch(parameter);
    } else if (listed && (flags & 8) != 0) {
        // A switch not named above needs both a catalogue entry and this flag; otherwise it is
        // dropped together with its argument.
        takeentry();
    } else {
        sw.clear();
        argument.clear();
        refusepackedswitch(parameter);
    }
    if (!sw.empty()) {
        activeswitch = sw;
        switchargument = argument;
        if (sw == "/help") apptitle = "Help"; // no help topics yet: the topic title is empty
        // The first title wins, so a second pass over the command line does not replace it.
        if (switchtitle.empty()) switchtitle = apptitle;
    }
}

// Step 5: installed, portable or plain.
void readmodes() {
    std::string folder = exefolder();
    // Reads activeswitch, so readswitch must come first: "/setup" counts as installed before the
    // marker file exists.
    isinstalled = activeswitch == "/setup" ||
                  plat::sys::fileexists(folder + makersub + "System\\Critical\\Installed\\installed.ini");
    if (isinstalled) {
        homefolder = folder;
        dataroot = folder;
    }
    exename = plat::sys::exepath();
    startupshortcut = startupfolder() + "Tolvex" + switchfilesuffix() + " [" + dashfilename(exename) + "].desktop";
    programname = "Tolvex";
    isrenamed = false;
    // An installed copy keeps the fixed program name whatever its file is called, and the portable
    // tests do not apply to it.
    if (isinstalled) return;
    programname = withoutext(exefilename());
    isrenamed = !sametext(programname, "Tolvex");
    // Compares drive roots, the first three characters: "D:\" against a system folder on "C:\"
    // makes the copy portable. A marker file named after the executable does the same on one
    // drive.
    isportable =
        !sametext(tolvex::copy(windowsfolder(), 1, 3), tolvex::copy(exename, 1, 3)) ||
        plat::sys::fileexists(folder + makersub + "System\\Critical\\Settings\\" + exefilename() + ".portable");
    if (isportable) homefolder = folder;
    // A tilde in the file name also makes the copy portable, but this test follows the home
    // folder's assignment on purpose of order: here only dataroot moves beside the executable.
    if (!isportable) isportable = exefilename().find('~') != std::string::npos;
    if (isportable) dataroot = folder;
}

// Step 11: the icons of the program, its switch and its tray entry.
void readicons() {
    std::string error;
    loadresource("mainicon", mainicon, error);
    programicon = mainicon;
    producticon.clear();
    if (*productdata::trayicon != 0) {
        std::string picture = productdata::trayicon;
        tmisc::decodevalue(picture);
        // The product's own picture counts only when it can be read as an icon; otherwise the main
        // icon takes its place.
        if (!picture.empty() && programicondata(picture, 0, error)) producticon = picture;
    }
    if (producticon.empty()) producticon = mainicon;
    // A switch's icon overrides both the tray and the program icon. Without one, a tray icon that
    // is already set is kept and only an empty one is built from the main icon.
    if (!switchicon.empty()) {
        if (!istextpicture(switchicon)) {
            trayicon = "raw:" + switchicon;
            programicon = switchicon;
        } else {
            trayicon = "raw:" + blinkanimation(switchicon);
            programicon = "anm:t1#" + switchicon;
        }
    } else if (trayicon.empty()) {
        trayicon = "raw:" + blinkanimation(mainicon);
    }
    applicationicon.clear();
    applicationicon.loadfromdata(mainicon, error);
    // Rewritten in place, so a second run of this step would escape the text twice; startedonce
    // rules that out.
    productdescription = escapemarkup(productdescription);
    tmisc::decodevalue(trayicon);
    tmisc::decodevalue(productpicture);
}

void readcommandline(const std::string& parameter) {
    readswitch(parameter);
    readmodes();
}

// Turns an exception into false, so no step can throw out of the start and the caller can chain on
// the result.
template <class F> bool guarded(F step) {
    try {
        step();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace

void setcommandline(std::vector<std::string> parameters) {
    commandline = std::move(parameters);
}

std::string firstcommandlineparameter() {
    return commandline.empty() ? "" : commandline[0];
}

void frameworkstartup() {
    if (startedonce) return;
    startedonce = true;
    bool ok = guarded([] {
        servertable.fill(nullptr);
        resetcounters();
        countobjectkind(okthread, countup); // the main thread
        // The probe's verdict has to be in place before the command line is read: readswitch may
        // withdraw the right to write, and a later assignment here would give it back.
        maywrite = true;
        restricted = !writeprobe(tempfolder(), "Tolvex", 10);
        maywrite = !restricted;
        // No application window stands behind the program here: the process id names this
        // instance the way the window's handle did, unique among the running ones.
        apphandle = plat::sys::currentprocessid();
        // The process id in the name keeps instances apart, so apphandle must be set first.
        presencefile = makertempfolder() + "zr-presence." + "Tolvex" + "." + std::to_string(apphandle) + ".txt";
        openforms.fill(nullptr);
        registervirtualformclass();
        readcommandline(commandline.empty() ? "" : commandline[0]);
    });
    if (ok)
        ok = guarded([] {
            std::string sw, title;
            bool fullscreen = false;
            // Packed options count only when the command line gave no switch; without a switch of
            // their own they open "/view".
            if (!switched && readpackedoptions(sw, title, fullscreen)) {
                setpackedcopy(true);
                switched = true;
                packedfullscreen = fullscreen;
                readcommandline(sw.empty() ? "/view" : sw);
                // Assigned after readcommandline, which may have put the catalogue's title there.
                if (!title.empty()) apptitle = title;
                if (!packedpayload.empty()) switchicon.clear();
            }
            // A copy that is not installed and whose marker does not match opens the menu instead
            // of a plain start.
            if (!isinstalled && !switched && menumarker() != menumarkervalue) {
                switched = true;
                readcommandline("/menu");
            }
            // "/program" asks for the program itself, so from here on it is treated as a start
            // without a switch.
            if (activeswitch == "/program") activeswitch.clear();
            exesize = plat::sys::exesize();
            if (homefolder.empty()) homefolder = makerfolder("");
            // A switch that leaves no program to run ("/nomenu") is a plain start: it may write
            // its settings and so the marker that ends the forced launcher menu.
            if (!packedpayload.empty() || (!activeswitch.empty() && switched && menumarker() != menumarkervalue))
                maywrite = false;
            tickms();
            starttick = tickms();
            if (maywrite) datawritable = writeprobe(makerfolder("System\\Critical\\Active\\"), programname, 3);
        });
    if (ok)
        ok = guarded([] {
            agentname = activeswitch.empty() ? "" : switchtitle + ".";
            agentname += "Tolvex";
            // Spaces become dashes before the version is added: the title "My Clock" gives
            // "My-Clock.Tolvex/" and then the version.
            for (char& c : agentname)
                if (c == ' ') c = '-';
            agentname += "/" + programversion(activeswitch);
            useragent = agentname + "/Orvel Vavuzeruvuz (+" + makerpageaddress(0) + ")";
            getstorage();
        });
    if (ok) ok = guarded(readicons);
    if (ok)
        ok = guarded([] {
            uptimebase = tickms();
            startdatetime = plat::sys::localnow();
            schedulertime = tickms();
            schedulerminutes = datetimeminutes(startdatetime);
            // Set only now because readswitch compares the earlier value with "setup".
            productname = "Tolvex";
            if (apptitle.empty()) apptitle = "Tolvex";
            checklanaddress();
            // An empty dataroot here means the copy is neither installed nor portable.
            if (dataroot.empty()) accessoriesfolder();
        });
    if (ok)
        ok = guarded([] {
            arrowcursor = cursorids::arrow;
            createfontmaps();
        });
    if (ok) ok = guarded([] { buildeditmenu(editmenu); });
    // Not tied to ok, so the storage is released even after a failed step.
    guarded([] { getstorage()->suspended = false; });
    if (ok && !switchicon.empty())
        guarded([] {
            ticon* icon = newiconfromimage(switchicon, true);
            // The icon's content is copied, so the temporary object can be freed right after; an
            // unusable picture leaves the icon set by readicons.
            if (icon != nullptr && !icon->empty()) applicationicon = *icon;
            freeobj(icon);
        });
}

void refreshappearanceservices() {
    try {
        // The slot is tested before the getter is called, so a refresh leaves a service that does
        // not exist yet alone.
        if (twec* wec = wecslot != nullptr ? getwec() : nullptr) wec->rebuildpages();
        if (tpg* pg = pgslot != nullptr ? getpg() : nullptr) pg->applyiconanimation();
    } catch (...) {
        swallowed();
    }
}

std::string blinkanimation(const std::string& picture) {
    try {
        tbitmapenhanced strip;
        std::string data = picture, error, animation;
        if (!loadimage(&strip, data, error)) return "";
        // The frames are made in the loaded strip itself, and the format fields must be set before
        // encodeimage reads the strip.
        makeblinkframes(&strip);
        strip.info.format = "ANM";
        strip.info.subformat = "BMP";
        return encodeimage(&strip, false, animation, error) ? animation : "";
    } catch (...) {
        swallowed();
        return "";
    }
}

bool programcanclose(bool withpages) {
    // Starts as true, so an exception in the checks does not keep the program from closing unless
    // a refusal came first.
    bool answer = true;
    try {
        tlookupmanagement* lookups = lookupsslot != nullptr ? getlookups() : nullptr;
        if (lookups != nullptr && !lookups->canclose()) answer = false;
        // The main form is never a framework window other than the main pages yet.
        if (answer && withpages && mainpages != nullptr && mainpagesready != nullptr && !mainpagesready())
            answer = false;
    } catch (...) {
        swallowed();
    }
    return answer;
}

void clockstartuponce() {
    if (clockstarted) return;
    // Set before the call, so a clock start that throws is not repeated.
    clockstarted = true;
    try {
        clockstartup();
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
