// Opening a packed document: its record archive goes into the viewer's internal folder and the
// start page is opened from there.
#include "pageviewer/viewer/pageviewer.h"

#include "core/containers/tdynamictext.h"
#include "core/diag/swallowed.h"
#include "core/general/parseurl.h"
#include "net/web/virtualfiles.h"
#include "toolkit/forms/virtualform.h"

namespace tolvex {

namespace {

// The index page of the root folder, else its one file; empty when neither is there.
std::string startpageof(const tvirtualfiles& files) {
    // The fixed order decides when both names exist: index.html wins over index.htm.
    for (const char* name : {"index.html", "index.htm"})
        if (files.fileexists(std::string("/") + name)) return name;
    const int root = files.findfolder("/");
    const tvirtualfolder* folder = root >= 0 ? files.folder(root) : nullptr;
    if (folder == nullptr) return {};
    std::string only;
    int count = 0;
    // The count covers slots, so free ones are skipped. The name kept is that of the last used
    // slot, which is harmless because it is returned only when exactly one was found; two or more
    // files give an empty name.
    for (int i = 0; i < folder->count(); ++i) {
        if (!folder->inuse(i)) continue;
        only = folder->filename(i);
        ++count;
    }
    return count == 1 ? only : std::string();
}

} // namespace

// A start file named in the settings overrides the one passed in. An exception ends the opening
// quietly, with the fields set up to that point left as they are.
void tpageviewer::loadpack(const std::string& archive, const std::string& start, bool setstart,
                           tdynamictext* settings) {
    try {
        startfile = start;
        if (settings != nullptr) {
            const std::string given = settings->get("exestartfile");
            if (!given.empty()) startfile = given;
            const struct {
                const char* name;
                uint8_t tpageviewer::*option;
            } options[] = {{"exeindex", &tpageviewer::exeindex}, {"execopy", &tpageviewer::execopy},
                           {"exemsg", &tpageviewer::exemsg},     {"exesave", &tpageviewer::exesave},
                           {"exeexport", &tpageviewer::exeexport}, {"exesize", &tpageviewer::exesize},
                           {"exeprint", &tpageviewer::exeprint}};
            for (const auto& o : options) this->*o.option = settings->getbool(o.name) ? 1 : 0;
            packtitle = safefilename(settings->get("exetitle"), false);
        }
        // The frame depends on exesize, so this has to come after the settings are read.
        if (form != nullptr) form->fixedframe = exesize != 0 ? 0 : 1;
        std::string error;
        // Files of an earlier document would otherwise remain beside the new ones.
        internalfiles->clear();
        internalfiles->beginload();
        internalfiles->loadarchive(archive, error);
        internalfiles->endload();
        // The star can be resolved only now, since the search looks at the files just loaded. When
        // it finds no page the address below ends at the folder itself.
        if (startfile == "*") startfile = startpageof(*internalfiles);
        const std::string address = "http://*/internalfolder/" + startfile;
        navigate(address);
        if (setstart) {
            homeaddress = address;
            indexaddress = "http://*/internalfolder/";
            offerhome = offerindex = 1;
            layouttoolbar();
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
