/*
 * Runs the LAN side of the program from one repeating timer: node pings come in, server records
 * and an alive record go out, and the printing channels are opened or shut by the switches. Node
 * addresses take a detour through shared snippets: ondiscovery writes them, and refreshnode reads
 * them back into the fields the senders use, so one instance's discovery serves the others. A
 * slower cycle inside the timer does upkeep and sends the records. create builds the channels,
 * clients and handler before starting the timer, and destroy stops the timer before releasing
 * them. Most entry points swallow exceptions, so a failure costs one round.
 */
#include "net/tools/tools.h"

#include "core/containers/tdynamictext.h"
#include "core/diag/swallowed.h"
#include "core/general/dates.h"
#include "core/general/generalroutines.h"
#include "core/general/numbers.h"
#include "core/general/textcodecs.h"
#include "core/io/tio.h"
#include "core/native/lanaddress.h"
#include "core/services/catalogue.h"
#include "core/services/getters.h"
#include "core/services/misc.h"
#include "core/startup/programvalues.h"
#include "core/timers/timerservice.h"
#include "net/client/clientredirect.h"
#include "net/server/serverbasic.h"
#include "net/udp/udpbasic.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/look/appearance.h"

namespace tolvex {

namespace {

constexpr int32_t clientrate = 10240000;
constexpr int64_t snippetlimit = 64;

std::string portlist(int low, int high) {
    std::string text;
    tmisc::numberlist(low, high, text, ',');
    return text;
}

// "http://" + dotted address, and ":" + port unless it is 0 or 80; empty without an address.
std::string nodeurl(uint32_t address, int32_t port) {
    if (address == 0) return {};
    return "http://" + iptotext(address) + (port == 0 || port == 80 ? std::string() : ":" + std::to_string(port));
}

} // namespace

ttools::ttools() = default;

ttools::~ttools() {
    destroy();
}

// Hooks capture the raw this pointer, so the channels, clients and handler must not outlive this
// object; destroy resets them all.
void ttools::create() {
    try {
        localcaption = captiontext("local");
        const int64_t now = tickms();
        // Every due time starts at now, so the first check of each kind runs at once instead of
        // waiting out its interval.
        proxydue = monitordue = mapdue = cycledue = cleanupdue = now;
        printtextholder = std::make_unique<ttoolsrefobj>();
        pagebitmap.reset(1, 1, 0xFFFFFF);
        downloadclient = std::make_unique<tclientredirect>();
        // The limit is declared in bytes and the client takes fixed point, hence the
        // multiplication.
        downloadclient->sizelimit = downloadlimit * fixedone;
        printjobclient = std::make_unique<tclientredirect>();
        // Both clients share one done notice and one request builder, which receive the sender and
        // so can tell the download from the print job.
        for (tclientredirect* c : {downloadclient.get(), printjobclient.get()}) {
            c->rate = clientrate;
            c->askcredentials = true;
            c->callerdone = {[](void* data, tobjectex* sender) {
                                 static_cast<ttools*>(data)->ondone(dynamic_cast<tclientredirect*>(sender));
                             },
                             this};
            c->callerbuilder = [this](tclientbasic* sender, const std::string& target, std::string& request,
                                      const std::string& host) { buildrequest(sender, target, request, host); };
        }
        maintainer = std::make_unique<tudpbasic>();
        printbroadcaster = std::make_unique<tudpbasic>();
        discovery = std::make_unique<tudpbasic>();
        servicebroadcaster = std::make_unique<tudpbasic>();
        const char* descriptions[] = {"print list maintainer", "print service broadcaster",
                                      "network service discovery", "network service broadcaster"};
        // Same order as the descriptions above: the loop pairs the two arrays by index, so a
        // channel added to one needs its text at the same place in the other.
        tudpbasic* channels[] = {maintainer.get(), printbroadcaster.get(), discovery.get(), servicebroadcaster.get()};
        for (int i = 0; i < 4; ++i) {
            channels[i]->setrate(500);
            channels[i]->setqueuecapacity(500);
            channels[i]->description = descriptions[i];
        }
        maintainer->receivehook = [this](tudpbasic* sender, uint32_t address, bool, bool, const std::string& payload,
                                         uint16_t port) { onannouncement(sender, address, port, payload); };
        discovery->receivehook = [this](tudpbasic* sender, uint32_t address, bool, bool, const std::string& payload,
                                        uint16_t port) { ondiscovery(sender, address, port, payload); };
        handler = std::make_unique<tserverbasic>();
        handler->nametext = "multi-service handler";
        handler->programsown = true;
        handler->rate = clientrate;
        handler->requesthook = [this](tclientremote& connection, std::string& header, bool& pending,
                                      std::string& body) { webpanelrequest(connection, header, pending, body); };
        handler->setmaxbody(webpanelbodylimit);
        sitecredentials = std::make_unique<tdynamicvars>();
        loadproxysettings();
        // Last on purpose: tick uses the handler and the channels without null checks. If anything
        // above throws, no timer is registered and tick is not driven with half the objects
        // missing.
        if (tmt* timers = gettimers()) timerslot = timers->addtimer(true, notifyof<&ttools::tick>(this), 500 * msfixed);
    } catch (...) {
        swallowed();
    }
}

// Can run twice, as an explicit call and again from the destructor: the timer slot and window
// pointer are cleared after use, and resetting an empty pointer does nothing.
void ttools::destroy() {
    try {
        if (timerslot != 0)
            if (auto* timers = dynamic_cast<tmt*>(timersslot)) timers->removetimer(timerslot);
        timerslot = 0;
        if (printwindow != nullptr) tvirtualform::freeform(printwindow);
        printwindow = nullptr;
        // The controls belong to the dialog just freed, so their pointers are dropped with it.
        ui = printcontrols();
        maintainer.reset();
        printbroadcaster.reset();
        discovery.reset();
        servicebroadcaster.reset();
        handler.reset();
        downloadclient.reset();
        printjobclient.reset();
        folderfiles.clear();
        printtextholder.reset();
        pagebitmap = plat::bitmap();
    } catch (...) {
        swallowed();
    }
}

ttools* ttools::startifenabled() {
    // The qualified name is needed: inside the class, plain virtualprinters means the member array
    // of printer records, not the program's switch.
    if (!webservices && !virtualprinter && !::tolvex::virtualprinters && !listonservicesmap) return nullptr;
    return gettools();
}

bool ttools::listing() const {
    return listonservicesmap;
}

bool ttools::serving() const {
    return virtualprinter || webservices;
}

// The handler also listens when only the virtual printer is on, so a listening handler alone does
// not mean the web panel is offered.
bool ttools::webpanelactive() const {
    return webservices && handler && handler->islistening();
}

std::string ttools::webpanelurl() {
    std::string text;
    if (webpanelactive()) handler->localurl(text);
    return text;
}

// Serves both nodes through its reference parameters. Address and port change together and only
// after the whole record passes; a missing, short or unusable snippet leaves the last good pair in
// place.
void ttools::refreshnode(const char* name, int64_t& due, uint32_t& address, int32_t& port) {
    try {
        const int64_t now = tickms();
        if (now < due) return;
        // Moved on before the read, so a failed read also waits: after a try at 40 s the next
        // comes no sooner than 50 s, however often the getters are called.
        due = now + noderefresh;
        std::string data, error;
        int64_t size = 0, position = 0;
        double stamp = 0;
        if (!getio()->loadfilepart(getio()->sharedsnippetpath(name), data, error, size, position, snippetlimit, stamp))
            return;
        // A record is at least 8 bytes, four of address and then four of port; anything after them
        // is ignored.
        if (data.size() <= 7) return;
        const uint32_t a = uint32_t(bytestoint(data.substr(0, 4)));
        const int32_t p = bytestoint(data.substr(4, 4));
        if (!islocalip(a) || p <= 0 || p > 65535) return;
        address = a;
        port = p;
    } catch (...) {
        swallowed();
    }
}

void ttools::refreshlsm() {
    refreshnode("lsmnode", mapdue, mapaddress, mapport);
}

void ttools::refreshnm() {
    refreshnode("nmnode", monitordue, monitoraddress, monitorport);
}

// May read a file: the getters refresh first, at most once per noderefresh interval. A result of 0
// means no node has been learned yet.
uint32_t ttools::lsmaddress() {
    refreshlsm();
    return mapaddress;
}

int32_t ttools::lsmport() {
    refreshlsm();
    return mapport;
}

std::string ttools::lsmurl() {
    return nodeurl(lsmaddress(), lsmport());
}

uint32_t ttools::nmaddress() {
    refreshnm();
    return monitoraddress;
}

int32_t ttools::nmport() {
    refreshnm();
    return monitorport;
}

std::string ttools::nmurl() {
    return nodeurl(nmaddress(), nmport());
}

void ttools::ondiscovery(tudpbasic*, uint32_t address, uint16_t, const std::string& datagram) {
    try {
        if (!islocalip(address)) return;
        // The first colon ends the key. The value is binary and may hold further colon bytes,
        // which stay part of it.
        const size_t colon = datagram.find(':');
        if (colon == std::string::npos) return;
        const std::string key = lowerascii(datagram.substr(0, colon));
        // The key becomes the snippet's name, so only these two words get through, in any letter
        // case.
        if (key != "lsmnode" && key != "nmnode") return;
        const std::string value = datagram.substr(colon + 1);
        if (value.size() < 8) return;
        const uint32_t node = uint32_t(bytestoint(value.substr(0, 4)));
        const int32_t port = bytestoint(value.substr(4, 4));
        // A ping names its own sender, or a peer could aim every instance's records elsewhere.
        if (node != address || port <= 0 || port > 65535) return;
        // Only the snippet is written here; the address fields follow when refreshnode next reads
        // it, up to 10 s later. The layout must stay the one refreshnode cuts apart.
        getio()->savesharedsnippet(key, inttobytes(int(node)) + inttobytes(port));
    } catch (...) {
        swallowed();
    }
}

// Builds the record as CRLF-ended lines. The first group is always written, with a default
// category and blanks for a missing service; the status lines follow only when set, and a count of
// 0 is set.
void ttools::aliverecord(std::string& text) {
    text.clear();
    try {
        tdates* dates = getdates();
        tpg* pg = getpg();
        text = "NM/1.0\r\nstyle: alive\r\nname: " + apptitle.substr(0, 50) + "\r\nver: " + programversion(activeswitch) +
               "\r\nid: " + std::to_string(apphandle) + "\r\nstate: " + (pg ? pg->modeletters() : std::string()) +
               "\r\ncat: " + (statuscategory.empty() ? std::string("Accessories") : statuscategory) +
               "\r\nboot: " + (dates ? dates->datetimetext(false, true, false, startdatetime) : std::string()) +
               "\r\nuptime: " + tdates::durationtextms(false, " ", std::max<int64_t>(0, tickms() - starttick)) + "\r\n";
        if (statushits >= 0) text += "hits: " + numtotextdec(0, (long double)statushits / fixedone) + "\r\n";
        if (statusbandwidth >= 0) text += "bandwidth: " + numtotextdec(0, (long double)statusbandwidth / fixedone) + "\r\n";
        if (!statusview.empty()) text += "view: " + statusview + "\r\n";
        if (!statusadmin.empty()) text += "admin: " + statusadmin + "\r\n";
        if (!statuscomment.empty()) text += "comment: " + statuscomment + "\r\n";
    } catch (...) {
        swallowed();
    }
}

bool ttools::maysendto(uint32_t address) const {
    return address != 0 && islocalip(address);
}

// Sends one datagram per online server to the map node, then one alive record to the monitor node.
// Nothing is queued for later here: what is left out now gets its next chance in the following
// cycle.
void ttools::sendrecords() {
    if (!servicebroadcaster->islistening()) return;
    const uint32_t map = lsmaddress();
    const int32_t mapat = lsmport();
    if (map != 0 && mapat != 0 && maysendto(map)) {
        for (tobjectex* entry : servertable) {
            auto* server = dynamic_cast<tserverbasic*>(entry);
            // The cast gives null for an empty entry or another kind of object. Once the channel
            // has no room, the remaining servers are passed over for this round.
            if (server == nullptr || servicebroadcaster->cansend() <= 0) continue;
            std::string url, name, version, category;
            server->url(url);
            if (url.empty()) continue;
            server->name(name);
            server->version(version);
            server->category(category);
            servicebroadcaster->send(map, uint16_t(mapat),
                                     "a: " + url + "\r\nl: " + name + "\r\nv: " + version + "\r\nc: " + category + "\r\n");
        }
    }
    const uint32_t monitor = nmaddress();
    const int32_t monitorat = nmport();
    // Room is checked before the record is built, so no text is assembled that could not be sent.
    if (monitor != 0 && monitorat != 0 && maysendto(monitor) && servicebroadcaster->cansend() > 0) {
        std::string record;
        aliverecord(record);
        servicebroadcaster->send(monitor, uint16_t(monitorat), record);
    }
}

void ttools::runcycle() {
    try {
        upkeep();
    } catch (...) {
        swallowed();
    }
    // A separate try block, so that a failure in upkeep does not keep the channels from following
    // their switches.
    try {
        maintainer->setports(::tolvex::virtualprinters ? maintainerports : "0");
        if (listing()) {
            discovery->setports(discoveryports);
            servicebroadcaster->setports(portlist(serviceportlow, serviceporthigh));
            sendrecords();
        } else {
            discovery->setports("0");
            servicebroadcaster->setports("0");
        }
    } catch (...) {
        swallowed();
    }
    forcecycle = false;
    // Counted from the end of the cycle and reached after a failure too, so a failing cycle waits
    // 5 s rather than repeating on every 500 ms tick.
    cycledue = tickms() + cycle;
}

void ttools::tick(tobjectex*) {
    try {
        if (programstate >= 2) return;
        // At 500 ms a tick, the 5000 ms cycle comes due about every tenth one; forcecycle brings
        // it forward to the next tick.
        if (forcecycle || tickms() >= cycledue) runcycle();
        printtick();
        if (serving()) {
            printbroadcaster->setports(portlist(printportlow, printporthigh));
            // The handler takes the number the broadcaster obtained from its range: if that got
            // 22005, the handler is set to 22005 as well. The broadcaster therefore opens even
            // when only web services are on, while announcements need the virtual printer switch
            // and both ends listening.
            if (printbroadcaster->islistening() && !handler->islistening())
                handler->setports(std::to_string(printbroadcaster->port));
            if (printbroadcaster->islistening() && handler->islistening() && virtualprinter) announce();
        } else {
            printbroadcaster->setports("0");
            handler->setports("0");
        }
    } catch (...) {
        swallowed();
    }
}

// Uses the same empty-url test as sendrecords, so it counts the servers that qualify for a map
// record. If a server throws, the count reached so far is returned.
int countonlineservers() {
    int n = 0;
    try {
        for (tobjectex* entry : servertable) {
            auto* server = dynamic_cast<tserverbasic*>(entry);
            if (server == nullptr) continue;
            std::string url;
            server->url(url);
            if (!url.empty()) ++n;
        }
    } catch (...) {
        swallowed();
    }
    return n;
}

} // namespace tolvex
