/*
 * Shows one text document in an embedded viewer, taken from a file, an address, the clipboard or a
 * dropped file, and rewrites it on menu commands. The viewer holds the current text: documenttext
 * reads it back, and new text goes in through changetext, which first keeps the old text as the
 * single undo step. Addresses are handed to the viewer to navigate, while files are read here and
 * shown as text. Toolbar clicks pass from onbutton to button, and the options menu built by
 * optionsmenu returns a tag that menucommand carries out.
 */
#include "tools/textviewer/viewertext.h"

#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/numbertexts.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/general/textsplit.h"
#include "core/io/tio.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/menus/menus.h"
#include "toolkit/popups/popmenu.h"

namespace tolvex {

namespace {

const std::string crlf = "\r\n";

struct spacingrow {
    int32_t tag;
    const char* caption;
    long double factor;
};
// Drives both the menu entries and the command that sets the spacing, so a new row needs only its
// tag. The factors are compared with == to place the tick; these values are exact in binary, so
// they survive storage in a narrower floating type, which 1.2 would not.
const spacingrow spacings[] = {
    {tviewertext::tagspacing10, "1.0", 1.0L}, {tviewertext::tagspacing15, "1.5", 1.5L},
    {tviewertext::tagspacing20, "2.0", 2.0L}, {tviewertext::tagspacing30, "3.0", 3.0L},
    {tviewertext::tagspacing40, "4.0", 4.0L},
};


} // namespace

tviewertext::tviewertext(tvirtualform* owner) : ttoolpage(owner) {
    try {
        begintoolpage(-1, slotcheck::noslot);
        maketoolbar();
        urllink = addtoolbutton("url", "", "Open document url");
        openlink = addtoolbutton("open", "", "Open document");
        savelink = addtoolbutton("save as", "", "Save document");
        printlink = addtoolbutton("print", "", "Print text");
        copylink = addtoolbutton("copy", "", "Copy all text to clipboard");
        pastelink = addtoolbutton("paste", "", "Replace with clipboard text");
        findlink = addtoolbutton("find", "", "Find text");
        optionslink = addtoolbutton("options", "", "Show options menu");
        // When no viewer could be made the page still opens, and the methods that use viewer
        // return early or do nothing.
        if (makeviewer(11) != nullptr) {
            viewer->wrapoverride = 1;
            viewer->acceptsdrops = 0; // drops go to the page
        }
        acceptsdrops = 1;
        settimer(500);
    } catch (...) {
        swallowed();
    }
}

tviewertext::~tviewertext() {
    try {
        teardown();
    } catch (...) {
        swallowed();
    }
}

// Returns empty text when the file cannot be opened, is too large or fails to load, just as for an
// empty file. The callers pass the result to changetext, so the previous text stays available to
// undo.
std::string tviewertext::readdocument(const std::string& filename) {
    try {
        plat::sys::file f;
        if (!f.open(filename, plat::sys::openmode::read, plat::sys::sharemode::denynone)) return {};
        // Tested before loading, so a file over the limit is refused whole instead of being shown
        // cut off at maxdocument.
        if (f.openedsize() > maxdocument) return {};
        tio* io = getio();
        if (io == nullptr) return {};
        std::string data, error;
        int64_t size = 0, position = 0;
        double datetime = 0;
        if (!io->loadfilepart(f, data, error, size, position, maxdocument, datetime)) return {};
        return data;
    } catch (...) {
        swallowed();
        return {};
    }
}

std::string tviewertext::joinedlines(const std::string& text) {
    std::string result;
    tmisc::reflowtext(text, 0, 1, result);
    return result;
}

std::string tviewertext::documenttext() const {
    return viewerdocument();
}

void tviewertext::showtext(const std::string& text) {
    if (viewer != nullptr) viewer->showmarkup(text);
}

void tviewertext::changetext(const std::string& text) {
    // Must come before showtext, which replaces the very text that documenttext reads. Only one
    // step is kept: a second change overwrites the first one's undo text.
    undotext = documenttext();
    showtext(text);
}

void tviewertext::openaddress(const std::string& address) {
    // Trimming serves only the test for a blank address; the address is remembered and opened as
    // given.
    if (viewer == nullptr || trim(address).empty() || iscommandaddress(address)) return;
    // Navigation bypasses changetext, so the undo text is taken here.
    undotext = documenttext();
    lastaddress = address;
    viewer->navigate(address);
}

void tviewertext::openfile(const std::string& given) {
    try {
        modalsection modal(viewer);
        std::string name = given;
        // A native path as a Linux user types it is taken in the system's form.
        if (!name.empty() && name[0] == '/') {
            const std::string converted = plat::sys::systempath(name);
            // An empty conversion leaves the given name in use.
            if (!converted.empty()) name = converted;
        }
        if (viewer == nullptr || name.empty() || iscommandaddress(name)) return;
        std::string normal;
        viewer->normaladdress(name, normal);
        // The normal form is used only to choose the route: kinds 1 and 3 are navigated to,
        // anything else is read from disk. Both routes receive name, not the normal form.
        const int kind = tpageviewer::addresskind(normal);
        if (kind == 1 || kind == 3) {
            openaddress(name);
            return;
        }
        lastfilename = name;
        changetext(readdocument(name));
    } catch (...) {
        swallowed();
    }
}

bool tviewertext::dropfile(tvirtualform*, const std::string& filename, int, int, const std::string&) {
    try {
        std::string name = filename;
        // A file that stands for a URL has its name replaced by that address, which is opened in
        // place of the file itself. Other files go to openfile, which enters its own modal
        // section.
        if (tmisc::resolveurlfile(name)) {
            modalsection modal(viewer);
            openaddress(name);
        } else {
            openfile(name);
        }
    } catch (...) {
        swallowed();
    }
    // Not taken: of several dropped files only the first opens.
    return false;
}

void tviewertext::tick() {
    try {
        if (!maytick(tickwhenshowing) || pastelink == nullptr) return;
        const bool hastext = plat::win::hasclipboardtext();
        // The link is touched only when its state differs, so the regular ticks do not set the
        // same value again and again.
        if (pastelink->isenabled() != hastext) pastelink->setenabled(hastext);
    } catch (...) {
        swallowed();
    }
}

// One entry per line, with the extension in brackets at the end, shared by the open and save
// dialogs.
std::string tviewertext::documentfilters() const {
    return safecaptiontext("text document") + " (txt)" + crlf + safecaptiontext("all files") + " (*)" + crlf;
}

void tviewertext::onbutton(tobjectex* sender) {
    try {
        modalsection modal(viewer);
        button(sender);
    } catch (...) {
        swallowed();
        // The section opened inside the try has already ended when the error is shown.
        showerror(escapemarkup("Task failed"));
    }
}

void tviewertext::button(tobjectex* sender) {
    tmisc* misc = getmisc();
    if (sender == nullptr || viewer == nullptr) return;
    if (sender == urllink) {
        // The dialogs here work on copies, so cancelling leaves the remembered address or file
        // name unchanged.
        std::string address = lastaddress;
        if (misc != nullptr && misc->asktextorfile(this, 0, tolvex::hinttext("Type document url to view"),
                                                   captiontext("document url"), address, true))
            openaddress(address);
    } else if (sender == openlink) {
        std::string path = lastfilename, entry;
        if (opendialog(this, documentfilters(), makerfolder("Files\\Documents\\"), path, entry, "")) {
            lastfilename = path;
            changetext(readdocument(path));
        }
    } else if (sender == savelink) {
        std::string path = lastfilename, entry;
        if (!savefiledialog(this, documentfilters(), makerfolder("Files\\Documents\\"), path, entry, "")) return;
        tio* io = getio();
        std::string data = documenttext(), error;
        if (io == nullptr || !io->savefile(path, data, error)) {
            showerror(escapemarkup(error.empty() ? "Task failed" : error));
            return;
        }
        // Set only once the file is written, so a failed save does not change the name suggested
        // next time.
        lastfilename = path;
    } else if (sender == printlink) {
        viewer->printcontent();
    } else if (sender == copylink) {
        if (!plat::win::setclipboardtext(documenttext())) showerror(escapemarkup("Task failed"));
    } else if (sender == pastelink) {
        std::string text;
        // Going through changetext makes the paste undoable; if the clipboard gives no text, the
        // document stays as it is.
        if (plat::win::getclipboardtext(text)) changetext(text);
    } else if (sender == findlink) {
        viewer->findtext();
    } else if (sender == optionslink) {
        // Not opened a second time while it shows.
        if (popmenu != nullptr) return;
        std::string menu = optionsmenu();
        const int32_t tag = popupmenutext(form, popmenu, menu);
        if (tag != 0) menucommand(tag);
    }
}

std::string tviewertext::optionsmenu() {
    std::string menu;
    tmenus* menus = getmenus();
    if (menus == nullptr || viewer == nullptr) return menu;
    const auto item = [&](const char* caption, bool ticked, const char* hint, int32_t tag) {
        addtickeditem(menu, caption, ticked, hint, tag);
    };
    item("undo", false, "Undo last changes", tagundo);
    menus->addsep(menu);
    // The hint's temporary string lives until the call to item returns, so its c_str() stays valid
    // for the whole call.
    for (const spacingrow& row : spacings)
        item(row.caption, viewer->linespacing == row.factor, ("Line spacing " + std::string(row.caption)).c_str(),
             row.tag);
    menus->addsep(menu);
    addvieweroptions(menu, true);
    menus->addsep(menu);
    item("remove hard return codes", false, "Remove hard return codes for cleaner wordwrap", tagjoin);
    item("remove html code", false, "Remove any html code from text", tagstriptags);
    item("upper case", false, "Enforce capitalisation", taguppercase);
    item("lower case", false, "Remove capitalisation", taglowercase);
    item("title case", false, "Treat as names", tagtitlecase);
    return menu;
}

void tviewertext::menucommand(int32_t tag) {
    try {
        if (viewer == nullptr) return;
        modalsection modal(viewer);
        // The shared viewer options, added by addvieweroptions, get the tag first; true means it
        // was handled there and nothing below runs.
        if (vieweroption(tag, documenttext())) return;
        for (const spacingrow& row : spacings)
            if (tag == row.tag) {
                viewer->linespacing = row.factor;
                // Spacing alters only the layout, so the document and the undo text are untouched.
                viewer->refreshlayout();
                return;
            }
        switch (tag) {
        // Swaps the shown and the kept text, so a second undo brings the change back: with B shown
        // and A kept, A is shown and B kept. Calling changetext(undotext) would not work, because
        // it overwrites undotext, its own argument by reference, with B before showing it.
        case tagundo: {
            const std::string shown = documenttext();
            showtext(undotext);
            undotext = shown;
            break;
        }
        case tagjoin:
            // This and the cases below rewrite the whole document, not a selection, and each
            // counts as one undo step.
            changetext(joinedlines(documenttext()));
            break;
        case tagstriptags:
            changetext(tmisc::striptags(documenttext()));
            break;
        case taguppercase:
            changetext(upperascii(documenttext()));
            break;
        case taglowercase:
            changetext(lowerascii(documenttext()));
            break;
        case tagtitlecase:
            changetext(titlecase(documenttext()));
            break;
        default:
            break;
        }
    } catch (...) {
        swallowed();
        showerror(escapemarkup("Task failed"));
    }
}

} // namespace tolvex
