// The web server's hooks on its HTTP server: each request is answered through answer(), and
// the blocks that follow a long reply are read one at a time as the connection asks.
#include "net/webserver/webserver.h"

#include "core/diag/swallowed.h"
#include "core/services/getters.h"
#include "net/server/clientremote.h"
#include "net/server/serverbasic.h"
#include "net/sockets/network.h"

#include <algorithm>

namespace tolvex {

void twebserver::install(tserverbasic& server) {
    server.requesthook = [this](tclientremote& connection, std::string& header, bool& pending, std::string& body) {
        onrequest(connection, header, pending, body);
    };
    server.needdatahook = [this](tclientremote& connection, std::string& body, bool&) { onmoredata(connection, body); };
    server.closedhook = notifyof<&twebserver::onclosed>(this);
    // Files and listings take no request body: a request announcing one is refused before it is read.
    server.setmaxbody(0);
    sizeblocks(server);
}

void twebserver::sizeblocks(const tserverbasic& server) {
    tnetwork* net = getnetwork();
    blocksize =
        std::min(std::max<int64_t>(net != nullptr ? net->chunksize(server.listening) : 0, leastblock), largestblock);
}

void twebserver::onrequest(tclientremote& connection, std::string& header, bool& pending, std::string& body) {
    try {
        treply reply;
        reply.body.swap(connection.spareblock());
        answer(header, reply);
        header.swap(reply.header);
        body.swap(reply.body);
        connection.filepath = reply.filepath;
        connection.readposition = reply.readposition;
        readends_[&connection] = reply.readend;
        if (!reply.addcontentlength) connection.addcontentlength = false;
    } catch (...) {
        swallowed();
        header.clear();
        body.clear();
        connection.filepath.clear();
    }
    pending = false;
}

void twebserver::onmoredata(tclientremote& connection, std::string& body) {
    try {
        const auto end = readends_.find(&connection);
        // The spent block takes the next one; with nothing to follow it waits for the next reply.
        if (!connection.filepath.empty()) body.swap(connection.spareblock());
        nextblock(connection.filepath, connection.readposition, end == readends_.end() ? 0 : end->second, body);
    } catch (...) {
        swallowed();
        body.clear();
        connection.filepath.clear();
    }
}

void twebserver::onclosed(tobjectex*) {}

} // namespace tolvex
