/*
 * Builds a program copy around the payload file found in the running executable's folder, saves it
 * there and starts it. unpackprogram checks the executable's name and shows any failure, while
 * makecopy does the work and hands back the error text. A wrong name ends the process; a later
 * failure only shows a message.
 */
#include "core/startup/unpackprogram.h"

#include "core/diag/messages.h"
#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/pathtexts.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/messagepages.h"
#include "core/services/shellservices.h"
#include "core/startup/shutdown.h"
#include "platform/sys/files.h"
#include "platform/sys/folders.h"
#include "platform/sys/process.h"

namespace tolvex {

namespace {

constexpr const char* sourcename = "qvd";

bool makecopy(const std::string& folder, std::string& error) {
    const std::string target = folder + "tolvex" + ".exe";
    const std::string payfile = folder + sourcename + ".pay";
    tio* io = getio();
    if (io == nullptr) return false;
    std::string content, loaderror;
    if (!io->loadfile(payfile, content, loaderror)) {
        error = loaderror + " - " + sourcename + ".pay";
        return false;
    }
    std::string copy;
    if (!tmisc::buildpayloadcopy("", content, copy, error)) return false;
    if (!io->savefile(target, copy, error)) return false;
    // The copy is a program of its own: it starts straight from its file, never through the
    // desktop's opener, which runs no programs.
    error = "Task failed";
    // Both calls answer only true or false, so the error text is set beforehand. A copy that can't
    // be made executable is not started.
    return plat::sys::setexecutable(target) && plat::sys::startprogram(target, {});
}

} // namespace

void unpackprogram() {
    // Shown when a step fails without a text of its own, as when getio gives null.
    std::string error = "Task failed";
    bool done = false;
    try {
        const std::string exe = plat::sys::exepath();
        const std::string name = stripext(extractname(exe));
        // The copy is saved as tolvex.exe in this same folder, so a program running under that
        // name would be writing over its own file.
        if (sametext(name, "Tolvex")) {
            showerrorpage(escapemarkup("Destination name in collision with source"));
            fatalstop();
        }
        if (!sametext(name, sourcename)) {
            showerrorpage(escapemarkup("Source name not true"));
            fatalstop();
        }
        done = makecopy(extractpath(exe), error);
    } catch (...) {
        swallowed();
    }
    if (!done) messagehook()->showerror(escapemarkup(error));
}

} // namespace tolvex
