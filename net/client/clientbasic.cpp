/*
 * Carries one HTTP/1.0 request through a slot of the network manager, from connecting to a result
 * code. start() connects and queues the request text; pump(), called by the network, sends the
 * queue, reads the reply and splits it at the end of the header. Ending takes two steps: finish()
 * records a code and sets a flag, and the last step of pump() then calls close(), which settles
 * the result, gives the slot back and sends the done notice. The state is cleared before
 * afterclose(), so a derived class can start the next request from there.
 */
#include "net/client/clientbasic.h"

#include "core/diag/swallowed.h"
#include "core/general/httpresponse.h"
#include "core/general/parseurl.h"
#include "core/general/textroutines.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "net/http/httpmessage.h"
#include "net/services/netservices.h"
#include "net/sockets/network.h"

#include <algorithm>

namespace tolvex {

namespace {

// The URL without its scheme; false for a scheme other than "http", an empty host or a
// control byte, which could add lines to the request.
bool plainhttp(const std::string& url, std::string& rest) {
    rest.clear();
    for (const char c : url)
        if (uint8_t(c) < 32 || uint8_t(c) == 127) return false;
    tparseurl parsed = parseurl(url, "", punofragment);
    if (!parsed.scheme.empty() && parsed.scheme != "http") return false;
    if (parsed.scheme.empty()) parsed = parseurl("http://" + url, "", punofragment);
    if (parsed.host.empty()) return false;
    rest = parsed.fulladdress;
    return true;
}

} // namespace

tclientbasic::tclientbasic() {
    if (tnetwork* net = getnetwork()) pumpindex = net->addpump(notifyof<&tclientbasic::pump>(this));
}

tclientbasic::~tclientbasic() {
    try {
        if (auto* net = dynamic_cast<tnetwork*>(networkslot)) {
            // The registration holds this object's address, so it has to go before the object
            // does. The slot is closed directly, without a done notice.
            if (pumpindex >= 0) net->removepump(pumpindex);
            if (handle != 0) net->close(handle);
        }
        handle = 0;
    } catch (...) {
        swallowed();
    }
}

std::string tclientbasic::useragent() {
    std::string safe;
    thttpmessage::headersafe(tolvex::useragent, safe);
    return safe;
}

std::string tclientbasic::defaultrequest(const std::string& target, const std::string& host) {
    return "GET " + target + " HTTP/1.0\r\nAccept: */*\r\nAccept-Language: en-us\r\nUser-Agent: " + useragent() +
           "\r\nHost: " + host + "\r\n\r\n";
}

std::string tclientbasic::fullurl(const std::string& url) {
    const tparseurl parsed = parseurl(url.find("://") == std::string::npos ? "http://" + url : url, "", 0);
    if (!parsed.scheme.empty() && parsed.scheme != "http") return {};
    return "http://" + parsed.fulladdress;
}

// A done notice sent by close() runs with all three flags set, so a start from inside it is
// refused; afterclose() is the place to start again.
bool tclientbasic::canstart() const {
    return !started && !finishing && !closing;
}

bool tclientbasic::isrunning() const {
    return started && !finishing && !closing;
}

void tclientbasic::abort() {
    finish(904);
}

// The first code wins: after finish(913) isrunning() is false, so a later finish(903) changes
// nothing. Called from a hook inside pump(), it takes effect at the end of the same pass.
void tclientbasic::finish(int32_t code) {
    if (!isrunning()) return;
    finishcode = code;
    finishing = true;
}

bool tclientbasic::start(const std::string& address) {
    try {
        if (!canstart()) return false;
        started = true;
        tnetwork* net = getnetwork();
        if (handle == 0) {
            clearrequest();
            active = connectedseen = false;
            peeraddress = 0;
            url = address;
            ttools* tools = gettools();
            proxy = tools != nullptr ? tools->proxyfor(url) : std::string();
            resultcode = 200;
            finishcode = derive;
        }
        std::string rest;
        if (!plainhttp(url, rest)) {
            resultcode = 912;
        } else if (handle == 0 && net != nullptr) {
            starttime_ = tickms();
            net->connect(rest, proxy, handle, host, target);
            if (handle == 0) resultcode = 902;
            // The request leaves as soon as the socket connects, the reply is read as it comes.
            net->setonwrite(handle, notifyof<&tclientbasic::pump>(this));
            net->setonread(handle, notifyof<&tclientbasic::pump>(this));
        }
        if (handle != 0) {
            net->setrate(handle, std::max(0, rate));
            if (requestbuilder)
                requestbuilder(this, target, request, host);
            else
                request = defaultrequest(target, host);
            if (ttools* tools = gettools()) {
                tools->addproxyauthorization(request, proxy);
                tools->addsiteauthorization(request, url);
            }
            // Comes after the authorization lines, so an override sees them, and before the copy,
            // so its changes are sent.
            adjustrequest(request);
            sendqueue = request;
        }
        active = handle != 0;
        if (active) return true;
        // Cleared before the notice, so canstart() is true again for the handler. This path does
        // not run afterclose().
        started = false;
        donenotice(this);
        return false;
    } catch (...) {
        swallowed();
        started = false;
        return false;
    }
}

void tclientbasic::clearrequest() {
    headercomplete = false;
    request.clear();
    sendqueue.clear();
    header.clear();
    body.clear();
    contentlength = -1;
    bodyreceived = 0;
}

void tclientbasic::cuttolength() {
    if (contentlength < 0 || bodyreceived <= contentlength) return;
    // The excess comes from the counts, since the hook may have taken earlier pieces out of body.
    // With a length of 100 bytes, 97 counted and a piece of 10, the last 7 bytes go and the count
    // returns to 100.
    const size_t excess = size_t((bodyreceived - contentlength) / msfixed);
    body.resize(body.size() - std::min(excess, body.size()));
    bodyreceived = contentlength;
}

bool tclientbasic::abandoned() const {
    // A slot the manager closed for a failed connect or a time-out may never report its end.
    tnetwork* net = getnetwork();
    return net->isclosing(handle) && net->reason(handle) != tnetwork::reasonnone;
}

void tclientbasic::pump(tobjectex*) {
    try {
        if (programstate >= 2 || !active) return;
        tnetwork* net = getnetwork();
        if (!net->isvalid(handle)) {
            finish(derive);
        } else {
            net->setrate(handle, std::max(0, rate));
            if (!connectedseen && net->state(handle) == tnetwork::stateconnected) {
                peeraddress = net->peeraddress(handle);
                connectedseen = true;
            }
            if (!sendqueue.empty()) {
                const int sent = net->send(handle, sendqueue);
                if (sent > 0) {
                    bytessent += int64_t(sent) * msfixed;
                    sentnotice(this);
                }
            }
            std::string piece;
            const int received = isrunning() ? net->receive(handle, piece, readallowance()) : 0;
            if (received > 0) {
                bytesreceived += int64_t(received) * msfixed;
                if (!headercomplete) {
                    header += piece;
                    int end = 0;
                    if (thttpmessage::headerend(header, end)) {
                        headercomplete = true;
                        body += header.substr(size_t(end));
                        header.resize(size_t(end));
                        std::string value;
                        contentlength = -1;
                        if (tmisc::headervalue(header, "content-length:", value)) {
                            const int64_t length = thttpmessage::lengthvalue(value);
                            // A negative result leaves the length unknown, and close() then makes
                            // no completeness check.
                            if (length >= 0) contentlength = length * msfixed;
                        }
                        bodyreceived = int64_t(body.size()) * msfixed;
                        cuttolength();
                        // The hook may finish the request, or run the event loop and start another
                        // one, so the steps below read the handle and the flags anew.
                        if (receivehook) receivehook(this, header, true, body);
                    } else if (header.size() > headerlimit) {
                        finish(913);
                    }
                } else {
                    body += piece;
                    bodyreceived += int64_t(received) * msfixed;
                    cuttolength();
                    if (receivehook) receivehook(this, header, false, body);
                }
            }
            if (isrunning() && net->isvalid(handle)) {
                const uint8_t state = net->state(handle);
                // Unsent text keeps the request open only while the slot is opening or connected.
                // Reaching the content length does not end the request; the end of the slot does.
                const bool nothingtosend =
                    sendqueue.empty() || (state != tnetwork::stateopening && state != tnetwork::stateconnected);
                if ((nothingtosend && !net->isreadable(handle)) || abandoned()) finish(derive);
            }
            // Tested after the normal end, so a request that has just ended keeps the result
            // derived from its reply.
            if (isrunning() && pastdeadline()) finish(903);
        }
        if (finishing) close();
    } catch (...) {
        swallowed();
    }
}

// With 32,000 header bytes held the next read may take 769; with a body cap of 1,000 and 990
// received it may take 11. The clamp keeps the answer at 1 or more once a limit is passed.
int tclientbasic::readallowance() const {
    int64_t most = INT32_MAX;
    if (!headercomplete)
        most = int64_t(headerlimit) + 1 - int64_t(header.size());
    else if (bodycap > 0)
        most = bodycap + 1 - bodyreceived / msfixed;
    return int(std::clamp<int64_t>(most, 1, INT32_MAX));
}

// The time allowed grows with the larger of the announced and the received size: 614,400 bytes
// give 600 seconds, while 10,240 bytes give 10 and the 60-second minimum holds.
bool tclientbasic::pastdeadline() const {
    if (!deadline) return false;
    const int64_t size = std::max(contentlength, bodyreceived) / msfixed;
    // Capped far beyond any real transfer, so that the product stays in range.
    const int64_t seconds = std::min<int64_t>(size / deadlinerate, int64_t(1) << 30);
    return tickms() - starttime_ >= std::max(leastdeadline, seconds * 1000 * msfixed);
}

void tclientbasic::close() {
    // The done notice may lead back into pump() while finishing is still set; this stops a second
    // round.
    if (closing) return;
    closing = true;
    tnetwork* net = getnetwork();
    int32_t code = finishcode;
    if (code == derive) {
        // Asked while the slot is still open. A network error comes first, then 917 for a body
        // shorter than announced, whatever the status, then the status itself, and 900 when no
        // full header came.
        code = net->resultcode(handle);
        if (code == 200) {
            if (contentlength >= 0 && contentlength != bodyreceived)
                code = 917;
            else if (headercomplete)
                code = httpstatuscode(header);
            else
                code = 900;
        }
    }
    resultcode = code;
    if (peeraddress == 0) peeraddress = net->peeraddress(handle);
    net->close(handle);
    handle = 0;
    active = false;
    // The handler can still read header and body here; they are emptied right after it returns.
    donenotice(this);
    finishcode = derive;
    target.clear();
    host.clear();
    clearrequest();
    finishing = started = closing = false;
    // Has to stay last: it may start a new request, whose state a later reset would destroy.
    afterclose();
}

} // namespace tolvex
