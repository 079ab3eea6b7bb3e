// The program's own file dialogs (a framework dialog with the favourite folders beside a file
// viewer), their ready-made variants and the system open dialog over them.
#include "core/services/filedialogs.h"

#include "core/containers/tdynamicvars.h"
#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/lines.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/general/windowhelpers.h"
#include "core/services/getters.h"
#include "core/services/messagepages.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "imaging/formats/virtualmoviebasic.h"
#include "imaging/loading/imagefiles.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "imaging/transfer/imagetransfer.h"
#include "pageviewer/favourites/pageviewerfavs.h"
#include "pageviewer/viewer/pageviewer.h"
#include "shell/services/imageformattable.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/dialogs/urldlg.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/errorbox.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/pages/virtualpagevsplit.h"

#include <vector>

namespace tolvex {

namespace {

const char folderglyph[] =
    "T3F00K00)300WAu8)xVb))))V7CQ~00000000000000000000000000000000000000000000089000008QA99900PQQQQ108QQQQA00PQA99999"
    "QAaaaaCPAaaaaC8AaaaaC09aaaaC009999900000000000000000000000000000000#";

// The slot is returned by reference, so the setter can replace the function and the dialogs can
// test it. While one is set, open and save requests go to it and no dialog is built.
std::function<bool(bool, const std::string&, std::string&)>& filedialoganswer() {
    static std::function<bool(bool, const std::string&, std::string&)> answer;
    return answer;
}

bool answered(bool save, const std::string& formats, std::string& path) {
    const auto& answer = filedialoganswer();
    return answer ? answer(save, formats, path) : false;
}

// A separate slot for folder requests, so that files and folders can be answered independently.
std::function<bool(bool, std::string&)>& folderanswer() {
    static std::function<bool(bool, std::string&)> answer;
    return answer;
}

bool folderanswered(bool favourite, std::string& folder) {
    const auto& answer = folderanswer();
    return answer ? answer(favourite, folder) : false;
}

// The accept button ends the run only for a valid choice, which the viewer checks.
void acceptclicked(void* viewer, tobjectex*) {
    // The button was registered with a tpageviewer pointer as its data, so the cast has to name
    // exactly that type.
    static_cast<tpageviewer*>(viewer)->acceptchoice();
}

// What the common folder button needs when it is clicked. The button holds the address of this
// record, so the record must stay put while the dialog runs.
struct commonfolderbutton {
    tpageviewer* viewer = nullptr;
    std::string folder;
};

void commonfolderclicked(void* data, tobjectex*) {
    auto* button = static_cast<commonfolderbutton*>(data);
    button->viewer->openbuttonfolder(button->folder);
}

enum class dialogkind { open, saveas, folder };

// Callers fill the first four fields by position, so their order must not change. The replace
// question applies to saving alone, and the last two flags to the folder dialog alone.
struct dialogrequest {
    dialogkind kind = dialogkind::open;
    std::string formats, commonfolder, leaveout;
    bool confirmreplace = true, listfiles = true, mustexist = true;
};

// The dialog with the favourites beside a viewer in its file-dialog preset. Path (a file, or the
// folder for the folder dialog) and entry change only when a valid choice was accepted.
bool owndialog(tvirtualcontrol* anchor, const dialogrequest& request, std::string& path, std::string& entry) {
    try {
        tmisc* misc = getmisc();
        tdynamicvars* scrolls = misc != nullptr ? misc->dialogscroll : nullptr;
        // Positions are remembered under the path chosen at the time, so a dialog opened on that
        // path again starts at the same scroll place. Without a memory or a path it starts at the
        // origin.
        const tpoint scroll = scrolls != nullptr && !path.empty() ? scrolls->getpoint(path) : tpoint{};
        const bool folder = request.kind == dialogkind::folder;
        // Outlives the dialog, whose button points at it.
        commonfolderbutton common{nullptr, addbackslash(request.commonfolder)};
        // Locals are destroyed in reverse order, so declaring the holder after the button's data
        // keeps that data alive until the holder is gone.
        tdialogowner holder;
        tvirtualdlg& d = *holder.dialog;
        d.setcaption(captiontext(folder ? "select folder" : request.kind == dialogkind::open ? "open" : "save as"));
        auto* viewer = tvirtualcontrol::create<tpageviewer>(&d);
        if (viewer == nullptr) return false;
        d.addbuttonhandled(captiontext(folder                             ? "&ok"
                                       : request.kind == dialogkind::open ? "&open"
                                                                          : "&save"),
                           dialogpicturetext(dialogpicture::ok), "Accept and process", 0, {acceptclicked, viewer});
        d.addbutton(captiontext("&cancel"), dialogpicturetext(dialogpicture::cancel), "Cancel and close", 7);
        // The viewer did not exist when the record was made. It is filled in here, before the
        // dialog runs and the button can be clicked.
        common.viewer = viewer;
        if (!request.commonfolder.empty())
            d.addbuttonhandled(captiontext("common &folder"), folderglyph, "Goto " + common.folder, 0,
                               {commonfolderclicked, &common});
        d.autosizeflag = 0;
        d.enteraccepts = 0;
        d.splitbody(false, false);
        // The favourites need both panes. When the split is not there the viewer takes the whole
        // body page, and the dialog still works without favourites.
        if (d.split != nullptr && d.split->firstpane != nullptr && d.split->secondpane != nullptr) {
            auto* favs = new tpageviewerfavs(&d, viewer);
            d.split->firstpane->embed(favs);
            favs->fillheight = 1;
            d.split->secondpane->embed(viewer);
        } else if (tvirtualpage* body = d.bodypage()) {
            body->embed(viewer);
        }
        viewer->fillheight = 1;
        // Preset 8 is the folder dialog, 7 opening and 6 saving. The request's own settings follow
        // the preset, so they are the last to be applied.
        viewer->setpreset(folder ? 8 : request.kind == dialogkind::open ? 7 : 6);
        viewer->excludemasks = request.leaveout;
        if (folder) {
            viewer->listfiles = request.listfiles;
            viewer->mustexist = request.mustexist;
        } else {
            if (request.kind == dialogkind::saveas) viewer->confirmreplace = request.confirmreplace;
            viewer->setformatlist(request.formats);
        }
        viewer->setscrollpos({scroll.x, scroll.y});
        // The folder dialog has no format list, so the entry is used for files alone.
        if (!folder) viewer->selectformat(entry, path);
        viewer->setfilepath(path);
        // The size depends on the anchor: 600 by 400 next to a control, 750 by 500 without one.
        const bool accepted = anchor != nullptr ? d.executeat(anchor, 600, 400) : d.executeat(nullptr, 750, 500);
        if (!accepted) return false;
        const std::string chosen = folder ? viewer->currentfolder() : viewer->selectedfile();
        // An accepted run with nothing chosen counts as cancelled, so callers can rely on a path
        // that is not empty after success.
        if (chosen.empty()) return false;
        path = chosen;
        if (!folder) entry = viewer->selectedformat();
        if (misc != nullptr) {
            // Pruning comes before storing; the other way round, a full memory would lose the
            // position just saved.
            misc->prunedialogscroll();
            if (misc->dialogscroll != nullptr) {
                const auto [x, y] = viewer->getscrollpos();
                misc->dialogscroll->setpoint(chosen, {x, y});
            }
        }
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace

bool opendialog(tvirtualcontrol* anchor, const std::string& formats, const std::string& commonfolder, std::string& path,
                std::string& entry, const std::string& leaveout) {
    // An installed answer takes over completely: it gets the formats and the path, while the
    // anchor, common folder, entry and left-out masks are not passed on. The entry therefore keeps
    // the caller's value.
    if (filedialoganswer()) return answered(false, formats, path);
    return owndialog(anchor, {dialogkind::open, formats, commonfolder, leaveout}, path, entry);
}

bool saveasdialog(tvirtualcontrol* anchor, const std::string& formats, bool confirmreplace,
                  const std::string& commonfolder, std::string& path, std::string& entry, const std::string& leaveout) {
    if (filedialoganswer()) return answered(true, formats, path);
    dialogrequest request{dialogkind::saveas, formats, commonfolder, leaveout};
    // The braces above stop at the left-out masks, so this flag would otherwise keep its default
    // of true.
    request.confirmreplace = confirmreplace;
    return owndialog(anchor, request, path, entry);
}

// Saving with the question before a file is replaced.
bool savefiledialog(tvirtualcontrol* anchor, const std::string& formats, const std::string& commonfolder,
                    std::string& path, std::string& entry, const std::string& leaveout) {
    return saveasdialog(anchor, formats, true, commonfolder, path, entry, leaveout);
}

bool selectfolderdialog(tvirtualcontrol* anchor, bool listfiles, const std::string& commonfolder, std::string& folder,
                        const std::string& leaveout, bool mustexist) {
    if (folderanswer()) return folderanswered(false, folder);
    dialogrequest request{dialogkind::folder, "", commonfolder, leaveout};
    request.listfiles = listfiles;
    request.mustexist = mustexist;
    // Needed just for the call, since the folder dialog neither reads nor changes the entry.
    std::string entry;
    return owndialog(anchor, request, folder, entry);
}

// Lists files beside the folders and accepts existing folders only, with no common folder button.
bool askfolder(tvirtualcontrol* anchor, std::string& folder) {
    return selectfolderdialog(anchor, true, "", folder, "", true);
}

bool choosefavfolder(tvirtualcontrol* anchor, std::string& folder) {
    // Shares the folder answer with selectfolderdialog; the true flag tells the function that a
    // favourite is being asked for.
    if (folderanswer()) return folderanswered(true, folder);
    tmisc* misc = getmisc();
    return misc != nullptr && misc->choosefavfolder(anchor, folder);
}

// An empty function brings the real dialogs back, since both callers test the slot before using
// it.
void setfolderdialoganswer(std::function<bool(bool favourite, std::string& folder)> answer) {
    folderanswer() = std::move(answer);
}

namespace {

// A chosen picture loaded into the caller's bitmap; a failed load is shown and fails.
bool loadchosen(plat::bitmap* bitmap, const std::string& path) {
    // Without a bitmap the caller wants just the path, so nothing is loaded and the choice counts
    // as a success.
    if (bitmap == nullptr) return true;
    std::string error;
    // The loader has a separate overload for enhanced bitmaps, and the static type here would
    // always pick the plain one.
    auto* enhanced = dynamic_cast<tbitmapenhanced*>(bitmap);
    if (enhanced != nullptr ? loadimagefile(enhanced, path, error) : loadimagefile(bitmap, path, error)) return true;
    showifnotok(error.empty() ? "Task failed" : error);
    return false;
}

// The format entry line of the list that begins with the caption and " (".
std::string entrystarting(const std::string& formats, const std::string& caption) {
    // The added " (" keeps a caption from matching a longer one that merely begins with it: "Icon"
    // does not find "Icon Set (ico)".
    const size_t at = formats.find(caption + " (");
    if (at == std::string::npos) return "";
    // Cuts at the end of the line. On the last line the search finds nothing and the resulting
    // huge count takes the rest of the text.
    return formats.substr(at, formats.find_first_of("\r\n", at) - at);
}

} // namespace

bool openpicturedialog(tvirtualcontrol* anchor, plat::bitmap* bitmap, std::string& path) {
    return openpicturedialogin(anchor, bitmap, makerfolder("Files\\Pictures\\"), path);
}

// The filter is built in its bar-separated form and converted to the lines the viewer shows. The
// format used last is shared by all picture dialogs through tmisc, so it carries over from one
// call to the next.
bool openpicturedialogin(tvirtualcontrol* anchor, plat::bitmap* bitmap, const std::string& commonfolder,
                         std::string& path) {
    try {
        std::string filter, formats;
        picturefilterlist(true, false, filter, "|", "|", "");
        filtertoformatlist(filter, formats);
        tmisc* misc = getmisc();
        std::string entry = misc != nullptr ? misc->lastpictureformat : "";
        // The All Pictures line the first time.
        if (entry.empty()) entry = entrystarting(formats, safecaptiontext("all pictures"));
        if (!opendialog(anchor, formats, commonfolder, path, entry, "")) return false;
        // Remembered before loading, so the format is kept even when the picture turns out to be
        // unreadable. The path has changed by then too.
        if (misc != nullptr) misc->lastpictureformat = entry;
        return loadchosen(bitmap, path);
    } catch (...) {
        swallowed();
        return false;
    }
}

// Offers a single format, so no last choice is remembered. As with pictures, a null bitmap means
// that only the path is wanted.
bool openicondialog(tvirtualcontrol* anchor, plat::bitmap* bitmap, std::string& path) {
    try {
        std::string entry;
        if (!opendialog(anchor, safecaptiontext("icon") + " (ico)", makerfolder("Files\\Cursors\\"), path, entry, ""))
            return false;
        return loadchosen(bitmap, path);
    } catch (...) {
        swallowed();
        return false;
    }
}

bool opencursordialog(tvirtualcontrol* anchor, std::string& path) {
    // Left empty, so no format is asked for by name.
    std::string entry;
    const std::string formats = safecaptiontext("all cursors") + " (ico;cur;ani)\r\n" +
                                safecaptiontext("animated cursor") + " (ani)\r\n" + safecaptiontext("cursor") +
                                " (cur)\r\n" + safecaptiontext("icon") + " (ico)";
    return opendialog(anchor, formats, makerfolder("Files\\Cursors\\"), path, entry, "");
}

bool openmusicdialog(tvirtualcontrol* anchor, std::string& path) {
    // Each pair is a caption key, put into the user's language below, and the extensions as the
    // viewer reads them. The order here is the order in the list.
    static const char* const entries[][2] = {
        {"all music", "(wav;wma;mp2;mp3;mp4;asf;au;aiff;mid;midi;rmi)"},
        {"all compressed", "(wma;mp2;mp3;mp4)"},
        {"all midi", "(mid;midi;rmi)"},
        {"wma", "(wma)"},
        {"mp3", "(mp3)"},
        {"mp4", "(mp4)"},
        {"wave", "(wav)"},
        {"midi", "(mid)"},
    };
    std::string formats;
    for (const auto& e : entries)
        formats += (formats.empty() ? "" : "\r\n") + safecaptiontext(e[0]) + " " + e[1];
    // No entry has that text, so the viewer selects the one that holds the path's extension.
    std::string entry = extractext(path, true);
    return opendialog(anchor, formats, makerfolder("Files\\Music\\"), path, entry, "");
}

namespace {

// The chosen file's real name; one typed without an extension takes the extension of the
// chosen entry (when it has a single one) or else the default, when that file exists.
std::string existingname(const std::string& chosen, const std::string& entry, const std::string& defaultext) {
    // A name with an extension is taken as typed, even when no such file exists; so is an existing
    // file that has none.
    if (!extractext(chosen, false).empty() || tmisc::fileexists(chosen)) return chosen;
    std::vector<std::string> candidates;
    // The last bracket is searched for because the caption itself may contain some. "Cursor (cur)"
    // gives "cur", while "(ico;cur;ani)" is passed over since it names no single extension.
    const size_t open = entry.rfind('(');
    if (open != std::string::npos) {
        const std::string inner = entry.substr(open + 1, entry.find(')', open) - open - 1);
        if (!inner.empty() && inner.find_first_of("*;|") == std::string::npos) candidates.push_back(inner);
    }
    std::string fallback = defaultext;
    // The default may come as ".txt" or "txt"; the dot is added again when the name is built.
    if (!fallback.empty() && fallback[0] == '.') fallback.erase(0, 1);
    if (!fallback.empty()) candidates.push_back(fallback);
    // The entry's extension is tried before the default, each in lower and then upper case, which
    // matters where file names are case-sensitive. For "notes" with "Text (txt)" that means
    // notes.txt, then notes.TXT.
    for (const std::string& ext : candidates)
        for (const std::string& form : {lowercase(ext), uppercase(ext)})
            if (tmisc::fileexists(chosen + "." + form)) return chosen + "." + form;
    // Nothing matched, so the caller gets the typed name and must expect that it may not exist.
    return chosen;
}

} // namespace

// Takes a bar-separated filter with a 1-based index and maps both onto opendialog, which works
// with lines of text. After a choice the chosen line is turned back into an index.
bool systemopendialogex(const std::string& defaultext, const std::string& filter, std::string& path, int& filterindex,
                        const std::string& initialfolder) {
    try {
        std::string list;
        filtertoformatlist(filter, list);
        // A filter without a bar holds no caption and pattern pair, so it yields no formats at
        // all.
        const std::vector<std::string> lines =
            filter.find('|') == std::string::npos ? std::vector<std::string>{} : splitlines(list);
        std::string formats, entry;
        for (size_t i = 0; i < lines.size(); ++i) {
            // An entry without patterns offers nothing to choose; the indexes still count it.
            if (lines[i].size() >= 2 && lines[i].compare(lines[i].size() - 2, 2, "()") == 0) continue;
            formats += (formats.empty() ? "" : "\r\n") + lines[i];
            // The index counts the skipped lines too: with an empty second entry, index 3 still
            // selects the third line although it is shown second. Only the low 16 bits are
            // compared.
            if (int(i) + 1 == (filterindex & 0xffff)) entry = lines[i];
        }
        // The initial folder replaces the path's own folder but keeps its file name: "C:\data\"
        // with "D:\x\a.txt" starts at "C:\data\a.txt". It must end in a backslash, because
        // everything after the last separator is cut off.
        const std::string& from = initialfolder.empty() ? path : initialfolder;
        const size_t cut = from.find_last_of("\\:");
        std::string chosen =
            cut == std::string::npos ? path : from.substr(0, cut + 1) + path.substr(path.find_last_of("\\:") + 1);
        if (!opendialog(nullptr, formats, "", chosen, entry, "") || chosen.empty()) return false;
        path = existingname(chosen, entry, defaultext);
        // With identical lines the last one wins, and with no match the caller's index stays as it
        // was.
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == entry) filterindex = int(i) + 1;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

// The index is passed by value here, so the format the user picked does not reach the caller.
bool systemopendialog(const std::string& defaultext, const std::string& filter, std::string& path, int filterindex,
                      const std::string& initialfolder) {
    return systemopendialogex(defaultext, filter, path, filterindex, initialfolder);
}

namespace {

// Writes the picture of the source (or the data) to the path; false with the error text.
bool writepicture(const timagesource& source, const std::string& data, const std::string& path, std::string& error) {
    // Sources are tried in order: clipboard or bitmap, then an animated object, then the raw data.
    // This text stays in place for an object of any other kind.
    error = "Unexpected error";
    if (source.clipboard || source.bitmap != nullptr) {
        auto* enhanced = dynamic_cast<tbitmapenhanced*>(source.bitmap);
        if (enhanced != nullptr) {
            // The extension alone decides how it is written.
            const std::string subformat = enhanced->info.subformat;
            // The bitmap belongs to the caller, so its subformat is put aside for the save and put
            // back afterwards, whether or not the save succeeded.
            enhanced->info.subformat.clear();
            const bool ok = saveimagefile(enhanced, path, error);
            enhanced->info.subformat = subformat;
            return ok;
        }
        // The clipboard's and a plain bitmap's pixels go through an enhanced bitmap, which can be
        // written in every format offered (a plain one only as BMP).
        tbitmapenhanced copy;
        if (source.clipboard) {
            if (!assignimage(&copy, timagesource::fromclipboard(), error)) return false;
        } else if (!assignimage(&copy, source.bitmap, error)) {
            return false;
        }
        resetaniminfo(copy.info);
        return saveimagefile(&copy, path, error);
    }
    if (auto* animated = dynamic_cast<tvirtualbitmapanimated*>(source.object)) {
        tbitmapenhanced frames;
        // The detailed reason is dropped in favour of the general text set below.
        std::string ignored;
        if (!imagefromobject(&frames, animated, true, false, ignored)) {
            error = "Task failed";
            return false;
        }
        frames.info.subformat.clear();
        return saveimagefile(&frames, path, error);
    }
    // An object that is not animated cannot be written here, and must not fall through to the
    // data, which belongs to a call without any source.
    if (source.object != nullptr) return false;
    return savedataasfile(data, path, error);
}

} // namespace

// The result and the saved flag say different things: cancelling returns true with saved false, a
// finished save returns true with saved true, and false means that an error was shown. Callers
// that need to know whether a file exists must look at saved.
bool saveimageas(tvirtualcontrol* anchor, const timagesource& source, bool& saved, std::string& path,
                 const std::string& data) {
    saved = false;
    std::string error = "Unexpected error";
    try {
        if (source.none() && data.empty()) {
            showerror(escapemarkup(error));
            return false;
        }
        auto* animated = dynamic_cast<tvirtualbitmapanimated*>(source.object);
        // The movie is present just for an animated object that has one; it decides whether the
        // "aan" format is offered.
        tvirtualmoviebasic* movie = animated != nullptr ? animated->movie() : nullptr;
        std::string filter, formats;
        picturefilterlist(false, true, filter, "|", "|", movie != nullptr ? "aan" : "");
        filtertoformatlist(filter, formats);
        // The entry consists of the extension in brackets with no caption, so the viewer starts
        // from the format that the path suggests.
        std::string entry = "(" + extractext(path, true) + ")";
        if (!savefiledialog(anchor, formats, "", path, entry, "")) return true;
        if (tmisc* misc = getmisc()) misc->prunedialogscroll();
        bool ok = false;
        // This format is written by the movie itself and not by the picture writer. The name can
        // still be typed when it was not offered, so a missing movie is checked and ends in "Task
        // failed".
        if (extractext(path, true) == "AAN") {
            error = "Task failed";
            ok = movie != nullptr && movie->savefile(path, "EAN", error);
        } else {
            ok = writepicture(source, data, path, error);
        }
        if (ok) {
            saved = true;
            return true;
        }
    } catch (...) {
        swallowed();
    }
    // Failed saves and exceptions both end here, so each is shown once. The text is escaped
    // because the error box reads markup.
    showerror(escapemarkup(error.empty() ? "Task failed" : error));
    return false;
}

// Loads the source file into a picture and hands that to saveimageas, which shows its own errors.
// The page at the end is for a source that is missing or cannot be read. Cancelling the save
// returns true here as well, and the saved flag is not passed on.
bool saveimagefileas(tvirtualcontrol* anchor, const std::string& source, std::string& path) {
    std::string error = "Task failed";
    try {
        if (!tmisc::fileexists(source)) {
            error = "File not found";
        } else {
            tbitmapenhanced picture;
            if (loadimagefile(&picture, source, error)) {
                bool saved = false;
                return saveimageas(anchor, &picture, saved, path, "");
            }
            // The loader may have cleared the text, so the general one is put back before it is
            // shown.
            if (error.empty()) error = "Task failed";
        }
    } catch (...) {
        swallowed();
    }
    showerrorpage(anchor, escapemarkup(error), true);
    return false;
}

bool openurldialog(std::string& address, std::string& content, int waitflag, int& code, std::string& status) {
    try {
        if (turldlg* dialog = geturldlg()) return dialog->run(address, content, waitflag, code, status, "");
    } catch (...) {
        swallowed();
    }
    // Reached when there is no dialog or when it threw, so the caller gets a definite code along
    // with the failure.
    code = 904;
    return false;
}

// The whole memory is emptied, not just its oldest entries: a count of 4999 is kept, 5000 is
// cleared. owndialog calls this before it stores a position, so the newest one survives.
void tmisc::prunedialogscroll() {
    // The memory of scroll positions stays bounded.
    if (dialogscroll != nullptr && dialogscroll->count() > 4999) dialogscroll->clear();
}

// Serves both opening and saving, told apart by the save flag. An empty function brings the real
// dialogs back.
void setfiledialoganswer(std::function<bool(bool save, const std::string& formats, std::string& path)> answer) {
    filedialoganswer() = std::move(answer);
}

} // namespace tolvex
