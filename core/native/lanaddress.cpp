/*
 * Keeps the process-wide record of the machine's addresses, which the rest of the program reads as
 * plain globals. Each check reads the interface list, sorts it into one local and one internet
 * address, applies a forced local address if there is one, and derives the preferred address last
 * from the results. An exception during a check is absorbed here and not passed to the caller.
 */
#include "core/native/lanaddress.h"

#include "core/diag/swallowed.h"
#include "core/services/misc.h"

namespace tolvex {

uint32_t lanaddress = 0x0100007F;
bool lanonline = false;
std::string lanprefix;
uint32_t internetaddress = 0;
bool internetonline = false;
std::string internetprefix;
std::string localhostname;
uint32_t preferredaddress = 0;
bool preferredonline = false;
std::string preferredprefix;

namespace {

constexpr uint32_t loopback = 0x0100007F; // 127.0.0.1

// A function-local static is built on first use, so the source can be set during static
// initialisation too.
std::function<std::vector<plat::sys::netinterface>()>& interfacesource() {
    static std::function<std::vector<plat::sys::netinterface>()> source;
    return source;
}

// The first octet is the low byte: 0x0101A8C0 gives "192.168.1.".
std::string prefixof(uint32_t a) {
    return std::to_string(a & 0xFF) + "." + std::to_string((a >> 8) & 0xFF) + "." + std::to_string((a >> 16) & 0xFF) +
           ".";
}

} // namespace

void setinterfacesource(std::function<std::vector<plat::sys::netinterface>()> source) {
    interfacesource() = std::move(source);
}

void readhostaddress(uint32_t& local, uint32_t& internet, std::string& hostname) {
    local = 0;
    internet = 0;
    const auto list = interfacesource() ? interfacesource()() : plat::sys::interfaces();
    for (const auto& i : list) {
        if (!i.up || i.loopback || i.address == 0 || (i.address & 0xFF) == 127) continue;
        uint32_t& slot = islocalip(i.address) ? local : internet;
        // The first address of each kind wins; later ones are ignored.
        if (slot == 0) slot = i.address;
    }
    hostname = plat::sys::hostname();
}

namespace {
uint32_t forcedaddress = 0;
std::string forcedprefix;
} // namespace

void forcelanaddress(uint32_t address, const std::string& prefix) {
    forcedaddress = address;
    forcedprefix = prefix;
    // Applies the change at once instead of at the next regular check.
    checklanaddress();
}

void checklanaddress() {
    try {
        uint32_t local = 0, internet = 0;
        std::string host;
        readhostaddress(local, internet, host);
        lanaddress = local != 0 && islocalip(local) ? local : loopback;
        lanonline = lanaddress != loopback;
        lanprefix = lanonline ? prefixof(lanaddress) : "";
        // Comes after the detected values so that it overrides them, and before the preferred
        // address, which may take it over.
        if (forcedaddress != 0) {
            lanaddress = forcedaddress;
            lanonline = true;
            lanprefix = forcedprefix;
        }
        internetaddress = internet != 0 && !islocalip(internet) ? internet : 0;
        internetonline = internetaddress != loopback && internetaddress != 0;
        internetprefix = internetonline ? prefixof(internetaddress) : "";
        localhostname = host;
        // An internet address goes before a local one, even a forced one.
        if (internetonline) {
            preferredaddress = internetaddress;
            preferredonline = true;
            preferredprefix = internetprefix;
        } else if (lanonline) {
            preferredaddress = lanaddress;
            preferredonline = true;
            preferredprefix = lanprefix;
        } else {
            preferredaddress = 0;
            preferredonline = false;
            preferredprefix.clear();
        }
    } catch (...) {
        swallowed();
        // The previous values stay.
    }
}

} // namespace tolvex
