/*
 * Looks after the image-services object: create measures how rounded regions come out, and the
 * destructor removes the temporary print picture. Other code reaches the object, and through it
 * the blend table, by getimaging, which locks around the fetch.
 */
#include "imaging/services/tccs.h"

#include "core/diag/swallowed.h"
#include "core/general/textroutines.h"
#include "core/services/getters.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "platform/gfx/region.h"

#include <mutex>

namespace tolvex {

void tccs::create() {
    checkroundregions();
}

tccs::~tccs() {
    try {
        const std::string file = printimagefile();
        if (!file.empty()) erasefile(file);
    } catch (...) {
        swallowed();
    }
}

std::string tccs::printimagefile() {
    std::string folder;
    // An empty result tells the destructor that there is no file to erase.
    if (!makerfoldercreate("System\\Critical\\Temp\\", false, folder) || folder.empty()) return {};
    return addbackslash(folder) + lowercase(productname) + "-printimage.bmp";
}

void tccs::checkroundregions() {
    // Cleared here and again in the handler, so a throw part way leaves no half measurement.
    roundnarrower = roundlower = false;
    try {
        const plat::rect corners{1, 1, 10, 10};
        const plat::rect round = plat::region::fromroundrect(corners, 10, 13).bounds();
        const plat::rect plain = plat::region::fromrect(corners).bounds();
        roundnarrower = round.width() < plain.width();
        roundlower = round.height() < plain.height();
    } catch (...) {
        swallowed();
        roundnarrower = roundlower = false;
    }
}

// Callers must be ready for null, which comes back when there is no services object.
const uint8_t* blendtable() {
    tccs* imaging = getimaging();
    return imaging ? imaging->blendtable() : nullptr;
}

tccs* getimaging() {
    // The thumbnail worker shares the image services with the user-interface thread, so the
    // first use may come from two threads at once.
    static std::recursive_mutex guard;
    // Recursive, so that a nested call on the same thread while the service is fetched does not
    // deadlock.
    std::lock_guard<std::recursive_mutex> lock(guard);
    return getservice<tccs>(&imagingslot);
}

} // namespace tolvex
