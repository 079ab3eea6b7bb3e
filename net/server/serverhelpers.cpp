// The shell helper routines the servers use: the client behind a local forwarding server and
// the numbered continuation files of a log.
#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/textcodecs.h"
#include "core/services/shellservices.h"
#include "platform/net/sockets.h"

#include <cstdio>

namespace tolvex {

// The peer's address is the default answer and stays in client on each false return. The header is
// read only for a loopback peer, since a remote one could write any address there.
bool tmisc::proxysourcecounts(const std::string& header, uint32_t peer, uint32_t& client) {
    client = peer;
    try {
        if (!plat::net::isloopback(peer)) return false;
        std::string value;
        if (!headervalue(header, "proxy-sourceip: ", value)) return false;
        const uint32_t named = texttoip(value);
        if (named == 0) return false;
        client = named;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

uint32_t tmisc::proxysourceip(const std::string& header, uint32_t peer) {
    uint32_t client = peer;
    // The result can be dropped because client holds the peer whenever the header does not count.
    proxysourcecounts(header, peer, client);
    return client;
}

std::string tmisc::rolloverfile(const std::string& filename, int64_t limit) {
    try {
        auto fits = [limit](const std::string& name) {
            const int64_t size = filesize(name);
            // A negative size counts as fitting, so that name is taken at once.
            return size < 0 || size < limit;
        };
        if (fits(filename)) return filename;
        const size_t dot = filename.rfind('.');
        const size_t slash = filename.find_last_of("\\/");
        // A dot before the last slash belongs to a folder: "logs.d/access" has no extension.
        const bool hasext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        const std::string stem = hasext ? filename.substr(0, dot) : filename;
        const std::string ext = hasext ? filename.substr(dot + 1) : std::string();
        for (int n = 1; n <= 100; ++n) {
            char number[8];
            std::snprintf(number, sizeof number, "%03d", n);
            // "a.log" continues as "a[001].log", and a name without an extension ends in a dot.
            const std::string name = stem + "[" + number + "]." + ext;
            if (fits(name)) return name;
        }
    } catch (...) {
        swallowed();
    }
    // Also reached when all 100 continuations are full.
    return filename;
}

} // namespace tolvex
