/*
 * Settles status, MIME name and body of one HTTP reply before building the header, since the
 * header is made from all three.
 */
#include "net/web/toolreply.h"

#include "core/general/dates.h"
#include "core/general/httpresponse.h"
#include "core/services/getters.h"
#include "net/server/clientremote.h"
#include "net/web/wec.h"

namespace tolvex {

std::string httpnow() {
    tdates* dates = getdates();
    return dates != nullptr ? dates->httpdatenow() : std::string();
}

void toolreply(int status, const std::string& mimename, std::string& header, std::string& body) {
    std::string mime = mimename;
    if (status != 200) {
        status = 404;
        mime = "html";
        body.clear();
        // The body is already cleared, so without the service the 404 goes out empty.
        if (twec* wec = getwec()) wec->pagefor(404, body);
    }
    httpresponseheader(header, body, true, status, "", mime, httpnow(), tclientremote::servername());
}

} // namespace tolvex
