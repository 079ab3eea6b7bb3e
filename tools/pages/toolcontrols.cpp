/*
 * Keeps the viewer's folder and selected file together: setpath stores the folder first because
 * selectname looks for the file there, and a name that is empty or not found clears the selection.
 */
#include "tools/pages/toolcontrols.h"

#include "core/diag/swallowed.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"

namespace tolvex {

void tvirtualanimationviewer::setpath(const std::string& path) {
    try {
        folder_ = plat::sys::parentfolder(path);
        selectname(path);
    } catch (...) {
        swallowed();
    }
}

void tvirtualanimationviewer::selectname(const std::string& name) {
    try {
        const std::string file = plat::sys::lastelement(name);
        selected_ = !file.empty() && plat::sys::fileexists(folder_ + file) ? file : std::string();
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
