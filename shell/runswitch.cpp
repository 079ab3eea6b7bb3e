#include "core/services/runswitch.h"

#include "pageviewer/browser/pageviewers.h"
#include "pageviewer/help/helpviewers.h"
#include "pageviewer/viewer/pageviewer.h"

#include "audio/pages/audioedit.h"
#include "audio/player/virtualmusicplayer.h"
#include "clock/clockstartup.h"
#include "core/containers/tdynamictext.h"
#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/textcodecs.h"
#include "core/general/windowhelpers.h"
#include "core/services/catalogue.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/startup/shutdown.h"
#include "core/startup/unpackprogram.h"
#include "platform/win/win.h"
#include "shell/wizards/menudlg.h"
#include "shell/wizards/removedlg.h"
#include "shell/wizards/setupdlg.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/pages/virtualpages.h"
#include "tools/clipboardgrabber/clipboardgrabber.h"
#include "tools/countdown/countdowntimer.h"
#include "tools/ecard/electroniccard.h"
#include "tools/explorer/documentpayload.h"
#include "tools/explorer/see.h"
#include "tools/filefind/filefind.h"
#include "tools/imagebrowser/browsernails.h"
#include "tools/icons/icons.h"
#include "tools/imageconverter/imageconverter.h"
#include "tools/imageviewer/browserbasic.h"
#include "tools/printserver/printserver.h"
#include "tools/programguide/programguide.h"
#include "tools/servicesmap/localservicesmap.h"
#include "tools/safeviewer/viewersafe.h"
#include "tools/securefile/securefile.h"
#include "tools/textref/viewertextref.h"
#include "tools/texttogif/texttogif.h"
#include "tools/textviewer/viewertext.h"
#include "tools/webserver/webserverpage.h"

#include <array>

namespace tolvex {

namespace {

bool packedcopy = false;

constexpr uint8_t fill = 3; // a control's placement that fills its parent

// What a built-in program's row builds into the main framework window, and the size it asks.
struct programrow {
    const char* programswitch;
    void (*build)(tvirtualform* form, const tdynamictext& packsettings);
    int width, height; // 0 x 0: the size the page gave the window
    bool sizedbypack = false; // "viewwidth" x "viewheight" of the pack settings when given
    int packedheight = 0;     // the height of a saved copy that carries content, when it differs
};

void buildplay(tvirtualform* form, const tdynamictext&) {
    tvirtualmusicplayer* first = nullptr;
    for (int n = 1; n <= 7; ++n) {
        tvirtualmusicplayer* player =
            tvirtualmusicplayer::createsysptr(form, 499 + n, apptitle + " &" + std::to_string(n), programicon, n == 1);
        if (n == 1) first = player;
    }
    if (first != nullptr && !switchargument.empty()) first->restart();
}

// The editor as the page set's page, with the command-line file when one is given.
void buildaudioedit(tvirtualform* form, const tdynamictext&) {
    taudioedit* editor = taudioedit::createsysptr(form, 500);
    if (editor == nullptr) return;
    if (auto* pages = dynamic_cast<tvirtualpages*>(form->pageset)) {
        int slot = -1;
        pages->addpage(apptitle, programicon, slot, editor, tvirtualpages::kindpage, "");
    }
    const std::string name = switchargumentpath();
    if (!name.empty()) editor->openfile(name);
}

// A page viewer as the page set's page; the caller sets its offers before it opens the switch
// argument.
tpageviewer* embedviewer(tvirtualform* form) {
    auto* viewer = tvirtualcontrol::create<tpageviewer>(form);
    if (viewer == nullptr) return nullptr;
    if (auto* pages = dynamic_cast<tvirtualpages*>(form->pageset)) {
        int slot = -1;
        pages->addpage(apptitle, programicon, slot, viewer, tvirtualpages::kindpage, "");
    }
    return viewer;
}

// Without an argument the viewer opens its home page.
void openargument(tpageviewer* viewer) {
    viewer->navigate(switchargument.empty() ? viewer->homeaddress : switchargumentpath());
    viewer->layouttoolbar();
}

void buildreadme(tvirtualform* form, const tdynamictext&) {
    tpageviewer* viewer = embedviewer(form);
    if (viewer == nullptr) return;
    viewer->offeraddress = viewer->offerbookmarks = viewer->offernewfolder = viewer->offerexplore = 0;
    viewer->offerservicesmap = viewer->offermonitor = 0;
    openargument(viewer);
}

// The viewer of "/view" and its log variants, with its offers.
tpageviewer* embedfileviewer(tvirtualform* form) {
    tpageviewer* viewer = embedviewer(form);
    if (viewer == nullptr) return nullptr;
    viewer->offerbookmarks = maywrite ? 1 : 0;
    viewer->offernewfolder = viewer->offerfullscreen = 1;
    viewer->offerexplore = 0;
    viewer->acceptsdrops = 1;
    return viewer;
}

// "/view" and "/lview": packed content opens as the home page, else the switch argument.
void buildview(tvirtualform* form, bool logview) {
    tpageviewer* viewer = embedfileviewer(form);
    if (viewer == nullptr) return;
    viewer->logview = logview;
    if (!packedpayload.empty()) {
        viewer->loadpack(packedpayload, "*", true, nullptr);
        packedpayload = "*";
        return;
    }
    openargument(viewer);
}

// "/help": the help the switch argument asks for, opened at its topic when it names one.
void buildhelp(tvirtualform* form, const tdynamictext&) {
    std::string program, help, title, topic;
    resolvehelp(program, help, title, topic, true);
    auto* viewer = tpageviewerhelp::create(form, title, help, nullptr);
    if (viewer == nullptr) return;
    if (auto* pages = dynamic_cast<tvirtualpages*>(form->pageset)) {
        int slot = -1;
        pages->addpage(apptitle, programicon, slot, viewer, tvirtualpages::kindpage, "");
    }
    viewer->offerbookmarks = viewer->offernewfolder = viewer->offerexplore = 0;
    if (!topic.empty()) viewer->navigate("http://*/internal.html#" + topic);
    viewer->layouttoolbar();
}

void buildpageview(tvirtualform* form, const tdynamictext&) {
    buildview(form, false);
}

void buildlogview(tvirtualform* form, const tdynamictext&) {
    buildview(form, true);
}

// "/lstats": a viewer that shows a log file as its statistics report.
void buildlogstats(tvirtualform* form, const tdynamictext&) {
    tpageviewer* viewer = embedfileviewer(form);
    if (viewer == nullptr) return;
    viewer->logstats = true;
    openargument(viewer);
}

// "/phtml": the packed page viewer. Packed content opens as its home page; else the argument is
// the start page to pack, else the packer menu shows.
void buildpackedpage(tvirtualform* form, const tdynamictext& packsettings) {
    tpageviewer* viewer = embedviewer(form);
    if (viewer == nullptr) return;
    form->plainviewer = 1;
    viewer->setpreset(12);
    if (!packedpayload.empty()) {
        viewer->loadpack(packedpayload, "*", true, const_cast<tdynamictext*>(&packsettings));
        packedpayload = "*";
    } else if (!switchargument.empty()) {
        viewer->navigate("http://*/uc.ppack?" + switchargumentpath());
    } else {
        viewer->navigate("http://*/pmenu.html");
    }
}

// "/browse": the tabbed browser, its first page opened and selected on the switch argument.
void buildbrowser(tvirtualform* form, const tdynamictext&) {
    tpageviewers* browser = tpageviewers::create(form, programicon, apptitle);
    if (browser == nullptr) return;
    browser->canwrite = maywrite;
    browser->newpage(switchargument, true);
}

// The map adds its own tab to the page set.
void buildservicesmap(tvirtualform* form, const tdynamictext&) {
    tlocalservicesmap::create(form, 500);
}

void buildprintserver(tvirtualform* form, const tdynamictext&) {
    tprintserver::create(form, "", "", 500);
}

// A saved website program carries its site as the packed content.
void buildwebserver(tvirtualform* form, const tdynamictext&) {
    const bool packed = !packedpayload.empty() && packedpayload != "*";
    twebserverpage::create(form, packed ? &packedpayload : nullptr, packed ? packedsettings : "", "", "", 500);
    // The page holds its own copy of the site.
    if (packed) std::string("*").swap(packedpayload);
}

// A page without a tab of its own goes into a page of the page set with the program's title and
// icon; its tab's glyph stays still.
void embedtoolpage(tvirtualform* form, tvirtualpage* page) {
    auto* pages = dynamic_cast<tvirtualpages*>(form->pageset);
    if (page == nullptr || pages == nullptr) return;
    int slot = -1;
    pages->addpage(apptitle, programicon, slot, page, tvirtualpages::kindpage, "");
    if (page->tabbutton != nullptr) page->tabbutton->glyphanimates = 0;
}

// "/text": the argument names a file or an address to open.
void buildtextviewer(tvirtualform* form, const tdynamictext&) {
    auto* viewer = tvirtualcontrol::create<tviewertext>(form);
    embedtoolpage(form, viewer);
    if (viewer != nullptr && !switchargument.empty()) viewer->openfile(switchargumentpath());
}

// "/ibrowser": the page adds its own tab; an argument names the folder it shows.
void buildimagebrowser(tvirtualform* form, const tdynamictext&) {
    tvirtualbrowsernails::create(form, "", "", 500);
}

// "/pix": the page adds its own tab; an argument names the folder it opens.
void buildimageviewer(tvirtualform* form, const tdynamictext&) {
    tvirtualbrowserbasic::create(form, "", "", 500);
}

// "/safe": the argument names a file to open.
void buildsafeviewer(tvirtualform* form, const tdynamictext&) {
    auto* viewer = tvirtualcontrol::create<tviewersafe>(form);
    embedtoolpage(form, viewer);
    if (viewer != nullptr && !switchargument.empty()) viewer->openfile(switchargumentpath());
}

void buildsecurefile(tvirtualform* form, const tdynamictext&) {
    tsecurefile::create(form, 500);
}

// A card program carries its card as the packed content; the page sizes the window to the card.
void buildelectroniccard(tvirtualform* form, const tdynamictext&) {
    telectroniccard::create(form);
}

// "/textref": three libraries side by side; the argument is the home folder of all three.
void buildtextref(tvirtualform* form, const tdynamictext&) {
    const std::string folder = switchargument.empty() ? std::string() : addbackslash(switchargumentpath());
    const char* suffixes[] = {"", " 2", " 3"};
    for (int n = 0; n < 3; ++n)
        if (auto* page = tviewertextref::create(form, 500 + 10 * n, apptitle + suffixes[n], programicon)) {
            page->argumentfolder = folder;
            page->readstate();
        }
}

// "/explore": saving standalone programs is not offered. A standalone document program (its pack
// names this switch) whose file carries documents shows them in document mode.
void buildexplore(tvirtualform* form, const tdynamictext&) {
    tsee* page = tsee::create(form, 500, apptitle, programicon);
    if (page == nullptr) return;
    page->saveoffered = false;
    if (!switchargument.empty()) page->argumentfolder = addbackslash(switchargumentpath());
    page->setdocumentmode(!packedsettings.empty() && hasownpayload());
}

void buildprogramguide(tvirtualform* form, const tdynamictext&) {
    tprogramguide::create(form, programicon, apptitle);
}

void buildclipboardgrabber(tvirtualform* form, const tdynamictext&) {
    embedtoolpage(form, tclipboardgrabber::create(form, 500));
}

void buildimageconverter(tvirtualform* form, const tdynamictext&) {
    embedtoolpage(form, timageconverter::create(form, 500));
}

void buildsetup(tvirtualform* form, const tdynamictext&) {
    tsetupdlg::create(form, "");
}

void buildremove(tvirtualform* form, const tdynamictext&) {
    tremovedlg::create(form, "");
}

void buildmenu(tvirtualform* form, const tdynamictext&) {
    tmenudlg::create(form, "");
}

// The timer has tabs of its own; the page set's page holds it, stretched over its height.
void buildcountdowntimer(tvirtualform* form, const tdynamictext&) {
    embedtoolpage(form, tcountdowntimer::create(form, 500));
}

void buildfilefind(tvirtualform* form, const tdynamictext&) {
    tfilefind::create(form, "", "", 500);
}

void buildicons(tvirtualform* form, const tdynamictext&) {
    ticons::create(form, "", "", 500);
}

void buildtexttogif(tvirtualform* form, const tdynamictext&) {
    ttexttogif::create(form);
}

// One row per built-in program this build carries; a program added later adds its row.
constexpr programrow programrows[] = {
    {"/browse", buildbrowser, 850, 500},
    {"/help", buildhelp, 590, 600},
    {"/play", buildplay, 600, 500},
    {"/aedit", buildaudioedit, 820, 500},
    {"/readme", buildreadme, 820, 500},
    {"/view", buildpageview, 820, 500},
    {"/lview", buildlogview, 820, 500},
    {"/lstats", buildlogstats, 820, 500},
    {"/lsm", buildservicesmap, 650, 450},
    {"/pserver", buildprintserver, 650, 450},
    {"/wserver", buildwebserver, 560, 590, false, 400},
    {"/phtml", buildpackedpage, 600, 600, true},
    {"/text", buildtextviewer, 820, 500},
    {"/pix", buildimageviewer, 820, 500},
    {"/safe", buildsafeviewer, 820, 500},
    {"/sfile", buildsecurefile, 820, 500},
    {"/ecc", buildelectroniccard, 0, 0},
    {"/ibrowser", buildimagebrowser, 820, 500},
    {"/pguide", buildprogramguide, 600, 660},
    {"/cgrab", buildclipboardgrabber, 400, 400},
    {"/ic", buildimageconverter, 450, 440},
    {"/textref", buildtextref, 820, 600},
    {"/explore", buildexplore, 820, 500},
    {"/setup", buildsetup, 600, 480},
    {"/remove", buildremove, 600, 480},
    {"/menu", buildmenu, 550, 640},
    {"/ffind", buildfilefind, 820, 500},
    {"/ctimer", buildcountdowntimer, 550, 450},
    {"/tgif", buildtexttogif, 550, 450},
    {"/icons", buildicons, 680, 480},
};

const programrow* findrow(const std::string& sw) {
    for (const programrow& row : programrows)
        if (sw == row.programswitch) return &row;
    return nullptr;
}

// A plain system box with the text, then the program stops with a failure.
[[noreturn]] void refuse(const std::string& text) {
    try {
        plat::win::messagebox("Error", text);
    } catch (...) {
        swallowed();
    }
    fatalstop();
}

} // namespace

void setpackedcopy(bool packed) {
    packedcopy = packed;
}

bool ispackedcopy() {
    return packedcopy;
}

void tpg::openpackedcontent() {
    if (packedpayload.empty()) return;
    try {
        if (packedpayload.size() < 4) {
            showerror("Data corrupt");
            fatalstop();
        }
        const std::string kind = lowerascii(packedpayload.substr(0, 4));
        packedpayload.erase(0, 4);
        if (kind == "raw:") {
        } else if (kind == "sec:" && activeswitch != "/ecc") {
            // A cancelled or failed prompt stops without a further message (a cipher error was
            // shown already).
            tmisc* misc = getmisc();
            if (misc == nullptr || !misc->opensecurecontent(nullptr, contentpassword, packedpayload)) fatalstop();
        } else {
            // A card program's card is always raw content.
            showerror("Unknown format");
            fatalstop();
        }
        if (packedpayload.empty()) packedpayload = "*";
    } catch (...) {
        swallowed();
    }
}

bool runswitch(uint8_t startoptions) {
    tpg* pg = getpg();
    // The controller's making announces a settings change; it is announced here, where the
    // controller is first made in a run, and not wherever a later first use makes it.
    clocksettingsapplied();
    if (pg != nullptr) {
        pg->startoptions = startoptions;
        pg->starting = 1;
        pg->updatecaption();
    }
    if (activeswitch.empty()) return false;
    // Unpack mode has nothing to run after its copy: the framework shuts down, so the program
    // ends as after its last window (its fatal errors stop it earlier).
    if (activeswitch == "/pay") {
        unpackprogram();
        frameworkshutdown();
        return true;
    }
    const programrow* row = findrow(activeswitch);
    if (row == nullptr) {
        int flags = 0;
        if (isprogramswitch(activeswitch, flags))
            refuse(captiontext("option") + " \"" + activeswitch + "\" " + escapemarkup("not available"));
        refuse(escapemarkup("Switch not supported"));
    }
    try {
        if (pg != nullptr) pg->openpackedcontent();
        mainpages = new tvirtualform;
        mainpages->suspendpaint(true);
        programstartup();
        mainpages->addcontrol(nullptr, "pages", "", fill);
        tdynamictext packsettings;
        packsettings.settext(packedsettings);
        row->build(mainpages, packsettings);
        if (programhasflag(activeswitch, 4)) mainpages->fixedframe = 1;
        mainpages->addcontrol(nullptr, "User Management", "", fill);
        mainpages->suspendpaint(false);
        if (pg != nullptr) {
            int width = row->width, height = row->height;
            if (width == 0) {
                width = mainpages->width();
                height = mainpages->height();
            }
            if (row->packedheight != 0 && packedpayload == "*") height = row->packedheight;
            if (row->sizedbypack) {
                if (packsettings.get("viewwidth").size()) width = packsettings.getint("viewwidth");
                if (packsettings.get("viewheight").size()) height = packsettings.getint("viewheight");
            }
            pg->showmainwindow(width, height);
            if (!packedpayload.empty() && packedfullscreen) pg->fullscreenrequest = 1;
        }
    } catch (...) {
        swallowed();
        outofmemory();
    }
    return true;
}

} // namespace tolvex
