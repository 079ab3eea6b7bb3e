#include "toolkit/dialogs/edittext.h"

#include <memory>

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/general/windowhelpers.h"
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
        centeroverform(form->placeable(), w, h, false);
        // Shown and active first, so that the keys reach the memo.
        form->show();
        if (form->handle() != nullptr) form->handle()->activate();
        const int result = form->handle() != nullptr ? form->runmodal() : 2;
        const bool accepted = result == 1 || result == 6;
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
