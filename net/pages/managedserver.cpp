/*
 * Puts an HTTP server behind a settings control: it builds the tabbed pages, applies their stored
 * values to the server and to shared services, and decides for each request whether the handler
 * gets to see it. Building comes first, because it creates the filters and the server that the
 * panel, applysettings and gate use. A control and its reader meet at the same slot, sysptr plus
 * an offset; a negative sysptr leaves the controls without slots and the settings unapplied. At
 * run time the server calls gate through its hook, which tries the four filters, then the login,
 * then the handler.
 */
#include "net/pages/managedserver.h"

#include "core/containers/tdynamictext.h"
#include "core/diag/swallowed.h"
#include "core/general/dates.h"
#include "core/general/httpresponse.h"
#include "core/general/numbers.h"
#include "core/general/protectdata.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/timers/tickclock.h"
#include "net/http/httpmessage.h"
#include "net/http/mimes.h"
#include "net/pages/virtualpanelserver.h"
#include "net/security/securityfilter.h"
#include "net/server/rawlog.h"
#include "net/server/securityip.h"
#include "net/server/serverbasic.h"
#include "net/sockets/network.h"
#include "net/web/wec.h"
#include "toolkit/pages/virtualpages.h"
#include "toolkit/text/virtualdroplist.h"

namespace tolvex {

namespace {

using storage = tvirtualstorage;

// The three parts follow the order of the mode list in build, whose stored value runs from 0 to 2.
const char* const filterhint =
    "Off: Filter not used (skipped) | Disallow: Permit all client requests, denying only those matching filters "
    "below | Allow: Deny all client requests, permitting only those matching filters below";
const char* const rulehint =
    "One filter per line, using format \"type:name=mask1;mask2;mask3;\" | Type is one of three: \"i\" IP "
    "address/range, \"u\" user-agent and \"r\" referrer url | Mask is full or partial file name/extension fragment "
    "i.e. \"*.mp3\" or \"doc*.mp3\" | Example 1: \"i:10.0.0.1-10.50.50.50=*.mp3;*.exe;*.zip;\" | Example 2: "
    "\"u:*Googlebot*=*.mp3;*.exe;*.zip;*.xml;*?*;\" | Example 3: \"r:*example.com*=/docs/*\"";
const char* const mimehint =
    "Set of file extension to internet format associations (mime type). One per line in format \"file "
    "extension=mime/type\". Example: \"txt=text/plain\" | To restore defaults clear text box (right click > cut) "
    "and click \"Apply\" button | Special case 1: File name with no extension (e.g. \"abc.\") use "
    "\"<none>=text/plain\" - Server returns mime type \"text/plain\" for files with no extension | Special case 2: "
    "File name with no defined extension (e.g. \"abc.xxx\") use \"<notfound>=application/octet-stream\" - Server "
    "returns mime type \"application/octet-stream\" (binary data) for files with unspecified extension";

std::string defaultword() {
    return captiontext("default");
}
std::string nolimit() {
    return captiontext("no limit");
}

} // namespace

tmanagedserver::tmanagedserver(tvirtualform* owner, const std::string& definitiontext, int slot)
    : tmanaged(owner, definitiontext, slot) {
    build(nullptr);
}

// Ownership of the given server passes to this object, which deletes it in its destructor.
tmanagedserver::tmanagedserver(tvirtualform* owner, tserverbasic* given, const std::string& definitiontext, int slot)
    : tmanaged(owner, definitiontext, slot) {
    build(given);
}

tmanagedserver* tmanagedserver::createsysptr(tvirtualform* form, const std::string& definitiontext, int slot) {
    return tvirtualcontrol::create<tmanagedserver>(form, definitiontext, slot);
}

tmanagedserver* tmanagedserver::createwith(tvirtualform* form, tserverbasic* given, const std::string& definitiontext,
                                           int slot) {
    return tvirtualcontrol::create<tmanagedserver>(form, given, definitiontext, slot);
}

tserverbasic* tmanagedserver::createserver() {
    return new tserverbasic;
}

// The hook captures this object, so it is removed before the server goes, and the filters are
// deleted last because a request passing through the hook reads them.
tmanagedserver::~tmanagedserver() {
    try {
        teardown();
        if (server != nullptr) server->requesthook = nullptr;
        delete server;
        server = nullptr;
        for (tsecurityfilter*& f : filters) {
            delete f;
            f = nullptr;
        }
    } catch (...) {
        swallowed();
    }
}

// The steps depend on each other: filters and server exist before the pages, since the server
// panel is attached while its page is built, and the definition is freed at the end, after the
// last key has been read from it. A choice needed later, such as showmimes, is therefore kept in a
// member.
void tmanagedserver::build(tserverbasic* given) {
    try {
        filterson = authorisationon = true;
        // Keys left out mean off, without the missing-name report.
        const auto has = [&](const char* key) { return definition != nullptr && definition->vars().exists(key); };
        showmimes = has("mimesshow") && definition->getbool("mimesshow");
        showauthorisation = has("basicshow") && definition->getbool("basicshow");
        for (tsecurityfilter*& f : filters)
            f = new tsecurityfilter;
        server = given != nullptr ? given : createserver();
        // These limits are put on a server that was handed in as well.
        server->setslots(100);
        server->setmaxbody(32767);

        const std::string title = has("title") ? definition->get("title") : captiontext("server");
        pageset = tabs();
        if (pageset != nullptr) {
            pageset->setcaption(title);
            const std::string filterstabhint =
                tolvex::hinttext("Multi-mode/type/masking flexible internet traffic filtration. Flowing from filter A "
                                 "through D (A->D)");
            if (tvirtualpage* p = pageset->addscrollpageex(captiontext("settings"), "", false, false,
                                                           tolvex::hinttext("Important Server settings")))
                buildsettings(p->clientpage());
            if (tvirtualpage* p = pageset->addscrollpageex(captiontext("flow"), "", false, false,
                                                           tolvex::hinttext("Manage bandwidth flow and behaviour")))
                buildflow(p->clientpage());
            // Each filter takes two neighbouring slots, the mode and then the rules: filter C has
            // k = 2 and uses slotfilters + 4 and slotfilters + 5. applysettings passes the same
            // first slot to the filter's load, so the two formulas must change together.
            for (int k = 0; k < 4; ++k) {
                int slot = -1;
                tvirtualpage* p = pageset->addnewpage(captiontext("filter") + " " + char('A' + k), "", slot,
                                                      tvirtualpages::kindpage, filterstabhint);
                if (p == nullptr) continue;
                const int first = sysptr < 0 ? -1 : sysptr + slotfilters + 2 * k;
                // Item texts begin with their separator; with a control character in that role, a
                // caption may hold commas or semicolons.
                const std::string modes = std::string("\x01") + captiontext("off") + "\x01" + captiontext("disallow") +
                                          "\x01" + captiontext("allow");
                p->clientpage()->addsettingchild("listb", captiontext("mode"), storage::intlimits(0, 2), "0",
                                                 storage::typeint, first, {}, placerow, tolvex::hinttext(filterhint),
                                                 modes);
                p->clientpage()->addsettingchild("securityfilter", captiontext("filters"), "", "", storage::typetext,
                                                 first < 0 ? -1 : first + 1, {}, placerow, tolvex::hinttext(rulehint));
            }
            if (showmimes) {
                int slot = -1;
                tvirtualpage* p = pageset->addnewpage(captiontext("mime types"), "", slot, tvirtualpages::kindpage, "");
                if (p != nullptr) {
                    std::string defaults;
                    tmimes::defaultlist(defaults);
                    p->clientpage()->addsettingchild("text", escapemarkup("Extension=mime/type one per line"), "",
                                                     defaults, storage::typetext, sysptr < 0 ? -1 : sysptr + slotmimes,
                                                     {}, placerow, tolvex::hinttext(mimehint));
                }
            }
        }
        // The result of gate is dropped: the server learns the outcome from header, pending and
        // body alone.
        server->requesthook = [this](tclientremote& c, std::string& header, bool& pending, std::string& body) {
            gate(c, header, pending, body);
        };
        freedefinition();
    } catch (...) {
        swallowed();
    }
}

// Must run before freedefinition, as it reads the port keys. The header tick and the password edit
// are kept in members because applysettings enables the one and refreshes the other; the login
// controls exist only with showauthorisation, so passwordedit may be null.
void tmanagedserver::buildsettings(tvirtualpage* page) {
    if (auto* panel = dynamic_cast<tvirtualpanelserver*>(page->addchild("panelserver", "", {}, placerow)))
        panel->attach(server);
    page->addchild("titlesmall", captiontext("settings"), {}, placerow, tolvex::hinttext("Important Server settings"));
    // An offset must not be added to a negative sysptr: -1 + 5 would give 4, which looks like a
    // real slot.
    const auto slot = [&](int offset) { return sysptr < 0 ? -1 : sysptr + offset; };
    const auto get = [&](const char* key, const char* fallback) {
        return definition != nullptr && definition->vars().exists(key) ? definition->get(key) : std::string(fallback);
    };
    page->addsettingchild(
        "droplist", captiontext("port"), storage::intlimits(1, 65535), get("port", "80"), storage::typeint,
        slot(slotport), {}, placerow,
        tolvex::hinttext("Communications Port. Range 1-65536. Standard http (web) servers use port 80"),
        get("ports", ",80,81,82"));
    // Showing the login controls does not yet demand a login: the tick starts at 0, and
    // applysettings wants both.
    if (showauthorisation) {
        page->addsettingchild(
            "tick", captiontext("require") + " " + captiontext("authorisation"), "", "0", storage::typeflag,
            slot(slotbasic), {}, placerow,
            tolvex::hinttext("Bullet: Access restricted to authorised clients (Username and Password required)"));
        page->addsettingchild("edit", captiontext("user name"), "", "", storage::typetext, slot(slotuser), {}, placerow,
                              tolvex::hinttext("Username - case sensitive"));
        passwordedit =
            page->addsettingchild("password", captiontext("password"), "", "", storage::typesecret, slot(slotpassword),
                                  {}, placerow, tolvex::hinttext("Password - case sensitive"));
    }
    page->addchild("titlesmall", captiontext("logs"), {}, placerow);
    logtick = page->addsettingchild(
        "tick", captiontext("record logs"), "", "1", storage::typeflag, slot(slotlogs), {}, placerow,
        tolvex::hinttext("Bullet: Automatically record activity logs. Click \"Log\" link to view, "
                         "and \"All Logs\" to view logs' Folder"));
    headertick =
        page->addsettingchild("tick", captiontext("include request headers for errors"), "", "0", storage::typeflag,
                              slot(slotheaders), {}, placerow,
                              tolvex::hinttext("Bullet: Embed client request header in log. Plain text and base 64 "
                                               "encoded formats - for server replies other than 200 or 206"));
}

void tmanagedserver::buildflow(tvirtualpage* page) {
    const auto slot = [&](int offset) { return sysptr < 0 ? -1 : sysptr + offset; };
    const auto droplist = [&](const std::string& caption, const std::string& limits, const char* defaulttext, int type,
                              int offset, const char* hint, const std::string& items, bool separators) {
        auto* list = dynamic_cast<tvirtualdroplist*>(page->addsettingchild(
            "droplist", caption, limits, defaulttext, type, slot(offset), {}, placerow, tolvex::hinttext(hint), items));
        // The refresh comes after numericmode is set, so that it already uses the new display: a
        // stored 1024000 then reads 1,024,000.
        if (list != nullptr && separators) {
            list->numericmode = 1;
            list->settingsnotify(2); // the stored number shown with its separators
        }
    };
    const std::string perip = " " + escapemarkup("(per IP)");
    const std::string perday = " " + escapemarkup("(per IP/day)");
    // The entry for 0 in the lists of daily limits. Items are parted by semicolons there because
    // the numbers hold commas themselves.
    const std::string off = "0 - " + defaultword() + " (" + nolimit() + ")";
    // No 0 is offered and the range starts at 256, so there is no choice without a cap. At the
    // default of 1,024,000 bytes a second, a reply of 10,240,000 bytes takes at least about ten
    // seconds.
    droplist(captiontext("transfer rate") + " (" + lowercase(captiontext("bytes/sec")) + ")",
             storage::intlimits(256, 20480000), "1024000", storage::typeint, slotrate,
             "Maximum upload/download data transfer speed per client connection",
             ";256;512;1,024;2,048;4,096;8,192;16,384;32,000;32,768;64,000;65,536;102,400;128,000;196,608;256,000;"
             "512,000;1,024,000;2,048,000;5,120,000;10,240,000",
             true);
    droplist(captiontext("transfer timeout") + " (10..300 " + lowercase(captiontext("seconds")) + ")",
             storage::intlimits(10, 300), "120", storage::typeint, slottimeout,
             "Close idle connections (no data flow) after elapsed period in seconds",
             ";10;15;20;25;30;40;50;60;120 - " + defaultword() + ";180;240;300", false);
    droplist(captiontext("maximum concurrent connections") + perip, storage::intlimits(0, 65535), "0", storage::typeint,
             slotperip, "Maximum number of simultaneous client connections permitted",
             ";0 - " + defaultword() + ";1;2;3;4;5;7;10;15;20;30;40;50;", false);
    droplist(captiontext("hit limit") + perday, storage::intlimits(0, 2147483647), "0", storage::typeint, slothits,
             "Maximum client hits (requests) permitted within 24 hours, before automatically and temporarily "
             "banning client",
             ";" + off + ";50;100;200;300;400;500;700;1,000;2,000;10,000", true);
    droplist(captiontext("error limit") + perday, storage::intlimits(0, 2147483647), "0", storage::typeint, sloterrors,
             "Maximum client errors (failed requests) permitted within 24 hours, before automatically and "
             "temporarily banning client",
             ";" + off + ";1;2;5;10;12;15;20;25;30;40;50;75;100;200;250;300;350;400;450;500", true);
    // A currency setting has 64 bits, so this limit may exceed the 2,147,483,647 that ends the two
    // ranges above.
    droplist(captiontext("bandwidth limit") + perday, storage::currencylimits(0, INT64_MAX), "0", storage::typecurrency,
             slotbandwidth,
             "Maximum client bandwidth allowance permitted within 24 hours, before client automatically and "
             "temporarily banned",
             ";" + off +
                 ";50,000;100,000;250,000;500,000;1,000,000;10,000,000;20,000,000;50,000,000;100,000,000;120,000,000;"
                 "150,000,000;200,000,000;250,000,000;500,000,000;750,000,000;1,000,000,000;",
             true);
    page->addsettingchild("tick", captiontext("403 force closure"), "", "0", storage::typeflag, slot(slotclosure), {},
                          placerow, tolvex::hinttext("Forcibly close \"403\" (forbidden/banned) client connections"));
}

// Phase 3 applies the settings; phase 2, with which the code here refreshes a shown value, does
// not.
void tmanagedserver::settingsnotify(int phase) {
    tmanaged::settingsnotify(phase);
    if (phase == 3) applysettings();
}

// Runs again at each phase 3, so a step replaces what an earlier run set. Without storage or a
// slot nothing is read, and the server keeps its current values.
void tmanagedserver::applysettings() {
    try {
        tvirtualstorage* store = getstorage();
        if (store == nullptr || sysptr < 0 || server == nullptr) return;
        const int s = sysptr;
        server->rate = store->getint(s + slotrate);
        // The timeout goes to the network service and not to this server. A stored 120 becomes
        // 120,000 ms in fixed point, and the cast widens it before the multiplication.
        if (tnetwork* net = getnetwork()) net->setidletimeout(int64_t(store->getint(s + slottimeout)) * 1000 * msfixed);
        // The MIME table is shared, so it is replaced only when this control shows the list.
        // Clearing first drops the extensions that were taken out of the text.
        if (showmimes)
            if (tmimes* mimes = getmimes()) {
                mimes->clear();
                mimes->loadlist(store->gettext(s + slotmimes));
            }
        for (int k = 0; k < 4; ++k)
            if (filters[size_t(k)] != nullptr) filters[size_t(k)]->load(s + slotfilters + 2 * k);
        // Back to "*" first, so a login that has been unticked does not leave the earlier
        // credentials in force.
        expectedcredentials = "*";
        if (showauthorisation && store->getbool(s + slotbasic)) {
            // The slot keeps the password only in protected form; a newly typed one is
            // protected here, before anything else reads it.
            std::string password = store->gettext(s + slotpassword);
            // Both branches leave readable text in the variable, which authheader needs. The first
            // writes the sealed form to the slot only, and the second opens the sealed text
            // without changing the slot.
            if (!password.empty() && !isprotecteddata(password)) {
                std::string sealed;
                if (protectdata(password, sealed)) {
                    store->settext(s + slotpassword, sealed);
                    if (passwordedit != nullptr) passwordedit->settingsnotify(2);
                }
            } else if (!password.empty()) {
                std::string plain;
                // A password sealed under a key that is gone reads as none.
                unprotectdata(password, plain);
                password = plain;
            }
            thttpmessage::authheader(true, true, expectedcredentials, password, store->gettext(s + slotuser));
        }
        // The header dump needs both ticks: with logs off it stays off even if its own tick is
        // set, and the stored choice counts again when logs are turned back on.
        const bool logs = store->getbool(s + slotlogs);
        server->setlogging(logs);
        if (headertick != nullptr) headertick->setenabled(logs);
        if (trawlog* log = getrawlog()) log->dumpfailedheaders = logs && store->getbool(s + slotheaders);
        if (tsecurityip* limits = getipsecurity()) limits->loadsettings(s + slothits);
        server->setperipcap(store->getint(s + slotperip));
        server->setports(store->gettext(s + slotport));
        server->setforceclosure403(store->getbool(s + slotclosure));
    } catch (...) {
        swallowed();
    }
}

// Filters are asked in order from A to D and the first refusal ends it: when B refuses, C and D
// are not consulted. A refusal leaves header and body empty, unlike a failed login, which gets a
// 401 page. An exception counts as a refusal too, so an error does not let the request through.
bool tmanagedserver::runfilters(uint32_t clientaddress, const std::string& request, std::string& header,
                                std::string& body) {
    try {
        for (int k = 0; k < 4; ++k) {
            // Called before the check and for an absent filter as well, so it reports each index
            // up to the one that refuses.
            if (onfilter) onfilter(k);
            tsecurityfilter* f = filters[size_t(k)];
            if (f != nullptr && !f->check(clientaddress, request)) {
                // The header still holds the request here; left in place it would stand where the
                // reply belongs.
                header.clear();
                body.clear();
                return false;
            }
        }
        return true;
    } catch (...) {
        swallowed();
        header.clear();
        body.clear();
        return false;
    }
}

// True lets the request go on, either because no login is required or because the given one
// matches. Otherwise header and body are filled with a 401 reply, and an exception ends in a
// refusal with both empty.
bool tmanagedserver::checkauthorization(const std::string& request, std::string& header, std::string& body) {
    try {
        if (!thttpmessage::authrequired(expectedcredentials)) return true;
        std::string given;
        if (thttpmessage::basicgiven(request, given) && thttpmessage::checkcredentials(given, expectedcredentials))
            return true;
        // The body is made first, since httpresponseheader is given it together with the header.
        // Without the page or date service that part stays empty and the reply is still built.
        body.clear();
        if (twec* wec = getwec()) wec->pagefor(401, body);
        header.clear();
        tdates* dates = getdates();
        httpresponseheader(header, body, true, 401, "", "html", dates != nullptr ? dates->httpdatenow() : "",
                           tclientremote::servername());
        return false;
    } catch (...) {
        swallowed();
        header.clear();
        body.clear();
        return false;
    }
}

// Each refusal and each exception returns false with pending cleared. The filters come before the
// login, so a client they refuse gets no 401 page.
bool tmanagedserver::gate(tclientremote& connection, std::string& header, bool& pending, std::string& body) {
    try {
        // The header text is the request on the way in and the reply on the way out.
        const std::string request = header;
        if (filterson && !runfilters(connection.clientaddress, request, header, body)) {
            pending = false;
            return false;
        }
        if (authorisationon && !checkauthorization(request, header, body)) {
            pending = false;
            return false;
        }
        // The handler decides pending itself; without one it is cleared, and header and body are
        // left as they came.
        if (handler) {
            handler(connection, header, pending, body);
            return true;
        }
        pending = false;
        return true;
    } catch (...) {
        swallowed();
        header.clear();
        body.clear();
        pending = false;
        return false;
    }
}

} // namespace tolvex
