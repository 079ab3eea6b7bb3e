// The viewer as the program's open, save-as and select-folder dialogs: the file-format list of
// the name bar, pointing the dialog at a path, the typed name and the check of a choice.
#include "pageviewer/viewer/pageviewer.h"

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/general/textsplit.h"
#include "platform/sys/files.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/text/virtualbasetext.h"
#include "toolkit/text/virtualdroplist.h"

#include <algorithm>

namespace tolvex {

namespace {

// The parts of an entry between its first "(" and the following ")", split at ";".
std::vector<std::string> formatparts(const std::string& entry) {
    // "Pictures (png;jpg)" gives "png" and "jpg". Without "(" there are no parts, and without ")"
    // the rest of the entry counts.
    const size_t open = entry.find('(');
    if (open == std::string::npos) return {};
    const size_t close = entry.find(')', open + 1);
    const std::string inner = entry.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    return splitfields(inner, ';');
}

// Control bytes and " * < > ? | may stand in no path.
bool holdsbadpathbyte(const std::string& text) {
    // The colon and both slashes are let through, since whole paths are checked here as well as
    // names. The cast keeps bytes from 128 up from looking like control bytes.
    return std::any_of(text.begin(), text.end(), [](char ch) {
        const unsigned char c = static_cast<unsigned char>(ch);
        return c < 32 || c == 127 || std::string_view("\"*<>?|").find(ch) != std::string_view::npos;
    });
}

} // namespace

// May be called repeatedly: a handler that is already assigned is left alone, and a control that
// was still null earlier is wired on a later call. Both controls report to editchanged, which
// tells them apart by pointer.
void tpageviewer::wirenamebar() {
    if (nameedit != nullptr && !nameedit->onchanged.assigned())
        nameedit->onchanged = notifyof<&tpageviewer::editchanged>(this);
    if (auto* list = dynamic_cast<tvirtualdropliststatic*>(formatlist); list != nullptr && !list->onpick.assigned())
        list->onpick = notifyof<&tpageviewer::editchanged>(this);
}

// The format list shows the selected entry.
void tpageviewer::showformat() {
    if (auto* list = dynamic_cast<tvirtualdropliststatic*>(formatlist)) list->setitemindex(formatindex);
}

// Takes one entry per line, ended by LF or CR LF. Empty lines are left out of both formats and the
// shown items, so formatindex means the same entry in each.
void tpageviewer::setformatlist(const std::string& text) {
    formats.clear();
    std::string items;
    for (std::string line : splitfields(text, '\n')) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        formats.push_back(line);
        items += line + "\r\n";
    }
    formatindex = formats.empty() ? -1 : 0;
    wirenamebar();
    if (auto* list = dynamic_cast<tvirtualdropliststatic*>(formatlist)) list->setitems(items);
    showformat();
}

std::string tpageviewer::typedname() const {
    return nameedit != nullptr ? nameedit->gettext() : nameedittext;
}

void tpageviewer::setnametext(const std::string& text) {
    nameedittext = text;
    // A change of the edit can lead through nameeditchanged and setfilepath back to here, so an
    // equal text is not written again.
    if (nameedit != nullptr && nameedit->gettext() != text) nameedit->settext(text);
}

std::string tpageviewer::selectedformat() const {
    return formatindex >= 0 && formatindex < static_cast<int>(formats.size()) ? formats[size_t(formatindex)] : "";
}

// Looks for the exact entry first. If the selected entry still differs from the name, letter case
// aside, the file's extension decides: "C:\x\shot.PNG" selects the first entry listing "png". A
// dot in a folder name or at the very end gives no extension, and the selection stays.
void tpageviewer::selectformat(const std::string& name, const std::string& filename) {
    for (size_t i = 0; i < formats.size(); ++i)
        if (formats[i] == name) {
            formatindex = static_cast<int>(i);
            showformat();
            break;
        }
    if (lowercase(selectedformat()) == lowercase(name)) return;
    std::string full;
    fulladdress(filename, full);
    const size_t dot = full.rfind('.');
    const size_t cut = full.find_last_of("/\\");
    if (dot != std::string::npos && (cut == std::string::npos || dot > cut) && dot + 1 < full.size())
        selectformatbyext(full.substr(dot + 1));
}

void tpageviewer::selectformatbyext(const std::string& extension) {
    const std::string target = lowercase(extension);
    for (size_t i = 0; i < formats.size(); ++i) {
        const std::vector<std::string> parts = formatparts(formats[i]);
        if (std::any_of(parts.begin(), parts.end(), [&](const std::string& p) { return lowercase(p) == target; })) {
            formatindex = static_cast<int>(i);
            showformat();
            return;
        }
    }
}

// True when the entry allows a single extension, as "(png)" does, but not for "(png;jpg)" or
// "(*)". setfilepath then strips the extension from the shown name and selectedfile puts it back.
bool tpageviewer::formatisfixedname() const {
    const std::vector<std::string> parts = formatparts(selectedformat());
    return parts.size() == 1 && !parts[0].empty() && parts[0][0] != '*';
}

// Takes the first extension of the entry in lower case and without its dot: "(.TXT;.log)" gives
// "txt".
std::string tpageviewer::selectedextension() const {
    const std::string entry = selectedformat();
    const size_t open = entry.find('(');
    if (open == std::string::npos) return "";
    const size_t end = entry.find_first_of(");", open + 1);
    std::string ext = entry.substr(open + 1, end == std::string::npos ? std::string::npos : end - open - 1);
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    return lowercase(ext);
}

std::string tpageviewer::formatmask() const {
    if (!showformats) return "*";
    // "(png;JPG)" becomes "*.png;*.jpg;", and an entry without usable parts becomes "*".
    std::string mask;
    for (const std::string& part : formatparts(selectedformat())) {
        if (part.empty()) continue;
        mask += part == "*" ? "*;" : "*." + lowercase(part) + ";";
    }
    return mask.empty() ? "*" : mask;
}

std::string tpageviewer::currentfolder() const {
    if (!isfolderaddress(currentaddressvalue)) return "";
    std::string full;
    fulladdress(currentaddressvalue, full);
    return full;
}

std::string tpageviewer::selectedfile() const {
    const std::string folder = currentfolder(), name = typedname();
    if (folder.empty() || name.empty()) return "";
    // Nothing is put between folder and name, so the folder has to end in its separator:
    // "C:\Pics\" and "cat" under "(png)" give "C:\Pics\cat.png".
    return folder + name + (formatisfixedname() ? "." + selectedextension() : "");
}

// Splits the path into the folder to show and the name for the edit. A path that is empty, not
// local or cannot be opened leads to "*", while one with forbidden characters falls back to the
// current folder and the typed name.
void tpageviewer::setfilepath(const std::string& path) {
    try {
        std::string folder, name, full, normal;
        fulladdress(path, full);
        normaladdress(path, normal);
        if (path.empty() || path == "*" || path == "*/" || !canopen(path) || addresskind(normal) != 2) {
            folder = "*";
        } else {
            const size_t cut = full.find_last_of("/\\");
            folder = full.substr(0, cut + 1);
            name = full.substr(cut + 1);
            if (formatisfixedname()) name = name.substr(0, name.find('.'));
            if (holdsbadpathbyte(folder) || holdsbadpathbyte(name)) folder.clear(), name.clear();
        }
        // A path that ends in its folder keeps the name already typed, less any path before it, so
        // changing folders does not lose it.
        if (name.empty()) {
            const std::string typed = typedname();
            const size_t cut = typed.find_last_of("*/\\");
            name = cut == std::string::npos ? typed : typed.substr(cut + 1);
        }
        if (folder.empty()) folder = currentfolder().empty() ? "*" : currentfolder();
        if (!canopen(folder + name)) folder = "*", name.clear();
        wirenamebar();
        setnametext(name);
        if (lowercase(folder) != lowercase(currentfolder()))
            navigate(folder);
        else
            ++opencount;
    } catch (...) {
        swallowed();
    }
}

void tpageviewer::editchanged(tobjectex* control) {
    if (control != nullptr && control == nameedit) nameeditchanged();
    if (control != nullptr && control == formatlist) formatlistchanged();
}

void tpageviewer::nameeditchanged() {
    try {
        const std::string typed = typedname();
        // A name without a slash stays as typed; one with a slash is taken as a path and moves the
        // dialog there.
        if (typed.find_first_of("/\\") != std::string::npos) setfilepath(typed);
    } catch (...) {
        swallowed();
    }
}

void tpageviewer::formatlistchanged() {
    try {
        // The index must be taken over first, because selectedfile and formatmask both work from
        // the selected entry.
        if (auto* list = dynamic_cast<tvirtualdropliststatic*>(formatlist)) formatindex = list->itemindex();
        const std::string file = selectedfile();
        if (!file.empty()) setfilepath(file);
        if (showformats) navigate(currentaddressvalue);
    } catch (...) {
        swallowed();
    }
}

// With accept unset, and no acceptonclick, a valid choice is just recorded in dialogresult: 2 for
// a folder, 3 for a file. Accepting also applies the existence and replace checks and closes the
// dialog. Each refusal returns with dialogresult at 0 and the dialog still open. When both kinds
// may be chosen, the folder wins.
bool tpageviewer::checkchoice(bool accept) {
    dialogresult = 0;
    accept = accept || acceptonclick;
    const bool folders = choosefolder;
    if (!folders && !choosefile) return false;
    const std::string choice = folders ? currentfolder() : selectedfile();
    if (choice.empty()) return false;
    if (holdsbadpathbyte(choice)) {
        showerror(captiontext("bad name"));
        return false;
    }
    const bool exists = folders ? plat::sys::folderexists(choice) : plat::sys::fileexists(choice);
    if (accept && mustexist && !exists) {
        showerror(captiontext("not found"));
        return false;
    }
    if (accept && confirmreplace && exists && !(folders ? askreplacefolder(choice) : askreplacefile(choice, true)))
        return false;
    dialogresult = folders ? 2 : 3;
    if (accept && form != nullptr) form->endmodal(1);
    return true;
}

void tpageviewer::acceptchoice() {
    activatelink(choosefolder ? currentfolder() : selectedfile(), true);
}

void tpageviewer::openbuttonfolder(const std::string& usertext) {
    if (!usertext.empty() && canopen(usertext)) navigate(usertext);
}

} // namespace tolvex
