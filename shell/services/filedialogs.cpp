// The program's own file dialogs (a framework dialog with the favourite folders beside a file
// viewer), their ready-made variants and the system open dialog over them.
#include "core/services/filedialogs.h"

#include "core/containers/tdynamicvars.h"
#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "pageviewer/favourites/pageviewerfavs.h"
#include "pageviewer/viewer/pageviewer.h"
#include "shell/services/imageformattable.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/pages/virtualpagevsplit.h"

#include <vector>

namespace tolvex {

namespace {

const char folderglyph[] =
    "T3F00K00)300WAu8)xVb))))V7CQ~00000000000000000000000000000000000000000000089000008QA99900PQQQQ108QQQQA00PQA99999"
    "QAaaaaCPAaaaaC8AaaaaC09aaaaC009999900000000000000000000000000000000#";

std::function<bool(bool, const std::string&, std::string&)>& filedialoganswer() {
    static std::function<bool(bool, const std::string&, std::string&)> answer;
    return answer;
}

bool answered(bool save, const std::string& formats, std::string& path) {
    const auto& answer = filedialoganswer();
    return answer ? answer(save, formats, path) : false;
}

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
    static_cast<tpageviewer*>(viewer)->acceptchoice();
}

struct commonfolderbutton {
    tpageviewer* viewer = nullptr;
    std::string folder;
};

void commonfolderclicked(void* data, tobjectex*) {
    auto* button = static_cast<commonfolderbutton*>(data);
    button->viewer->openbuttonfolder(button->folder);
}

enum class dialogkind { open, saveas, folder };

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
        const tpoint scroll = scrolls != nullptr && !path.empty() ? scrolls->getpoint(path) : tpoint{};
        const bool folder = request.kind == dialogkind::folder;
        // Outlives the dialog, whose button points at it.
        commonfolderbutton common{nullptr, addbackslash(request.commonfolder)};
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
        common.viewer = viewer;
        if (!request.commonfolder.empty())
            d.addbuttonhandled(captiontext("common &folder"), folderglyph, "Goto " + common.folder, 0,
                               {commonfolderclicked, &common});
        d.autosizeflag = 0;
        d.enteraccepts = 0;
        d.splitbody(false, false);
        if (d.split != nullptr && d.split->firstpane != nullptr && d.split->secondpane != nullptr) {
            auto* favs = new tpageviewerfavs(&d, viewer);
            d.split->firstpane->embed(favs);
            favs->fillheight = 1;
            d.split->secondpane->embed(viewer);
        } else if (tvirtualpage* body = d.bodypage()) {
            body->embed(viewer);
        }
        viewer->fillheight = 1;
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
        if (!folder) viewer->selectformat(entry, path);
        viewer->setfilepath(path);
        const bool accepted = anchor != nullptr ? d.executeat(anchor, 600, 400) : d.executeat(nullptr, 750, 500);
        if (!accepted) return false;
        const std::string chosen = folder ? viewer->currentfolder() : viewer->selectedfile();
        if (chosen.empty()) return false;
        path = chosen;
        if (!folder) entry = viewer->selectedformat();
        if (misc != nullptr) {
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
    if (filedialoganswer()) return answered(false, formats, path);
    return owndialog(anchor, {dialogkind::open, formats, commonfolder, leaveout}, path, entry);
}

bool saveasdialog(tvirtualcontrol* anchor, const std::string& formats, bool confirmreplace,
                  const std::string& commonfolder, std::string& path, std::string& entry, const std::string& leaveout) {
    if (filedialoganswer()) return answered(true, formats, path);
    dialogrequest request{dialogkind::saveas, formats, commonfolder, leaveout};
    request.confirmreplace = confirmreplace;
    return owndialog(anchor, request, path, entry);
}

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
    std::string entry;
    return owndialog(anchor, request, folder, entry);
}

bool askfolder(tvirtualcontrol* anchor, std::string& folder) {
    return selectfolderdialog(anchor, true, "", folder, "", true);
}

bool choosefavfolder(tvirtualcontrol* anchor, std::string& folder) {
    if (folderanswer()) return folderanswered(true, folder);
    tmisc* misc = getmisc();
    return misc != nullptr && misc->choosefavfolder(anchor, folder);
}

void setfolderdialoganswer(std::function<bool(bool favourite, std::string& folder)> answer) {
    folderanswer() = std::move(answer);
}

bool openpicturedialog(tvirtualcontrol* anchor, std::string& path) {
    try {
        std::string filter, formats;
        picturefilterlist(true, false, filter, "|", "|", "");
        filtertoformatlist(filter, formats);
        tmisc* misc = getmisc();
        std::string entry = misc != nullptr ? misc->lastpictureformat : "";
        if (entry.empty()) {
            // The All Pictures line the first time.
            const std::string all = safecaptiontext("all pictures") + " (";
            const size_t at = formats.find(all);
            if (at != std::string::npos) entry = formats.substr(at, formats.find('\r', at) - at);
        }
        if (!opendialog(anchor, formats, makerfolder("Files\\Pictures\\"), path, entry, "")) return false;
        if (misc != nullptr) misc->lastpictureformat = entry;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool opencursordialog(tvirtualcontrol* anchor, std::string& path) {
    std::string entry;
    const std::string formats = safecaptiontext("all cursors") + " (ico;cur;ani)\r\n" +
                                safecaptiontext("animated cursor") + " (ani)\r\n" + safecaptiontext("cursor") +
                                " (cur)\r\n" + safecaptiontext("icon") + " (ico)";
    return opendialog(anchor, formats, makerfolder("Files\\Cursors\\"), path, entry, "");
}

bool systemopendialog(const std::string&, const std::string& filter, std::string& path, int filterindex,
                      const std::string& initialfolder) {
    try {
        // The filter's name and mask pairs as the format lines of our own dialog.
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t bar = filter.find('|'); bar != std::string::npos; bar = filter.find('|', start)) {
            parts.push_back(filter.substr(start, bar - start));
            start = bar + 1;
        }
        if (start < filter.size()) parts.push_back(filter.substr(start));
        std::string formats, entry;
        for (size_t i = 0; i + 1 < parts.size(); i += 2) {
            const std::string line = parts[i] + " (" + parts[i + 1] + ")";
            formats += (formats.empty() ? "" : "\r\n") + line;
            if (int(i / 2) + 1 == filterindex) entry = line;
        }
        const std::string& from = initialfolder.empty() ? path : initialfolder;
        const size_t cut = from.find_last_of("\\:");
        std::string chosen =
            cut == std::string::npos ? path : from.substr(0, cut + 1) + path.substr(path.find_last_of("\\:") + 1);
        if (!opendialog(nullptr, formats, "", chosen, entry, "") || chosen.empty()) return false;
        path = chosen;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

void tmisc::prunedialogscroll() {
    // The memory of scroll positions stays bounded.
    if (dialogscroll != nullptr && dialogscroll->count() > 4999) dialogscroll->clear();
}

void setfiledialoganswer(std::function<bool(bool save, const std::string& formats, std::string& path)> answer) {
    filedialoganswer() = std::move(answer);
}

} // namespace tolvex
