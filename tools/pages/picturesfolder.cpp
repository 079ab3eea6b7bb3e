/*
 * Tries the candidates in order until one is usable; only the pictures folder is checked for
 * existence, while a home folder is taken as named.
 */
#include "tools/pages/picturesfolder.h"

#include "core/startup/folders.h"
#include "platform/sys/folders.h"

namespace tolvex {

std::string picturesfolder() {
    std::string folder = plat::sys::getspecialfolder(plat::sys::specialfolder::pictures);
    if (folder.empty() || !folderexists(folder)) folder = plat::sys::getspecialfolder(plat::sys::specialfolder::home);
    if (folder.empty()) folder = windowsdrive();
    return addbackslash(folder);
}

} // namespace tolvex
