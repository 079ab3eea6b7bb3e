/*
 * Tests that the music folder exists before using it; the home folder is taken untested and gives
 * way only when empty.
 */
#include "audio/player/musicfolder.h"

#include "core/startup/folders.h"
#include "platform/sys/folders.h"

namespace tolvex {

std::string musicfolder() {
    std::string folder = plat::sys::getspecialfolder(plat::sys::specialfolder::music);
    if (folder.empty() || !folderexists(folder)) folder = plat::sys::getspecialfolder(plat::sys::specialfolder::home);
    if (folder.empty()) folder = windowsdrive();
    return folder;
}

} // namespace tolvex
