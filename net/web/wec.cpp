/*
 * Prepares HTML error pages ahead of time and serves copies of them by status. create fills the
 * map through buildpages, which runs buildpage over two fixed tables; pagefor only looks up.
 * Colours and signature are baked in at that moment, so a change to them shows only after
 * rebuildpages.
 */
#include "net/web/wec.h"

#include "core/diag/swallowed.h"
#include "core/general/resulttexts.h"
#include "core/general/textcodecs.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "toolkit/look/appearance.h"

namespace tolvex {

namespace {

// The pages with their own status text, message and detail; the rest take the status table's
// text and carry neither.
struct pagetext {
    int status;
    const char* statustext;
    const char* message;
    const char* detail;
};
constexpr pagetext ownpages[] = {
    {401, "Authorization Required",
     "Server could not verify that you are authorized to access the requested resource.",
     "Incorrect user name/password"},
    {403, "Access Forbidden", "", ""},
    {404, "Not Found", "Requested resource could not be found.", ""},
};
// A status must stand here or in ownpages to have a stored page; pagefor makes none on demand.
constexpr int plainpages[] = {400, 405, 413, 416, 504, 910};

// The opening body tag with the scheme's page colours, as the look-and-feel prepared it.
std::string pagebodyelement() {
    return standardcolors.bodytext;
}

std::string statustextof(int status) {
    // The own table comes first, so its wording wins over the general status table.
    for (const pagetext& p : ownpages)
        if (p.status == status) return p.statustext;
    std::string text;
    downloadstatustext(status, text);
    return text;
}

} // namespace

void twec::create() {
    buildpages();
}

bool twec::pagefor(int status, std::string& page) const {
    const auto it = pages_.find(status);
    page = it != pages_.end() ? it->second : std::string();
    return it != pages_.end();
}

void twec::buildpages() {
    try {
        // Pages for statuses no longer in the tables would otherwise stay behind.
        pages_.clear();
        for (const pagetext& p : ownpages)
            pages_[p.status] = buildpage(p.status, "HTTP", p.message, p.detail);
        for (int status : plainpages)
            pages_[status] = buildpage(status, "HTTP", "", "");
    } catch (...) {
        swallowed();
    }
}

std::string twec::buildpage(int code, const std::string& protocol, const std::string& message,
                            const std::string& detail) {
    try {
        // A negative code is treated as 0, which keeps a minus sign out of the digits and out of
        // stoi below.
        const std::string digits = std::to_string(code < 0 ? 0 : code);
        const std::string status = digits.substr(0, 3);
        // 4031 gives status 403 and sub-code ".1"; 404 has no fourth digit and gets none.
        const std::string subcode = digits.size() > 3 ? "." + digits.substr(3) : "";
        const std::string word = protocol + " ";
        const std::string crlf = "\r\n";
        std::string page = "<html>" + crlf + "<head>" + crlf;
        page += "<title>" + word + "Error " + status + "</title>" + crlf;
        page += "<meta name=\"robots\" content=\"noindex,nofollow\">" + crlf;
        page += "<meta http-equiv=\"content-type\" content=\"text/html; charset=iso-8859-1\">" + crlf;
        page += "</head>" + crlf;
        page += pagebodyelement() + crlf;
        page += "<h2>" + word + "Error " + status + "</h2>" + crlf;
        // The text is looked up by the three-digit status alone, so 4031 shows "403.1 Access
        // Forbidden".
        page += "<p><strong>" + status + subcode + " " + statustextof(std::stoi(status));
        // Detail and message come from the caller and are escaped; protocol goes in as it is, so
        // it must not contain markup.
        if (!detail.empty()) page += ": " + escapemarkup(detail);
        page += "</strong></p>" + crlf;
        if (!message.empty()) page += "<p>" + escapemarkup(message) + "</p>" + crlf;
        page += crlf;
        page += "<hr><i>" + agentname + "</i>" + crlf;
        page += crlf;
        page += "</body>" + crlf + "</html>" + crlf;
        return page;
    } catch (...) {
        swallowed();
        return {};
    }
}

twec* getwec() {
    return getservice<twec>(&wecslot);
}

} // namespace tolvex
