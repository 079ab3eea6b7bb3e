/*
 * Decides whether a request may be answered, using rules read from text. load or parse fills
 * parallel lists, in which one index holds a rule's pattern and its path masks, so they must run
 * before check has anything to enforce. check takes the proxy address, agent, referrer and target
 * out of the request and passes them to decide. That finds the first matching rule of a kind and
 * tests its masks against the path both as received and as resolved. An exception in check or
 * decide refuses the request.
 */
#include "net/security/securityfilter.h"

#include "core/diag/swallowed.h"
#include "core/general/freeobj.h"
#include "core/general/lines.h"
#include "core/general/parseurl.h"
#include "core/general/substitution.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/general/textsplit.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "net/http/httpmessage.h"

#include <algorithm>
#include <vector>

namespace tolvex {

namespace {

// Scale of the address numbers in the fixed-point lists: the number 1 is stored as 10000.
constexpr int64_t fixed = 10000;
const std::string crlf = "\r\n";

// The name matches the pattern; an empty text matches an empty pattern.
bool patternmatches(const std::string& text, const std::string& pattern) {
    // Settled before matchmasks is asked, so a pattern such as "*" does not match an empty text.
    if (text.empty() || pattern.empty()) return text.empty() && pattern.empty();
    return matchmasks(text, pattern);
}

// The path as a server would open it: no query or fragment, percent escapes decoded, "\" read
// as "/", "." and ".." segments resolved (never above the root), a folder as its index page.
std::string cleanpath(const std::string& path) {
    // The query is cut off before decoding, so an escaped "%3F" stays part of the name instead of
    // starting a query.
    std::string s = path.substr(0, path.find_first_of("?#"));
    urldecode(s);
    std::replace(s.begin(), s.end(), '\\', '/');
    std::vector<std::string> segments;
    size_t at = 0;
    bool folder = true;
    // The "<=" lets the loop see the empty segment after a trailing slash, which marks a folder:
    // "/a/" gives "/a/index.html", while "/a/../b%2Ec" gives "/b.c".
    while (at <= s.size()) {
        size_t slash = s.find('/', at);
        if (slash == std::string::npos) slash = s.size();
        const std::string segment = s.substr(at, slash - at);
        folder = segment.empty() || segment == "." || segment == "..";
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        at = slash + 1;
    }
    std::string out;
    for (const std::string& segment : segments)
        out += "/" + segment;
    return folder ? out + "/index.html" : out;
}

// Mode 1 refuses when either form of the path matches, mode 2 allows only when both match.
struct requestpath {
    std::string raw, clean;
    bool both = false;

    bool matches(const std::string& masks) const {
        const bool a = matchmasks(raw, masks), b = matchmasks(clean, masks);
        return both ? a && b : a || b;
    }
};

} // namespace

// The lists are created once and live as long as the filter, so the other methods use them without
// null checks.
tsecurityfilter::tsecurityfilter()
    : rangestarts(new tdynamiccurrency), rangeends(new tdynamiccurrency), addressmasks(new tdynamicstring),
      agentpatterns(new tdynamicstring), agentmasks(new tdynamicstring), referrerpatterns(new tdynamicstring),
      referrermasks(new tdynamicstring) {}

tsecurityfilter::~tsecurityfilter() {
    freeobj(rangestarts);
    freeobj(rangeends);
    freeobj(addressmasks);
    freeobj(agentpatterns);
    freeobj(agentmasks);
    freeobj(referrerpatterns);
    freeobj(referrermasks);
}

void tsecurityfilter::clear() {
    normaltext.clear();
    rulecount = 0;
    rangestarts->clear();
    rangeends->clear();
    addressmasks->clear();
    agentpatterns->clear();
    agentmasks->clear();
    referrerpatterns->clear();
    referrermasks->clear();
}

void tsecurityfilter::parse(const std::string& text) {
    clear();
    try {
        int pos = 1;
        std::string line;
        while (nextline(pos, text, line)) {
            if (line.empty()) continue;
            // Tested before blanks are removed, so the spacing of a comment survives in the normal
            // text.
            if (line.rfind("//", 0) == 0) {
                normaltext += line + crlf;
                continue;
            }
            removechar(line, ' ');
            removechar(line, '\t');
            removechar(line, '\xA0');
            removechar(line, '\r');
            if (line.empty()) continue;
            std::string name = line, masks;
            const size_t equals = line.find('=');
            if (equals != std::string::npos) {
                name = line.substr(0, equals);
                masks = line.substr(equals + 1);
            }
            if (masks.empty()) masks = "*";
            std::string type;
            // Only a colon in second place marks a type. A type other than i, u or r fits no
            // branch below, so its line is dropped.
            if (name.size() >= 2 && name[1] == ':') {
                type = lowercase(name.substr(0, 2));
                name.erase(0, 2);
            }
            if (type == "r:") {
                referrerpatterns->setitem(referrerpatterns->count(), name);
                referrermasks->setitem(referrermasks->count(), masks);
                normaltext += "r:" + name + "=" + masks + crlf;
            } else if (type == "i:" || (type.empty() && isaddresstext(name))) {
                uint32_t first = 0, last = 0;
                int64_t firstnumber = 0, lastnumber = 0;
                // Leaving before any list is touched keeps starts, ends and masks aligned by
                // index.
                if (!parserange(name, first, last, firstnumber, lastnumber)) continue;
                const int n = rangestarts->count();
                rangestarts->setitem(n, firstnumber);
                rangeends->setitem(n, lastnumber);
                addressmasks->setitem(n, masks);
                normaltext += "i:" + iptotext(first) + (first == last ? "" : "-" + iptotext(last)) + "=" + masks + crlf;
            } else if (type == "u:" || type.empty()) {
                agentpatterns->setitem(agentpatterns->count(), name);
                agentmasks->setitem(agentmasks->count(), masks);
                normaltext += "u:" + name + "=" + masks + crlf;
            }
        }
    } catch (...) {
        swallowed();
    }
    // Counted after the catch, so rules read before a failure still take effect in decide.
    rulecount = rangestarts->count() + agentpatterns->count() + referrerpatterns->count();
}

void tsecurityfilter::load(int slot) {
    try {
        tvirtualstorage* storage = storageslot != nullptr ? getstorage() : nullptr;
        // Without storage the current mode and rules stay as they are.
        if (storage == nullptr) return;
        mode = static_cast<uint8_t>(std::clamp(storage->getint(slot), 0, 2));
        parse(storage->gettext(slot + 1));
    } catch (...) {
        swallowed();
    }
}

bool tsecurityfilter::check(uint32_t clientaddress, const std::string& request) {
    try {
        std::string value;
        const uint32_t proxy = tmisc::headervalue(request, "proxy-sourceip: ", value) ? texttoip(value) : 0;
        // A missing header counts as "-", so the rules "u:-" and "r:-" can match clients that send
        // none.
        std::string agent = "-", referrer = "-";
        if (tmisc::headervalue(request, "user-agent: ", value)) agent = value;
        if (tmisc::headervalue(request, "referer: ", value)) referrer = value;
        std::string message = request, version, protocol, target, method;
        int length = static_cast<int>(message.size());
        if (!thttpmessage::splitrequestline(message, length, version, protocol, target, method, "g")) return false;
        // The host only completes the target to a full URL for parseurl; the parts after it are
        // what decide receives.
        const tparseurl url = parseurl("http://localhost" + target, "", 0);
        return decide(clientaddress, proxy, agent, referrer, url.path + url.filename + url.query + url.fragment);
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tsecurityfilter::decide(uint32_t clientaddress, uint32_t proxyaddress, std::string agent, std::string referrer,
                             std::string path) {
    try {
        if (path.empty()) path = "/";
        // A folder is judged as its index page, "/docs/" as "/docs/index.html", in line with what
        // cleanpath does.
        if (path.back() == '/') path += "index.html";
        if (agent.empty()) agent = "-";
        if (referrer.empty()) referrer = "-";
        // An empty rule list lets everything through, even in allow mode.
        if (rulecount == 0 || mode == modeoff) return true;
        const requestpath request{path, cleanpath(path), mode == modeallow};
        auto addressrule = [&](uint32_t address) {
            const int i = findaddress(address);
            return i >= 0 && request.matches(addressmasks->item(i));
        };
        auto agentrule = [&] {
            const int i = findagent(agent);
            return i >= 0 && request.matches(agentmasks->item(i));
        };
        auto referrerrule = [&] {
            const int i = findreferrer(referrer);
            return i >= 0 && request.matches(referrermasks->item(i));
        };
        // One hit of any kind refuses, and a proxy address is one more chance of a hit.
        if (mode == modedisallow)
            return !(addressrule(clientaddress) || (proxyaddress != 0 && addressrule(proxyaddress)) || agentrule() ||
                     referrerrule());
        if (mode != modeallow) return true;
        // Once the client's address rule matches, a proxy must match one too, and agent or
        // referrer rules can no longer rescue the request. They are asked only when the client's
        // address rule does not match.
        if (addressrule(clientaddress)) return proxyaddress == 0 || addressrule(proxyaddress);
        return agentrule() || referrerrule();
    } catch (...) {
        swallowed();
        return false;
    }
}

int tsecurityfilter::findaddress(uint32_t address) const {
    const int64_t number = addressnumber(address);
    for (int i = 0; i < rangestarts->count(); ++i)
        if (number >= rangestarts->item(i) && number <= rangeends->item(i)) return i;
    return -1;
}

int tsecurityfilter::findagent(const std::string& agent) const {
    // A client must not bring its own wildcards.
    const std::string text = copyremovechar(agent, '*');
    for (int i = 0; i < agentpatterns->count(); ++i)
        if (patternmatches(text, agentpatterns->item(i))) return i;
    return -1;
}

int tsecurityfilter::findreferrer(const std::string& referrer) const {
    for (int i = 0; i < referrerpatterns->count(); ++i)
        if (patternmatches(referrer, referrerpatterns->item(i))) return i;
    return -1;
}

int64_t tsecurityfilter::addressnumber(uint32_t address) {
    const int64_t o1 = address & 0xFF, o2 = (address >> 8) & 0xFF, o3 = (address >> 16) & 0xFF,
                  o4 = (address >> 24) & 0xFF;
    return ((o1 << 24) + (o2 << 16) + (o3 << 8) + o4) * fixed;
}

bool tsecurityfilter::parserange(const std::string& text, uint32_t& first, uint32_t& last, int64_t& firstnumber,
                                 int64_t& lastnumber) {
    first = last = 0;
    firstnumber = lastnumber = 0;
    try {
        const size_t dash = text.find('-');
        if (dash == std::string::npos) {
            if (!parseip(text, first)) return false;
            last = first;
        } else if (!parseip(text.substr(0, dash), first) || !parseip(text.substr(dash + 1), last)) {
            first = last = 0;
            return false;
        }
        firstnumber = addressnumber(first);
        lastnumber = addressnumber(last);
        if (lastnumber < firstnumber) {
            std::swap(first, last);
            std::swap(firstnumber, lastnumber);
        }
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tsecurityfilter::isaddresstext(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; });
}

void securityfiltertext(const std::string& text, std::string& normal) {
    // A filter of its own, so normalising an editor's text leaves the rules of a running filter
    // alone.
    tsecurityfilter filter;
    filter.parse(text);
    normal = filter.normaltext;
}

void filtersnippettext(const std::string& text, std::string& normal) {
    normal.clear();
    try {
        int pos = 1;
        std::string line, counted;
        bool first = true;
        while (nextline(pos, text, line)) {
            int32_t count = 1;
            if (!line.empty() && tmisc::parseweightedline(line, false, counted, count))
                line = std::to_string(count) + "=" + counted;
            // A flag rather than a test for empty output, because an empty first line adds nothing
            // to normal yet still needs its line break before the second.
            if (!first) normal += crlf;
            normal += line;
            first = false;
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
