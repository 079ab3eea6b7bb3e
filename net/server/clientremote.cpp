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

tclientremote::tclientremote(tserverbasic* owner, int index) : slotindex(index), server(owner) {
    try {
        if (tnetwork* net = getnetwork()) pumpindex = net->addpump(notifyof<&tclientremote::pump>(this));
    } catch (...) {
        swallowed();
    }
}

tclientremote::~tclientremote() {
    try {
        setwaiting(false);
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
    setwaiting(false);
    finishcode = derive;
    resultcode = 200;
    requestlog.clear();
    replylog.clear();
    if (body.size() > spare_.size()) spare_.swap(body);
    header.clear();
    body.clear();
    // A long reply's buffers are not kept for the next connection.
    if (header.capacity() > 65536) header.shrink_to_fit();
    if (body.capacity() > 65536) body.shrink_to_fit();
    if (spare_.capacity() > 65536) std::string().swap(spare_);
    bodyat_ = 0;
    expected = -1;
    bodycount = 0;
    requestcomplete = replying = closing = started = finishing = headercomplete = active = false;
    bytessent = bytesreceived = 0;
    filepath.clear();
    readposition = 0;
    more_ = false;
    headertime_ = 0;
    source_ = 0;
    unread_ = false;
}

bool tclientremote::start(uint64_t networkhandle) {
    try {
        // A connection that is still in use, or no connection, is not taken.
        if (networkhandle == 0 || !isidle()) return false;
        reset();
        starttime = tickms();
        static uint64_t starts = 0;
        startorder = ++starts;
        tnetwork* net = getnetwork();
        if (net == nullptr || !net->isvalid(networkhandle)) return false;
        handle = networkhandle;
        peer_ = clientaddress = net->peeraddress(handle);
        // Room to write matters once there is a reply (sendreply); until then only input does.
        net->setonread(handle, notifyof<&tclientremote::pump>(this));
        started = active = true;
        setwaiting(true);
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
    setwaiting(false);
}

void tclientremote::setwaiting(bool on) {
    if (on == waiting_) return;
    waiting_ = on;
    if (server != nullptr) server->countwaiting(peer_, on ? 1 : -1);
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
            // A peer that only ended its input still gets the reply it asked for.
            if (!replying && (requestcomplete ? net.isclosing(handle) : !net.isreadable(handle)))
                finish(derive);
            else if (replying && !net.cansend(handle, header, more_ || bodyat_ < body.size()))
                finish(derive);
        }
    }
    if (finishing && !closing) close();
}

void tclientremote::sendstep(tnetwork& net) {
    for (;;) {
        if (!header.empty()) {
            // The body travels with the rest of the header in the same send.
            const size_t before = header.size();
            const int k = net.send(handle, header, body, bodyat_);
            if (k <= 0) return;
            bodycount += int64_t(size_t(k) > before ? size_t(k) - before : 0);
            count(k, bytessent, externalsent);
        } else if (bodyat_ < body.size()) {
            const int k = net.send(handle, header, body, bodyat_);
            if (k <= 0) return;
            bodycount += k;
            count(k, bytessent, externalsent);
        } else {
            // The block is out: its buffer waits for the next one, and the handler gets an
            // empty body.
            if (!body.empty()) spare_.swap(body);
            body.clear();
            bodyat_ = 0;
            more_ = false;
            if (resultcode != 200 || !onneeddata) return;
            onneeddata(*this, body, more_);
            if (body.empty()) return;
        }
    }
}

void tclientremote::readstep(tnetwork& net) {
    // Never more than the header may still hold (and a byte to tell it is over), or the body
    // still due: memory follows what the request may be, not what a peer sends.
    const int64_t room = !headercomplete ? int64_t(headerlimit) + 1 - int64_t(header.size())
                                         : std::max<int64_t>(0, expected - int64_t(body.size()));
    // Read straight into the header or the body: their buffers are kept between requests.
    const int k = net.receive(handle, headercomplete ? body : header, int(std::clamp<int64_t>(room, 0, INT32_MAX)));
    if (k > 0) count(k, bytesreceived, externalreceived);
    if (!headercomplete) {
        int end = 0;
        if (thttpmessage::headerend(header, end) && end <= headerlimit) {
            headercomplete = true;
            setwaiting(false);
            headertime_ = tickms();
            body.assign(header, size_t(end), std::string::npos);
            header.resize(size_t(end));
            expected = -1;
            std::string value;
            bool toolarge = false;
            if (tmisc::headervalue(header, "content-length: ", value)) {
                const int64_t announced = std::max<int64_t>(0, thttpmessage::lengthvalue(value));
                expected = announced;
                toolarge = announced > maxbody;
            }
            // A body in another framing is not read at all; a handler that takes no body refuses it.
            if (tmisc::headervalue(header, "transfer-encoding: ", value)) {
                unread_ = true;
                toolarge = toolarge || maxbody == 0;
            }
            noterequest(net);
            if (!admit())
                resultcode = 403;
            else if (toolarge)
                resultcode = 413;
            // A refused request is answered without reading its body.
            if (resultcode != 200) expected = 0;
            if (body.size() > size_t(std::max<int64_t>(0, expected))) {
                body.resize(size_t(std::max<int64_t>(0, expected)));
                unread_ = true;
            }
        } else if (header.size() > size_t(headerlimit)) {
            requestlog = header;
            header.clear();
            body.clear();
            resultcode = 400;
            unread_ = true;
            completerequest(net);
            return;
        }
    }
    bodycount = int64_t(body.size());
    if (headercomplete && (expected < 0 || bodycount >= expected)) completerequest(net);
}

void tclientremote::noterequest(tnetwork& net) {
    const size_t end = firstof(header, "\r\n");
    net.setresource(handle, header.substr(0, end));
    source_ = clientaddress = tmisc::proxysourceip(header, peer_);
    net.setclientaddress(handle, clientaddress);
    requestlog = header;
}

bool tclientremote::admit() {
    int32_t refusals = 0;
    return server != nullptr && server->admitclient(source_, refusals, bytesreceived);
}

void tclientremote::completerequest(tnetwork& net) {
    requestcomplete = true;
    if (expected >= 0 && body.size() > size_t(expected)) body.resize(size_t(expected));
    // All the client meant to send is here: closing after the reply need not wait for more.
    if (!unread_) net.setinputended(handle);
    net.sethold(handle, true);
    bool pending = true;
    if (resultcode == 200 && onrequest) {
        addcontentlength = true;
        onrequest(*this, header, pending, body);
        // The handler started the reply itself.
        if (!requestcomplete) return;
    } else {
        errorreply(resultcode == 200 ? 403 : resultcode);
        pending = false;
    }
    if (!pending) sendreply();
}

void tclientremote::sendreply() {
    try {
        if (!requestcomplete) return;
        if (header.empty()) errorreply(403);
        std::string value;
        if (addcontentlength && !tmisc::headervalue(header, "content-length: ", value))
            tmisc::setheader(header, "Content-Length: ", std::to_string(body.size()));
        replylog = header;
        expected = int64_t(body.size());
        bodycount = 0;
        bodyat_ = 0;
        if (tnetwork* net = getnetwork()) {
            net->setonwrite(handle, notifyof<&tclientremote::pump>(this));
            net->sethold(handle, false);
            net->setlastactive(handle, tickms());
            if (forceclosure403) net->shortenonforbidden(handle, header);
        }
        replying = true;
        requestcomplete = false;
        // Started from outside this connection's own step (a held request answered later):
        // nothing else would wake it before the next pump round.
        if (!inpump_)
            if (tnetwork* net = getnetwork()) net->notifywritable(handle);
    } catch (...) {
        swallowed();
    }
}

void tclientremote::errorreply(int status) {
    header.clear();
    body.clear();
    if (twec* pages = getwec()) pages->pagefor(status, body);
    httpresponseheader(header, body, false, status, "", "html", "", servername());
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
            slow = elapsed >= 1000 * msfixed && bodycount * 1000 * msfixed < int64_t(bodyfloor) * elapsed;
        }
        if (slow) drop(903);
    } catch (...) {
        swallowed();
    }
}

void tclientremote::drop(int32_t code) {
    finish(code);
    if (finishing && !closing) close();
}

void tclientremote::refuse(int status) {
    tnetwork* net = getnetwork();
    if (net == nullptr || !isrunning() || requestcomplete || replying) return;
    headercomplete = true;
    setwaiting(false);
    unread_ = true;
    resultcode = status;
    expected = 0;
    header.clear();
    body.clear();
    completerequest(*net);
    pump();
}

void tclientremote::close() {
    try {
        closing = true;
        setwaiting(false);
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
        const int64_t sentbody = replying ? bodycount * msfixed : 0;
        if (logging)
            if (trawlog* logs = getrawlog()) logs->logrequest(requestlog, replylog, starttime, sentbody, peer_, result);
        if (auto* limits = dynamic_cast<tsecurityip*>(ipsecurityslot))
            limits->record(source_ != 0 ? source_ : tmisc::proxysourceip(requestlog, peer_), result, logging, false,
                           sentbody);
    } catch (...) {
        swallowed();
    }
    reset();
    afterclose();
    if (server != nullptr) server->slotfreed();
}

} // namespace tolvex
