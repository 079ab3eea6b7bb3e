/*
 * Shows the launcher menu as a page of generated markup and carries out the entry the user picks.
 * build() adds the page to the form, embeds the viewer and routes its commands to command();
 * refresh() then fills the values and the picture and has markup() turn the bracketed text of
 * entriestext() into HTML. Two commands do their work here, copying the program into the menu
 * folder or writing a portable marker, and end by starting the program with "/nomenu". The others
 * start an instance with a switch or close the menu.
 */
#include "shell/wizards/menudlg.h"

#include "core/diag/swallowed.h"
#include "core/general/filehelpers.h"
#include "core/general/substitution.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/catalogue.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/sys/files.h"
#include "platform/sys/folders.h"
#include "platform/sys/paths.h"
#include "shell/wizards/installrecords.h"
#include "shell/wizards/wizardmarkup.h"
#include "shell/wizards/wizardpage.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/pages/virtualpages.h"

namespace tolvex {

namespace {

constexpr const char* makersite = "https://www.orvelvavuzeruvuz.example/";
const std::string crlf = "\r\n";

// The words passed as command are the ones command() branches on, so a renamed entry must change
// in both places. Double brackets stand for tags until markup() turns them into angle brackets.
std::string menuentry(const std::string& command, const std::string& icon, const std::string& caption,
                      const std::string& description) {
    return "[h][[a href=\"http://*/uc.cmd?" + command + "\"]][[img src=http://*/" + icon + " border=0]]" +
           captiontext(caption) + "[[/a]] [/h] [[br]]" + crlf + description + "[[br]]" + crlf + "[[br]]" + crlf;
}

} // namespace

tmenudlg::tmenudlg(tvirtualform* owner) : tvirtualpage(owner) {}

tmenudlg::~tmenudlg() = default;

tmenudlg* tmenudlg::create(tvirtualform* form, const std::string&) {
    try {
        auto* menu = tvirtualcontrol::create<tmenudlg>(form);
        if (menu != nullptr) menu->build();
        return menu;
    } catch (...) {
        swallowed();
        return nullptr;
    }
}

void tmenudlg::build() {
    auto* pages = form != nullptr ? dynamic_cast<tvirtualpages*>(form->pageset) : nullptr;
    // Without a page set there is nowhere to show the menu: the error is shown, and no viewer is
    // made.
    if (pages == nullptr) {
        showerror("Invalid control");
        if (form != nullptr && form->rootpage != nullptr) setparent(form->rootpage); // still freed with it
        return;
    }
    int slot = -1;
    pages->addpage("", builtinicon("*setup32*"), slot, this, tvirtualpages::kindpage, "");
    actions.filldefaults(this);
    fillheight = 1;
    viewer = embedwizardviewer(form, this);
    // The handler is set before refresh() puts the first links on show.
    if (viewer != nullptr) viewer->oncommand = [this](tpageviewer* v, std::string& text) { command(v, text); };
    refresh();
}

std::string tmenudlg::runningfile() const {
    return programfile.empty() ? exename : programfile;
}

// The full file name is kept, so two programs in one folder have separate markers:
// "c:\apps\Tolvex.exe" leads to a marker named "Tolvex.exe.portable" below "c:\apps\".
std::string tmenudlg::portablemarker(const std::string& programfile) {
    return plat::sys::parentfolder(programfile) + makername + "\\System\\Critical\\Settings\\" +
           plat::sys::lastelement(programfile) + ".portable";
}

std::string tmenudlg::menucopy() {
    std::string folder;
    // An empty result means the folder could not be had, and placeinmenu() gives up on it.
    if (!startmenumakerfolder("Accessories", false, folder)) return "";
    return plat::sys::withbackslash(folder) + (productname.empty() ? "Tolvex" : productname) + ".exe";
}

std::string tmenudlg::entriestext() {
    std::string text = "[h]$title$[/h][[hr]] [r]";
    text += menuentry("startmenu", "startmenu32.tep", "start menu",
                      "Place $name$ on your Start Menu (Start Button) and run");
    if (!isinstalled) {
        // The folder comes in through values: the expansion never reads inside an inserted value,
        // so a "$" in a folder name stays as it is.
        const std::string folder = plat::sys::parentfolder(runningfile());
        // Building the text also sets these two values, so entriestext() has to run before the
        // variables are expanded, as markup() does.
        values.set("portableaddress", attributeescaped(folder));
        values.set("portablefolder", attributeescaped(folder));
        text += menuentry("portable", "folder32.tep", "portable",
                          "Initialise $name$ as portable in folder \"[[a href=\"http://*/uc.run?$portableaddress$\"]]"
                          "$portablefolder$[[/a]]\" and run");
    }
    text += menuentry("setup", "setup32.tep", "setup", "Install $name$ onto your computer");
    text +=
        menuentry("sample", "sample32.tep", "sample",
                  "Try out $name$ without modifying your computer. Some features may be reduced or unavailable, and "
                  "some temporary files may be accessed / created.");
    text += menuentry("programs", "fav32.tep", "program guide",
                      "Test drive the built-in programs incorporated within $name$ without modifying your computer");
    std::string help;
    // A negative hashelp asks the catalogue and needs a non-empty answer; 0 hides the entry and a
    // positive number shows it without asking.
    if (hashelp < 0 ? programhelp("", help) && !help.empty() : hashelp > 0)
        text += menuentry("help", "help32.tep", "help", "View help documentation for $name$");
    text += menuentry("web", "world32.tep", "website", "Visit the Orvel Vavuzeruvuz' website, home of $name$");
    text += menuentry("close", "shutdown32.tep", "close", "Exit without doing anything");
    return escapemarkup(text);
}

std::string tmenudlg::expandvariables(const std::string& text) {
    return expandwizardvariables(text, values);
}

std::string tmenudlg::markup() {
    // The order matters. Angle brackets already in the text are escaped first, so the ones made
    // from "[[" and "]]" survive as tags. Variables come last, which leaves a "[[" inside a folder
    // name as plain text.
    std::string text = tmisc::escapeangles(entriestext());
    text = copyreplaceall(copyreplaceall(text, "[[", "<"), "]]", ">");
    text = copyreplaceall(copyreplaceall(copyreplaceall(text, "[h]", "<h2>"), "[/h]", "</h2>"), "[r]", "<br>" + crlf);
    text = expandvariables(text);
    return "<html>" + crlf +
           "<body wordwrap=true background=background.gif bgcolor=background text=font link=link alink=alink>" + crlf +
           text + crlf + crlf + pictureelement + crlf + "</body>" + crlf + "</html>" + crlf;
}

void tmenudlg::refresh() {
    try {
        values.clear();
        values.set("name", productname.empty() ? "Tolvex" : productname);
        values.set("version", "3.00.24100");
        // The title is put together from the two values above it, so it must follow them: "Tolvex
        // v3.00.24100" when there is no product name.
        values.set("title", values.get("name") + " v" + values.get("version"));
        // markup() inserts this picture, so it is made before the call.
        pictureelement = wizardpicture("");
        if (form != nullptr) form->suspendpaint(true);
        if (viewer != nullptr) viewer->showmarkup(markup());
        if (form != nullptr) form->suspendpaint(false);
    } catch (...) {
        swallowed();
        // Painting is resumed here as well, or a throw while the markup is built would leave the
        // form frozen.
        if (form != nullptr) form->suspendpaint(false);
    }
}

bool tmenudlg::placeinmenu(std::string& error) {
    // Set in advance so that each early return has something to report; a success leaves the text
    // behind, and command() ignores it then.
    error = "Task failed";
    std::string folder;
    // The folder is requested with true here before menucopy() asks for the same one with false.
    if (!startmenumakerfolder("Accessories", true, folder)) return false;
    const std::string target = menucopy();
    const std::string source = runningfile();
    if (target.empty()) return false;
    // When the running program already is the menu copy, it must not be copied onto itself.
    if (source != target) {
        std::string copyerror;
        if (!copyfileex(source, target, copyerror)) return false;
    }
    plat::sys::setexecutable(target);
    // A marker left beside the target from earlier would make the new copy run as portable.
    plat::sys::deletefile(portablemarker(target));
    // A copied file is no menu item here: the menu entry is written beside it, with its record.
    const std::string menu = plat::sys::getspecialfolder(plat::sys::specialfolder::startmenu);
    if (!menu.empty() && plat::sys::createfolder(menu)) {
        const std::string entry = plat::sys::withbackslash(menu) + entryfilename(target);
        // The shortcut may not come about, for instance when there is no misc object, so the
        // record is written after checking that the entry exists.
        if (tmisc* misc = getmisc()) misc->makeshortcut(entry, target, "", "");
        std::string records;
        if (plat::sys::fileexists(entry) && makerfoldercreate("System\\Critical\\Installed\\", true, records)) {
            tio io;
            io.quiet = true;
            std::string text = entry, saveerror;
            // A failed save is ignored: the program is in place by now and is started regardless.
            io.savefile(plat::sys::withbackslash(records) + "Tolvex.startmenu", text, saveerror);
        }
    }
    actions.start(target, {"/nomenu"});
    return true;
}

bool tmenudlg::makeportable(std::string& error) {
    error = "Task failed";
    const std::string marker = portablemarker(runningfile());
    // The marker lies several folders below the program, and those must exist before it can be
    // saved.
    if (!plat::sys::createfolder(plat::sys::parentfolder(marker))) return false;
    tio io;
    io.quiet = true;
    std::string saveerror;
    if (!io.savestring(marker, "portable: 1", saveerror)) return false;
    actions.start(runningfile(), {"/nomenu"});
    return true;
}

void tmenudlg::command(tpageviewer*, std::string& text) {
    try {
        const std::string cmd = lowercase(text);
        // The command is copied before the viewer's string is emptied, which happens for unknown
        // commands too.
        text.clear();
        // A runinstance that has been set takes over from the real service; with neither at hand
        // the request does nothing.
        auto instance = [this](const std::string& sw, const std::string& argument) {
            if (runinstance) {
                runinstance(sw, argument);
            } else if (tmisc* misc = getmisc()) {
                misc->runinstance(sw, argument);
            }
        };
        if (cmd == "help") {
            instance("/help", "");
        } else if (cmd == "setup") {
            instance("/setup", "");
            // Setup takes the menu's place, while help, sample, program guide and website leave it
            // open.
            actions.close();
        } else if (cmd == "startmenu" || cmd == "portable") {
            // Both actions write to disk, so they ask first; a refusal leaves the menu open.
            if (!actions.ask(escapemarkup("Proceed with action?"))) return;
            std::string error;
            // The menu closes once the new instance has been started; a failure keeps it open with
            // the error shown.
            if (cmd == "startmenu" ? placeinmenu(error) : makeportable(error))
                actions.close();
            else
                actions.failure(error);
        } else if (cmd == "sample") {
            instance("/restricted", "");
        } else if (cmd == "programs") {
            instance("/pguide", "");
        } else if (cmd == "web") {
            instance("/view", makersite);
        } else if (cmd == "close") {
            actions.close();
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
