// The print dialog's choices and what follows from them alone: the print settings file, the
// printer labels, the page range and the chosen folder's files.
#include "net/tools/tools.h"

#include "core/containers/tdynamictext.h"
#include "core/diag/swallowed.h"
#include "core/general/folderscan.h"
#include "core/general/resulttexts.h"
#include "core/general/textcodecs.h"
#include "imaging/loading/imageload.h"
#include "net/client/clientredirect.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"

#include <algorithm>

namespace tolvex {

namespace {

const char* const printsettingsname = "zr.print-settings.txt";
constexpr int64_t printsettingslimit = 65536;
// One below the largest 32-bit int, so a page index one past the last page still fits.
constexpr int lastpage = 2147483646;

// Ties a key in the settings file to a flag of printchoices. Loading and saving both walk the
// table below, so a new tick needs one row there, and a changed key loses the value in existing
// files.
struct tickkey {
    const char* key;
    bool ttools::printchoices::*flag;
};
constexpr tickkey tickkeys[] = {
    {"number", &ttools::printchoices::number},       {"greyscale", &ttools::printchoices::greyscale},
    {"smooth", &ttools::printchoices::smooth},       {"stretch", &ttools::printchoices::stretch},
    {"allframes", &ttools::printchoices::allframes}, {"flipv", &ttools::printchoices::flipv},
    {"fliph", &ttools::printchoices::fliph},         {"invert", &ttools::printchoices::invert},
};

} // namespace

std::string ttools::printsettingsfile() {
    return settingsfolder() + printsettingsname;
}

// Starts from the defaults, so a missing, oversized or unreadable file simply leaves them. An
// exception halfway also goes back to the defaults, not to a mix of both.
void ttools::loadprintsettings() {
    try {
        choices = printchoices();
        const std::string path = printsettingsfile();
        const int64_t size = plat::sys::filesize(path);
        tio* io = getio();
        std::string data, error;
        if (size < 0 || size > printsettingslimit || io == nullptr || !io->loadfile(path, data, error)) return;
        tdynamictext values;
        values.settext(data);
        for (const tickkey& t : tickkeys)
            choices.*t.flag = values.get(t.key) == "1";
        // The file may hold any number, and later code uses these as list positions and counts, so
        // each is forced into range: 0 copies becomes 1, orientation 7 becomes 2.
        choices.orientation = std::clamp(values.getint("orientation"), 0, 2);
        choices.copies = std::max(values.getint("copies"), 1);
        choices.printfromfile = values.get("printfromfile");
        choices.printfromfolder = values.get("printfromfolder");
        choices.printfromurl = values.get("printfromurl");
        choices.source = std::clamp(values.getint("source"), 0, sourcecount - 1);
        choices.printer = std::max(values.getint("printer"), 0);
        choices.pagerange = std::clamp(values.getint("pagerange"), 0, pagerangecount - 1);
        choices.from = std::max(values.getint("from"), 1);
        // Must come after from, which is its lower limit: from 5 and to 3 loads as 5 to 5.
        choices.to = std::max(values.getint("to"), choices.from);
    } catch (...) {
        swallowed();
        choices = printchoices();
    }
}

void ttools::saveprintsettings() {
    try {
        tio* io = getio();
        if (io == nullptr) return;
        tdynamictext values;
        for (const tickkey& t : tickkeys)
            values.set(t.key, choices.*t.flag ? "1" : "0");
        values.setint("orientation", choices.orientation);
        values.setint("copies", choices.copies);
        values.set("printfromfile", choices.printfromfile);
        values.set("printfromfolder", choices.printfromfolder);
        values.set("printfromurl", choices.printfromurl);
        values.setint("source", choices.source);
        values.setint("printer", choices.printer);
        values.setint("pagerange", choices.pagerange);
        values.setint("from", choices.from);
        values.setint("to", choices.to);
        std::string data = values.gettext(), error;
        io->savefile(printsettingsfile(), data, error);
        // The text is built again, so the second copy does not depend on what the first save left
        // in data. loadprintsettings reads only the file in the settings folder.
        data = values.gettext();
        io->savefile(makertempfolder() + printsettingsname, data, error);
    } catch (...) {
        swallowed();
    }
}

bool ttools::printersavailable() const {
    tmisc* misc = getmisc();
    return misc != nullptr && misc->hasdefaultprinter();
}

// The address holds its first number in the lowest byte and its last in the highest. So 127 in the
// low byte is the loopback range and gives m#, while an address ending in .23 gives m23.
std::string ttools::printerlabel(uint32_t address) const {
    if (address == 0) return localcaption;
    if ((address & 0xFF) == 127) return "m#";
    return "m" + std::to_string(address >> 24);
}

// Gives the zero-based, inclusive range of a run. Content without several pages gives 0 to 0. A
// chosen 3 to 5 gives 2 to 4, and 3 to 1 gives 2 to 2, since last is not allowed below first.
void ttools::pagerange(int& first, int& last) const {
    first = last = 0;
    if (!ismultipage()) return;
    if (choices.pagerange == 0) {
        last = lastpage;
    } else if (choices.pagerange == 1) {
        first = last = currentpage;
    } else {
        first = std::max(choices.from - 1, 0);
        last = std::max(choices.to - 1, first);
    }
}

void ttools::listfolderfiles(int& count, std::string& text) const {
    count = 0;
    text.clear();
    try {
        std::string folder = choices.printfromfolder;
        // Checked before the backslash is added, as an empty folder would otherwise become the
        // root of the current drive.
        if (folder.empty()) return;
        if (folder.back() != '\\') folder += '\\';
        text = foldertext(folder + "*", true, true);
        // Counts line ends, so two names that each end in a line break give 2. Stepping 2 past the
        // match is what ends the loop; otherwise find would return the same place again.
        for (size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += 2)
            ++count;
    } catch (...) {
        swallowed();
        count = 0;
        text.clear();
    }
}

// Takes the result of a finished request and tells the two clients apart by pointer. A download's
// result goes into downloadstate for acquirepage; a print job's failure just adds a line to
// printerrortext, so the run goes on with the next page.
void ttools::ondone(tclientredirect* client) {
    try {
        if (client == nullptr) return;
        const int status = client->resultcode;
        if (client == printjobclient.get()) {
            if (status == 200 || status == 904) return;
            const int code = status == 404 ? errorcodeoftext("Task failed") : status;
            // pagecounter was already moved on when the page was sent, so it is the page's
            // one-based number here.
            printerrortext +=
                captiontext("page") + " " + std::to_string(pagecounter) + " => " + resulttext(code, false) + "\r\n";
        } else if (client == downloadclient.get()) {
            if (status != 200) {
                // The complement of a code from 0 up is negative, so it cannot be mistaken for
                // states 0 to 2: 404 is kept as -405.
                downloadstate = ~status;
                return;
            }
            std::string data = client->receivedcontent, error;
            // The picture is decoded straight into pagebitmap, and state 1 lets the next step
            // print it. Content that cannot be decoded is kept as an error code, like a failed
            // request.
            downloadstate = loadimage(&pagebitmap, data, error) ? 1 : ~errorcodeoftext("Unknown format");
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
