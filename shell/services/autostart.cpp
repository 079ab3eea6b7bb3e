// The program's autostart entry: a desktop entry in the desktop's start-up folder that starts
// the program with the current switch when the user logs in.
#include "core/diag/swallowed.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "platform/sys/files.h"
#include "platform/sys/folders.h"
#include "platform/sys/paths.h"
#include "shell/services/desktopentry.h"

namespace tolvex {

void tpg::setautostart(int mode) {
    try {
        const bool may = canautostart();
        autostart = may && mode != 0 ? 1 : 0;
        if (!may || startupshortcut.empty()) return;
        plat::sys::deletefile(startupshortcut);
        if (mode == 0) return;
        const std::string program = plat::sys::nativepath(exename);
        if (program.empty()) return;
        tdesktopentry entry;
        entry.name = apptitle.empty() ? productname : apptitle;
        entry.exec = {program};
        if (!activeswitch.empty()) entry.exec.push_back(activeswitch);
        entry.path = plat::sys::nativepath(makerfolder(""));
        // A fresh home has no start-up folder yet.
        plat::sys::createfolder(plat::sys::parentfolder(startupshortcut));
        std::string error;
        writedesktopentry(startupshortcut, entry, false, error);
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
