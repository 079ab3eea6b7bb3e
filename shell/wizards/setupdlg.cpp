/*
 * Copies the program into a folder the user picks and records what it made there. prepare() fills
 * the values table and the page sources; each page shown is expanded from that table, and the tick
 * boxes and the browse command write the user's choices back into it. Next on the options step
 * runs install(), which makes the records folder before it writes a program file, then adds the
 * entries and the command link. Its helpers note what they made in createdfolders and
 * writtenfiles, and install() copies both lists into the manifest at the end, after a failure too.
 */
#include "shell/wizards/setupdlg.h"

#include "core/diag/swallowed.h"
#include "core/general/lines.h"
#include "core/general/parseurl.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/sys/files.h"
#include "platform/sys/folders.h"
#include "platform/sys/links.h"
#include "platform/sys/paths.h"
#include "shell/wizards/installrecords.h"
#include "shell/wizards/licensetext.h"
#include "shell/wizards/wizardmarkup.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/forms/virtualform.h"

namespace tolvex {

namespace {

std::vector<std::string> licencelines() {
    std::vector<std::string> lines{"Licence Agreement"};
    for (const std::string& line : splitlines(licensetext()))
        lines.push_back(line);
    return lines;
}

// Only the last dot counts, and a dot at position 0 belongs to the name: "a.b.exe" gives "a.b",
// while ".profile" stays whole.
std::string withoutextension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

tsetupdlg::tsetupdlg(tvirtualform* owner) : twizardpage(owner) {
    // Steps count from 0, so 4 means five pages, and the left pane counts from "1 of 5" to "5 of
    // 5".
    laststep = 4;
}

tsetupdlg::~tsetupdlg() = default;

tsetupdlg* tsetupdlg::create(tvirtualform* form, const std::string& caption) {
    try {
        auto* dialog = tvirtualcontrol::create<tsetupdlg>(form);
        if (dialog != nullptr) dialog->build(caption);
        return dialog;
    } catch (...) {
        swallowed();
        return nullptr;
    }
}

void tsetupdlg::build(const std::string& caption) {
    // When the page can't be built nothing is prepared or shown, but create() still returns the
    // object.
    if (!buildpage(caption.empty() ? captiontext("&setup") : caption, "Setup Wizard")) return;
    if (stepviewer != nullptr)
        stepviewer->oncommand = [this](tpageviewer* viewer, std::string& text) { pagecommand(viewer, text); };
    // The page sources must be filled before the first step is shown, since panemarkup() reads
    // them.
    prepare();
    showstep(0);
}

void tsetupdlg::prepare() {
    try {
        values.clear();
        // Bytes that were set beforehand are kept; the running program's own file is read only
        // when there are none.
        if (programbytes.empty()) {
            tio io;
            std::string error;
            io.loadfile(exename, programbytes, error);
        }
        const std::string name = productname.empty() ? "Tolvex" : productname;
        values.set("name", name);
        values.set("version", "3.00.24100");
        values.set("startmenu", "1");
        values.set("desktop", "1");
        values.set("run", "1");
        values.set("title", name + " v" + values.get("version"));
        values.set("installfolder", programfilesfolder() + safefilename(name, false) + "\\");
        values.set("id", safefilename(name, false));
        // Program size plus 500000 bytes, in fixed point with four decimals: 1500000 bytes give
        // 2000000, stored as 20000000000. The cast comes first so that the sum and the product are
        // worked out in 64 bits.
        const int64_t space = (int64_t(programbytes.size()) + 500000) * 10000;
        values.set("spacerequired", tmisc::sizetext(true, space));
        values.set("spaceavailable", "");
        values.setcurrency("space", space);
        values.setcurrency("spacefree", 0);
        if (values.get("name").empty()) values.set("name", captiontext("untitled"));
        if (values.get("version").empty()) values.set("version", "1");
        if (values.get("title").empty()) values.set("title", values.get("name") + " v" + values.get("version"));
        for (const char* key : {"startmenu", "desktop", "run"})
            if (values.get(key).empty()) values.set(key, "0");
        fileset.clear();
        // The key is the file name and the value its bytes, which is the form install() loops
        // over.
        fileset.set(values.get("name") + ".exe", programbytes);
        installfolder = values.get("installfolder");
        recordsfolder = installfolder + recordssubfolder;
        pictureelement = wizardpicture("");
        // The position in this list is the step number, and the first string of each page is its
        // heading. Tags are written with double square brackets, which wizardsource() turns into
        // angle brackets; names between dollar signs stay in the source until the page is shown.
        const std::vector<std::vector<std::string>> steps{
            {"Previous Versions",
             "$title$ is about to be setup on your computer, before proceeding please ensure any previous "
             "versions - if any - are closed.",
             "", "Click \"Next\" to continue."},
            licencelines(),
            {"Destination Folder",
             "$title$ will be setup in the folder:", "[[img src=\"http://*/folder.tep\"]]$view.installfolder$", "",
             "[[dot]]Space required: $spacerequired$", "[[dot]]Space available: $spaceavailable$", "",
             "$Browse$ to select and/or create an alternative destination folder.", "", "Click \"Next\" to contintue."},
            {"Options", "[[input type=checkbox name=desktop value=1 $checked.desktop$]]Add Desktop Shortcut",
             "[[input type=checkbox name=startmenu value=1 $checked.startmenu$]]Add Start Menu Shortcut", "",
             "Click \"Setup\" to proceed."},
            {"Setup Complete", "$title$ is setup on your computer.", "",
             "[[input type=checkbox name=run value=1 $checked.run$]]Run $title$", "", "Click \"Finish\" to close."},
        };
        pagesources.clear();
        for (size_t i = 0; i < steps.size(); ++i)
            pagesources.set("page" + std::to_string(i), wizardsource(steps[i]));
    } catch (...) {
        swallowed();
    }
}

// Has a side effect that callers rely on: it refreshes the free space of the chosen folder in
// values. panemarkup() and install() pass an empty text just for that.
std::string tsetupdlg::expandvariables(const std::string& markup) {
    const std::string folder = values.get("installfolder");
    const int64_t freebytes = freespace ? freespace(folder) : tmisc::diskfree(folder);
    values.setcurrency("spacefree", freebytes);
    values.set("spaceavailable", tmisc::sizetext(true, freebytes));
    return expandwizardvariables(markup, values);
}

std::string tsetupdlg::panemarkup(const std::string& name) {
    expandvariables(""); // the free space, fresh for each page
    if (name == "left") return wizardpane(step, laststep + 1, values, pictureelement);
    return wizardstep(pagesources.get(name), values, pictureelement);
}

void tsetupdlg::takeformvalues() {
    takefields({"desktop", "startmenu", "run"});
}

void tsetupdlg::nextcaption(std::string& caption, std::string& hint, int& backlast) {
    struct nextrow {
        const char* caption;
        const char* hint;
    };
    // Indexed by the step, so a new step needs a row here, a page in prepare() and a higher
    // laststep.
    static const nextrow rows[] = {{"next", "Next step"},
                                   {"i agree", "Accept license agreement and continue"},
                                   {"next", "Next step"},
                                   {"setup", "Setup software on your computer"},
                                   {"finish", "Close"}};
    const nextrow& row = rows[step];
    // The arrow goes only on the two plain "next" captions, not on "i agree", "setup" or "finish".
    caption = captiontext(row.caption) + (step == 0 || step == 2 ? " >" : "");
    hint = row.hint;
    // Back works on steps 1 to 3. On step 4 the files are already installed, so there is no way
    // back to the options.
    backlast = 3;
}

std::string tsetupdlg::pagecaption() {
    return captiontext("setup") + " " + values.get("title");
}

void tsetupdlg::pagecommand(tpageviewer*, std::string& text) {
    try {
        const std::string command = lowercase(text);
        // Emptied for every command, including those that are not handled here.
        text.clear();
        if (command != "browse") return;
        std::string folder = values.get("installfolder");
        const bool chosen = actions.choosefolder ? actions.choosefolder(folder) : askfolder(this, folder);
        if (!chosen || folder.empty()) return;
        // Paths are made by plain joining, as in installfolder + name, so the folder must end in a
        // backslash.
        values.set("installfolder", plat::sys::withbackslash(folder));
        // Shows the same step again, so that the new folder and its free space appear on the page.
        showstep(step);
    } catch (...) {
        swallowed();
    }
}

// Next has three meanings: step 3 installs, step 4 starts the program if wanted and closes, and
// the other steps just move on.
void tsetupdlg::buttonclick(tobjectex* sender) {
    try {
        if (sender == cancelbutton) {
            if (actions.ask(escapemarkup("Cancel setup?"))) actions.close();
        } else if (sender == backbutton) {
            showstep(step - 1);
        } else if (sender == nextbutton) {
            if (step == 3) {
                showstep(3);
                // The ticks must be in values before install() runs, as it reads "desktop" and
                // "startmenu" from there. If it fails, the wizard stays on this step and the user
                // can choose again.
                takeformvalues();
                if (install()) showstep(4);
            } else if (step == 4) {
                takeformvalues();
                const std::string program = installfolder + values.get("runexe");
                // An empty "runexe" would leave program as the bare folder path, so the name is
                // tested as well as the file.
                if (values.getint("run") != 0 && !values.get("runexe").empty() && plat::sys::fileexists(program))
                    actions.start(program, {});
                actions.close();
            } else {
                showstep(step + 1);
            }
        }
    } catch (...) {
        swallowed();
    }
}

// Two cases: what isprogramfilein() accepts must lie inside the install folder, and everything
// else must lie below the one subfolder named here. install() skips a file that is refused, while
// writefile() fails on it.
bool tsetupdlg::maywritefile(const std::string& path) {
    if (isprogramfilein(path, installfolder)) return liesinside(path, installfolder);
    return liesinside(path, installfolder + "Orvel Vavuzeruvuz\\");
}

bool tsetupdlg::makefolders(const std::string& folder, std::string& error) {
    // Each folder made here goes into the manifest, the outermost first, once the records
    // folder exists to hold it.
    std::vector<std::string> missing;
    for (std::string f = plat::sys::withbackslash(folder); !f.empty() && !plat::sys::folderexists(f);) {
        missing.push_back(f);
        // The final backslash is cut off first so that the parent is one level up. A root that is
        // its own parent ends the loop below.
        const std::string up = plat::sys::parentfolder(f.substr(0, f.size() - 1));
        if (up == f) break;
        f = up;
    }
    // The search above has to come before this call, because afterwards none of the folders is
    // missing.
    if (!plat::sys::createfolder(folder)) {
        error = "Failed to create folder \"" + folder + "\"";
        return false;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        createdfolders.push_back(*it);
    return true;
}

bool tsetupdlg::writefile(const std::string& path, std::string data, std::string& error) {
    // Tested before any folder is made, so a refused path leaves nothing behind on the disk.
    if (!maywritefile(path)) {
        error = "Task failed";
        return false;
    }
    if (!makefolders(plat::sys::parentfolder(path), error)) return false;
    tio io;
    io.quiet = true;
    if (!io.savefile(path, data, error)) return false;
    // Reached only after a successful save, so a file that could not be written is not listed.
    writtenfiles.push_back(path);
    return true;
}

// Makes a shortcut to the program, then a record file whose content is the shortcut's path. For
// "tool.exe" and ".desktop" the record is "tool.desktop" in the records folder. Failures here
// don't stop the installation.
void tsetupdlg::makeentry(const std::string& folder, const std::string& program, const std::string& record) {
    if (folder.empty() || !plat::sys::folderexists(folder) || !plat::sys::fileexists(program)) return;
    const std::string entry = plat::sys::withbackslash(folder) + entryfilename(program);
    // Must be asked before the shortcut is made: an entry that was there already is not added to
    // writtenfiles, though its record is still written.
    const bool existed = plat::sys::fileexists(entry);
    if (tmisc* misc = getmisc()) misc->makeshortcut(entry, program, "", "");
    if (!plat::sys::fileexists(entry)) return;
    if (!existed) writtenfiles.push_back(entry);
    std::string error;
    writefile(recordsfolder + withoutextension(plat::sys::lastelement(program)) + record, entry, error);
}

// Puts the command link in place without replacing anything that isn't recognised as an earlier
// one. If something else holds the place, linkleft is set, and install() then changes the last
// page to say so.
void tsetupdlg::makecommandlink(const std::string& program) {
    linkleft = false;
    const std::string link = commandlinkfile();
    if (link.empty()) return;
    const std::string folder = plat::sys::parentfolder(link);
    // Links are handled first because only a link has a target name to compare. The folder of the
    // target doesn't matter, so a link to a copy installed elsewhere is replaced too.
    if (plat::sys::issymboliclink(link)) {
        // Only a link to an installed program file of the same name is replaced.
        if (plat::sys::lastelement(plat::sys::symboliclinktarget(link)) != plat::sys::lastelement(program)) {
            linkleft = true;
            return;
        }
        plat::sys::deletefile(link);
    } else if (plat::sys::pathexists(link)) {
        linkleft = true;
        return;
    }
    std::string error;
    // A folder that can't be made just means no link; the error stays local and the installation
    // still counts as done.
    if (!plat::sys::folderexists(folder) && !makefolders(folder, error)) return;
    if (plat::sys::makesymboliclink(program, link)) writtenfiles.push_back(link);
}

bool tsetupdlg::install() {
    std::string error;
    bool ok = false;
    createdfolders.clear();
    writtenfiles.clear();
    // Taken from values again, because browsing changes only that table, and both maywritefile()
    // and the records path depend on this member.
    installfolder = plat::sys::withbackslash(values.get("installfolder"));
    recordsfolder = installfolder + recordssubfolder;
    try {
        expandvariables("");
        // Both amounts are in the same fixed point, so they compare directly. Nothing has been
        // written yet at this point.
        if (values.getcurrency("space") > values.getcurrency("spacefree")) {
            error = "Out of disk space";
        } else {
            enablebuttons(false);
            // The records folder comes before the program files, so that an installation that
            // stops halfway still has a place for its manifest.
            ok = makefolders(installfolder, error) && makefolders(recordsfolder, error);
            // Written a first time before the files, and again at the end, when "runexe" is known.
            ok = ok && writefile(recordsfolder + "installed.ini", values.gettext(), error);
            std::string runprogram;
            for (int i = 0; ok && i < fileset.vars().count(); ++i) {
                const std::string name = fileset.vars().nameat(i);
                // Any folder part of the name is dropped, so each file lands directly in the
                // install folder.
                const std::string target = installfolder + plat::sys::lastelement(name);
                if (!maywritefile(target)) continue;
                const std::string* data = fileset.vars().valueref(i);
                ok = writefile(target, data != nullptr ? *data : std::string(), error);
                // Files that are not programs are finished here; the executable mark, the list and
                // the menu entry are for programs only.
                if (!ok || !isprogramfilein(target, installfolder)) continue;
                plat::sys::setexecutable(target);
                ok = putfirstinlist(recordsfolder + "installed.lst", target, error);
                if (!ok) break;
                // This list isn't saved through writefile(), so it has to be added by hand.
                writtenfiles.push_back(recordsfolder + "installed.lst");
                if (values.getint("startmenu") != 0)
                    makeentry(plat::sys::getspecialfolder(plat::sys::specialfolder::startmenu), target, ".startmenu");
                // The first program installed is the one to run, unless "runexe" names another
                // that exists in the folder.
                if (runprogram.empty()) runprogram = target;
            }
            if (ok) {
                const std::string named = installfolder + plat::sys::lastelement(values.get("runexe"));
                if (!values.get("runexe").empty() && plat::sys::fileexists(named)) runprogram = named;
                if (!runprogram.empty() && plat::sys::fileexists(runprogram)) {
                    if (tmisc* misc = getmisc()) {
                        const std::string entry = tmisc::uninstallentryfile(runprogram);
                        const bool existed = plat::sys::fileexists(entry);
                        misc->uninstallentry(values.get("name"), values.get("version"), runprogram, "/remove", 1);
                        if (!existed && plat::sys::fileexists(entry)) writtenfiles.push_back(entry);
                    }
                    // Set before the second save of installed.ini, which stores it, and read by
                    // buttonclick() to start the program on Finish.
                    values.set("runexe", plat::sys::lastelement(runprogram));
                    if (values.getint("desktop") != 0)
                        makeentry(plat::sys::getspecialfolder(plat::sys::specialfolder::desktop), runprogram,
                                  ".desktop");
                    makecommandlink(runprogram);
                }
                ok = writefile(recordsfolder + "installed.ini", values.gettext(), error);
            }
        }
    } catch (...) {
        swallowed();
        ok = false;
        if (error.empty()) error = "Task failed";
    }
    // What was written is recorded even when the installation stopped halfway.
    if (plat::sys::folderexists(recordsfolder)) {
        // Folders go in before the files, in the order they were made, and the manifest names
        // itself last.
        for (const std::string& folder : createdfolders)
            addtomanifest(recordsfolder, folder);
        for (const std::string& file : writtenfiles)
            addtomanifest(recordsfolder, file);
        addtomanifest(recordsfolder, recordsfolder + manifestname);
    }
    lasterror = ok ? "" : error;
    if (!ok) actions.notice(captiontext("installation failed") + " - " + error);
    enablebuttons(true);
    if (ok && linkleft) {
        std::vector<std::string> lines{"Setup Complete",
                                       "$title$ is setup on your computer.",
                                       "",
                                       "[[input type=checkbox name=run value=1 $checked.run$]]Run $title$",
                                       "",
                                       "The command link ~/.local/bin/tolvex is a file of your own and was left as it "
                                       "is.",
                                       "",
                                       "Click \"Finish\" to close."};
        // Replaces the source of the last page before buttonclick() shows it, so the note about
        // the link appears there.
        pagesources.set("page4", wizardsource(lines));
    }
    return ok;
}

} // namespace tolvex
