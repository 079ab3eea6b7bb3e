/*
 * Turns an HTTP client into a buffered stream that can be reopened at another offset. openat()
 * notes the wish and raises requested; tick() starts the fetch and brings started up to it, the
 * reply header does the same for receiving, and the end of the fetch for finished. Comparing these
 * four counters tells whether the buffer belongs to the latest wish, so read() hands out bytes
 * only when the first three agree.
 */
#include "net/client/clientfile.h"

#include "core/diag/swallowed.h"
#include "core/general/httpresponse.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"

#include <algorithm>

namespace tolvex {

namespace {

// The digits at the front of the text (at most 18, so the value fits); -1 without any.
int64_t digitsat(const std::string& text, size_t& at) {
    int64_t value = 0;
    const size_t first = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - first < 18)
        value = value * 10 + (text[at++] - '0');
    return at == first ? -1 : value;
}

} // namespace

tclientfile::tclientfile() {
    client.callerbuilder = [this](tclientbasic* sender, const std::string& target, std::string& request,
                                  const std::string& host) { buildrequest(sender, target, request, host); };
    client.callerreceive = [this](tclientbasic* sender, std::string& header, bool isheader, std::string& body) {
        onreceive(sender, header, isheader, body);
    };
    client.callerdone = notifyof<&tclientfile::ondone>(this);
    // The stream drains its buffer and paces the transfer itself: no cap, no deadline.
    client.sizelimit = -1;
    client.deadline = false;
    // Fetches start from tick(), so without a timer service openat() only records the wish. timer
    // then stays 0, which the destructor tests.
    if (tmt* timers = gettimers()) timer = timers->addtimer(true, notifyof<&tclientfile::tick>(this), 200 * msfixed);
}

tclientfile::~tclientfile() {
    try {
        if (auto* timers = dynamic_cast<tmt*>(timersslot); timers != nullptr && timer != 0) timers->removetimer(timer);
    } catch (...) {
        swallowed();
    }
}

bool tclientfile::openat(const std::string& address, int64_t from) {
    try {
        // size comes from the latest reply header. It is 0 before the first one and counts as 0
        // after a failed one, so the offset becomes 0 in both cases.
        from = std::clamp<int64_t>(from, 0, std::max<int64_t>(size, 0));
        if (address == url && from == offset) return false;
        url = address;
        requesturl = address.empty() ? std::string() : tclientbasic::fullurl(address);
        offset = from;
        // From here read() refuses the old bytes, although the old transfer runs on until the next
        // tick.
        ++requested;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tclientfile::read(std::string& text, int64_t n, bool remove) {
    try {
        if (started != requested || receiving != started || n < 0) return false;
        const size_t want = size_t(std::min<int64_t>(n, int64_t(buffer.size())));
        // With 1,000 bytes buffered and 4,096 asked for, a running transfer gives false, while a
        // finished one hands over the 1,000 that are left.
        if (receiving == finished) {
            if (buffer.empty()) return false;
        } else if (int64_t(buffer.size()) < n) {
            return false;
        }
        text.append(buffer, 0, want);
        if (remove) buffer.erase(0, want);
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

// Bytes not yet removed keep the stream unfinished. Before the first openat() all counters are 0
// and the answer is true.
bool tclientfile::isfinished() const {
    return requested == started && started == receiving && receiving == finished && buffer.empty();
}

void tclientfile::tick(tobjectex*) {
    try {
        if (requested != started) {
            if (url.empty()) {
                started = requested;
                if (client.isbusy())
                    client.cancel();
                else
                    receiving = finished = started;
            } else if (client.isidle()) {
                // Set before the fetch, because a fetch that fails at once calls ondone() before
                // it returns, and ondone() copies this counter.
                started = requested;
                client.rate = ratebybuffer();
                client.ownerflag = clientflag;
                client.fetch(requesturl);
            } else {
                client.cancel(); // the next tick asks anew once the client is idle
            }
        }
        client.rate = rate;
    } catch (...) {
        swallowed();
    }
}

void tclientfile::buildrequest(tclientbasic*, const std::string& target, std::string& request,
                               const std::string& host) {
    request = tclientbasic::defaultrequest(target, host);
    // The last two characters are the empty line, so the new line goes in before them; an offset
    // of 1000 gives "Range: bytes=1000-". tclientredirect repeats the request text on later hops,
    // so the line goes with it.
    request.insert(request.size() - 2, "Range: bytes=" + std::to_string(std::max<int64_t>(offset, 0)) + "-\r\n");
}

int64_t tclientfile::sizefromheader(const std::string& header) {
    std::string value;
    int64_t total = 0;
    if (tmisc::headervalue(header, "content-length:", value)) {
        size_t at = 0;
        total = std::max<int64_t>(0, digitsat(value, at));
    }
    if (tmisc::headervalue(header, "content-range:", value)) {
        // unit, blank, first byte, "-", last byte, "/", total
        const size_t dash = value.find('-');
        const size_t slash = value.find('/');
        if (dash == std::string::npos || slash == std::string::npos) return 0;
        // The total counts here, not the length of the part: "bytes 1000-4999/5000" gives 5000
        // although the body has 4,000 bytes. A total without digits, such as "*", gives 0.
        size_t at = slash + 1;
        return std::max<int64_t>(0, digitsat(value, at));
    }
    return total;
}

void tclientfile::onreceive(tclientbasic*, std::string& header, bool isheader, std::string& body) {
    if (isheader) {
        buffer.clear();
        receiving = started;
        const int code = httpstatuscode(header);
        if (code != 200 && code != 206) {
            size = -1;
            body.clear();
            client.stop(code);
            return;
        }
        size = sizefromheader(header);
    }
    if (receiving == started)
        buffer += body;
    else
        buffer.clear();
    // The client appends the next piece to what stays here, so leaving it would put the same bytes
    // into the buffer twice.
    body.clear();
    client.rate = ratebybuffer();
}

void tclientfile::ondone(tobjectex*) {
    // receiving is set too, since a request that failed before its header never went through
    // onreceive(), and isfinished() would otherwise stay false.
    receiving = finished = started;
}

} // namespace tolvex
