#include "net/server/clientremote.h"

#include "core/general/httpresponse.h"
#include "core/general/numbers.h"
#include "core/general/textroutines.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "net/http/httpmessage.h"
#include "net/server/rawlog.h"
#include "net/server/securityip.h"
#include "net/server/serverbasic.h"
#include "net/sockets/network.h"
#include "net/web/wec.h"

#include <algorithm>

namespace tolvex {

namespace {

constexpr int jointsend = 262144; // body bytes that may travel with the header

} // namespace

tclientremote::tclientremote(tserverbasic* owner, int index) : slotindex(index), server(owner) {
    try {
        if (tnetwork* net = getnetwork()) pumpindex = net->addpump(notifyof<&tclientremote::pump>(this));
    } catch (...) {
        swallowed();
    }
}

tclientremote::~tclientremote() {
    try {
        if (auto* net = dynamic_cast<tnetwork*>(networkslot)) {
            if (pumpindex >= 0) net->removepump(pumpindex);
            if (handle != 0) net->close(handle);
        }
    } catch (...) {
        swallowed();
    }
}

std::string tclientremote::servername() {
    std::string safe;
    thttpmessage::headersafe(agentname, safe);
    return safe;
}

void tclientremote::reset() {
    finishcode = derive;
    resultcode = 200;
    requestlog.clear();
    replylog.clear();
    header.clear();
    body.clear();
    // A long reply's buffers are not kept for the next connection.
    if (header.capacity() > 65536) header.shrink_to_fit();
    if (body.capacity() > 65536) body.shrink_to_fit();
    expected = -1;
    bodycount = 0;
    requestcomplete = replying = closing = started = finishing = headercomplete = active = false;
    bytessent = bytesreceived = 0;
    filepath.clear();
    readposition = 0;
    more_ = false;
    headertime_ = 0;
    joined_ = 0;
    unread_ = false;
}

bool tclientremote::start(uint64_t networkhandle) {
    try {
        // A connection that is still in use, or no connection, is not taken.
        if (networkhandle == 0 || !isidle()) return false;
        reset();
        starttime = tickms();
        tnetwork* net = getnetwork();
        if (net == nullptr || !net->isvalid(networkhandle)) return false;
        handle = networkhandle;
        peer_ = clientaddress = net->peeraddress(handle);
        // Room to write matters once there is a reply (sendreply); until then only input does.
        net->setonread(handle, notifyof<&tclientremote::pump>(this));
        started = active = true;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

void tclientremote::finish(int32_t code) {
    if (!isrunning()) return;
    finishcode = code;
    finishing = true;
}

void tclientremote::count(int k, int64_t& own, int64_t* external) {
    const int64_t moved = int64_t(k) * msfixed;
    own += moved;
    if (external != nullptr) *external += moved;
}

void tclientremote::pump(tobjectex*) {
    if (programstate >= 2 || !active || inpump_) return;
    inpump_ = true;
    try {
        if (tnetwork* net = getnetwork()) step(*net);
    } catch (...) {
        swallowed();
    }
    inpump_ = false;
}

void tclientremote::step(tnetwork& net) {
    if (!net.isvalid(handle)) {
        finish(derive);
    } else {
        net.setrate(handle, std::max(0, rate));
        if (replying)
            sendstep(net);
        else if (!requestcomplete) {
            readstep(net);
            // A reply that could go at once goes in this same step.
            if (replying) sendstep(net);
        }
        if (isrunning()) {
            if (!replying && (!net.isreadable(handle) || (requestcomplete && net.isclosing(handle))))
                finish(derive);
            else if (replying && !net.cansend(handle, header, false) && !net.cansend(handle, body, more_))
                finish(derive);
        }
    }
    if (finishing && !closing) close();
}

void tclientremote::sendstep(tnetwork& net) {
    for (;;) {
        if (!header.empty()) {
            const size_t before = header.size();
            const int k = net.send(handle, header);
            if (k <= 0) return;
            // The body bytes that travel at the end of the header cell.
            const size_t ownpart = before - std::min(before, joined_);
            const size_t frombody = size_t(k) > ownpart ? size_t(k) - ownpart : 0;
            joined_ -= std::min(joined_, frombody);
            bodycount += int32_t(frombody);
            count(k, bytessent, externalsent);
        } else if (!body.empty()) {
            const int k = net.send(handle, body);
            if (k <= 0) return;
            bodycount += k;
            count(k, bytessent, externalsent);
        } else {
            more_ = false;
            if (resultcode == 403 || !onneeddata) return;
            onneeddata(*this, body, more_);
            if (body.empty()) return;
        }
    }
}

void tclientremote::readstep(tnetwork& net) {
    std::string piece;
    const int k = net.receive(handle, piece);
    if (k > 0) count(k, bytesreceived, externalreceived);
    if (!headercomplete) {
        header += piece;
        int end = 0;
        if (thttpmessage::headerend(header, end)) {
            headercomplete = true;
            headertime_ = tickms();
            body.assign(header, size_t(end), std::string::npos);
            header.resize(size_t(end));
            expected = -1;
            std::string value;
            if (tmisc::headervalue(header, "content-length: ", value)) {
                const int32_t announced = texttoint(trim(value));
                expected = std::min(std::max(0, announced), maxbody);
                unread_ = announced > maxbody;
            }
            // A body in another framing is not read at all.
            if (tmisc::headervalue(header, "transfer-encoding: ", value)) unread_ = true;
            noterequest(net);
            if (!admit()) resultcode = 403;
            if (body.size() > size_t(std::max(0, expected))) {
                body.resize(size_t(std::max(0, expected)));
                unread_ = true;
            }
        } else if (header.size() > size_t(headerlimit)) {
            requestlog = header;
            header.clear();
            finish(913);
            return;
        }
    } else if (!piece.empty()) {
        // Never beyond the announced length: memory follows the bytes that arrive.
        const size_t room = size_t(std::max(0, expected)) - std::min(body.size(), size_t(std::max(0, expected)));
        body.append(piece, 0, std::min(room, piece.size()));
        if (piece.size() > room) unread_ = true;
    }
    bodycount = int32_t(body.size());
    if (headercomplete && (expected < 0 || bodycount >= expected)) completerequest(net);
}

void tclientremote::noterequest(tnetwork& net) {
    const size_t end = header.find_first_of("\r\n");
    net.setresource(handle, header.substr(0, end));
    clientaddress = tmisc::proxysourceip(header, peer_);
    net.setclientaddress(handle, clientaddress);
    requestlog = header;
}

bool tclientremote::admit() {
    int32_t refusals = 0;
    return server != nullptr && server->admitaddress(peer_, header, refusals, bytesreceived);
}

void tclientremote::completerequest(tnetwork& net) {
    requestcomplete = true;
    if (expected >= 0 && body.size() > size_t(expected)) body.resize(size_t(expected));
    // All the client meant to send is here: closing after the reply need not wait for more.
    if (!unread_) net.setinputended(handle);
    net.sethold(handle, true);
    bool pending = true;
    if (resultcode != 403 && onrequest) {
        addcontentlength = true;
        onrequest(*this, header, pending, body);
        // The handler started the reply itself.
        if (!requestcomplete) return;
    } else {
        header.clear();
        body.clear();
        pending = false;
    }
    if (!pending) sendreply();
}

void tclientremote::sendreply() {
    try {
        if (!requestcomplete) return;
        if (header.empty()) {
            body.clear();
            if (twec* pages = getwec()) pages->pagefor(403, body);
            httpresponseheader(header, body, false, 403, "", "html", "", servername());
        }
        std::string value;
        if (addcontentlength && !tmisc::headervalue(header, "content-length: ", value))
            tmisc::setheader(header, "Content-Length: ", std::to_string(body.size()));
        replylog = header;
        expected = int32_t(std::min<size_t>(body.size(), INT32_MAX));
        bodycount = 0;
        // A small body leaves with its header in one send.
        joined_ = 0;
        if (!body.empty() && body.size() <= size_t(jointsend)) {
            joined_ = body.size();
            header += body;
            body.clear();
        }
        if (tnetwork* net = getnetwork()) {
            net->setonwrite(handle, notifyof<&tclientremote::pump>(this));
            net->sethold(handle, false);
            net->setlastactive(handle, tickms());
            if (forceclosure403) net->shortenonforbidden(handle, header);
        }
        replying = true;
        requestcomplete = false;
    } catch (...) {
        swallowed();
    }
}

void tclientremote::checkprogress(int64_t now) {
    try {
        if (!isrunning() || requestcomplete || replying) return;
        bool slow = false;
        if (!headercomplete) {
            slow = now - starttime >= headertimeout;
        } else {
            // One second of grace, then the average since the header ended.
            const int64_t elapsed = now - headertime_ - 1000 * msfixed;
            slow = elapsed >= 1000 * msfixed && int64_t(bodycount) * 1000 * msfixed < int64_t(bodyfloor) * elapsed;
        }
        if (!slow) return;
        finish(903);
        close();
    } catch (...) {
        swallowed();
    }
}

void tclientremote::close() {
    try {
        closing = true;
        active = false;
        tnetwork* net = getnetwork();
        int32_t result = finishcode;
        if (result == derive) {
            const int network = net != nullptr ? net->resultcode(handle) : 904;
            result = network != 200 ? network : !replylog.empty() ? httpstatuscode(replylog) : 900;
        }
        resultcode = result;
        if (peer_ == 0 && net != nullptr) thttpmessage::peeraddress(net->socket(handle), peer_);
        if (clientaddress == 0) clientaddress = peer_;
        if (net != nullptr) net->close(handle);
        handle = 0;
        closednotice(this);
        const int64_t sentbody = replying ? int64_t(bodycount) * msfixed : 0;
        if (logging)
            if (trawlog* logs = getrawlog()) logs->logrequest(requestlog, replylog, starttime, sentbody, peer_, result);
        if (auto* limits = dynamic_cast<tsecurityip*>(ipsecurityslot))
            limits->record(tmisc::proxysourceip(requestlog, peer_), result, logging, false, sentbody);
    } catch (...) {
        swallowed();
    }
    reset();
    afterclose();
}

} // namespace tolvex
