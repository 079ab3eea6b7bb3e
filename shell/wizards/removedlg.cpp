/*
 * Walks the user through removal in three steps and deletes what setup or a plain run put on disk.
 * prepare() works out the folders, the program files and the page texts from the program's mode;
 * buttonclick() moves between steps and calls remove() when leaving step 1. An installed program
 * is removed line by line from its manifest, while other modes delete known program files and,
 * when ticked, the content folder. Paths read from records pass a check of their real place before
 * they are deleted, and the records must be read before they go themselves.
 */
#include "shell/wizards/removedlg.h"

#include "core/diag/swallowed.h"
#include "core/general/numbers.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/general/textsplit.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "imaging/transfer/imagedata.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/sys/files.h"
#include "platform/sys/folders.h"
#include "platform/sys/links.h"
#include "platform/sys/paths.h"
#include "shell/wizards/installrecords.h"
#include "shell/wizards/wizardmarkup.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"

#include <algorithm>

namespace tolvex {

namespace {

// "Tolvex.exe" gives "Tolvex"; a name with no dot, or with its last dot at the front, comes back
// unchanged.
std::string withoutextension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The tail must be given in lower case, since just the text is lowered before they are compared.
bool endswithtext(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && lowercase(text.substr(text.size() - tail.size())) == tail;
}

std::string special(plat::sys::specialfolder which) {
    return plat::sys::getspecialfolder(which);
}

// The folders entries live in: the menu, the desktop and the autostart folder.
bool inentryfolder(const std::string& path) {
    using sf = plat::sys::specialfolder;
    // The parent folder has to equal one of the three exactly, so a file in a sub-folder of the
    // menu does not qualify. An unset folder is skipped.
    for (sf which : {sf::startmenu, sf::desktop, sf::startup}) {
        const std::string folder = special(which);
        if (!folder.empty() &&
            plat::sys::parentfolder(reallocation(path)) == plat::sys::withbackslash(plat::sys::resolvedpath(folder)))
            return true;
    }
    return false;
}

} // namespace

// The ini record is what marks a folder as an installation; the program file itself is not looked
// for.
bool isinstallation(const std::string& folder) {
    return plat::sys::fileexists(plat::sys::withbackslash(folder) + recordssubfolder + "installed.ini");
}

// Folders that must not be wiped as a whole. The tests after the scratch check compare for
// equality, so a folder below the home folder is not protected by that alone. What cannot be
// resolved counts as protected.
bool isprotectedfolder(const std::string& folder) {
    using sf = plat::sys::specialfolder;
    if (inscratchfolder(folder)) return true;
    const std::string where = plat::sys::withbackslash(plat::sys::resolvedpath(folder));
    // "c:\" has three characters, so the length test covers drive roots.
    if (where.empty() || where == "\\" || where.size() <= 3) return true; // a drive's root
    for (sf which :
         {sf::home, sf::appdata, sf::desktop, sf::documents, sf::pictures, sf::music, sf::startmenu, sf::startup}) {
        const std::string base = special(which);
        if (!base.empty() && where == plat::sys::withbackslash(plat::sys::resolvedpath(base))) return true;
    }
    const std::string autostart = plat::sys::resolvedpath(special(sf::startup));
    if (!autostart.empty()) {
        const std::string bare = plat::sys::withbackslash(autostart);
        if (where == plat::sys::parentfolder(bare.substr(0, bare.size() - 1))) return true; // the config base
    }
    return false;
}

tremovedlg::tremovedlg(tvirtualform* owner) : twizardpage(owner) {
    // Steps run from 0 to 2, matching page0 to page2 and the caption arrays in nextcaption().
    laststep = 2;
}

tremovedlg::~tremovedlg() = default;

tremovedlg* tremovedlg::create(tvirtualform* form, const std::string& caption) {
    try {
        auto* dialog = tvirtualcontrol::create<tremovedlg>(form);
        if (dialog != nullptr) dialog->build(caption);
        return dialog;
    } catch (...) {
        swallowed();
        return nullptr;
    }
}

void tremovedlg::build(const std::string& caption) {
    if (!buildpage(caption.empty() ? captiontext("&remove") : caption, "Removal Wizard")) return;
    // The values and page sources must be in place before the first step is shown, because
    // panemarkup() reads them.
    prepare();
    showstep(0);
}

void tremovedlg::prepare() {
    try {
        values.clear();
        programfiles.clear();
        // The program ships no setup picture: the removal shows its built-in stand-in, the setup
        // gear blinking.
        std::string blinking;
        makeblinkicon(builtinicon("*setup32*"), 750, blinking);
        pictureelement = wizardpicture(blinking);
        // The folders by the program's mode.
        if (isinstalled || isportable) {
            basefolder = plat::sys::withbackslash(dataroot.empty() ? plat::sys::parentfolder(exename) : dataroot);
            supportfolder = basefolder + makername + "\\";
            recordsfolder = basefolder + recordssubfolder;
            installfolder = basefolder;
        } else {
            std::string maker;
            makerfoldercreate("", false, maker);
            maker = plat::sys::withbackslash(maker);
            basefolder = maker + "Accessories\\";
            supportfolder = maker;
            recordsfolder = maker + "System\\Critical\\Installed\\";
            installfolder = maker;
        }
        // Stays empty when the program is not installed or the file cannot be loaded; the lookups
        // below then fall back to built-in values.
        tdynamictext records;
        if (isinstalled) {
            tio io;
            io.quiet = true;
            std::string text, error;
            if (io.loadfile(recordsfolder + "installed.ini", text, error)) records.settext(text);
        }
        const std::string product = productname.empty() ? "Tolvex" : productname;
        std::string name = records.get("name");
        values.set("name", titlecase(name.empty() ? product : name));
        const std::string version = records.get("version");
        values.set("version", version.empty() ? "3.00.24100" : version);
        const std::string title = records.get("title");
        values.set("title", title.empty() ? values.get("name") + " v" + values.get("version") : title);
        const std::string runexe = records.get("runexe");
        // Reduced to the bare file name because remove() and recordedentries() put basefolder in
        // front of it.
        values.set("runexe", plat::sys::lastelement(runexe.empty() ? exename : runexe));
        values.set("installfolder", installfolder);
        values.set("supportfolder", supportfolder);
        values.set("wipefolder2", "");
        if (isinstalled)
            for (const std::string& line : readrecordlines(recordsfolder + "installed.lst")) {
                // Just the file name is taken from a recorded line and placed in the base folder,
                // so a line "d:\old\Tolvex.exe" stands for Tolvex.exe in basefolder. The list
                // therefore cannot lead deletion to another folder. Files that are gone and
                // repeated names are left out.
                const std::string file = basefolder + plat::sys::lastelement(line);
                if (isprogramfile(file) && plat::sys::fileexists(file) &&
                    std::find(programfiles.begin(), programfiles.end(), file) == programfiles.end())
                    programfiles.push_back(file);
            }
        // Leaves at least one program, so shortcut records are looked up even when the list is
        // missing or empty.
        if (programfiles.empty()) programfiles.push_back(basefolder + product + ".exe");
        std::vector<std::string> options;
        tpg* pg = getpg();
        // Both wordings use the same field name, so takeformvalues() and remove() need not know
        // which was shown.
        if (pg != nullptr && !isinstalled && pg->modeletters().find('N') != std::string::npos) {
            options = {"[[input type=checkbox name=wipefolder2 value=1 $checked.wipefolder2$]]Remove all Orvel "
                       "Vavuzeruvuz' programs and content on your Start Menu from the above folder.",
                       ""};
        } else {
            options = {"[[input type=checkbox name=wipefolder2 value=1 $checked.wipefolder2$]]Remove Accompanying "
                       "Orvel Vavuzeruvuz' Content",
                       "",
                       "[[b]]Important:[[/b]] Accompanying Content is shared between Orvel Vavuzeruvuz' programs and "
                       "will result in these programs being reset to their original default state. All user entered "
                       "data and settings will be lost.",
                       ""};
        }
        std::vector<std::string> verify{"Verify Information",
                                        "$title$ is about to be removed from the following folder:",
                                        "[[img src=\"http://*/folder.tep\"]]$link.installfolder$", ""};
        // The options end in an empty line, which sets them apart from the closing sentence.
        verify.insert(verify.end(), options.begin(), options.end());
        verify.push_back("Click \"Remove\" to proceed.");
        pagesources.clear();
        pagesources.set("page0", wizardsource({"Active Instances",
                                               "$title$ is about to be removed from your computer, before proceeding "
                                               "please ensure any active instances are closed.",
                                               "", "Click \"Next\" to continue."}));
        pagesources.set("page1", wizardsource(verify));
        pagesources.set("page2", wizardsource({"Removal Complete", "$title$ has been removed from your computer.", "",
                                               "Click \"Finish\" to close."}));
    } catch (...) {
        swallowed();
    }
}

std::string tremovedlg::expandvariables(const std::string& markup) {
    return expandwizardvariables(markup, values);
}

std::string tremovedlg::panemarkup(const std::string& name) {
    // The last step is 2, so the pane is given a count of 3.
    if (name == "left") return wizardpane(step, laststep + 1, values, pictureelement);
    return wizardstep(pagesources.get(name), values, pictureelement);
}

void tremovedlg::takeformvalues() {
    takefields({"wipefolder2"});
}

void tremovedlg::nextcaption(std::string& caption, std::string& hint, int& backlast) {
    // Indexed by step without a check, so a further step needs an entry in both arrays.
    static const char* const captions[] = {"next", "remove", "finish"};
    static const char* const hints[] = {"Next step", "Remove software from your computer", "Close"};
    caption = captiontext(captions[step]) + (step == 0 ? " >" : "");
    hint = hints[step];
    backlast = 1;
}

std::string tremovedlg::pagecaption() {
    return captiontext("Remove") + " " + values.get("title");
}

void tremovedlg::buttonclick(tobjectex* sender) {
    try {
        if (sender == cancelbutton) {
            actions.close();
        } else if (sender == backbutton) {
            showstep(step - 1);
        } else if (sender == nextbutton) {
            if (step == 1) {
                // The tick must be taken over before remove() runs, because the choice to wipe
                // content is read from values.
                takeformvalues();
                // On failure the wizard stays on step 1 with its buttons enabled again, and the
                // user can try once more.
                if (remove()) {
                    showstep(2);
                    // The last step closes the program by itself after a minute.
                    if (nextbutton != nullptr) nextbutton->setcountdown(60);
                }
            } else if (step == 2) {
                actions.close();
            } else {
                showstep(step + 1);
            }
        }
    } catch (...) {
        swallowed();
    }
}

bool tremovedlg::inscratchfolder(const std::string& path) {
    return tolvex::inscratchfolder(path);
}

bool tremovedlg::isprogramfile(const std::string& path) {
    return isprogramfilein(path, basefolder);
}

// The scratch folder is ruled out first and overrides the rest. Otherwise a path must lie below
// the support folder, or be a program file directly in the base folder. The support folder itself
// does not pass, as liesinside() leaves out the folder itself unless told otherwise.
bool tremovedlg::maydelete(const std::string& path) {
    if (inscratchfolder(path)) return false;
    return liesinside(path, supportfolder) || (isprogramfile(path) && liesinside(path, basefolder));
}

void tremovedlg::removeshortcuts(const std::string& programfile) {
    // Records carry the program's name without its ending: for "Tolvex.exe" they are
    // Tolvex.startup, Tolvex.desktop and Tolvex.startmenu.
    const std::string record = recordsfolder + withoutextension(plat::sys::lastelement(programfile));
    // Only desktop entries in the desktop's own folders go: a record could name any file.
    auto deleteentry = [](const std::string& file) {
        if (endswithtext(file, ".desktop") && plat::sys::fileexists(file) && inentryfolder(file))
            plat::sys::deletefile(file);
    };
    for (const std::string& line : readrecordlines(record + ".startup"))
        deleteentry(line);
    // The record goes after its lines have been used; without it the entries could no longer be
    // found.
    plat::sys::deletefile(record + ".startup");
    for (const std::string& line : readrecordlines(record + ".desktop"))
        deleteentry(line);
    plat::sys::deletefile(record + ".desktop");
    for (const std::string& line : readrecordlines(record + ".startmenu")) {
        deleteentry(line);
        // The menu's own folder stays; a sub-folder of it goes once empty.
        const std::string folder = plat::sys::parentfolder(line);
        const std::string menu = special(plat::sys::specialfolder::startmenu);
        // The menu folder itself is kept because liesinside() is called without allowing the
        // folder itself.
        if (!menu.empty() && liesinside(folder, menu)) plat::sys::removefolder(folder);
    }
    plat::sys::deletefile(record + ".startmenu");
}

// Collects the entries named in the records so that manifest lines can be matched against them. It
// has to run before removeshortcuts(), which deletes those records.
std::vector<std::string> tremovedlg::recordedentries() {
    std::vector<std::string> entries;
    for (const std::string& program : programfiles) {
        const std::string record = recordsfolder + withoutextension(plat::sys::lastelement(program));
        for (const char* kind : {".startup", ".desktop", ".startmenu"})
            for (const std::string& line : readrecordlines(record + kind))
                entries.push_back(line);
    }
    // The uninstall entry has no record of its own, so its place is worked out from the run file.
    entries.push_back(tmisc::uninstallentryfile(basefolder + values.get("runexe")));
    return entries;
}

// Decides whether one manifest line may be deleted. The order counts: dot elements and the scratch
// folder are refused outright, then the install folder and what lies in it is accepted, and
// outside it just recorded entries, the command link and the link's folder can pass.
bool tremovedlg::maydeleterecorded(const std::string& line, const std::vector<std::string>& entries) {
    if (line.find("\\..\\") != std::string::npos || line.find("\\.\\") != std::string::npos) return false;
    if (inscratchfolder(line)) return false;
    if (liesinside(line, installfolder, true)) return true;
    // Being recorded is not enough: the entry must also really lie in the menu, desktop or
    // autostart folder.
    if (std::find(entries.begin(), entries.end(), line) != entries.end()) return inentryfolder(line);
    const std::string link = commandlinkfile();
    if (!link.empty() && line == link) {
        const std::string target = plat::sys::symboliclinktarget(link);
        // A plain file in the link's place may go. A symbolic link may go if it points to one of
        // this installation's programs, so a link to another installation stays.
        return !plat::sys::issymboliclink(link) ||
               std::find(programfiles.begin(), programfiles.end(), target) != programfiles.end();
    }
    // The command link's folder, when setup made it: removed only when empty.
    return !link.empty() && line == plat::sys::parentfolder(link);
}

bool tremovedlg::removebymanifest(std::string& error) {
    const std::string manifest = recordsfolder + manifestname;
    const std::vector<std::string> lines = readrecordlines(manifest);
    // Taken while the shortcut records still exist; the approval of lines below depends on it.
    const std::vector<std::string> entries = recordedentries();
    std::vector<std::string> files, folders;
    refused.clear();
    // Lines are sorted before the first deletion, so approval is judged on an untouched disk.
    // Looking at the last character is valid because readrecordlines() drops empty lines.
    for (const std::string& line : lines) {
        if (!maydeleterecorded(line, entries)) {
            refused.push_back(line);
            continue;
        }
        (line.back() == '\\' ? folders : files).push_back(line);
    }
    // Shortcuts go before the listed files, since the manifest may name the very records they are
    // read from.
    for (const std::string& program : programfiles)
        removeshortcuts(program);
    // The separate link test lets a link go even when its target has already been deleted. The
    // manifest is held back until this loop is done.
    for (const std::string& file : files)
        if (file != manifest && (plat::sys::pathexists(file) || plat::sys::issymboliclink(file)))
            plat::sys::deletefile(file);
    for (const char* record : {"installed.ini", "installed.lst"})
        plat::sys::deletefile(recordsfolder + record);
    plat::sys::deletefile(manifest);
    // When wiping fails the method ends here, and the listed folders are not removed.
    if (texttoint(values.get("wipefolder2")) != 0 && !removecontent(error)) return false;
    // Folders newest first, each only when empty.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        plat::sys::removefolder(*it);
    plat::sys::removefolder(installfolder);
    // The approved lines have been deleted by now; a refused one still turns the result into a
    // failure that names it.
    if (!refused.empty()) {
        error = "refused to delete";
        for (const std::string& line : refused)
            error += " \"" + line + "\"";
        return false;
    }
    return true;
}

bool tremovedlg::removecontent(std::string& error) {
    // Content that is already gone counts as success.
    if (!plat::sys::folderexists(supportfolder)) return true;
    if (isprotectedfolder(supportfolder)) {
        error = "Protected Folder";
        return false;
    }
    // The callback answers true for a folder that must be kept. The install folder is exempt from
    // the installation test, or its own record would shield it. A result other than 0 is treated
    // as failure.
    const int left = plat::sys::deletetree(supportfolder, [this](const std::string& folder) {
        // Other installations lie inside the maker folder of a plain run: each keeps its own.
        return isprotectedfolder(folder) || (folder != installfolder && isinstallation(folder));
    });
    if (left != 0) {
        error = "Task failed";
        return false;
    }
    return true;
}

bool tremovedlg::remove() {
    // The fallback message, used when a step fails or throws without setting its own.
    std::string error = "Task failed";
    bool ok = false;
    // Keeps a second click from starting removal again while it runs; both ways out switch the
    // buttons back on.
    enablebuttons(false);
    try {
        // Tested before the first change, so a refusal here leaves the disk as it was.
        if (inscratchfolder(basefolder) || inscratchfolder(supportfolder)) {
            actions.protectedbox(captiontext("protected folder"));
            enablebuttons(true);
            lasterror = "Protected Folder";
            return false;
        }
        if (tmisc* misc = getmisc()) misc->uninstallentry("", "", basefolder + values.get("runexe"), "", 0);
        const std::string marker = supportfolder + "System\\Critical\\Settings\\" + programname + ".menu";
        if (isinstalled) {
            ok = removebymanifest(error);
            if (maydelete(marker)) plat::sys::deletefile(marker);
        } else {
            // Shortcuts go first because their records may lie in the content folder, which
            // removecontent() can wipe further down.
            for (const std::string& program : programfiles)
                if (maydelete(program) && isprogramfile(program)) removeshortcuts(program);
            for (const std::string& program : programfiles)
                if (maydelete(program) && plat::sys::fileexists(program)) plat::sys::deletefile(program);
            if (maydelete(marker)) plat::sys::deletefile(marker);
            // Without the tick this is a success at once and removecontent() is not called.
            ok = texttoint(values.get("wipefolder2")) == 0 || removecontent(error);
            // In a plain run the base folder lies inside the install folder, so it has to go
            // first.
            plat::sys::removefolder(basefolder);
            plat::sys::removefolder(installfolder);
        }
    } catch (...) {
        swallowed();
        ok = false;
    }
    // lasterror is cleared on success, so text left in error by an earlier step does not show up
    // as a failure.
    lasterror = ok ? "" : error;
    if (!ok) actions.notice(captiontext("uninstallation failed") + " - " + error);
    enablebuttons(true);
    return ok;
}

} // namespace tolvex
