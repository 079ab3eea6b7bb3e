#include "toolkit/dialogs/edittext.h"

#include <algorithm>
#include <memory>

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/general/windowhelpers.h"
#include "core/native/systemhelpers.h"
#include "platform/win/win.h"
#include "toolkit/dialogs/dlgform.h"
#include "toolkit/text/memo.h"

namespace tolvex {

bool edittextdialog(const std::string& title, const std::string& label, std::string& text, bool wrap, int preset) {
    try {
        auto form = std::make_unique<tdlgform>();
        form->setcaption(title.empty() ? captiontext("text") : title);
        int w = form->width(), h = form->height();
        if (preset == 0) {
            w = 350;
            h = 250;
        } else if (preset == 1) {
            w = 550;
            h = 400;
        }
        form->build(label, text, wrap);
        // Centred at the size the window will take, never below the form's minimum.
        centeroverform(form->placeable(), std::max(w, form->minwidth), std::max(h, form->minheight), false);
        // The standard run only shows the form; keys go to the active window, so it is made
        // active here for the memo to have them.
        form->show();
        if (form->handle() != nullptr) form->handle()->activate();
        const int result = form->handle() != nullptr ? form->runmodal() : 2;
        const bool accepted = okorcancel(result) == 1;
        if (accepted && form->memo != nullptr) text = form->memo->text();
        tvirtualform* f = form.release();
        tvirtualform::freeform(f);
        return accepted;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool edittext(std::string& text, bool wrap, int preset) {
    return edittextdialog("", "", text, wrap, preset);
}

} // namespace tolvex
