/*
 * Chains single requests into one fetch that follows redirects and can repeat a request with
 * credentials. The constructor puts its own functions into the hooks of the base class; the
 * owner's go into the caller members. onreceive() reads each reply header and fills nexthop when
 * the reply leads elsewhere. ondone() then stays silent, and afterclose(), which runs once the
 * base class has reset itself, starts that hop. When no hop is left, or the fetch was stopped,
 * ondone() tells the owner and makes the client idle.
 */
#include "net/client/clientredirect.h"

#include "core/diag/swallowed.h"
#include "core/general/httpresponse.h"
#include "core/general/parseurl.h"
#include "core/general/textroutines.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "net/http/httpmessage.h"
#include "net/services/netservices.h"

namespace tolvex {

namespace {

// Removes every "Authorization:" line of the header, so that credentials written for one
// host never travel to another.
void dropauthorization(std::string& request) {
    int end = 0;
    // The search ends with the header, so a body is copied unchanged.
    const size_t limit = thttpmessage::headerend(request, end) ? size_t(end) : request.size();
    const std::string name = "authorization:";
    std::string kept;
    size_t at = 0;
    while (at < limit) {
        const size_t stop = request.find('\n', at);
        const size_t next = stop == std::string::npos || stop + 1 > limit ? limit : stop + 1;
        // The name has to stand at the start of the line, so a "Proxy-Authorization:" line is
        // kept.
        if (!(next - at >= name.size() && sametext(request.substr(at, name.size()), name)))
            kept.append(request, at, next - at);
        at = next;
    }
    request = kept + request.substr(limit);
}

} // namespace

tclientredirect::tclientredirect() {
    requestbuilder = [this](tclientbasic* sender, const std::string& target, std::string& request,
                            const std::string& host) { buildrequest(sender, target, request, host); };
    receivehook = [this](tclientbasic* sender, std::string& header, bool isheader, std::string& body) {
        onreceive(sender, header, isheader, body);
    };
    donenotice = notifyof<&tclientredirect::ondone>(this);
}

tclientredirect::~tclientredirect() {
    try {
        // The owner is going away: no notice reaches it any more; the slot closes below.
        cancelled = true;
        fetchrunning = false;
        nexthop.clear();
    } catch (...) {
        swallowed();
    }
}

bool tclientredirect::fetch(const std::string& url) {
    try {
        if (!isidle()) return false;
        // Set before the hop starts: a start that fails at once runs ondone(), which tells the
        // owner and clears this again before fetch() returns false.
        fetchrunning = true;
        cancelled = false;
        nexthop.clear();
        hopcount = 0;
        firsturl = url;
        lastrequest.clear();
        receivedcontent.clear();
        finalcontentlength = -1;
        finalbodyreceived = 0;
        return starthop(url);
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tclientredirect::starthop(const std::string& url) {
    if (!canstart()) return false;
    hopurl = url;
    bodycap = bodylimit() / msfixed;
    return start(url);
}

void tclientredirect::stop(int32_t code) {
    if (!isbusy()) return;
    // Makes ondone() treat this end as the last one even when a next hop is already noted.
    cancelled = true;
    finish(code);
}

void tclientredirect::buildrequest(tclientbasic* sender, const std::string& target, std::string& request,
                                   const std::string& host) {
    // A repeat after a 401 does not raise hopcount. If no redirect came before, the request is
    // built anew here.
    if (hopcount == 0) {
        if (callerbuilder)
            callerbuilder(sender, target, request, host);
        else
            request = defaultrequest(target, host);
    } else {
        request = lastrequest;
        std::string previous;
        tmisc::headervalue(request, "host:", previous);
        // The old host has to be compared before the next line overwrites it.
        if (!sametext(previous, host)) dropauthorization(request);
        tmisc::setheader(request, "Host: ", host);
        int length = int(request.size());
        thttpmessage::setrequestline(request, length, "*", "*", target, "*", "s");
    }
    // Copied before start() adds its authorization lines, so those are not carried along but
    // looked up again for the address of the next hop.
    lastrequest = request;
}

std::string tclientredirect::locationurl(const std::string& location, const std::string& current,
                                         const std::string& host) {
    if (!location.empty() && location[0] == '/') return fullurl(host + location);
    if (location.find("://") == std::string::npos)
        return fullurl(host + parseurl(fullurl(current), "", 0).path + location);
    return fullurl(location);
}

void tclientredirect::onreceive(tclientbasic* sender, std::string& header, bool isheader, std::string& data) {
    if (isheader) {
        const int code = httpstatuscode(header);
        std::string location;
        if (code == 401 && askcredentials) {
            asking = true;
            endedwhileasking = false;
            if (ttools* tools = gettools(); tools != nullptr && tools->asksitecredentials(hopurl)) nexthop = hopurl;
            asking = false;
            // The end that came during the dialog is handled now that the answer is known.
            if (endedwhileasking) {
                endedwhileasking = false;
                // While the dialog was open, ondone() and afterclose() both held back, so their
                // work is done here: start the repeat or report the end.
                data.clear();
                if (!nexthop.empty() && !cancelled) {
                    const std::string url = nexthop;
                    nexthop.clear();
                    starthop(url);
                } else {
                    nexthop.clear();
                    ondone(nullptr);
                }
                return;
            }
        } else if (tmisc::isredirectstatus(code) && tmisc::headervalue(header, "location:", location)) {
            const std::string next = locationurl(location, hopurl, host);
            // A redirect to the same address is not followed; its reply goes to the caller as the
            // final one.
            if (!next.empty() && !sametext(next, fullurl(hopurl))) {
                nexthop = next;
                ++hopcount;
            }
        }
    }
    // With a limit of 10 the tenth redirect is still followed; the eleventh raises hopcount to 11
    // and its reply goes to the caller. Later body pieces of a redirect reply are dropped here
    // too.
    if (!nexthop.empty() && hopcount <= hoplimit) {
        data.clear(); // the reply only leads to the next hop
        return;
    }
    finalcontentlength = contentlength;
    finalbodyreceived = bodyreceived;
    if (bodylimit() > 0 && bodyreceived > bodylimit()) {
        data.clear();
        stop(919);
        return;
    }
    if (callerreceive) {
        callerreceive(sender, header, isheader, data);
        receivedcontent = data;
    } else {
        receivedcontent += data;
        // Without this, "ab" left here would come back as "abcd" with the next piece, and the
        // content would read "ababcd".
        data.clear();
    }
    progressnotice(this);
}

void tclientredirect::ondone(tobjectex*) {
    if (asking) {
        endedwhileasking = true;
        return;
    }
    if (!nexthop.empty() && hopcount <= hoplimit && !cancelled) return;
    // The owner is told while the lengths and the content still stand. fetchrunning is still true,
    // so a fetch() from inside the notice is refused.
    callerdone(this);
    nexthop.clear();
    cancelled = false;
    finalcontentlength = -1;
    finalbodyreceived = 0;
    fetchrunning = false;
}

void tclientredirect::afterclose() {
    if (asking || !fetchrunning || nexthop.empty()) return;
    const std::string url = nexthop;
    // Emptied before the start, because a start that fails at once runs ondone(), and a filled
    // nexthop would make it hold back the owner's notice.
    nexthop.clear();
    starthop(url);
}

} // namespace tolvex
