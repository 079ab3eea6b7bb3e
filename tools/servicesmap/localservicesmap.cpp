/*
 * Pings the local network a few hosts at a time, collects the service records that come in and
 * serves them to browsers as one page. Datagrams go from onreceive to addrecord, which keeps them
 * in parallel lists sharing one index; a zero host marks an entry as free. The tick drops expired
 * entries, rebuilds the page when changed is set, keeps the receiver on the server's port and
 * sends the next pings. Since webrequest answers from the stored page text and background image, a
 * request does not have to build the list.
 */
#include "tools/servicesmap/localservicesmap.h"

#include "core/containers/tdynamictext.h"
#include "core/diag/messages.h"
#include "core/diag/swallowed.h"
#include "core/general/dates.h"
#include "core/general/httpresponse.h"
#include "core/general/numbertexts.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/native/lanaddress.h"
#include "core/services/catalogue.h"
#include "core/services/getters.h"
#include "core/services/misc.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "core/startup/shutdown.h"
#include "core/timers/tickclock.h"
#include "net/http/httpmessage.h"
#include "net/pages/managedserver.h"
#include "net/server/serverbasic.h"
#include "net/udp/udpbasic.h"
#include "net/web/html.h"
#include "net/web/toolreply.h"
#include "net/web/wec.h"
#include "pageviewer/viewer/pageviewer.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualgrid.h"
#include "toolkit/pages/virtualpages.h"
#include "tools/pages/toolpage.h"

#include <algorithm>
#include <set>

namespace tolvex {

namespace {

const std::string crlf = "\r\n";

// Gives the four bytes lowest first whatever the machine's own order: 258 becomes 2, 1, 0, 0.
std::string le32(uint32_t v) {
    return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

// The first characters of a record's value (the key's last line when given twice).
std::string field(tdynamictext& record, const char* key, size_t length) {
    // A missing key gives empty text. A longer value is cut, not refused, which bounds what one
    // record can take up.
    return record.vars().exists(key) ? record.get(key).substr(0, length) : std::string();
}

// Only a dotted local-network host reached over plain http becomes a link in browsers.
uint32_t servicehost(const std::string& address) {
    if (lowercase(address.substr(0, 7)) != "http://") return 0;
    const uint32_t host = tmisc::hostaddress(address);
    // Zero means refused here and free in hostaddresses, so a stored entry cannot be mistaken for
    // a free one.
    return host != 0 && islocalip(host) ? host : 0;
}

} // namespace

tlocalservicesmap::tlocalservicesmap(tvirtualform* owner, int slot) : ttoolpage(owner) {
    try {
        begintoolpage(slot, slotcheck::stopprogram);
        // The receiver gets its settings here but no port. Listening starts in tick, once the
        // server's port is known.
        receiver = new tudpbasic;
        receiver->description = "local services receiver";
        receiver->setrate(500);
        receiver->setqueuecapacity(maxentries);
        addtab("", "", "local services map", "Local serices map status");
        maketoolbar();
        weblink = addtoolbutton("web panel", "", "Show web panel with list of available intranet services");
        tvirtualpage* inner = scrollingpage(this);
        if (makeviewer(4, false, inner) != nullptr) {
            viewer->fillheight = 0;
            viewer->heightmode = 1; // room for the status lines
            viewer->height = 80;
        }
        using namespace std::string_literals;
        // The text contains zero bytes, the first of them at its very start. The s suffix keeps
        // the full length; as plain C strings the pieces would end at their first zero byte.
        const std::string definition = "\0title: \0mimesshow: 1\0basicshow: 1\0ports: ,80 - "s +
                                       captiontext("default") + ",81,82,83,84,85,86,87,88,89,90,1024,1025\0port: 80"s;
        managed = dynamic_cast<tmanagedserver*>(inner->addsettingchild(
            "managedserver22", "", "", "", tvirtualstorage::typeint, slot, {}, placerow, "", definition));
        if (managed != nullptr) {
            // Tall enough for the settings tab; the scrolling page scrolls the rest.
            managed->heightmode = 1;
            managed->height = 620;
        }
        if (managed != nullptr && managed->server != nullptr) {
            managed->server->setmaxbody(32768);
            managed->server->nametext = captiontext("Tolvex");
            if (managed->pageset != nullptr && managed->pageset->bar != nullptr)
                managed->pageset->bar->setvisible(false);
            managed->handler = [this](tclientremote& c, std::string& header, bool& pending, std::string& body) {
                webrequest(c, header, pending, body);
            };
        }
        receiver->receivehook = [this](tudpbasic* channel, uint32_t address, bool unparsed, bool acknowledge,
                                       const std::string& payload, uint16_t port) {
            onreceive(channel, address, unparsed, acknowledge, payload, port);
        };
        showstatus();
        // Makes the tick below build the page at once, so browsers get a full page, if only one
        // saying that no services are active, before the first timer tick.
        changed = true;
        settimer(1000);
        tick();
    } catch (...) {
        swallowed();
    }
}

tlocalservicesmap* tlocalservicesmap::create(tvirtualform* form, int slot) {
    return tvirtualcontrol::create<tlocalservicesmap>(form, slot);
}

tlocalservicesmap::~tlocalservicesmap() {
    try {
        teardown();
        if (managed != nullptr) managed->handler = nullptr;
        // The page made the receiver with new and owns it. Its hook captures this page, so it must
        // not outlive the page.
        delete receiver;
        receiver = nullptr;
        versions.clear();
        categories.clear();
        addresses.clear();
        labels.clear();
        hostaddresses.clear();
        expiries.clear();
    } catch (...) {
        swallowed();
    }
}

// A record is accepted only if its address names a host on the local network. It then renews the
// entry with the same host and address, takes the first free entry, or is appended while there is
// room. The result is true for a plain renewal as well as for a new or altered service.
bool tlocalservicesmap::addrecord(const std::string& record) {
    try {
        tdynamictext parsed;
        parsed.settext(record);
        const std::string version = field(parsed, "v", 30);
        const std::string category = lowercase(field(parsed, "c", 50));
        const std::string address = field(parsed, "a", 100);
        const std::string label = field(parsed, "l", 50);
        const uint32_t host = servicehost(address);
        if (host == 0) return false;
        // One pass looks for both a match and the first free entry. The free one is only noted, as
        // a match may still follow: with entries A, free, B, a record for B finds index 2, while a
        // new service takes index 1.
        int entry = -1, free = -1;
        for (int i = 0; i < count() && entry < 0; ++i) {
            if (hostaddresses[size_t(i)] == host && sametext(addresses[size_t(i)], address))
                entry = i;
            else if (free < 0 && hostaddresses[size_t(i)] == 0)
                free = i;
        }
        if (entry < 0) entry = free;
        if (entry < 0) {
            // A bounded map: past its size a new service waits until an entry frees.
            if (count() >= maxentries) return false;
            // Must be read before the lists grow, because count is the size of hostaddresses. All
            // six lists grow together, as every reader uses one index for all of them. The zero
            // host makes the comparison below fail, so the new record is stored and marked as a
            // change.
            entry = count();
            versions.emplace_back();
            categories.emplace_back();
            addresses.emplace_back();
            labels.emplace_back();
            hostaddresses.push_back(0);
            expiries.push_back(0);
        }
        const size_t e = size_t(entry);
        // Renewed before the test for equal content, so that a repeated record keeps its entry
        // alive without causing a new page. Dividing by msfixed gives milliseconds: a record at
        // 1,000,000 lives until 1,300,000.
        expiries[e] = tickms() / msfixed + lifetime;
        // This comparison is exact, unlike the search above. An address that sametext accepts but
        // that is spelled differently replaces the stored spelling and counts as a change.
        if (hostaddresses[e] == host && addresses[e] == address && versions[e] == version &&
            categories[e] == category && labels[e] == label)
            return true;
        hostaddresses[e] = host;
        addresses[e] = address;
        versions[e] = version;
        categories[e] = category;
        labels[e] = label;
        changed = true;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

void tlocalservicesmap::onreceive(tudpbasic*, uint32_t address, bool, bool, const std::string& datagram, uint16_t) {
    // Tests the sender of the datagram. The address inside the record gets its own test in
    // addrecord.
    if (islocalip(address)) addrecord(datagram);
}

// Works in two passes: first the names of the categories in use, then for each of them its entries
// in sorted order. Free entries are skipped in both.
void tlocalservicesmap::servicelist(std::string& text) {
    text.clear();
    try {
        // The set removes duplicates and sorts the names. As addrecord stores categories in lower
        // case, "Games" and "games" form one group.
        std::set<std::string> named;
        bool general = false;
        for (int i = 0; i < count(); ++i) {
            if (hostaddresses[size_t(i)] == 0) continue;
            if (categories[size_t(i)].empty())
                general = true;
            else
                named.insert(categories[size_t(i)]);
        }
        std::vector<std::string> order(named.begin(), named.end());
        if (general) order.push_back(""); // "*" comes last
        for (const std::string& category : order) {
            std::vector<std::pair<std::string, int>> entries;
            // The key orders entries by label and address joined, with the index as the last
            // tie-break, so the numbering does not depend on the order in which records arrived.
            // The comparison is by bytes: capitals come before small letters.
            for (int i = 0; i < count(); ++i)
                if (hostaddresses[size_t(i)] != 0 && categories[size_t(i)] == category)
                    entries.emplace_back(labels[size_t(i)] + "__" + addresses[size_t(i)], i);
            if (entries.empty()) continue;
            std::sort(entries.begin(), entries.end());
            text += "<br>" + crlf + "<font size=+2>" + captiontext(category.empty() ? "general services" : category) +
                    "</font><br>" + crlf;
            // Numbering starts again at 1 in each category.
            int number = 0;
            for (const auto& [key, i] : entries) {
                const size_t e = size_t(i);
                const std::string label = labels[e].empty() ? "( no label )" : labels[e];
                // Address, label and version come from other machines, so each is escaped for the
                // place where it stands, attribute or text.
                text += "<a href=\"" + attributeescaped(addresses[e]) + "\">" + std::to_string(++number) + ". " +
                        htmlescaped(escapemarkup(label)) + "</a>";
                if (!versions[e].empty()) text += " - <font size=1>v" + htmlescaped(versions[e]) + "</font>";
                text += "<br>" + crlf;
            }
        }
        if (text.empty()) text = "<br>" + crlf + "<font size=+1>( " + escapemarkup("No active services") + " )</font>";
    } catch (...) {
        swallowed();
    }
}

void tlocalservicesmap::buildpage(std::string& text) {
    text.clear();
    try {
        std::string list;
        servicelist(list);
        // This page is for browsers, so it carries the colours as hex values. The status page uses
        // colour names such as background and font, which the viewer resolves.
        const colorset& c = standardcolors;
        text = "<html><link rel=\"shortcut icon\" href=\"favicon.ico\">" + crlf;
        text += "<body wordwrap=false background=\"background.gif\" bgcolor=" + c.backgroundhex + " text=" + c.fonthex +
                ">" + crlf;
        text += "<center>" + crlf + "<font size=+3><img src=\"favicon.gif\"> " + escapemarkup(apptitle) +
                "</font><br>" + crlf;
        text += "<hr width=30%><br>" + crlf;
        text += list;
        text += "<font size=2><br>" + crlf + "<br>" + crlf + "<br>" + crlf;
        text += programtitle(activeswitch) + " v" + programversion(activeswitch) + "<br>" + crlf;
        text += "<u>" + captiontext("information") +
                "</u>: " + escapemarkup("Access to sitemap restricted to local intranet traffic only.") + "<br>" + crlf;
        text += escapemarkup("Run one instance per intranet for service list stability.") + "<br>" + crlf;
        text += "</font>" + crlf + "</center>" + crlf + "</body></html>";
    } catch (...) {
        swallowed();
    }
}

void tlocalservicesmap::webrequest(tclientremote& connection, std::string& header, bool& pending, std::string& body) {
    // Set to false on entry and again at the end: the reply is complete when this method returns,
    // whichever way it went.
    pending = false;
    try {
        // The folder is not looked at: any path ending in the name will do.
        const std::string name = thttpmessage::requestedfile(header);
        // The same string brings the request in and takes the reply header out, so the file name
        // has to be read before this.
        header.clear();
        body.clear();
        // Outside the local network: the empty reply, which the connection answers with 403.
        if (!islocalip(connection.clientaddress)) return;
        int status = 200;
        std::string mimename = "html";
        if (name == "index.html") {
            body = pagetext;
        } else if (name == "background.gif") {
            body = backgroundimage;
            mimename = "gif";
        } else if (name == "favicon.ico" || name == "favicon.gif") {
            std::string replyheader;
            if (thtml* html = gethtml()) html->iconreply(name, replyheader, body);
            // Only the status code is taken from the icon's own header. The header that is sent
            // comes from toolreply, as for the other files.
            status = httpstatuscode(replyheader);
            mimename = name == "favicon.ico" ? "ico" : "gif";
        } else {
            status = 404;
        }
        toolreply(status, mimename, header, body);
        if (tpg* pg = getpg()) pg->showactivity();
    } catch (...) {
        swallowed();
        // A failure halfway leaves the same empty reply as a refused client gets, not part of a
        // page.
        header.clear();
        body.clear();
    }
    pending = false;
}

void tlocalservicesmap::accesstext(std::string& text) {
    text = intranetaccesstext();
}

std::string tlocalservicesmap::statuspage() {
    std::string access;
    accesstext(access);
    return "<html>" + crlf +
           "<body wordwrap=true background=background.gif bgcolor=background text=font link=link alink=alink>" + crlf +
           "<font size=+1><b>" + captiontext("status") + "</b></font><br>" + crlf +
           statusrow("intranet access", access) + statusrow("services detected", thousands(count())) + "</body>" +
           crlf + "</html>" + crlf;
}

void tlocalservicesmap::showstatus() {
    try {
        showstatusmarkup(statuspage());
    } catch (...) {
        swallowed();
    }
}

void tlocalservicesmap::refresh() {
    try {
        const bool listening = managed != nullptr && managed->server != nullptr && managed->server->islistening();
        // The link works only while the server listens, since it opens the server's own page.
        if (weblink != nullptr && weblink->isenabled() != listening) weblink->setenabled(listening);
    } catch (...) {
        swallowed();
    }
    showstatus();
}

// The steps are guarded separately, so a failure while expiring or building does not stop the
// pings. The order matters: entries that expire now are already gone from the page built in the
// same tick.
void tlocalservicesmap::tick() {
    try {
        const int64_t now = tickms() / msfixed;
        for (int i = 0; i < count(); ++i) {
            const size_t e = size_t(i);
            // An entry whose expiry equals the current time still lives. Expired ones are emptied
            // in place, not erased, so the indexes of the others hold and addrecord can fill the
            // gap.
            if (hostaddresses[e] == 0 || expiries[e] >= now) continue;
            hostaddresses[e] = 0;
            addresses[e].clear();
            versions[e].clear();
            categories[e].clear();
            labels[e].clear();
            expiries[e] = 0;
            changed = true;
        }
    } catch (...) {
        swallowed();
    }
    try {
        if (changed) {
            // Cleared before the build, so a change that comes in during it leads to another build
            // at the next tick.
            changed = false;
            buildpage(pagetext);
            if (thtml* html = gethtml()) backgroundimage = html->backgroundimage();
        }
    } catch (...) {
        swallowed();
    }
    refresh();
    try {
        tserverbasic* server = managed != nullptr ? managed->server : nullptr;
        if (receiver == nullptr || server == nullptr) return;
        // A server without a port gives empty text, which leaves the receiver without a port and
        // not started.
        const std::string port = server->port != 0 ? std::to_string(server->port) : std::string();
        // Acts only when the port differs, so listening is not restarted at every tick. The same
        // number serves both, because web traffic runs over TCP and the receiver over UDP.
        if (receiver->ports != port) {
            receiver->setports(port);
            if (!port.empty()) receiver->startlistening();
        }
        if (!receiver->islistening() || receiver->cansend() <= 0 || lanprefix.empty()) return;
        // Sixteen bytes: the eight characters of the mark, then this machine's address and the
        // receiver's port, four bytes each, telling a node where to send its record.
        const std::string ping = "LSMnode:" + le32(lanaddress) + le32(receiver->port);
        for (int n = 0; n < 20; ++n) {
            // Counts from 1 to 255, then 0, and round again. At twenty a tick, all 256 numbers
            // take about thirteen ticks, which spreads the load. The number is joined straight to
            // lanprefix, so that text has to end with its dot.
            pinghost = pinghost >= 255 ? 0 : pinghost + 1;
            uint32_t host = 0;
            if (parseip(lanprefix + std::to_string(pinghost), host)) receiver->send(host, pingport, ping);
        }
    } catch (...) {
        swallowed();
    }
}

void tlocalservicesmap::onbutton(tobjectex* link) {
    try {
        if (link != weblink || managed == nullptr || managed->server == nullptr) return;
        std::string url;
        // Asked for at each click, so the address follows a change of the server's port.
        managed->server->localurl(url);
        if (tmisc* misc = getmisc()) misc->runinstance("/view", url);
    } catch (...) {
        swallowed();
    }
}

void tlocalservicesmap::settingsnotify(int phase) {
    // The page text holds colours and captions as they were when it was built, so changed settings
    // need a new one. The next tick makes it.
    if (phase == 3) changed = true;
}

} // namespace tolvex
