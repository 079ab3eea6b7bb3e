#include "toolkit/dialogs/urldlg.h"

#include "core/diag/swallowed.h"
#include "core/general/numbers.h"
#include "core/general/textcodecs.h"
#include "net/client/clientredirect.h"
#include "shell/services/shellservices.h"

namespace tolvex {

turldlg::turldlg() = default;

turldlg::~turldlg() {
    try {
        fetching = 0;
        client.reset();
    } catch (...) {
        swallowed();
    }
}

void turldlg::create() {
    try {
        progresscaption = captiontext("progress");
        client = std::make_unique<tclientredirect>();
        client->sizelimit = contentlimit * fixedone;
        client->callerbuilder = [this](tclientbasic* sender, const std::string& path, std::string& request,
                                       const std::string& host) { buildrequest(sender, path, request, host); };
    } catch (...) {
        swallowed();
    }
}

void turldlg::buildrequest(tclientbasic*, const std::string& path, std::string& request, const std::string& host) {
    try {
        request = requesttemplate.empty() ? tclientbasic::defaultrequest(path, host) : requesttemplate;
        tmisc::putheader(request, "Host: ", false, host);
        tmisc::putheader(request, "User-Agent: ", false, tclientbasic::useragent());
    } catch (...) {
        swallowed();
    }
}

bool turldlg::hascontrolbytes(const std::string& address) {
    for (const char c : address)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) == 127) return true;
    return false;
}

std::string turldlg::progresstext(const std::string& caption, int64_t received) {
    return received >= fixedone ? caption + " - " + tmisc::bytestext(true, received) : caption;
}

} // namespace tolvex
