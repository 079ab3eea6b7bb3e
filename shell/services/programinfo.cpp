// What the controller tells about the running instance: the presence file that other programs
// of the maker read, the mode texts, the user name, and the built-in file packs.
#include "core/services/shellservices.h"

#include "core/containers/tdynamictext.h"
#include "core/diag/swallowed.h"
#include "core/general/pagevariables.h"
#include "core/general/textcodecs.h"
#include "core/io/tio.h"
#include "core/native/makerpages.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "platform/sys/files.h"
#include "platform/sys/folders.h"
#include "platform/sys/host.h"
#include "platform/sys/paths.h"
#include "platform/sys/process.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/formhelpers.h"
#include "toolkit/forms/virtualform.h"

#include <array>

namespace tolvex {

namespace {

// Nothing sets the duplicate flag at start-up, so no instance counts as one.
constexpr bool duplicateinstance = false;

// The program's built-in file packs; this build carries none.
const std::array<std::string, 3>& filepacks() {
    static const std::array<std::string, 3> packs;
    return packs;
}

int64_t handleof(tobjectex* form) {
    auto* f = dynamic_cast<tvirtualform*>(form);
    // Gives 0 for a null pointer, for a form of another class and for a form without a window, so
    // callers need no tests of their own.
    return f != nullptr && f->handle() != nullptr ? int64_t(f->handle()->nativeid()) : 0;
}

} // namespace

// One letter for each state. "N" stands in only when none of the first three applies, so an
// installed and linked program gives "IL" and a plain linked one "NL".
std::string tpg::modeletters() {
    std::string letters;
    if (restricted) letters += 'R';
    if (isinstalled) letters += 'I';
    if (isportable) letters += 'P';
    if (letters.empty()) letters = "N";
    if (duplicateinstance) letters += 'D';
    if (!hostlink.empty()) letters += 'L';
    return letters;
}

// The same choices as modeletters in words, joined by " + ". Both go into the presence file, so a
// state added to one belongs in the other as well.
std::string tpg::modetext() {
    std::string text;
    auto add = [&](const char* word) {
        if (!text.empty()) text += " + ";
        text += captiontext(word);
    };
    if (restricted) add("restricted");
    if (isinstalled) add("installed");
    if (isportable) add("portable");
    // Tested before the words below are added; otherwise a linked program that is none of the
    // three would lose its "normal".
    if (text.empty()) add("normal");
    if (duplicateinstance) add("duplicate");
    if (!hostlink.empty()) add("linked");
    return text;
}

// Gathers the facts about this instance as named values and saves them in one go. The result of
// the save is not looked at and exceptions end here, so a failed write does not disturb the
// caller.
void tpg::writeinfover() {
    try {
        tdynamictext info;
        info.setint("infover", 1);
        info.set("namehard", "Tolvex");
        info.set("name", programname);
        info.set("title", apptitle);
        info.set("description", productdescription);
        // The program's real path stands in when no name has been set.
        info.set("exename", exename.empty() ? plat::sys::exepath() : exename);
        info.set("mode", modetext());
        info.set("modestate", modeletters());
        info.set("version", productversion);
        info.set("category", "Accessories");
        info.set("basefolder", pagefolders().basefolder);
        std::string root;
        makerfoldercreate("", false, root);
        info.set("rootfolder", root);
        // The name is joined on without a separator, so root has to end in one.
        info.set("filesfolder", root + "Files\\");
        info.set("webpage", makerpageaddress(2));
        info.set("publisher", "Orvel Vavuzeruvuz");
        info.set("webname", "tolvex");
        info.set("codename", "qvd");
        info.set("switch", activeswitch);
        info.set("switchval", switchargument);
        info.setbool("readwrite", datawritable);
        info.setbool("canwrite", maywrite);
        // The field holds 32 bits: a size of 3000000000 is written as 2147483647 and a negative
        // one as 0.
        info.setint("filesize", int32_t(std::clamp<int64_t>(exesize, 0, INT32_MAX)));
        info.setint("id", int32_t(apphandle));
        info.setint("app.id", int32_t(apphandle));
        // The two ids tell readers which windows belong to this instance. When the front form is
        // the main form itself, the second id is written as 0 and not repeated.
        const int64_t formid = handleof(mainpages);
        const int64_t frontid = handleof(mainform());
        info.setint("form.id", int32_t(formid));
        info.setint("form2.id", int32_t(frontid != formid ? frontid : 0));
        std::string text = info.gettext(), error;
        getio()->savefile(presencefile, text, error);
    } catch (...) {
        swallowed();
    }
}

std::string tpg::username() {
    try {
        const std::string name = plat::sys::username();
        // A name of 16 or more bytes is dropped whole and not cut short; 15 is the longest that
        // comes through.
        return name.size() >= 16 ? std::string() : name;
    } catch (...) {
        swallowed();
        return {};
    }
}

bool hasfilepacks() {
    // Where data can't be written, the packs count as absent, so nothing is compared or unpacked.
    if (!datawritable) return false;
    for (const std::string& pack : filepacks())
        if (!pack.empty()) return true;
    return false;
}

bool tpg::filepacksoutdated() {
    if (!hasfilepacks()) return false;
    std::string version;
    getio()->loadsnippet("ver", version);
    // Any difference counts, not just a lower number, so going back to an earlier program version
    // also asks for unpacking.
    return version != productversion;
}

int tpg::unpackfiles(std::string& error, std::vector<std::string>* failures) {
    error = "Unexpected error";
    int result = 0;
    try {
        if (hasfilepacks()) {
            std::string folder;
            makerfoldercreate("", true, folder);
            for (const std::string& pack : filepacks()) {
                if (pack.empty()) continue;
                // The pack is a shared constant, so the extraction is given a copy of its own.
                std::string data = pack;
                int written = 0, entries = 0;
                // Each file in its kind's folder, title-cased, existing files kept, going on
                // after a failure.
                result = getio()->extractarchive(data, folder, written, entries, 2 | 4 | 8, nullptr, failures, error)
                             ? 1
                             : 0;
            }
        }
        // The version is stored whatever the extraction returned, so the comparison in
        // filepacksoutdated is against the last attempt and not the last success.
        getio()->savesnippet("ver", productversion);
    } catch (...) {
        swallowed();
    }
    return result;
}

// Asks for a place, copies the running program there and offers to start the copy. Cancelling the
// file dialog ends it without a message.
void tpg::savecopy() {
    try {
        const std::string program = plat::sys::exepath();
        if (program.empty()) { // the program file lies outside the drive the system sees
            showerror(captiontext("Task failed"));
            return;
        }
        // The first time, the dialog opens in the program's own folder; later it opens where the
        // user last went.
        if (copyfolder.empty()) copyfolder = plat::sys::parentfolder(program);
        const std::string formats = safecaptiontext("program") + " (exe)";
        tmisc* misc = getmisc();
        // A failed copy shows the error and asks again, so the loop ends only on success, on
        // cancel or by an exception.
        for (;;) {
            std::string path = copyfolder + plat::sys::lastelement(program), entry;
            if (!savefiledialog(nullptr, formats, makerfolder(""), path, entry, "")) return;
            // Remembered before the copy is tried, so the next round opens in the folder just
            // chosen even if the copy failed.
            copyfolder = plat::sys::parentfolder(path);
            // The copy is a program: it gets the execute bits, and runs by argument vector
            // because the desktop opener starts no programs.
            if (plat::sys::copyfile(program, path, true) && plat::sys::setexecutable(path)) {
                // Without the dialog service no question can be asked, and the copy is saved but
                // not started.
                if (misc != nullptr && misc->askyescancel(nullptr, escapemarkup("Run copy") + "?")) {
                    // A starter that has been set takes the place of the normal process start.
                    if (copystarter)
                        copystarter(path);
                    else
                        plat::sys::startprogram(plat::sys::nativepath(path), {});
                }
                return;
            }
            showerror(captiontext("Task failed"));
        }
    } catch (...) {
        swallowed();
        showerror(escapemarkup("Task failed"));
    }
}

// Runs unpackfiles on the user's behalf and reports the outcome. With ask false the question is
// skipped, but the result is still shown.
void tpg::unpackfilesasked(tobjectex* anchor, bool ask) {
    try {
        tmisc* misc = getmisc();
        if (misc == nullptr) return;
        if (ask) {
            // Without a data root the files go below the user's data folder: name it as it is.
            const std::string target = isinstalled || isportable
                                           ? captiontext("orvel vavuzeruvuz") + " > " + captiontext("files")
                                           : escapemarkup(plat::sys::nativepath(makerfolder("Files\\")));
            if (!misc->askyescancel(anchor,
                                    escapemarkup("Unpack the built-in support files to") + "\r\n" + target + " ?"))
                return;
        }
        std::string error;
        std::vector<std::string> failures;
        if (unpackfiles(error, &failures) == 0) {
            std::string list;
            for (const std::string& line : failures)
                list += line + "\r\n";
            // Failures of single files are listed one to a line. With none recorded, the general
            // error text takes their place so that the page isn't blank.
            if (failures.empty()) list = escapemarkup(error);
            misc->notcopiedpage(anchor, captiontext("files not unpacked"), list);
        } else {
            misc->shownote(anchor, escapemarkup("Task successful"));
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
