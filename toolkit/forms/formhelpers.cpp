/*
 * Answers questions about forms, controls and dialogs for callers that may hold no more than a
 * base pointer, finding the real type at run time. The dialog functions each look up the owning
 * dialog anew and fall back to null, 0, an empty text or no action when there is none.
 * setcontrolpicture instead makes, reloads or frees an object through the caller's own pointer.
 */
#include "toolkit/forms/formhelpers.h"

#include "core/diag/swallowed.h"
#include "core/startup/programvalues.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "imaging/regions/windowshape.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/dialogs/dialogcontrols.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/text/virtualedit.h"

namespace tolvex {

tobjectex* mainform() {
    tvirtualform* main = firstmainform();
    // The companion is returned as it is, so callers must not assume that the result is a
    // tvirtualform.
    if (main != nullptr && main->companion != nullptr) return main->companion;
    return main;
}

int64_t frontwindowhandle() {
    // The newest shown form: the highest occupied slot of the open forms; else the main form.
    // A form's handle is the form itself, which names it on either back end.
    for (auto it = openforms.rbegin(); it != openforms.rend(); ++it)
        if (*it != nullptr) return static_cast<int64_t>(reinterpret_cast<intptr_t>(*it));
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(mainform()));
}

bool iswindowshown(tobjectex* control) {
    // Both casts fail on a null pointer, which therefore counts as not shown.
    if (auto* form = dynamic_cast<tvirtualform*>(control)) return form->isvisible();
    if (auto* c = dynamic_cast<tvirtualcontrol*>(control)) return c->isshowing();
    return false;
}

bool formhashandle(tobjectex* form) {
    const auto* f = dynamic_cast<tvirtualform*>(form);
    return f && f->handleallocated();
}

tformwindow formwindow(tvirtualform* form) {
    // The handle is read only once the native window exists; otherwise the result is an empty
    // tformwindow.
    if (form == nullptr || !formhashandle(form)) return {};
    return {form->handle(), form->width(), form->height()};
}

bool ownercanpaint(tvirtualcontrol* owner) {
    // The owner is used unchecked here and in invalidateowner, so it must not be null.
    return owner->canpaint();
}

void invalidateowner(tvirtualcontrol* owner) {
    owner->invalidate();
}

bool findowningdialog(tobjectex* object, tobjectex*& dialog) {
    dialog = owningdialog(object);
    return dialog != nullptr;
}

int dialogtag(tobjectex* object) {
    tvirtualdlg* dialog = owningdialog(object);
    return dialog != nullptr ? dialog->tag : 0;
}

bool dialogedittext(tobjectex* object, std::string& text) {
    // Cleared first, so a false result leaves no old text behind.
    text.clear();
    tvirtualdlg* dialog = owningdialog(object);
    if (dialog == nullptr || dialog->edit == nullptr) return false;
    text = controltext(dialog->edit);
    return true;
}

void enddialogwithedit(tobjectex* object, int result) {
    tvirtualdlg* dialog = owningdialog(object);
    if (dialog != nullptr && dialog->edit != nullptr) dialog->endmodal(result);
}

void setcontrolpicture(tvirtualbitmapanimated*& picture, tvirtualcontrol* control, const std::string& imagetext) {
    try {
        if (imagetext.empty()) {
            delete picture;
            // Set to null so that the next text makes a new picture instead of using the freed
            // one.
            picture = nullptr;
            if (control) control->invalidate();
            return;
        }
        if (!picture) picture = new tvirtualbitmapanimated(control);
        // Passed on at each load and before the data, so changes to the control since the last
        // load count. Without a control the picture keeps its own flags.
        if (control) {
            picture->defaulttransparent = control->transparent;
            picture->setanimating(control->glyphanimates != 0);
        }
        picture->setdata(imagetext);
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
