// The print run: one page per step, driven by the service's tick while the print dialog is
// open. A step gets the page image from the chosen source, applies the options and prints it
// on a local printer or posts it to a remote one; the next step waits until both clients are
// idle again.
#include "net/tools/tools.h"

#include "core/diag/swallowed.h"
#include "core/general/lines.h"
#include "core/general/numbers.h"
#include "core/general/resulttexts.h"
#include "core/general/textcodecs.h"
#include "core/services/misc.h"
#include "core/startup/programvalues.h"
#include "imaging/effects/gradients.h"
#include "imaging/geometry/transforms.h"
#include "imaging/loading/imagefiles.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/regions/screencapture.h"
#include "imaging/transfer/imagetransfer.h"
#include "net/client/clientredirect.h"
#include "platform/app/app.h"
#include "platform/gfx/canvas.h"
#include "platform/sys/time.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/controls/virtualprogress.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/formhelpers.h"
#include "toolkit/lists/virtuallist.h"
#include "toolkit/text/virtualdroplist.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace tolvex {

namespace {

// The number of whole bytes in a fixed-point count.
int64_t wholebytes(int64_t fixed) {
    // A negative count comes back as 0 and any fraction is dropped, so the progress text and share
    // in printtick work with whole, non-negative sizes.
    return std::max<int64_t>(0, fixed / fixedone);
}

} // namespace

void ttools::printstatus(const std::string& text) {
    if (ui.status != nullptr) ui.status->setcaption(text);
}

// Locks the choices while a run is on. Switching back on leaves the page range boxes to
// refreshpagerange, since they depend on the other choices; switching off disables them directly.
void ttools::setprintcontrolsenabled(bool flag) {
    for (tvirtualcontrol* c : {static_cast<tvirtualcontrol*>(ui.source), static_cast<tvirtualcontrol*>(ui.printers),
                               static_cast<tvirtualcontrol*>(ui.orientation),
                               static_cast<tvirtualcontrol*>(ui.copies), ui.proxy})
        if (c != nullptr) c->setenabled(flag);
    for (tvirtualtick* t : ui.ticks)
        if (t != nullptr) t->setenabled(flag);
    if (flag) {
        refreshpagerange();
    } else {
        for (tvirtualcontrol* c : {ui.pagerange, ui.from, ui.to})
            if (c != nullptr) c->setenabled(false);
    }
    refreshsourcelink();
}

// A start of 0 ends or resets the run; any other value does one step. printtick calls it again for
// each page, so all progress between steps lives in members: pagecounter (zero-based),
// downloadstate, folderposition and the text holder's position. printdone tells printtick that
// there is nothing more to do.
void ttools::printstep(int start) {
    try {
        if (start == 0) {
            progresstotal = 0;
            // Both clients are stopped before the members below are cleared, because ondone writes
            // downloadstate and pagebitmap; whatever it records during the cancel is wiped by the
            // reset.
            if (downloadclient && downloadclient->isbusy()) downloadclient->cancel();
            if (printjobclient && printjobclient->isbusy()) printjobclient->cancel();
            pagebitmap.reset(1, 1, 0xFFFFFF);
            downloadstate = 0;
            pagecounter = 0;
            printdone = false;
            printpressed = false;
            targetset = false;
            printstatus(captiontext("status"));
            folderfiles.clear();
            folderposition = 0;
            if (printtextholder) printtextholder->position = 0;
            if (ui.print != nullptr) ui.print->setenabled(!listmap.empty());
            if (ui.status != nullptr) ui.status->setvisible(false);
            if (ui.progress != nullptr) ui.progress->setvisible(false);
            // printing is cleared before the controls come back, and they are enabled only if a
            // run had disabled them.
            const bool wasprinting = printing;
            printing = false;
            if (wasprinting) setprintcontrolsenabled(true);
            return;
        }
        if (listmap.empty()) return;
        // Only the first step of a run reads the dialog. Later steps keep the choices, the range
        // and the printer taken here.
        if (!printing) {
            if (ui.print != nullptr) ui.print->setenabled(false);
            readchoices();
            choices.from = std::max(choices.from, 1);
            // The range may not run backwards: from 5 and to 3 becomes 5 to 5. The list is then
            // set to match, with item 0 standing for page 1.
            choices.to = std::max(choices.to, choices.from);
            if (ui.to != nullptr && ui.to->count() > 0) ui.to->setitemindex(choices.to - 1);
            refreshpagerange();
            int first = 0, last = 0;
            pagerange(first, last);
            // Both ends are zero-based and inclusive, so pages 3 to 5 start pagecounter at 2 and
            // set runlastpage to 4.
            pagecounter = first;
            runlastpage = last;
            const int row = ui.printers != nullptr ? ui.printers->itemindex() : choices.printer;
            // A row is a position in the list, and listmap turns it into an index of
            // virtualprinters. Without a valid row targetset stays false, and nothing is printed.
            targetset = row >= 0 && row < int(listmap.size());
            if (targetset) {
                target = virtualprinters[size_t(listmap[size_t(row)])];
                targetline = ui.printers != nullptr ? ui.printers->itemtext(row) : target.title;
            }
        }
        if (ui.status != nullptr) ui.status->setvisible(true);
        if (ui.progress != nullptr) {
            ui.progress->setvisible(true);
            ui.progress->setpercent(0);
        }
        bool loaded = false;
        // Both an empty text and OK count as no error. A real error sets printdone, so the run
        // ends instead of trying the same page on every tick.
        if (!printdone) {
            std::string error = "OK";
            loaded = acquirepage(error);
            if (!error.empty() && error != "OK") {
                showerror(error);
                printdone = true;
                loaded = false;
            }
        }
        // Set only after the first page was fetched. acquireoffscreen pumps messages while it
        // waits, and a tick served then must not find a run to continue and start a second step
        // inside this one.
        if (!printing) {
            printing = true;
            setprintcontrolsenabled(false);
        }
        // A download that has just started ends the step here with loaded false and pagecounter
        // unchanged. Once the client is idle, printtick calls again and acquirepage picks up the
        // result through downloadstate.
        if (!targetset || (downloadclient && downloadclient->isbusy()) || !loaded || printdone) return;

        std::string error;
        if (!choices.allframes) firstframeonly(&pagebitmap);
        if (choices.flipv) flipbitmap(&pagebitmap, error);
        if (choices.fliph) mirrorbitmap(&pagebitmap, error);
        if (choices.invert) invertbitmap(&pagebitmap, error);
        // Numbering comes after the flips and the inversion, so the number stays readable and
        // black on white. The first page, with pagecounter 0, gets no number.
        if (choices.number && pagecounter > 0) numberpage();
        printstatus(captiontext("printing page") + " " + std::to_string(pagecounter + 1) + "...");
        plat::app::processmessages();
        // Moved on before the output, so from here pagecounter is the one-based number of the page
        // being sent: index 2 shows as page 3 above, and printtick and ondone then use 3 without
        // adding 1.
        ++pagecounter;
        error.clear();
        // Address 0 means a local printer. For a remote one the flips, the inversion and the
        // number are already in the pixels, and job gets its options before fetch starts.
        if (target.address != 0) {
            job.printerline = target.title;
            job.numbers = choices.number;
            job.greyscale = choices.greyscale;
            job.smooth = choices.smooth;
            job.stretch = choices.stretch;
            job.orientation = choices.orientation;
            job.copies = choices.copies;
            const std::string url =
                "http://" + iptotext(target.address) + ":" + std::to_string(target.port) + target.filename;
            // A false return means the request did not start, which ends the run below. The
            // outcome of a started request arrives later in ondone.
            if (!printjobclient || !printjobclient->fetch(url)) error = "Task failed";
        } else {
            printimage(printerindexof(targetline, true), &pagebitmap, error, choices.copies, choices.orientation,
                       choices.stretch ? 1 : 0, choices.smooth, choices.greyscale, apptitle);
        }
        if (!error.empty()) {
            showerror(error);
            printdone = true;
        }
    } catch (...) {
        swallowed();
        // Without this, printtick would see an unfinished run and repeat the failing step on every
        // tick.
        printdone = true;
    }
}

// Returns true when pagebitmap holds the next page to print. False has three meanings: error is
// set (failure), printdone is set (no more pages), or neither (a download is still on its way).
bool ttools::acquirepage(std::string& error) {
    // Sources 1 to 4 give a single page, so once pagecounter has reached 1 the run is over.
    const bool onepage = choices.source >= 1 && choices.source <= 4;
    if (onepage && pagecounter >= 1) {
        printdone = true;
        return false;
    }
    switch (choices.source) {
    case 0: {
        if (printcontent == nullptr && printpicture == nullptr) {
            error = "Empty";
            return false;
        }
        if (printcontent != nullptr && printcontent == printtextholder.get()) {
            std::vector<std::string>& list = printtextholder->list;
            while (printtextholder->position < int(list.size())) {
                // The position moves on before the load, so a file that fails is skipped and not
                // tried again, and the next step goes on behind the file used here.
                const std::string& file = list[size_t(printtextholder->position++)];
                std::string ignored;
                if (loadimagefile(&pagebitmap, file, ignored)) return true;
            }
            printdone = true;
            return false;
        }
        auto* control = dynamic_cast<tvirtualcontrol*>(printcontent);
        if (control != nullptr && control->printable) {
            // Pages count from 0, so a control with 3 pages ends at pagecounter 3. With all pages
            // chosen runlastpage is huge, and printcount alone ends the run.
            if (runlastpage < pagecounter || pagecounter >= control->printcount()) {
                printdone = true;
                return false;
            }
            // The printer's size is fixed-point; the bitmap needs whole units, and at least 1 each
            // way even if the size is 0.
            const int w = int(std::max<int64_t>(target.width / fixedone, 1));
            const int h = int(std::max<int64_t>(target.height / fixedone, 1));
            // Handed over as a copy, so printto cannot move pagecounter through this argument.
            int32_t page = pagecounter;
            if (!control->printto(&pagebitmap, w, page, h)) {
                error = "Empty";
                return false;
            }
            return true;
        }
        // Any other content is one picture and so one page.
        if (pagecounter >= 1) {
            printdone = true;
            return false;
        }
        const timagesource source = printpicture != nullptr ? timagesource(printpicture) : timagesource(printcontent);
        return assignimage(&pagebitmap, source, error);
    }
    case 1:
    case 2:
        return acquireoffscreen(error);
    case 3: {
        plat::bitmap picture;
        if (!plat::win::getclipboardpicture(picture) || !copybitmap24(&pagebitmap, &picture)) {
            error = "Empty";
            return false;
        }
        return true;
    }
    case 4:
        return loadimagefile(&pagebitmap, choices.printfromfile, error);
    case 5: {
        // The folder is listed once per run. Starting at pagecounter applies the page range to
        // files: pages 3 to 5 use positions 2 to 4. An unreadable file uses up its position, so
        // that range may print fewer than three pages.
        if (folderfiles.empty() && folderposition == 0) {
            int count = 0;
            std::string text;
            listfolderfiles(count, text);
            folderfiles = splitlines(text);
            folderposition = pagecounter;
        }
        while (folderposition < int(folderfiles.size()) && folderposition <= runlastpage) {
            const std::string& file = folderfiles[size_t(folderposition++)];
            std::string ignored;
            if (loadimagefile(&pagebitmap, file, ignored)) return true;
        }
        printdone = true;
        return false;
    }
    case 6:
        // downloadstate 0 means not started, 1 means the picture is in pagebitmap, 2 means it was
        // handed out, and a negative value is the complement of an error code. A fetch that fails
        // to start falls through to the error text below; a started one returns and waits.
        if (downloadstate == 0) {
            if (!downloadclient || !downloadclient->fetch(choices.printfromurl))
                downloadstate = ~errorcodeoftext("Task failed");
            else
                return false;
        }
        if (downloadstate == 1) {
            // State 2 makes the next step fall through to printdone without an error text, as one
            // download gives one page.
            downloadstate = 2;
            return true;
        }
        // The complement gives the code back: -405 becomes 404. Code 904 ends the run without
        // adding a text.
        if (downloadstate < 0 && ~downloadstate != 904)
            printerrortext += captiontext("url download") + " => " + resulttext(~downloadstate, false) + "\r\n";
        printdone = true;
        return false;
    default:
        printdone = true;
        return false;
    }
}

bool ttools::acquireoffscreen(std::string& error) {
    // Set in advance, so each early return below reports a failure; only a finished capture
    // replaces it with OK.
    error = "Out of memory";
    if (choices.source == 1) {
        // The main window's own back buffer never holds the dialog: no need to move it.
        auto* front = dynamic_cast<tvirtualform*>(mainform());
        plat::canvas* canvas = front != nullptr ? front->formcanvas() : nullptr;
        if (canvas == nullptr || !copybitmap24(&pagebitmap, &canvas->target())) return false;
        error = "OK";
        return true;
    }
    // The screen shows the dialog: move it away and let the windows below repaint.
    plat::rect place{};
    if (printwindow != nullptr) {
        place = printwindow->bounds();
        // Moves the right edge to -10000 whatever the width: a dialog 500 wide gets its left edge
        // at -10500.
        printwindow->SetBounds(-place.width() - 10000, place.top, place.width(), place.height());
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(screenrepaintms);
    // The windows below repaint only if their messages are handled, so a plain sleep would capture
    // a stale screen. The short sleep keeps the loop from using a full processor core.
    do {
        plat::app::processmessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
    const bool captured = capturewholescreen(&pagebitmap);
    // Put back before the result is checked, so a failed capture does not leave the dialog off the
    // screen.
    if (printwindow != nullptr) printwindow->SetBounds(place.left, place.top, place.width(), place.height());
    if (!captured) return false;
    error = "OK";
    return true;
}

// Writes the page number into the bottom right corner. An exception is swallowed here, so the step
// goes on and prints the page.
void ttools::numberpage() {
    try {
        if (pagebitmap.empty()) return;
        plat::canvas canvas(pagebitmap);
        canvas.font.name = "courier";
        // A twentieth of the shorter side, but at least 12: a page of 2000 by 3000 gets 100, one
        // of 100 by 200 gets 12.
        canvas.font.size = -std::max(12, std::min(pagebitmap.width(), pagebitmap.height()) / 20);
        canvas.font.color = 0;
        const std::string text = "/" + std::to_string(pagecounter + 1);
        const plat::size extent = canvas.textextent(text);
        // Text larger than the page starts at the edge instead of at a negative position.
        const int x = std::max(0, pagebitmap.width() - extent.cx);
        const int y = std::max(0, pagebitmap.height() - extent.cy);
        canvas.brush.color = 0xFFFFFF;
        canvas.brush.style = plat::brushstyle::solid;
        // The white box keeps the black text readable on a dark picture. The brush is cleared
        // afterwards so that textout draws just the letters.
        canvas.fillrect({x, y, pagebitmap.width(), pagebitmap.height()});
        canvas.brush.style = plat::brushstyle::clear;
        canvas.textout(x, y, text);
    } catch (...) {
        swallowed();
    }
}

// Takes at most one action per tick, and the order of the branches matters: a press of the print
// button comes first, then a dialog that went away, then the next page, then the end of the run,
// and last the progress display.
void ttools::printtick() {
    try {
        if (printwindow == nullptr) return;
        // A client that was not created counts as idle.
        const bool idle = (!downloadclient || !downloadclient->isbusy()) && (!printjobclient || !printjobclient->isbusy());
        const bool showing = dialogopen && printwindow->isvisible() && !printwindow->dying;
        if (printpressed && showing) {
            // Cleared before the step, so one press starts one step even if the step handles
            // messages.
            printpressed = false;
            printstep(1);
        } else if (printing && !showing) {
            // The dialog was closed or hidden during a run: the reset cancels both clients and
            // clears the run's state.
            printstep(0);
        } else if (printing && targetset && !printdone && idle) {
            printstep(1);
        } else if (printdone && dialogopen && idle) {
            // Ends the dialog as if the user had pressed cancel. The branch above then resets the
            // run once the dialog no longer shows.
            if (ui.cancel != nullptr) ui.cancel->click();
        } else if (printing && !idle) {
            std::string text;
            double share = 0;
            if (printjobclient && printjobclient->isbusy()) {
                const int64_t sent = wholebytes(printjobclient->bytessent);
                text = captiontext("printing page") + " " + std::to_string(pagecounter) + "... / " +
                       tmisc::bytestext(true, sent);
                // Stays at 0 while the total is unknown, and the smaller value keeps the share
                // from passing 100.
                if (progresstotal > 0) share = 100.0 * double(std::min(sent, progresstotal)) / double(progresstotal);
            } else {
                // No null check is needed: something is busy and it is not the print client, so
                // the download client exists.
                const int64_t received = downloadclient->receivedlength();
                text = captiontext("downloading") + " " + tmisc::bytestext(true, received) + "...";
                const int64_t total = downloadclient->totallength();
                if (total > 0) share = 100.0 * double(std::min(received, total)) / double(total);
            }
            printstatus(text);
            if (ui.progress != nullptr) ui.progress->setpercent(share);
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
