/*
 * Carries out one modal fetch at a time. A run builds the dialog around the client, and a click,
 * Enter or wait flag 0 leads through onclick, which sets the fetching flag and hands the edit's
 * text to the client. The client calls back for the request text, for progress and at the end,
 * when ondone takes the code and content and ends the modal loop. The fetching flag gates these
 * steps: notices that come while it is 0 are dropped. The run then cancels the client, clears the
 * control pointers and frees the dialog. create has to come first, since a run without a client is
 * refused.
 */
#include "toolkit/dialogs/urldlg.h"

#include "core/diag/swallowed.h"
#include "core/general/numbers.h"
#include "core/general/numbertexts.h"
#include "core/general/resulttexts.h"
#include "core/general/textcodecs.h"
#include "core/services/getters.h"
#include "core/services/proxysettings.h"
#include "core/services/shellservices.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "imaging/transfer/imagedata.h"
#include "net/client/clientredirect.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/controls/virtualprogress.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/text/virtualedit.h"

namespace tolvex {

namespace {

constexpr int dialogwidth = 550, dialogheight = 410;
constexpr int blinkdelay = 500; // ms per frame of the head icon

} // namespace

turldlg::turldlg() = default;

turldlg::~turldlg() {
    try {
        // Cleared first, so that a notice raised while the client goes away finds no fetch and
        // touches nothing.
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
        // The client counts bytes in fixed point, so the limit of 10,240,000 bytes is scaled by
        // fixedone to match.
        client->sizelimit = contentlimit * fixedone;
        client->callerbuilder = [this](tclientbasic* sender, const std::string& path, std::string& request,
                                       const std::string& host) { buildrequest(sender, path, request, host); };
        client->progressnotice = notifyof<&turldlg::onprogress>(this);
        client->callerdone = notifyof<&turldlg::ondone>(this);
    } catch (...) {
        swallowed();
    }
}

bool turldlg::download(std::string& address, std::string& content, int waitflag, int& code, std::string& status) {
    return run(address, content, waitflag, code, status, "");
}

bool turldlg::run(std::string& address, std::string& content, int waitflag, int& code, std::string& status,
                  const std::string& requesttext) {
    // Set before the refusal below, so a refused run still reports 904 and its status line, with
    // the address and content left as they were.
    code = 904;
    status = downloadstatusline(904, true);
    if (!canopen() || client == nullptr) return false;
    bool accepted = false;
    try {
        showing = 1;
        fetching = 0;
        // onclick can end the fetch before the modal run starts, so a value left from the last run
        // must not be taken for this one's.
        ended = 0;
        if (address.empty()) address = "http://";
        // A run that is cancelled before a result arrives reports this value instead of the
        // previous run's code.
        resultcode = 904;
        content.clear();
        // Points into the caller's string, so it is valid only until this call returns; the
        // closing block clears it.
        contenttarget = &content;

        dialog = new tvirtualdlg();
        // The dialog keeps its designed size instead of shrinking to its few rows.
        dialog->autosizeflag = 0;
        dialog->SetBounds(dialog->bounds().left, dialog->bounds().top, dialogwidth, dialogheight);
        dialog->esccancels = 1;
        // Enter belongs to the address edit, whose onenter starts the fetch through onclick.
        dialog->enteraccepts = 0;
        dialog->setcaption(captiontext("open url"));
        std::string blink;
        makeblinkicon(builtinicon("*download32*"), blinkdelay, blink);
        dialog->seticon(blink);
        // The icon stands still until a fetch begins. This follows seticon because setanimating
        // acts on the icon the head holds at that moment.
        setanimating(false);

        tvirtualpage* page = dialog->bodypage();
        // Answers null without a body page. The casts below pass that null on, so each control is
        // checked before use.
        auto add = [page](const std::string& keyword, const std::string& caption) {
            return page != nullptr ? page->addchild(keyword, caption, {}, placerow) : nullptr;
        };
        const tnotifyevent click = notifyof<&turldlg::onclick>(this);
        addressedit = dynamic_cast<tvirtualedit*>(add("edit", captiontext("url")));
        progresslabel = add("label", progresscaption);
        if (progresslabel != nullptr) {
            progresslabel->topgap = 5;
            progresslabel->buffered = 1;
        }
        progressbar = dynamic_cast<tvirtualprogress*>(add("progress", ""));
        if (progressbar != nullptr) progressbar->buffered = 1;

        // Open and the proxy button carry result 0 and leave their work to onclick. Cancel has no
        // handler, and its result 2 is not among the accepted ones below.
        openbutton = dialog->addbuttonhandled(captiontext("open"), dialogpicturetext(dialogpicture::ok),
                                              hinttext("Open url"), 0, click);
        cancelbutton = dialog->addbutton(captiontext("cancel"), dialogpicturetext(dialogpicture::cancel), "", 2);
        proxybutton = dialog->addbuttonhandled(captiontext("proxy settings..."), builtinicon("*web*"),
                                               hinttext("Edit proxy settings"), 0, click);
        if (addressedit != nullptr) {
            addressedit->onenter = click;
            addressedit->settext(address);
            // The edit keeps one line of what it is given: until the user changes it, the
            // caller's whole address decides whether the fetch is safe, so that an address
            // with a line break is refused rather than fetched in part.
            givenaddress = address;
            // Read back from the edit, because onclick compares it with the edit's text to tell
            // whether the user has changed the address.
            shownaddress = addressedit->gettext();
            dialog->setfocuscontrol(addressedit);
        }
        updatecontrols();
        if (progressbar != nullptr) progressbar->setpercent(0);
        // Has to be in place before the fetch below can start, since buildrequest reads it when
        // the client asks for the request.
        requesttemplate = requesttext;

        // Takes the same path as a click on Open. If the address is refused with 912, ended stays
        // 0 and the dialog opens for a correction.
        if (waitflag == 0) onclick(openbutton);
        // A fetch that failed at once ended the run before it began: nothing is left to wait for.
        if (ended) {
            accepted = true;
        } else {
            const int result = dialog->runmodal();
            accepted = result == 1 || result == 6;
        }
        // A finished fetch is not enough: one that ends with 404 has ended set and its content
        // delivered, yet the run answers false.
        accepted = accepted && resultcode == 200;
    } catch (...) {
        swallowed();
        accepted = false;
    }
    // A block of its own, so that the closing steps also follow a failure above. The edit's text
    // is read while the edit still exists.
    try {
        if (addressedit != nullptr) address = addressedit->gettext();
        code = resultcode;
        // Cleared before the cancel, so that a done notice raised by it cannot replace the result
        // code or the content.
        fetching = 0;
        client->cancel();
        // The cancelled request closes now rather than on the network's next round, so that
        // the client is idle for the next run.
        if (!client->isidle()) client->pump();
        requesttemplate.clear();
        givenaddress.clear();
        shownaddress.clear();
        addressedit = nullptr;
        proxybutton = openbutton = cancelbutton = progresslabel = nullptr;
        progressbar = nullptr;
        contenttarget = nullptr;
        showing = 0;
        status = downloadstatusline(code, true);
        tvirtualform::freeform(dialog);
    } catch (...) {
        swallowed();
        // Without this a failed closing step would leave the object refusing every later run.
        showing = 0;
    }
    return accepted;
}

void turldlg::onclick(tobjectex* sender) {
    try {
        if (sender == nullptr) return;
        if (sender == proxybutton) {
            showproxysettings(proxybutton);
            return;
        }
        // Enter or Open during a fetch is dropped here; the proxy button above works at any time.
        if ((sender != openbutton && sender != addressedit) || fetching || addressedit == nullptr) return;
        const std::string address = addressedit->gettext();
        if (hascontrolbytes(address) || (address == shownaddress && hascontrolbytes(givenaddress))) {
            resultcode = 912;
            if (progresslabel != nullptr) progresslabel->setcaption(downloadstatusline(912, true));
            return;
        }
        setanimating(true);
        // Focus moves to Cancel before updatecontrols disables the edit and Open, one of which may
        // hold it.
        if (dialog != nullptr && cancelbutton != nullptr) dialog->setfocuscontrol(cancelbutton);
        // Must precede the fetch: a fetch that fails at once calls ondone from inside it, and
        // ondone ignores notices while this is 0, which would leave the dialog waiting for an end
        // already past.
        fetching = 1;
        updatecontrols();
        client->fetch(address);
    } catch (...) {
        swallowed();
    }
}

void turldlg::updatecontrols() {
    try {
        if (openbutton != nullptr) openbutton->setenabled(fetching == 0);
        if (addressedit != nullptr) addressedit->setenabled(fetching == 0);
        if (progressbar != nullptr) progressbar->setenabled(fetching != 0);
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

void turldlg::onprogress(tobjectex*) {
    try {
        if (!fetching || !showing || progressbar == nullptr || progresslabel == nullptr) return;
        const int64_t total = client->totallength();
        const int64_t received = client->receivedlength();
        // A negative total means the length is unknown: the bar stays where it is and only the
        // label follows the bytes.
        if (total >= 0) progressbar->setpercent(percent64(received, total));
        progresslabel->setcaption(progresstext(progresscaption, received));
    } catch (...) {
        swallowed();
    }
}

void turldlg::ondone(tobjectex*) {
    try {
        if (!fetching) return;
        fetching = 0;
        resultcode = client->resultcode;
        if (contenttarget != nullptr) *contenttarget = client->receivedcontent;
        setanimating(false);
        // When the fetch fails inside onclick before the modal run, there is no loop yet for
        // endmodal to end; this flag tells run to skip it.
        ended = 1;
        if (dialog != nullptr) dialog->endmodal(1);
    } catch (...) {
        swallowed();
    }
}

void turldlg::setanimating(bool on) {
    if (dialog == nullptr || dialog->header == nullptr || dialog->header->head == nullptr) return;
    if (tvirtualbitmapanimated* icon = dialog->header->head->icon) icon->setanimating(on);
}

bool turldlg::hascontrolbytes(const std::string& address) {
    // Compared as unsigned: where char is signed, a byte such as 0xC3 would be negative, fall
    // below 32 and be refused.
    for (const char c : address)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) == 127) return true;
    return false;
}

std::string turldlg::progresstext(const std::string& caption, int64_t received) {
    return received >= fixedone ? caption + " - " + tmisc::bytestext(true, received) : caption;
}

turldlg* geturldlg() {
    return getservice<turldlg>(&urldlgslot);
}

} // namespace tolvex
