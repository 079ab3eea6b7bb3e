// Forms: the controls of a page's input fields, their values, and the submission on the next
// tick as a GET query or a complete HTTP/1.0 POST request (url-encoded or multipart).
#include "pageviewer/commands/commandrule.h"
#include "pageviewer/viewer/pageviewer.h"

#include "core/containers/tdynamictext.h"
#include "core/diag/messages.h"
#include "core/diag/swallowed.h"
#include "core/general/numbers.h"
#include "core/general/parseurl.h"
#include "core/general/randomsource.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "net/http/httpmessage.h"
#include "platform/sys/files.h"
#include "toolkit/controls/filefield.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/text/virtualedit.h"

#include <algorithm>

namespace tolvex {

namespace {

// What a form control is, kept in its ownerint; its form's method, action and enctype go to
// its three owner texts.
enum : int32_t { fieldtext = 1, fieldcheckbox = 2, fieldsubmit = 3, fieldfile = 4, fieldother = 5 };

// These texts go between quote marks in a multipart header, where a quote mark of their own would
// end the value early.
std::string withoutquotes(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
}

// A request line or header built from the address would carry a line break or other control
// byte on into the request.
bool headersafe(const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 32 || b == 127;
    });
}

std::string safeuseragent() {
    std::string safe;
    thttpmessage::headersafe(useragent, safe);
    return safe;
}

} // namespace

// Makes the control for one input and stores in it what a later submit needs, so it has to be
// called while formmethod, formaction, formenctype and formcount still describe the form around
// the input. item indexes the item arrays unchecked and must already exist. Without content no
// control is made.
void tpageviewer::addformcontrol(int item, const std::string& type, const std::string& value, int size) {
    if (content == nullptr) return;
    tvirtualcontrol* control = nullptr;
    int32_t kind = fieldother;
    // 7 units for each step of size: 20 gives 140, 0 is raised to 4 and gives 28, 500 is cut to
    // 100 and gives 700.
    const int width = 7 * std::clamp(size, 4, 100);
    if (type == "text") {
        control = content->addchild("EDIT", "", {}, placenone);
        if (auto* edit = dynamic_cast<tvirtualedit*>(control)) {
            edit->settext(value);
            // Enter in a text field raises the same event as a submit button, so either can send
            // the form.
            edit->onenter = notifyof<&tpageviewer::notesubmit>(this);
        }
        kind = fieldtext;
    } else if (type == "checkbox") {
        control = content->addchild("TICK", "", {}, placenone);
        kind = fieldcheckbox;
    } else if (type == "submit") {
        control = content->addchild("BUTTON", value.empty() ? captiontext("submit") : value,
                                    notifyof<&tpageviewer::notesubmit>(this), placenone);
        kind = fieldsubmit;
    } else if (type == "file") {
        // The page's value is only shown: a page never picks the file that a form sends.
        control = content->addchild("FILE", "", {}, placenone);
        if (auto* field = dynamic_cast<tfilefield*>(control)) {
            field->setplaceholder(value.empty() ? captiontext("browse...") : value);
            field->setmemory(true, true);
        }
        kind = fieldfile;
    } else {
        control = content->addchild("LABEL", "Form element \"" + type + "\" not supported", {}, placenone);
    }
    if (control == nullptr) return;
    // fieldvalueex chooses by ownerint, and submitform reads the rest from the control that was
    // triggered. It compares the method with "GET" and "POST" exactly, so formmethod must already
    // be in upper case, and it takes a tag of 0 as no form.
    control->ownerint = kind;
    control->ownertext1 = formmethod;
    control->ownertext2 = formaction;
    control->ownertext3 = formenctype;
    control->tag = formcount;
    if (kind == fieldtext || kind == fieldfile) {
        control->widthmode = 1;
        control->setwidth(width);
    }
    if (kind == fieldcheckbox)
        if (auto* tick = dynamic_cast<tvirtualtick*>(control)) tick->setchecked(items.itemselected[size_t(item)] != 0);
    control->setvisible(false);
    items.itemcontrol[item] = control;
    items.itemwidth[size_t(item)] = std::max(control->preferredwidth(), 1);
    items.itemheight[size_t(item)] = std::max(control->preferredheight(), 1);
}

// Only remembers the control. submitform opens another page, and doing that from here would happen
// inside the control's own event handler.
void tpageviewer::notesubmit(tobjectex* sender) {
    if (pendingsubmit != nullptr) return; // the first event wins until it has run
    if (auto* control = dynamic_cast<tvirtualcontrol*>(sender)) pendingsubmit = control;
}

// mode matters for file fields alone: 1 gives the chosen file's name, other values its contents. A
// bad index, a missing control and a failed load all come back as an empty string, so callers
// cannot tell them from an empty field.
std::string tpageviewer::fieldvalueex(int item, int mode) const {
    try {
        if (!isitem(item)) return "";
        if (items.itemkind[size_t(item)] == itemhiddenfield) return items.itemtext.at(size_t(item));
        const auto found = items.itemcontrol.find(item);
        if (found == items.itemcontrol.end() || found->second == nullptr) return "";
        tvirtualcontrol* control = found->second;
        switch (control->ownerint) {
        case fieldtext:
            if (auto* edit = dynamic_cast<tvirtualedit*>(control)) return edit->gettext();
            return "";
        case fieldcheckbox: {
            auto* tick = dynamic_cast<tvirtualtick*>(control);
            return tick != nullptr && tick->checked() ? items.itemtext.at(size_t(item)) : std::string();
        }
        case fieldfile: {
            auto* field = dynamic_cast<tfilefield*>(control);
            const std::string chosen = field != nullptr ? field->chosenfile() : std::string();
            if (mode == 1) return chosen;
            std::string data, error;
            tio* io = getio();
            if (chosen.empty() || !plat::sys::fileexists(chosen) || io == nullptr || !io->loadfile(chosen, data, error))
                return "";
            return data;
        }
        case fieldsubmit:
            return control->caption();
        default:
            return "";
        }
    } catch (...) {
        swallowed();
        return "";
    }
}

// Gathers the named fields of the whole page, whichever form they belong to, while submitform
// keeps to one form number.
std::string tpageviewer::formvalues() const {
    tdynamictext values;
    // lastitem is an index, so 4 means five items. Taking the smaller of the two counts keeps the
    // loop inside the arrays.
    const int count = std::min<int>(lastitem + 1, static_cast<int>(items.count()));
    for (int i = 0; i < count; ++i) {
        const uint8_t kind = items.itemkind[size_t(i)];
        if (kind != itemhiddenfield && kind != itemformcontrol) continue;
        const std::string name = items.itemname.at(size_t(i));
        if (!name.empty()) values.set(name, fieldvalue(i));
    }
    return values.gettext();
}

// Runs one submission from the control in pendingsubmit. Every way out has to pass the last two
// lines: until pendingsubmit is cleared notesubmit ignores new events, and setmodal(true) needs
// its counterpart. That is why refusals clear send or skip a branch instead of returning.
void tpageviewer::submitform() {
    tvirtualcontrol* trigger = pendingsubmit;
    setmodal(true);
    try {
        const int32_t number = trigger != nullptr ? trigger->tag : 0;
        const std::string method = trigger != nullptr ? trigger->ownertext1 : "";
        const std::string action = trigger != nullptr ? trigger->ownertext2 : "";
        const std::string enctype = trigger != nullptr ? lowercase(trigger->ownertext3) : "";
        bool send = number > 0 && !method.empty() && !action.empty();
        // 0 url-encoded with file contents, 1 url-encoded with file names, 2 multipart.
        int mode = 0;
        std::string boundary;
        if (send && enctype == "multipart/form-data") {
            mode = 2;
            boundary = std::string(27, '-');
            // The fields are not searched for the boundary; the random tail is what makes it
            // unlikely to turn up inside one.
            for (int i = 0; i < 50; ++i)
                boundary += randomint(2) == 0 ? char('0' + randomint(10)) : char('a' + randomint(26));
        } else if (send && !enctype.empty()) {
            // Any other named scheme needs the user's consent. A refusal clears send, which also
            // stops the loop that builds the body.
            mode = 1;
            send = messagehook()->askquery(escapemarkup("Form encoding scheme \"" + trigger->ownertext3 +
                                                        "\" not supported. Send form with basic encoding instead?"));
        }
        std::string body;
        bool nohistory = false;
        int parts = 0;
        const int count = std::min<int>(lastitem + 1, static_cast<int>(items.count()));
        for (int i = 0; send && i < count; ++i) {
            const uint8_t kind = items.itemkind[size_t(i)];
            if ((kind != itemhiddenfield && kind != itemformcontrol) || items.itemform[size_t(i)] != number) continue;
            const std::string name = items.itemname.at(size_t(i));
            if (name.empty()) continue;
            // A field of this name is a switch for the last argument of open. It is still sent
            // along with the others.
            if (sametext(name, "nohistory")) nohistory = true;
            const auto found = items.itemcontrol.find(i);
            const bool file = kind == itemformcontrol && found != items.itemcontrol.end() && found->second != nullptr &&
                              found->second->ownerint == fieldfile;
            if (mode == 2) {
                // In multipart the line break before a boundary belongs to the boundary, so it is
                // written with the next part and does not become part of the value before it.
                if (parts > 0) body += "\r\n";
                body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + withoutquotes(name) + "\"";
                if (file) body += "; filename=\"" + withoutquotes(fieldvalueex(i, 1)) + "\"";
                body += "\r\n";
                if (file) body += "Content-Type: application/octet-stream\r\n";
                body += "\r\n" + fieldvalue(i);
            } else {
                if (parts > 0) body += "&";
                // Fields a = 1 and b = 2 give a=1&b=2. In mode 1 a file field contributes its
                // name, in mode 0 its contents.
                body += urlencoded(name) + "=" + urlencoded(fieldvalueex(i, mode == 1 && file ? 1 : 0));
            }
            ++parts;
        }
        if (mode == 2 && parts > 0) body += "\r\n--" + boundary + "--\r\n";
        // A form without named fields has an empty body and opens nothing.
        if (send && !body.empty()) {
            std::string target = action, joined;
            if (!target.empty() && (target[0] == '/' || target[0] == '\\')) {
                joinaddress(target, joined);
                target = joined;
            }
            std::string full;
            fulladdress(target, full);
            triggerscope scope(opentrigger, triggerload);
            if (method == "GET") {
                if (mode == 2) {
                    messagehook()->showerror(escapemarkup("Binary upload not supported by form method GET"));
                } else {
                    // The address is put together again from host, port, path and file name before
                    // the query is added. Port 8080, path /a/ and file b give :8080/a/b after the
                    // host; port 80 is left out, and an empty path becomes a single slash.
                    if (addresskind(target) == 3) {
                        const tparseurl url = parseurlport("http://" + full, "", 80, 0);
                        full = "http://" + url.host + (url.port != 80 ? ":" + std::to_string(url.port) : "") +
                               (url.path.empty() ? "/" : url.path) + url.filename;
                    }
                    open(full + "?" + body, "", true, true, !nohistory);
                }
            } else if (method == "POST") {
                const tparseurl url = parseurlport("http://" + full, "", 80, 0);
                const std::string host = url.host + (url.port != 80 ? ":" + std::to_string(url.port) : "");
                const std::string path = url.path + url.filename;
                // Tested before the request is built, because path and host go straight into its
                // first lines and full goes to open.
                if (!headersafe(full) || !headersafe(path) || !headersafe(host)) {
                    messagehook()->showerror("Invalid Url");
                } else {
                    // The length is that of the body alone, in bytes, so the body has to be
                    // complete by now. The empty line written just before it ends the headers.
                    std::string request = "POST " + path + " HTTP/1.0\r\nAccept: */*\r\nAccept-Language: en-us\r\n"
                                          "User-Agent: " + safeuseragent() + "\r\nHost: " + host +
                                          "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
                    // The header gives the boundary without the two dashes that lead each boundary
                    // line in the body.
                    if (mode == 2) request += "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n";
                    request += "\r\n" + body;
                    open(full, request, true, true, !nohistory);
                }
            } else {
                messagehook()->showerror(escapemarkup("Form method not supported") + " <" + method + ">");
            }
        }
    } catch (...) {
        swallowed();
    }
    pendingsubmit = nullptr;
    setmodal(false);
}

} // namespace tolvex
