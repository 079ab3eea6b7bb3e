#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/services/shellservices.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpage.h"

namespace tolvex {

namespace {

// The compact form: no head bar and a thin border, so the question sits tight at its anchor.
void makecompact(tvirtualdlg& dialog, int minimumwidth) {
    if (dialog.header != nullptr && dialog.header->head != nullptr) dialog.header->head->setvisible(false);
    if (dialog.rootpage != nullptr) dialog.rootpage->border = 1;
    dialog.minimumwidth = minimumwidth;
    dialog.autosizeflag = 1;
}

void addmessage(tvirtualdlg& dialog, const std::string& text) {
    if (tvirtualcontrol* view = dialog.addtext("", text, true)) view->border = 0;
}

} // namespace

bool tmisc::shownote(tobjectex* anchor, const std::string& text) {
    try {
        tdialogowner holder;
        tvirtualdlg& d = *holder.dialog;
        makecompact(d, 150);
        if (tvirtualcontrol* close =
                d.addbutton(captiontext("&close"), dialogpicturetext(dialogpicture::ok), "Close", 1))
            close->setcountdown(60);
        addmessage(d, text);
        return d.executeat(anchor, d.minimumwidth, 0);
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tmisc::askyescancel(tobjectex* anchor, const std::string& question) {
    try {
        tdialogowner holder;
        tvirtualdlg& d = *holder.dialog;
        makecompact(d, 250);
        if (tvirtualcontrol* cancel =
                d.addbutton(escapemarkup("&Cancel"), dialogpicturetext(dialogpicture::cancel), "", 2))
            cancel->setcountdown(60);
        d.addbutton(escapemarkup("&Yes"), dialogpicturetext(dialogpicture::ok), "", 1);
        addmessage(d, question);
        return d.executeat(anchor, d.minimumwidth, 0) && d.modalresult == 1;
    } catch (...) {
        swallowed();
        return false;
    }
}

int tmisc::askskipreplace(tobjectex* anchor, const std::string& question) {
    try {
        tdialogowner holder;
        tvirtualdlg& d = *holder.dialog;
        d.setcaption(captiontext("query"));
        d.seticon(dialogpicturetext(dialogpicture::query));
        if (d.header != nullptr && d.header->head != nullptr && d.header->head->icon != nullptr)
            d.header->head->icon->setanimating(enhancedlook);
        if (d.rootpage != nullptr) d.rootpage->border = 1;
        d.minimumwidth = 400;
        d.autosizeflag = 1;
        // The bar fills from the right, so the buttons are added from the last to the first; a
        // button's gap lies on its left.
        const std::string& ok = dialogpicturetext(dialogpicture::ok);
        const std::string& skip = dialogpicturetext(dialogpicture::choices);
        d.addbutton(captiontext("&replace"), ok, "Replace Once", replaceonce);
        tvirtualcontrol* all = d.addbutton(captiontext("replace all"), ok, "Replace All", replaceall);
        tvirtualcontrol* once = d.addbutton(captiontext("&skip"), skip, "Skip Once", skiponce);
        tvirtualcontrol* skipping = d.addbutton(captiontext("skip all"), skip, "Skip All", skipall);
        d.addbutton(captiontext("&cancel"), dialogpicturetext(dialogpicture::cancel), "Cancel Task", cancel);
        if (all != nullptr) all->gapafter = 10;
        if (skipping != nullptr) skipping->gapafter = 10;
        if (once != nullptr) once->setcountdown(60);
        addmessage(d, question);
        d.executeat(anchor, d.minimumwidth, 0);
        switch (d.modalresult) {
        case skipall:
        case skiponce:
        case replaceall:
        case replaceonce:
            return d.modalresult;
        default:
            return cancel;
        }
    } catch (...) {
        swallowed();
        return cancel;
    }
}

} // namespace tolvex
