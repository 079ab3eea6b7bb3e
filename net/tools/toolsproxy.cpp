// The proxy settings and the site credentials of the LAN tools service: what the HTTP clients
// ask before a request leaves, and the two dialogs that set them.
#include "net/tools/tools.h"

#include "core/containers/tdynamictext.h"
#include "core/diag/swallowed.h"
#include "core/general/parseurl.h"
#include "core/general/protectdata.h"
#include "core/general/textcodecs.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/misc.h"
#include "core/startup/folders.h"
#include "core/timers/tickclock.h"
#include "net/http/httpmessage.h"
#include "platform/sys/files.h"
#include "platform/sys/privatefiles.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/text/virtualbasetext.h"

namespace tolvex {

namespace {

const char* const proxyfilename = "zr.proxy-settings.txt";
// A settings file of a few lines; anything far larger is not ours.
constexpr int64_t proxyfilelimit = 65536;

std::string tempproxyfile() {
    return makertempfolder() + proxyfilename;
}

// The stored password: protected for this user, else (older files) plain base64.
std::string readpassword(const std::string& stored) {
    if (stored.empty()) return {};
    tio* io = getio();
    if (io == nullptr) return {};
    // Both forms are stored as base64, so the decoding comes first and the decoded bytes decide
    // which form it is.
    const std::string raw = io->base64decode(stored);
    std::string plain;
    if (unprotectdata(raw, plain)) return plain;
    // Protected under a key that is gone or not trusted: no password rather than its cipher text.
    if (isprotecteddata(raw)) return {};
    return raw;
}

// A password box is added through the page, any other text box through addedit. Returns null if
// the control is not a text control, so callers must check before using it.
tvirtualbasetext* addtextbox(tvirtualdlg& d, const std::string& keyword, const std::string& caption,
                             const std::string& hint) {
    tvirtualcontrol* box = keyword == "password" ? d.currentpage->addchild("password", caption, {}, placerow, hint, "")
                                                 : d.addedit(caption, "");
    auto* text = dynamic_cast<tvirtualbasetext*>(box);
    if (text != nullptr) text->hinttext = hint;
    return text;
}

// The last arguments are the modal results: the dialogs below accept their input on 1 and drop it
// on anything else.
void addokcancel(tvirtualdlg& d) {
    d.addbutton(captiontext("ok"), "", "", 1);
    d.addbutton(captiontext("cancel"), "", "", 2);
}

} // namespace

std::string ttools::proxysettingsfile() {
    return settingsfolder() + proxyfilename;
}

// Requests call this before using the settings, so a changed file is noticed without being read
// each time.
void ttools::reloadproxy() {
    const int64_t now = tickms();
    if (now < proxydue) return;
    // Set before the load, so a missing or broken file is also tried just once per interval and
    // not on every request.
    proxydue = now + proxyreload;
    loadproxysettings();
}

void ttools::loadproxysettings() {
    try {
        // Cleared before the file is looked at, so a missing, oversized or unreadable file means a
        // direct connection without credentials, not the old settings.
        useproxy = includelocal = false;
        proxyaddress.clear();
        proxyuser.clear();
        proxypassword.clear();
        const std::string path = proxysettingsfile();
        const int64_t size = plat::sys::filesize(path);
        tio* io = getio();
        if (size < 0 || size > proxyfilelimit || io == nullptr) return;
        std::string data, error;
        if (!io->loadfileretry(path, data, error, 2)) return;
        tdynamictext values;
        values.settext(data);
        useproxy = values.get("useproxy") == "1";
        includelocal = values.get("proxyincludelocaladdresses") == "1";
        proxyaddress = values.get("proxyurl");
        proxyuser = values.get("proxyname");
        proxypassword = readpassword(values.get("proxypassword"));
    } catch (...) {
        swallowed();
    }
}

void ttools::saveproxysettings() {
    try {
        tio* io = getio();
        if (io == nullptr) return;
        // No password is written unless it can be protected.
        std::string stored;
        // If protecting fails, stored stays empty and an empty entry is written. The password then
        // lasts in memory until the next reload, which reads the entry back as no password.
        if (!proxypassword.empty()) {
            std::string protecteddata;
            if (protectdata(proxypassword, protecteddata)) stored = io->base64encode(protecteddata, 0);
        }
        tdynamictext values;
        values.set("useproxy", useproxy ? "1" : "0");
        values.set("proxyurl", proxyaddress);
        values.set("proxyname", proxyuser);
        values.set("proxypassword", stored);
        values.set("proxyincludelocaladdresses", includelocal ? "1" : "0");
        std::string data = values.gettext(), error;
        const std::string path = proxysettingsfile();
        // The access rights are set after a successful save, because the file must exist by then.
        if (io->savefileretry(path, data, error, 2)) plat::sys::makeprivate(path);
        // The text is built again, so the copy does not depend on what the first save left in
        // data. loadproxysettings reads only the file in the settings folder.
        data = values.gettext();
        const std::string copy = tempproxyfile();
        if (io->savefile(copy, data, error)) plat::sys::makeprivate(copy);
    } catch (...) {
        swallowed();
    }
}

// A host that gives no address, for example a name that does not resolve, counts as an internet
// host, so with a proxy in use its request goes there.
bool ttools::isinternethost(const std::string& url) {
    const uint32_t ip = tmisc::hostaddress(url);
    return ip == 0 || isinternetip(ip);
}

// An empty result means a direct connection. With includelocal off, a host whose address
// isinternetip rejects is reached directly even while the proxy is on.
std::string ttools::proxyfor(const std::string& url) {
    try {
        reloadproxy();
        if (useproxy && (includelocal || isinternethost(url))) return proxyaddress;
    } catch (...) {
        swallowed();
    }
    return {};
}

void ttools::addproxyauthorization(std::string& request, const std::string& proxy) {
    try {
        // The reload may change the settings after proxyfor chose the proxy, so the stored address
        // is checked again along with the one passed in. A user name or a password alone is enough
        // for the header.
        reloadproxy();
        // Only a request that goes to the proxy carries its credentials.
        if (proxy.empty() || proxyaddress.empty() || (proxyuser.empty() && proxypassword.empty())) return;
        std::string credentials;
        thttpmessage::basiccredentials(proxyuser, proxypassword, credentials);
        tmisc::putheader(request, "Proxy-authorization: ", false, "Basic " + credentials);
    } catch (...) {
        swallowed();
    }
}

// Builds the two keys under which credentials are kept. The url must come without its scheme, as
// http is put in front here. For printer:8080/a/b.htm?x=1 the host key is printer:8080, and the
// full key adds the path and file name without the query.
void ttools::sitekeys(const std::string& url, std::string& fullkey, std::string& hostkey) {
    const tparseurl parts = parseurl("http://" + url, "", punofragment | punoquery);
    hostkey = parts.host;
    // A missing port and port 80 give the same key, so printer and printer:80 share their
    // credentials.
    if (parts.port != 0 && parts.port != 80) hostkey += ":" + std::to_string(parts.port);
    fullkey = hostkey + parts.path + parts.filename;
}

// Stores under the full key and the host key, so one answer also serves the host's other pages. A
// later answer for another page replaces the host entry, while the earlier page keeps its own
// under its full key.
void ttools::storesitecredentials(const std::string& url, const std::string& user, const std::string& password) {
    try {
        if (!sitecredentials) sitecredentials = std::make_unique<tdynamicvars>();
        std::string fullkey, hostkey, credentials;
        sitekeys(url, fullkey, hostkey);
        thttpmessage::basiccredentials(user, password, credentials);
        sitecredentials->set(fullkey, credentials);
        if (hostkey != fullkey) sitecredentials->set(hostkey, credentials);
    } catch (...) {
        swallowed();
    }
}

void ttools::addsiteauthorization(std::string& request, const std::string& url) {
    try {
        if (!sitecredentials) return;
        std::string fullkey, hostkey;
        sitekeys(url, fullkey, hostkey);
        std::string credentials = sitecredentials->get(fullkey);
        // The page's own entry wins; the host entry is the fallback for pages nobody was asked
        // about.
        if (credentials.empty()) credentials = sitecredentials->get(hostkey);
        if (!credentials.empty()) tmisc::putheader(request, "Authorization: ", false, "Basic " + credentials);
    } catch (...) {
        swallowed();
    }
}

// Returns true if the user chose OK and the input went to storesitecredentials. Cancel, a missing
// text box or an exception gives false.
bool ttools::asksitecredentials(const std::string& url) {
    // The dialog handles messages while it is open, so another request may ask for credentials
    // meanwhile. That call gets false at once instead of opening a second dialog on top.
    if (credentialsdialogopen) return false;
    credentialsdialogopen = true;
    bool accepted = false;
    try {
        tdialogowner holder;
        tvirtualdlg& d = *holder.dialog;
        d.setcaption(captiontext("permission required"));
        d.seticon(dialogpicturetext(dialogpicture::query));
        tvirtualbasetext* user = addtextbox(d, "edit", captiontext("user name"), "");
        tvirtualbasetext* password = addtextbox(d, "password", captiontext("password"), "");
        d.addlabel(captiontext("site") + ":", "");
        // Escaped so that special characters in the url show as plain text and are not read as
        // markup.
        d.addlabel(escapemarkup(url), "");
        addokcancel(d);
        if (user != nullptr && password != nullptr) {
            d.setfocuscontrol(user);
            if (d.executeat(nullptr, 400, 300) && d.modalresult == 1) {
                storesitecredentials(url, user->gettext(), password->gettext());
                accepted = true;
            }
        }
    } catch (...) {
        swallowed();
    }
    // Stands after the catch, so an exception cannot leave the flag set and block every later
    // question.
    credentialsdialogopen = false;
    return accepted;
}

// Returns true only after OK, once the new values are in the members and were passed on for
// saving. Cancel leaves the settings as they were loaded.
bool ttools::proxydialog(tobjectex* anchor) {
    try {
        // A due time of 0 forces the reload, so the dialog starts from the file's present values
        // even within the interval.
        proxydue = 0;
        reloadproxy();
        tdialogowner holder;
        tvirtualdlg& d = *holder.dialog;
        d.setcaption(captiontext("proxy settings"));
        d.seticon(dialogpicturetext(dialogpicture::query));
        auto* use = dynamic_cast<tvirtualtick*>(d.addtick(captiontext("proxy server address"), ""));
        tvirtualbasetext* address = addtextbox(d, "edit", "", "Type or paste address of proxy server");
        tvirtualbasetext* user =
            addtextbox(d, "edit", captiontext("user name"), "Username for authentication with proxy server - optional");
        tvirtualbasetext* password = addtextbox(d, "password", captiontext("password"),
                                                "Passeord for authentication with proxy server - optional");
        d.addlabel(captiontext("options"), "");
        auto* local = dynamic_cast<tvirtualtick*>(d.addtick(escapemarkup("Include local addresses"), ""));
        addokcancel(d);
        // Checked before anything is shown or changed, because the code below uses all five
        // controls without further tests.
        if (use == nullptr || address == nullptr || user == nullptr || password == nullptr || local == nullptr)
            return false;
        use->hinttext = "Bullet: Use proxy address to gain access to internet. No Bullet: Direct internet connection "
                        "is assumed";
        local->hinttext = "Bullet: Send all url requests via proxy server. No Bullet: Send only internet url requests "
                          "to proxy server.";
        use->setchecked(useproxy);
        address->settext(proxyaddress);
        user->settext(proxyuser);
        password->settext(proxypassword);
        local->setchecked(includelocal);
        d.setfocuscontrol(address);
        if (!d.executeat(anchor, 400, 300) || d.modalresult != 1) return false;
        // The members are set before saving, so the next request uses the new proxy at once. If
        // the save fails, they last until the next reload reads the file again.
        useproxy = use->checked();
        proxyaddress = address->gettext();
        proxyuser = user->gettext();
        proxypassword = password->gettext();
        includelocal = local->checked();
        saveproxysettings();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace tolvex
