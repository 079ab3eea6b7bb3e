/*
 * Builds the headers of HTTP replies and reads the status out of received ones. pageresponse and
 * errorresponse settle the body first, then clear the header string and have it filled, because
 * the builder counts the body's bytes and puts its lines in front of whatever the string already
 * holds. An empty page becomes the 404 error reply. The services for dates, content types and
 * error pages may be null, and the reply is then built without them.
 */
#include "core/general/httpresponse.h"

#include "core/diag/swallowed.h"
#include "core/general/dates.h"
#include "core/general/lines.h"
#include "core/general/numbers.h"
#include "core/general/textroutines.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "net/services/netservices.h"
#include "net/web/wec.h"

#include <cstdlib>
#include <string_view>

namespace tolvex {

namespace {

// A status not listed here gets an empty phrase, so 418 goes out as "HTTP/1.0 418 " with the blank
// still in place.
const char* reasonof(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Authorization Required";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Request Entity Too Large";
    case 416:
        return "Requested Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "";
    }
}

// Without the dates service this is empty: the Date line then has no value, and the page and error
// replies leave out Last-Modified.
std::string httpnow() {
    tdates* dates = getdates();
    return dates != nullptr ? dates->httpdatenow() : std::string();
}

} // namespace

void responseheader(std::string& header, const std::string& content, bool contentlength, bool nocache, int status,
                    const std::string& mimetype, const std::string& name, const std::string& lastmodified,
                    const std::string& servername) {
    try {
        // -1 stands for 200 and other negative codes lose their sign, so -404 goes out as 404.
        // INT32_MIN has no positive counterpart and negating it would overflow, hence the separate
        // case.
        if (status == -1)
            status = 200;
        else if (status < -1)
            status = status == INT32_MIN ? INT32_MAX : -status;
        // Built in one buffer: every reply of the servers passes here.
        const char* crlf = "\r\n";
        std::string h;
        h.reserve(320 + lastmodified.size() + servername.size());
        h.append("HTTP/1.0 ").append(std::to_string(status)).append(" ").append(reasonof(status)).append(crlf);
        h.append("Date: ").append(httpnow()).append(crlf);
        if (!lastmodified.empty()) h.append("Last-Modified: ").append(lastmodified).append(crlf);
        h.append("Server: ").append(servername.empty() ? std::string("-") : servername).append(crlf);
        tmimes* mimes = getmimes();
        h.append("Content-Type: ")
            .append(mimes != nullptr ? mimes->typeof(name, mimetype)
                                     : (mimetype.empty() ? std::string("text/html") : mimetype))
            .append(crlf);
        if (contentlength) h.append("Content-Length: ").append(std::to_string(content.size())).append(crlf);
        if (nocache) h.append("Expires: -1\r\nCache-Control: no-cache, must-revalidate\r\nPragma: no-cache\r\n");
        h.append("Connection: close\r\n");
        // A browser asks for a name and password only when the 401 reply carries this line.
        if (status == 401) {
            // The title is ours but may hold anything: a quote or line break would end the
            // realm or the header line.
            std::string realm = apptitle;
            std::erase_if(realm, [](char c) { return c == '\r' || c == '\n' || c == '"'; });
            h.append("WWW-Authenticate: Basic realm=\"").append(realm).append("\"").append(crlf);
        }
        h.append(crlf);
        // The caller's string is touched only here, so an exception while building leaves it as it
        // was. Text already in it, such as a body, ends up behind the empty line that closes the
        // header.
        if (header.empty())
            header.swap(h);
        else
            header.insert(0, h);
    } catch (...) {
        swallowed();
    }
}

// The variant that always sends Content-Length, so content must already be the final body.
void httpresponseheader(std::string& header, const std::string& content, bool nocache, int status,
                        const std::string& mimetype, const std::string& name, const std::string& lastmodified,
                        const std::string& servername) {
    responseheader(header, content, true, nocache, status, mimetype, name, lastmodified, servername);
}

void pageresponse(std::string& header, std::string& content, const std::string& name, const std::string& page) {
    if (page.empty()) {
        errorresponse(header, content, 404);
        return;
    }
    content = page;
    header.clear();
    // No mimetype is passed, so the type lookup has only the name to go by, and "html" stands in
    // for a missing one.
    httpresponseheader(header, content, true, 200, "", name.empty() ? "html" : name, httpnow(), agentname);
}

void errorresponse(std::string& header, std::string& content, int status) {
    content.clear();
    twec* wec = getwec();
    // The status itself changes to 404, not just the page, so that header and body agree: a 418
    // without a page of its own is sent as a 404. With no service the body stays empty and the
    // status is 404 as well.
    if (wec == nullptr || !wec->errorpage(status, content)) {
        status = 404;
        if (wec != nullptr) wec->errorpage(status, content);
    }
    header.clear();
    httpresponseheader(header, content, true, status, "", "html", httpnow(), agentname);
}

int responsecode(const std::string& response, int defaultcode) {
    try {
        // The three characters after the first line's first blank; read in place, as every
        // connection's close asks it of its reply.
        int at = 1, start = 0, length = 0;
        // Only an empty response fails here, and it gives the default.
        if (!nextlinepos(at, response, start, length)) return defaultcode;
        const std::string_view line(response.data() + (start - 1), size_t(length));
        const size_t blank = line.find(' ');
        if (blank == std::string_view::npos) return defaultcode;
        // "HTTP/1.0 404 Not Found" gives 404. A blank that ends the line leaves an empty text,
        // which reads as 0 and not as the default.
        return texttoint(std::string(line.substr(blank + 1, 3)));
    } catch (...) {
        swallowed();
        return defaultcode;
    }
}

// A reply whose first line has no blank counts as 200 here.
int httpstatuscode(const std::string& response) {
    return responsecode(response, 200);
}

} // namespace tolvex
