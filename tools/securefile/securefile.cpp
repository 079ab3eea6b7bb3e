/*
 * Shows a file list beside a report viewer and runs encryption or decryption over the selected
 * files. A click goes from onbutton to runbatch, which hands the selected paths as one text to the
 * batch routine and puts its report in the viewer. While that runs, busy turns away further clicks
 * and batches, and tick keeps the two action buttons disabled. The folder of the list is part of
 * the page's saved state: applystate puts it into the list, and folderchanged writes it back when
 * the user moves elsewhere.
 */
#include "tools/securefile/securefile.h"

#include "core/containers/tdynamictext.h"
#include "core/diag/swallowed.h"
#include "core/general/tbt.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "pageviewer/viewer/pageviewer.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/nav/virtualnav.h"
#include "toolkit/pages/virtualpagevsplit.h"

namespace tolvex {

namespace {

const std::string crlf = "\r\n";

} // namespace

tsecurefile::tsecurefile(tvirtualform* owner, int slot) : ttoolpage(owner) {
    try {
        begintoolpage(slot, slotcheck::invalidsysptr, true);
        addtab("", "", "secure file", "Secure File");
        maketoolbar();
        fullscreenlink = addtoolbutton("full screen", "", "Toggle full screen mode");
        addtoolseparator();
        selectalllink = addtoolbutton("select all", "", "Select all files");
        addtoolseparator();
        encodelink = addtoolbutton("encode", "",
                                   "Encrypt files with a password | Password length 1-1,000 characters | ZEV Encryption");
        decodelink = addtoolbutton("decode", "", "Decrypt files - password required");
        // A child of another kind, or none, makes the cast give null. The page then stays up
        // without a list, which is why the other methods test nav before they use it.
        split = dynamic_cast<tvirtualpagevsplit*>(addchild("pagehsplit", "", {}, placerow));
        if (split != nullptr) {
            split->createpanes(false, false);
            split->setsplitpercent(50);
            split->fillheight = 1;
            if (split->firstpane != nullptr) {
                nav = dynamic_cast<tvirtualnav*>(split->firstpane->addchild("nav", "", {}, placerow, "File list"));
                if (nav != nullptr) {
                    nav->includemasks = "*";
                    nav->setmultiselect(true);
                    nav->fillheight = 1;
                    // Set before the state is read, so the callback is already in place when
                    // applystate rebuilds the list.
                    nav->onrebuilt = notifyof<&tsecurefile::folderchanged>(this);
                }
            }
            makeviewer(13, false, split->secondpane);
        }
        readstate();
        showstatus("");
        settimer(250);
    } catch (...) {
        swallowed();
    }
}

tsecurefile::~tsecurefile() {
    try {
        // An exception that left a destructor would end the program, so it is stopped here.
        teardown();
    } catch (...) {
        swallowed();
    }
}

tsecurefile* tsecurefile::create(tvirtualform* form, int slot) {
    return tvirtualcontrol::create<tsecurefile>(form, slot);
}

std::string tsecurefile::statedefaults() const {
    return "folder: " + windowsdrive() + crlf;
}

void tsecurefile::applystate(tdynamictext& state) {
    std::string folder = statepath(state, "folder");
    // A folder given with the switch on the command line wins over the saved one.
    if (activeswitch == "/sfile" && !switchargument.empty()) folder = switchargumentpath();
    // Recorded before the rebuild, so that folderchanged finds the same folder and does not write
    // back the state that was just read.
    storedfolder_ = folder;
    if (nav == nullptr) return;
    nav->requestedfolder = folder;
    nav->rebuild(false);
}

void tsecurefile::storestate(tdynamictext& state) {
    // Without a list the last known folder is written, so the saved value is not lost.
    setstatepath(state, "folder", nav != nullptr ? nav->currentfolder : storedfolder_);
}

void tsecurefile::settingsnotify(int phase) {
    if (phase == 1 || phase == 3) writestate();
    if (phase == 2) readstate();
}

void tsecurefile::folderchanged(tobjectex*) {
    // A rebuild that stays in the same folder, such as a refresh, ends here and causes no write.
    if (nav == nullptr || sametext(nav->currentfolder, storedfolder_)) return;
    storedfolder_ = nav->currentfolder;
    writestate();
}

// The text goes in as markup, unescaped, so a caller with plain text must escape it first.
std::string tsecurefile::statuspage(const std::string& text) {
    return "<html>" + crlf + "<head>" + crlf + "<title>Status Report</title>" + crlf + "</head>" + crlf +
           "<body background=background.gif bgcolor=background text=font link=link alink=alink>" + crlf +
           "<p wordwrap=false><font size=3>" + crlf + "<center>" + crlf + "<h2>" + captiontext("status report") +
           "</h2>" + crlf + "</center>" + crlf + "<br>" + crlf + "<br>" + crlf +
           (text.empty() ? escapemarkup("No status to report") : text) + crlf + "</font></p>" + crlf + "</body>" +
           crlf + "</html>" + crlf;
}

void tsecurefile::showstatus(const std::string& text) {
    showstatusmarkup(statuspage(text));
}

void tsecurefile::runbatch(tobjectex* anchor, int mode) {
    if (busy || nav == nullptr) return;
    busy = true;
    try {
        showstatus(captiontext("working..."));
        // The selection is one run of rows: start 3 with count 2 gives rows 3 and 4, and a
        // negative start gives none. Each path ends in a line break, the last one too.
        std::string list;
        // Folders and drives among the selection are passed over.
        for (int row = nav->selstart(), end = row + nav->selcount(); row >= 0 && row < end; ++row)
            if (nav->isfile(row)) list += nav->itempath(row) + crlf;
        // Stays empty when the selection holds no file, and the status page then says there is
        // nothing to report.
        std::string report;
        if (!list.empty()) {
            report = "html";
            std::string error;
            tbtcryptfilesdefault(anchor, "", list, report, error, mode, true);
        }
        showstatus(report);
        nav->refresh();
    } catch (...) {
        swallowed();
    }
    // Placed after the handler so that a failed batch also frees the page; otherwise both buttons
    // would stay disabled.
    busy = false;
}

void tsecurefile::onbutton(tobjectex* sender) {
    try {
        // The null test matters: a link that was not made is null too, and a null sender would
        // match it.
        if (busy || sender == nullptr) return;
        if (sender == fullscreenlink) {
            if (tpg* pg = getpg()) pg->fullscreenrequest = pg->fullscreenrequest != 0 ? 0 : 1;
        } else if (sender == selectalllink) {
            if (nav != nullptr) nav->selectall();
        } else if (sender == encodelink || sender == decodelink) {
            auto* link = dynamic_cast<tvirtualcontrol*>(sender);
            if (link != nullptr && link->isenabled()) runbatch(sender, sender == encodelink ? 1 : 0);
        }
    } catch (...) {
        swallowed();
    }
}

void tsecurefile::tick() {
    try {
        if (!maytick(tickafterstart | tickwhenshowing) || nav == nullptr) return;
        // Rows before firstfile are not files. With firstfile 4 and 9 rows, current row 6 enables
        // the buttons and row 2 does not; with only 4 rows the list has no file at all.
        const bool ready = !busy && nav->itemindex() >= nav->firstfile && nav->rowcount > nav->firstfile;
        for (tvirtuallink* link : {encodelink, decodelink})
            if (link != nullptr && link->isenabled() != ready) link->setenabled(ready);
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
