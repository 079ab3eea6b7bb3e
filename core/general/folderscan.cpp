/*
 * Reads one folder into parallel lists and builds text listings from them. scanfolderex splits the
 * mask into folder and file part, walks the folder's entries, filters them and passes the
 * survivors to addentry, which appends to the lists the caller gave. scanfolder and foldertext are
 * fronts for it without a limit. Lists are not cleared first, so results add to what they held,
 * and a scan that fails midway leaves the entries already taken.
 */
#include "core/general/folderscan.h"

#include "core/diag/swallowed.h"
#include "core/general/dates.h"
#include "core/general/generalroutines.h"
#include "core/general/textroutines.h"
#include "core/general/textsplit.h"
#include "platform/sys/datetime.h"
#include "platform/sys/files.h"
#include "platform/sys/find.h"

#include <algorithm>
#include <climits>

namespace tolvex {

namespace {

// One call adds one item to every list present, which keeps an index valid across them.
void addentry(const tfolderlists& lists, const std::string& folder, const plat::sys::findentry& e) {
    lists.names->push_back(e.name);
    if (lists.fullpaths) lists.fullpaths->push_back(folder + e.name);
    if (lists.sizes)
        lists.sizes->push_back(e.size < 0 || e.size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(e.size));
    if (lists.dostimes) {
        uint32_t dos = 0;
        plat::sys::datetimetodos(plat::sys::filetimetolocal(e.lastwrite), dos);
        lists.dostimes->push_back(static_cast<int32_t>(dos));
    }
    if (lists.attributes) lists.attributes->push_back(static_cast<int32_t>(e.attributes));
    if (lists.dates) lists.dates->push_back(getdates()->filetimetodate(e.lastwrite));
    if (lists.creation) lists.creation->push_back(e.lastwrite);
    if (lists.access) lists.access->push_back(e.lastwrite);
    if (lists.write) lists.write->push_back(e.lastwrite);
}

} // namespace

bool scanfolderex(const std::string& pathmask, const std::string& excludemask, int limit, int mode,
                  const tfolderlists& lists) {
    if (lists.names == nullptr) return false;
    try {
        const int cut = lastdelimiter("\\/", pathmask);
        if (cut == 0) return false;
        const std::string folder = copy(pathmask, 1, cut);
        std::string filemask = copyfrom(pathmask, cut + 1);
        if (trim(filemask).empty()) filemask = "*";
        if (!plat::sys::folderexists(folder)) return false;
        // An unknown mode is a success with nothing added, but only once the mask and folder have
        // passed the checks above.
        if (mode != 0 && mode != 1) return true;

        plat::sys::finder finder;
        plat::sys::findentry e;
        int taken = 0;
        // The disk is asked for everything and the mask list is applied per file below, since a
        // narrower search could miss sub-folders and further masks in the list.
        bool found = finder.first(folder + "*", 63, e);
        // A folder that cannot be read is not an empty one.
        if (!found && plat::sys::lasterror() != plat::sys::syserror::notfound &&
            plat::sys::lasterror() != plat::sys::syserror::none)
            return false;
        for (; found; found = finder.next(e)) {
            if (e.name == "." || e.name == "..") continue;
            const bool isfolder = (e.attributes & plat::sys::attrfolder) != 0;
            if (isfolder && mode == 0) continue;
            // Sub-folders skip both masks, so excludemask cannot hide them.
            if (!isfolder &&
                (!matchmasks(e.name, filemask) || (!excludemask.empty() && matchmasks(e.name, excludemask))))
                continue;
            addentry(lists, folder, e);
            // With a limit below 1 the count is not even kept and the scan runs to the end.
            if (limit >= 1 && ++taken >= limit) break;
        }
        finder.close();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool scanfolder(const std::string& pathmask, const std::string& excludemask, int mode, std::vector<std::string>* names,
                std::vector<std::string>* fullpaths, std::vector<int32_t>* sizes, std::vector<int32_t>* dostimes,
                std::vector<int32_t>* attributes, std::vector<double>* dates) {
    tfolderlists lists;
    lists.names = names;
    lists.fullpaths = fullpaths;
    lists.sizes = sizes;
    lists.dostimes = dostimes;
    lists.attributes = attributes;
    lists.dates = dates;
    return scanfolderex(pathmask, excludemask, 0, mode, lists);
}

std::string foldertext(const std::string& pathmask, bool fullpaths, bool sort) {
    try {
        std::vector<std::string> names, paths;
        names.reserve(5000);
        tfolderlists lists;
        // names is filled even when only paths are wanted, because the scan refuses to run without
        // it.
        lists.names = &names;
        if (fullpaths) lists.fullpaths = &paths;
        if (!scanfolderex(pathmask, "", 0, 0, lists)) return {};
        std::vector<std::string>& chosen = fullpaths ? paths : names;
        // Entries that differ only in case keep the order in which they were found.
        if (sort)
            std::stable_sort(chosen.begin(), chosen.end(),
                             [](const std::string& a, const std::string& b) { return lowercase(a) < lowercase(b); });
        std::string out;
        for (const auto& n : chosen)
            out += n + "\r\n";
        return out;
    } catch (...) {
        swallowed();
        return {};
    }
}

std::string foldertextsorted(const std::string& pathmask, bool fullpaths) {
    return foldertext(pathmask, fullpaths, true);
}

std::string linktarget(const std::string& value, const std::string& hostaddress) {
    std::string v = trim(value);
    // The length test keeps a lone quote from counting as a pair. Quotes go before the slash test,
    // so a quoted "/a.mp3" still gets the host.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (!v.empty() && (v[0] == '/' || v[0] == '\\')) v = hostaddress + v;
    return v;
}

int64_t sizeoffile(const std::string& filename) {
    return filesize(filename);
}

} // namespace tolvex
