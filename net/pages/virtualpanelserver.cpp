/*
 * Shows one HTTP server's address, hits, bandwidth and connections as tabbed rows, with links to
 * its logs. The constructor builds the rows and links and starts the timer, and attach names the
 * server to watch. From then on tick calls refresh, which splits the text of linestext into rows
 * and enables the links according to which logs exist. The watched server is not owned, so attach
 * must be given null or another server before that one is destroyed.
 */
#include "net/pages/virtualpanelserver.h"

#include "core/diag/swallowed.h"
#include "core/general/numbers.h"
#include "core/general/numbertexts.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/native/lanaddress.h"
#include "core/services/getters.h"
#include "net/server/rawlog.h"
#include "net/server/serverbasic.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/controls/virtualrows.h"
#include "toolkit/icons/builtinicons.h"

#include <vector>

namespace tolvex {

tvirtualpanelserver::tvirtualpanelserver(tvirtualform* owner, const std::string& caption) : tvirtualpage(owner) {
    try {
        border = 0;
        heightmode = 9;
        portwarning = escapemarkup("Specified port in use, try another");
        if (!caption.empty()) setcaption(caption);
        title = addchild("titlesmall", caption.empty() ? captiontext("server information") : caption, {}, placerow,
                         tolvex::hinttext("Server information/statistics"));
        // The four links share onlink, which tells them apart by comparing the pointers kept
        // below.
        const tnotifyevent click = notifyof<&tvirtualpanelserver::onlink>(this);
        const auto link = [&](const std::string& text, const std::string& glyph, const char* hint) {
            // The cast yields null if the link is of another type; refresh skips null links.
            return dynamic_cast<tvirtuallink*>(addlinkleft(text, glyph, click, tolvex::hinttext(hint)));
        };
        alllogslink = link(captiontext("all logs"), builtinicon("*folder*"), "Display Program specific log Folder");
        trafficlink = link(captiontext("traffic") + " " + captiontext("information"), "",
                           "View current Traffic Information (plain text)");
        bannedlink = link(captiontext("banned") + " " + captiontext("log"), "", "View current Banned log (plain text)");
        loglink = link(captiontext("log"), "", "View current Activity log (plain text)");
        rows = dynamic_cast<tvirtualrows*>(addchild("rows", "", {}, placerow, "", "TABS:S5,L0,L150"));
        if (rows != nullptr) rows->setrowcount(4);
        settimer(1000);
        refresh();
    } catch (...) {
        swallowed();
    }
}

void tvirtualpanelserver::attach(tserverbasic* server) {
    if (server == object) return;
    object = server;
    refresh();
}

std::string tvirtualpanelserver::linestext() {
    const auto line = [](const char* label, const std::string& value) {
        return captiontext(label) + "\t" + value + "\r\n";
    };
    // Without a server there are three lines instead of four; refresh adjusts the row count.
    if (object == nullptr)
        return line("address", captiontext("offline")) + line("hits", "0") +
               line("bandwidth", "0 " + lowercase(captiontext("bytes")));
    // The port reads "?" until the server listens; on port 8080 the address then ends in ":8080 /
    // " and the online caption.
    std::string address = iptotext(preferredaddress) + ":" +
                          (object->islistening() ? std::to_string(object->port) : std::string("?")) + " / " +
                          captiontext(object->islistening() ? "online" : "offline");
    // refresh flips blink each time, so the warning shows on every other refresh while the port
    // failure lasts.
    if (object->portfailure && blink) address += " - " + portwarning;
    const int64_t traffic = object->bytessent + object->bytesreceived;
    const int32_t connections = object->connectioncount(true);
    return line("address", address) + line("hits", thousands64(object->connectionsaccepted)) +
           line("bandwidth", thousands64(traffic) + " " + lowercase(captiontext("bytes"))) +
           line("connections", thousands(connections) + " / " + thousands(object->slots()));
}

void tvirtualpanelserver::refresh() {
    try {
        const std::string text = linestext();
        std::vector<std::string> lines;
        // linestext ends each line with CR LF, so find succeeds and end + 2 starts the next line.
        // For "a\r\nb\r\n" the starts are 0 and 3, and 6 ends the loop.
        for (size_t start = 0; start < text.size();) {
            const size_t end = text.find("\r\n", start);
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        if (rows != nullptr) {
            // Comparing first keeps the timer from rewriting an unchanged list every second.
            if (rows->rowcount != int(lines.size())) rows->setrowcount(int(lines.size()));
            if (rows->lines() != lines) rows->setlines(std::move(lines));
        }
        // Without a server log stays null, which disables the three links to single logs.
        trawlog* log = object != nullptr ? getrawlog() : nullptr;
        const auto enable = [](tvirtuallink* l, bool on) {
            if (l != nullptr && l->isenabled() != on) l->setenabled(on);
        };
        enable(loglink, log != nullptr && log->hasaccesslog());
        enable(bannedlink, log != nullptr && log->hasbannedlog());
        enable(trafficlink, log != nullptr && log->hastrafficlog());
        enable(alllogslink, object != nullptr);
    } catch (...) {
        swallowed();
    }
    // Outside the try, so the phase advances even after a failed refresh.
    blink = !blink;
}

void tvirtualpanelserver::tick() {
    refresh();
}

void tvirtualpanelserver::onlink(tobjectex* link) {
    try {
        trawlog* log = object != nullptr ? getrawlog() : nullptr;
        if (log == nullptr) return;
        if (link == loglink)
            log->viewaccesslog();
        else if (link == bannedlink)
            log->openbannedlog();
        else if (link == trafficlink)
            log->opentrafficlog();
        else if (link == alllogslink)
            log->openlogfolder();
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
