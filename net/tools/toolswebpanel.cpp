// The web panel: what the LAN tools service's multi-service handler answers. Local-network
// peers get the program's icons from the root folder and the 404 page for everything else;
// the index is refused.
#include "net/tools/tools.h"

#include "core/diag/swallowed.h"
#include "core/general/dates.h"
#include "core/general/httpresponse.h"
#include "core/general/parseurl.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/misc.h"
#include "net/http/httpmessage.h"
#include "net/server/clientremote.h"
#include "net/web/html.h"
#include "net/web/toolreply.h"
#include "net/web/wec.h"

namespace tolvex {

namespace {

// A 16 x 16 page with lines of text, served as "/file.gif".
const char* const fileicongif =
    "R0lGODlhEAAQAPIAAGBgYICAwPj4+np6egAAAAAAAAAAAAAAACH5BAEAAAQALAAAAAAQABAAAAM4SATcPSouQatgUAJbN8jKxl2NNlqAeVJptAVw"
    "DF/q2oaCLNPuypq6GA/nu02CndrJKLJpHFCGIgEAOw==";

} // namespace

void ttools::webpanelrequest(tclientremote& connection, std::string& header, bool& pending, std::string& body) {
    pending = false;
    try {
        std::string folder;
        const std::string name = thttpmessage::requestedfile(header, &folder);
        header.clear();
        body.clear();
        if (!islocalip(connection.clientaddress)) return;
        int status = 404;
        std::string mimename = "html";
        if (folder == "/") {
            if (name == "index.html") return;
            if (name == "favicon.ico" || name == "favicon.gif" || name == "favicon.jpg") {
                std::string replyheader;
                if (thtml* html = gethtml()) html->iconreply(name, replyheader, body);
                status = httpstatuscode(replyheader);
                mimename = name;
            } else if (name == "background.gif") {
                std::string replyheader;
                if (thtml* html = gethtml()) html->backgroundreply(replyheader, body);
                status = httpstatuscode(replyheader);
                mimename = name;
            } else if (name == "file.gif") {
                if (tio* io = getio()) body = io->base64decode(fileicongif);
                status = 200;
                mimename = name;
            }
        }
        toolreply(status, mimename, header, body);
    } catch (...) {
        swallowed();
        header.clear();
        body.clear();
    }
    pending = false;
}

} // namespace tolvex
