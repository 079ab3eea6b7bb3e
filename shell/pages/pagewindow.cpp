// The page window: a framework dialog holding a plain page viewer, with one close button. Its
// links' commands reach pagecommand, which may close it with a result text.
#include "core/diag/swallowed.h"
#include "core/general/numbers.h"
#include "core/general/textcodecs.h"
#include "core/services/shellservices.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "pageviewer/viewer/pageviewer.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpage.h"

namespace tolvex {

// Runs a modal page dialog and carries a text out of it through the shared pageresult.
// pagewindowex empties pageresult, builds the dialog and blocks in executeat; meanwhile
// pagecommand stores a command's text there and may end the dialog. Once executeat reports
// acceptance, that text goes to link, which otherwise stays empty. pagewindow and showpagewindow
// only fill in fixed arguments.
bool tmisc::pagewindowex(bool headvisible, tobjectex* anchor, std::string& link, const std::string& countdown,
                         const std::string& closecaption, const std::string& markup, const std::string& icon,
                         const std::string& title, int height, int width) {
    link.clear();
    // A page window opened from another one's command must not take that one's result.
    const std::string outerresult = pageresult;
    pageresult.clear();
    bool accepted = false;
    try {
        tdialogowner holder;
        tvirtualdlg& d = *holder.dialog;
        d.setcaption(title);
        // An empty title hides the header even when the caller asks for it, as showabout does with
        // its blank title.
        const bool head = headvisible && !title.empty();
        if (d.header != nullptr && d.header->head != nullptr) {
            d.header->head->setvisible(head);
            if (head) {
                d.seticon(icon.empty() ? dialogpicturetext(dialogpicture::information) : icon);
                if (d.header->head->icon != nullptr) d.header->head->icon->setanimating(enhancedlook);
            }
        }
        const std::string caption = closecaption.empty() ? captiontext("&close") : closecaption;
        if (tvirtualcontrol* close = d.addbutton(caption, dialogpicturetext(dialogpicture::cancel), "Close", 7))
            close->setcountdown(std::max(texttoint(countdown), 0));
        d.autosizeflag = 0;
        d.enteraccepts = 0;
        if (auto* viewer = tvirtualcontrol::create<tpageviewer>(&d)) {
            if (tvirtualpage* body = d.bodypage()) body->embed(viewer);
            viewer->fillheight = 1; // the page takes the whole body
            viewer->setpreset(10);
            viewer->showmarkup(markup);
        }
        // Each size falls back on its own: width 0 with height 520 gives 600 x 520.
        if (width <= 0) width = 600;
        if (height <= 0) height = 500;
        accepted = d.executeat(anchor, width, height);
        if (accepted) link = pageresult;
    } catch (...) {
        swallowed();
        accepted = false;
    }
    // Put back only after link has its copy, and outside the try so that a failed window restores
    // it too.
    pageresult = outerresult;
    return accepted;
}

bool tmisc::pagewindow(tobjectex* anchor, int width, std::string& link, const std::string& countdown,
                       const std::string& closecaption, const std::string& markup, int height) {
    return pagewindowex(false, anchor, link, countdown, closecaption, markup, "", "", height, width);
}

bool tmisc::showpagewindow(const std::string& title, const std::string& icon, int height, int width,
                           const std::string& markup) {
    std::string link;
    return pagewindowex(true, nullptr, link, "", "", markup, icon, title, height, width);
}

// In a text of two or more characters the first two are digits: close, then result. "11abc" ends
// the dialog with 1 and leaves "abc", "10abc" ends it with 2, and "01abc" keeps it open. A shorter
// text stays whole and ends the dialog with 2.
void tmisc::pagecommand(tpageviewer* viewer, std::string& text) {
    try {
        int close = 1, result = 0;
        if (text.size() > 1) {
            close = text[0] - '0';
            result = text[1] - '0';
            text.erase(0, 2);
        }
        pagebracketcommand(viewer, text);
        // Stored before endmodal because pagewindowex reads it when executeat returns. A command
        // that keeps the window open stores its text too, so the latest one counts.
        pageresult = text;
        if (close != 1 || viewer == nullptr) return;
        if (tvirtualdlg* dialog = owningdialog(viewer)) dialog->endmodal(result == 1 ? 1 : 2);
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
