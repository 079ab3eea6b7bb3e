// The program information page of the controller.
#include <algorithm>

#include "core/diag/swallowed.h"
#include "core/general/numbers.h"
#include "core/general/numbertexts.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/native/makerpages.h"
#include "core/services/catalogue.h"
#include "core/services/getters.h"
#include "core/services/registry.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/startup/startup.h"
#include "core/timers/timerservice.h"
#include "platform/sys/folders.h"
#include "platform/sys/host.h"

namespace tolvex {

namespace {

// Builds the program information as one markup string and shows it in a page window. aboutmarkup
// appends rows about the program, its file and the running system, then the notices that apply,
// and wraps the whole as a page; showabout passes that to showpagewindow. Values enter a row as
// markup, not plain text, so a caller must escape whatever could hold markup characters.
std::string row(const std::string& label, const std::string& value) {
    return "<li>" + label + "<tabto width=45%>" + value + "\r\n";
}

// A link that opens the address in the program's viewer; "-" for none.
std::string aboutlinkrow(const std::string& label, const std::string& address) {
    std::string shown = address;
    if (lowercase(shown.substr(0, 7)) == "http://") shown.erase(0, 7);
    const std::string value = address.empty() ? "-"
                                              : "<a href=\"http://*/uc.view?" + attributeescaped(address) + "\">" +
                                                    attributeescaped(shown) + "</a>";
    return row(label.empty() ? captiontext("link url") : label, value);
}

// Live objects of every named kind.
int liveobjects() {
    // Unnamed kinds and counts of zero or less are skipped, so a negative count can't lower the
    // total: named kinds with 3, -1 and 4 give 7.
    int total = 0;
    for (const tsysinfoitem& item : sysinfo.items)
        if (!item.classname.empty() && item.livecount > 0) total += item.livecount;
    return total;
}

} // namespace

std::string tpg::aboutmarkup() {
    // Declared outside the try so that the handler can still return the rows gathered before a
    // failure, though without the surrounding page tags.
    std::string body;
    try {
        const std::string title = captiontext("about software");
        body = "<h2><img src=http://*/world32.tep>" + title + "</h2><hr>\r\n";
        body += row(captiontext("created by"), makername);
        body += aboutlinkrow(captiontext("website"), makerpageaddress(0));
        body += row(captiontext("main program"),
                    "<img src=\"http://*/orgicon20.san\">" + productname + " v" + productversion);
        body +=
            row(captiontext("active program"), "<img src=\"http://*/icon20.san\">" +
                                                   attributeescaped(switchtitle.empty() ? productname : switchtitle) +
                                                   " v" + programversion(activeswitch));
        // The native path stands in when exepath gives nothing, and either one is escaped before
        // it enters the row.
        const std::string file = plat::sys::exepath();
        body += row(captiontext("filename"), attributeescaped(file.empty() ? plat::sys::exenativepath() : file));
        // A negative size counts as 0, and the number is scaled by fixedone before formatsize
        // turns it into text.
        body += row(captiontext("file size"),
                    tmisc::formatsize(std::max<int64_t>(plat::sys::exesize(), 0) * fixedone, true));
        body += row(captiontext("disk access"), captiontext(maywrite ? "read / write" : "read only"));
        const std::string argument = firstcommandlineparameter();
        // This stays true after the content has been handed over, because openpackedcontent and
        // the builders that take the payload leave "*" in its place. It hides the command line
        // here and adds the content notice below.
        const bool packed = !packedpayload.empty();
        body += row(captiontext("command line"), argument.empty() || packed ? "-" : attributeescaped(argument));
        body += row(captiontext("operating system"), "Linux " + plat::sys::kernelrelease() + ", X11");
        body += row(escapemarkup("QLN Load"), thousands(liveobjects()) + " resources");
        tmt* timers = gettimers();
        // Without a timer service both load figures show as 0%.
        const int last = timers == nullptr ? 0 : timers->lastbusysample();
        const int average = timers == nullptr ? 0 : timers->busypercentage();
        body +=
            row(captiontext("cpu load / average load"), std::to_string(last) + "% / " + std::to_string(average) + "%");
        body += "<br>\r\n<br>\r\n";
        if (packed)
            body += "<font color=red><b><u>3rd Party Content</u></b></font><br>\r\n"
                    "This program instance contains 3rd party content. Access this content at your own "
                    "discretion.<br>\r\n<br>\r\n";
        // A start without a switch leaves out this paragraph, as no built-in program is active
        // then.
        if (!activeswitch.empty())
            body += "<b><u>Background</u></b><br>\r\nThis program instance is one of several built-in programs and "
                    "tools which make up the advanced and adaptable software package <b>" +
                    productname + " v" + productversion + "</b> created by <a href=\"http://*/uc.view?" +
                    attributeescaped(makerpageaddress(0)) + "\"><img src=\"http://*/orvel.tep\">" + makername +
                    "</a>.<br>\r\n<br>\r\n";
        return "<html>\r\n<head>\r\n<title>" + title +
               "</title>\r\n</head>\r\n<body wordwrap=true "
               "background=\"http://*/background.gif\" bgcolor=background text=font link=font alink=alink>\r\n" +
               body + "</body>\r\n</html>\r\n";
    } catch (...) {
        swallowed();
        return body;
    }
}

void tpg::showabout() {
    try {
        // The size goes in as height 520, then width 620. The null test covers a services object
        // that could not be had, in which case nothing opens.
        if (tmisc* misc = getmisc()) misc->showpagewindow("", "", 520, 620, aboutmarkup());
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
