/*
 * Reads and edits HTTP messages as plain strings, with no state kept between calls. The request
 * line is located as four offset pairs, which are then copied out or overwritten in place. For
 * ranges, rangerequested is the gate, firstrange parses the numbers, and byterange and byterange64
 * differ in the limit they set and the unit they return. For Basic login, authheader makes the
 * expected text, basicgiven takes the client's text from its header, and checkcredentials compares
 * the two.
 */
#include "net/http/httpmessage.h"

#include "core/diag/swallowed.h"
#include "core/general/parseurl.h"
#include "core/general/schemeport.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/shellservices.h"
#include "net/session/netsession.h"
#include "platform/net/sockets.h"

#include <algorithm>
#include <limits>

namespace tolvex {

namespace {

struct part {
    size_t start = 0, length = 0;
};

// The four parts of the first line (0-based starts); false when it is no request line.
bool requestparts(const std::string& message, size_t limit, part parts[4]) {
    size_t end = firstof(message, "\r\n");
    if (end == std::string::npos || end > limit) end = limit;
    const size_t blank1 = message.find(' ');
    if (blank1 == std::string::npos || blank1 == 0 || blank1 >= end) return false;
    const size_t blank2 = message.find(' ', blank1 + 1);
    if (blank2 == std::string::npos || blank2 == blank1 + 1 || blank2 >= end) return false;
    const size_t slash = message.find('/', blank2 + 1);
    if (slash == std::string::npos || slash >= end) return false;
    // For "GET /a HTTP/1.1" the blanks are at 3 and 6 and the slash at 11, which gives {0, 3}, {4,
    // 2}, {7, 4} and {12, 3}.
    parts[0] = {0, blank1};                       // method
    parts[1] = {blank1 + 1, blank2 - blank1 - 1}; // target
    parts[2] = {blank2 + 1, slash - blank2 - 1};  // protocol name
    parts[3] = {slash + 1, end - slash - 1};      // version
    return true;
}

// Digits only, within max; false for none or too many.
bool readnumber(const std::string& text, size_t& at, int64_t max, int64_t& value) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    const size_t first = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        const int digit = text[at] - '0';
        // Tested before multiplying, so that value cannot pass max or overflow. With max
        // 2147483647, after 214748364 a 7 is taken, but an 8 is refused because (max - 8) / 10 is
        // 214748363.
        if (value > (max - digit) / 10) return false;
        value = value * 10 + digit;
        ++at;
    }
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    return at > first;
}

bool firstrange(const std::string& message, const std::string& validator, int64_t max, int64_t& start,
                int64_t& length) {
    start = 0;
    length = 0;
    if (!thttpmessage::rangerequested(message, validator)) return false;
    std::string value;
    if (!tmisc::headervalue(message, "range: ", value)) return false;
    const int at = pos("bytes=", lowercase(value));
    if (at < 1) return false;
    // pos counts from 1, so at + 5 is the 0-based index just after the six characters of "bytes=":
    // a match at 1 cuts from index 6.
    std::string spec = value.substr(size_t(at) + 5);
    const size_t comma = spec.find(',');
    if (comma != std::string::npos) spec.erase(comma);
    const size_t dash = spec.find('-');
    if (dash == std::string::npos) return false;
    size_t i = 0;
    int64_t first = 0;
    if (!readnumber(spec, i, max, first) || i != dash) return false;
    ++i;
    int64_t last = 0;
    const bool hasend = readnumber(spec, i, max, last);
    // An end number beyond max also gives hasend false, but leaves i on the digit that did not
    // fit. This check refuses such a range instead of taking it for an open one like "500-".
    if (i != spec.size()) return false;
    if (hasend) {
        // Both ends are inclusive, so "100-199" gives a length of 100. Keeping last - first below
        // max leaves room for the + 1.
        if (last < first || last - first >= max) return false;
        length = last - first + 1;
    }
    start = first;
    return true;
}

} // namespace

bool thttpmessage::splitrequestline(std::string& message, int& length, std::string& version, std::string& protocol,
                                    std::string& target, std::string& method, const std::string& mode) {
    try {
        const bool set = sametext(mode, "s");
        if (!set) version.clear(), protocol.clear(), target.clear(), method.clear();
        const size_t limit = length > 0 ? std::min(size_t(length), message.size()) : message.size();
        part parts[4];
        if (!requestparts(message, limit, parts)) return false;
        std::string* values[4] = {&method, &target, &protocol, &version};
        if (!set) {
            for (int i = 0; i < 4; ++i)
                *values[i] = message.substr(parts[i].start, parts[i].length);
            return true;
        }
        // The offsets were taken before any edit, so each replacement has to move the later ones.
        // Changing "GET" to "POST" in "GET /a HTTP/1.1" makes shift 1, and the target is then
        // replaced at 5 instead of 4.
        long shift = 0;
        for (int i = 0; i < 4; ++i) {
            const size_t start = size_t(long(parts[i].start) + shift);
            if (*values[i] == "*") continue;
            message.replace(start, parts[i].length, *values[i]);
            const long change = long(values[i]->size()) - long(parts[i].length);
            shift += change;
            length = int(long(length) + change);
        }
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

// Takes the parts by value, so callers can pass literals. With a reading mode the parts found stay
// in these copies, and just the result tells whether the line splits.
bool thttpmessage::setrequestline(std::string& message, int& length, std::string version, std::string protocol,
                                  std::string target, std::string method, const std::string& mode) {
    return splitrequestline(message, length, version, protocol, target, method, mode);
}

bool thttpmessage::headerend(const std::string& message, int& position) {
    position = 0;
    if (message.size() < 2) return false;
    // Every line break pair begins at a LF or at a CR before a LF; look only at the LFs.
    for (size_t lf = message.find('\n'); lf != std::string::npos; lf = message.find('\n', lf + 1)) {
        // For "A: b", CR LF, CR LF the first LF is at 5, so position becomes 8, which is also the
        // 0-based index where a body begins.
        if (lf >= 1 && message[lf - 1] == '\r' && lf + 2 < message.size() && message[lf + 1] == '\r' &&
            message[lf + 2] == '\n') {
            // The CR LF CR LF starts one place before any LF LF starting at this LF.
            position = int(lf + 3);
            return true;
        }
        if (lf + 1 < message.size() && message[lf + 1] == '\n') {
            position = int(lf + 2);
            return true;
        }
    }
    return false;
}

bool findheaderend(const std::string& text, int& position) {
    return thttpmessage::headerend(text, position);
}

bool thttpmessage::rangerequested(const std::string& message, const std::string& validator) {
    try {
        std::string value;
        if (!tmisc::headervalue(message, "range: ", value)) return false;
        if (!sametext(copy(value, 1, 5), "bytes")) return false;
        std::string condition;
        // If-Range names the copy the client already holds. When that differs from the current
        // validator, a part would not fit the client's copy, so the range is ignored; without an
        // If-Range line the range stands.
        if (!validator.empty() && tmisc::headervalue(message, "if-range: ", condition) && condition != validator)
            return false;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool thttpmessage::byterange64(const std::string& message, int64_t& start, const std::string& validator,
                               int64_t& length) {
    try {
        // Fixed-point values hold byte counts up to the largest value / 10,000.
        const int64_t max = std::numeric_limits<int64_t>::max() / 10000;
        if (!firstrange(message, validator, max, start, length)) return start = length = 0, false;
        // Scales plain bytes to fixed point with four decimal places: "100-199" gives 1000000 for
        // both start and length.
        start *= 10000;
        length *= 10000;
        return true;
    } catch (...) {
        swallowed();
        start = length = 0;
        return false;
    }
}

bool thttpmessage::byterange(const std::string& message, int32_t& start, const std::string& validator,
                             int32_t& length) {
    start = length = 0;
    try {
        // Parsed in 64 bits with the 32-bit maximum as limit, so a larger number is refused and
        // the casts below cut nothing off.
        int64_t first = 0, count = 0;
        if (!firstrange(message, validator, std::numeric_limits<int32_t>::max(), first, count)) return false;
        start = int32_t(first);
        length = int32_t(count);
        return true;
    } catch (...) {
        swallowed();
        start = length = 0;
        return false;
    }
}

void thttpmessage::setacceptranges(std::string& message) {
    tmisc::putheader(message, "Accept-Ranges: ", true, "bytes");
}

bool thttpmessage::multipartboundary(const std::string& message, std::string& boundary) {
    return tnetsession::formboundary(message, boundary);
}

void thttpmessage::basiccredentials(const std::string& user, const std::string& password, std::string& text) {
    text.clear();
    try {
        if (tio* io = getio()) text = io->base64encode(user + ":" + password, 0);
    } catch (...) {
        swallowed();
        text.clear();
    }
}

void thttpmessage::authheader(bool enabled, bool ask, std::string& text, const std::string& password,
                              const std::string& user) {
    text.clear();
    // Disabled leaves the text empty, which checkcredentials refuses, while enabled without ask
    // gives "*", which it accepts from anyone. Mixing up the two would turn a refusal into open
    // access.
    if (!enabled) return;
    if (ask)
        basiccredentials(user, password, text);
    else
        text = "*";
}

std::string thttpmessage::requestedfile(const std::string& request, std::string* folder) {
    // splitrequestline takes its message by non-const reference, hence the copy. Its result can be
    // ignored: a line that does not split leaves target empty, and the address is then just the
    // host.
    std::string message = request;
    int length = int(message.size());
    std::string version, protocol, target, method;
    splitrequestline(message, length, version, protocol, target, method, "g");
    const tparseurl parts = parseurl("http://localhost" + target, "", punofragment);
    if (folder != nullptr) *folder = parts.path;
    const std::string name = lowercase(parts.filename);
    return name.empty() ? "index.html" : urldecoded(name);
}

bool thttpmessage::checkcredentials(const std::string& given, const std::string& expected) {
    if (expected.empty()) return false;
    if (expected == "*") return true;
    const size_t blank = given.find(' ');
    const std::string& cut = blank == std::string::npos ? given : given.substr(0, blank);
    // The time taken depends on the expected text's length only.
    unsigned difference = cut.size() != expected.size() ? 1u : 0u;
    // Differences are gathered with OR, so no later match can clear one, and the loop has no early
    // exit. For "abcd" against "abc" the compared bytes match, and the 1 set for the unequal sizes
    // still refuses it.
    for (size_t i = 0; i < expected.size(); ++i) {
        const unsigned char g = i < cut.size() ? static_cast<unsigned char>(cut[i]) : 0;
        difference |= g ^ static_cast<unsigned char>(expected[i]);
    }
    return difference == 0;
}

bool thttpmessage::basicgiven(const std::string& header, std::string& credentials) {
    credentials.clear();
    std::string value;
    // The character after "basic" must be a blank or the end, so a longer scheme name with the
    // same beginning is refused. A bare "Basic" still returns true, with empty credentials.
    if (!tmisc::headervalue(header, "authorization: ", value) || value.size() < 5 ||
        !sametext(value.substr(0, 5), "basic") || (value.size() > 5 && value[5] != ' ' && value[5] != '\t'))
        return false;
    const size_t first = value.find_first_not_of(" \t", 5);
    if (first != std::string::npos) credentials = value.substr(first);
    return true;
}

void thttpmessage::headersafe(const std::string& text, std::string& safe) {
    const size_t end = firstof(text, "\r\n");
    // Cutting at the first line break keeps the text from adding header lines of its own: a"b=c
    // followed by CR LF and more becomes a_b_c.
    safe = text.substr(0, end);
    for (char& c : safe) {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool keep =
            u == 32 || (u >= 40 && u <= 59) || (u >= 64 && u <= 91) || u == 93 || u == 95 || (u >= 97 && u <= 122);
        if (!keep) c = '_';
    }
}

bool thttpmessage::peeraddress(int socket, uint32_t& address) {
    address = 0;
    uint16_t port = 0;
    if (socket < 0) return false;
    return plat::net::peeraddress(socket, address, port);
}

int thttpmessage::defaultport(int defaultport, int fallback, const std::string& scheme) {
    return schemeport(defaultport, fallback, scheme);
}

int64_t thttpmessage::lengthvalue(const std::string& text) {
    constexpr int64_t largest = INT64_MAX / 10000;
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (negative) ++at;
    int64_t value = 0;
    const size_t first = at;
    // Capping at each digit keeps the product in range: largest is about 9.2e14, so largest * 10 +
    // 9 still fits in 64 bits, and once reached the cap holds through further digits.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min(largest, value * 10 + (text[at] - '0'));
    if (at == first) return -1;
    return negative ? 0 : value;
}

} // namespace tolvex
