/*
 * Escapes angle brackets, fetches an address through the dialog, and starts further instances of
 * this program. runinstance settles on a switch, fits the argument into one parameter, and hands
 * both to starter_ when one is set, else to startself. tempcounter_ lives on between calls to
 * number the temporary files.
 */
#include "core/diag/swallowed.h"
#include "core/services/shellservices.h"

#include "core/general/resulttexts.h"
#include "core/general/substitution.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "platform/sys/files.h"
#include "platform/sys/folders.h"
#include "platform/sys/process.h"
#include "toolkit/dialogs/urldlg.h"

namespace tolvex {

namespace {

constexpr const char* currentversion = "3.00.24100";

// The launcher marker tells whether the full program may run. Until the maker folder is
// known here, no marker is found and the restricted program starts.
bool launchermarkercurrent() {
    const std::string folder = homefolder;
    if (folder.empty()) return false;
    const std::string marker = folder + "System\\Critical\\Settings\\" + productname + ".menu";
    plat::sys::file f;
    if (!f.open(marker, plat::sys::openmode::read)) return false;
    char buffer[32] = {};
    // The buffer is longer than the version text, so surplus content such as a line end is read
    // too and makes the comparison fail.
    const int64_t n = f.read(buffer, sizeof buffer);
    return n > 0 && std::string(buffer, static_cast<size_t>(n)) == currentversion;
}

bool writetempfile(const std::string& path, const std::string& content) {
    plat::sys::file f;
    return f.open(path, plat::sys::openmode::create, plat::sys::sharemode::exclusive) &&
           f.write(content.data(), static_cast<int64_t>(content.size()));
}

} // namespace

std::string tmisc::escapeangles(const std::string& text) {
    return copyreplaceall(copyreplaceall(text, "<", "&lt;"), ">", "&gt;");
}

// A missing dialog and an exception end alike: content is emptied, whatever a broken download had
// put there, and status 910 goes with its matching text.
bool tmisc::downloadurl(std::string& address, std::string& content, int options, int& status, std::string& error) {
    try {
        if (turldlg* dialog = geturldlg()) return dialog->download(address, content, options, status, error);
    } catch (...) {
        swallowed();
    }
    content.clear();
    status = 910;
    error = downloadstatusline(910, true);
    return false;
}

void tmisc::setstarter(std::function<bool(const std::vector<std::string>&)> starter) {
    starter_ = std::move(starter);
}

void tmisc::runinstance(const std::string& programswitch, const std::string& argument) {
    try {
        std::string sw = programswitch;
        if (sw.empty()) sw = launchermarkercurrent() ? "/program" : "/restricted";
        if (!standardinstance && sw.rfind("/*", 0) != 0 && !sw.empty() && sw[0] == '/') sw.insert(1, "*");
        std::string arg = copyreplacechar(argument, '"', '\x01');
        // A longer argument travels in a file and the parameter carries only its name, as in
        // "TEMP:1234-7.TMP", so the reader has to look in the same temporary folder. The counter
        // runs from 0 to 999, then starts again at 0.
        if (arg.size() > 100) {
            const std::string name = std::to_string(apphandle) + "-" + std::to_string(tempcounter_) + ".TMP";
            tempcounter_ = tempcounter_ >= 999 ? 0 : tempcounter_ + 1;
            writetempfile(plat::sys::tempfolder() + name, arg);
            arg = "TEMP:" + name;
        }
        const std::string parameter = arg.empty() ? sw : sw + ":" + arg;
        if (starter_)
            starter_({parameter});
        else
            plat::sys::startself({parameter});
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
