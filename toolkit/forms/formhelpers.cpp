#include "toolkit/forms/formhelpers.h"

#include "core/diag/swallowed.h"
#include "core/startup/programvalues.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/images/virtualbitmapanimated.h"

namespace tolvex {

tobjectex* mainform() {
    return nullptr;
}

int64_t frontwindowhandle() {
    return 0;
}

void freemainpages() {
    // Owned by the toolkit once it makes the main pages; nothing is made before.
    mainpages = nullptr;
}

bool iswindowshown(tobjectex*) {
    return false;
}

bool formhashandle(tobjectex* form) {
    const auto* f = dynamic_cast<tvirtualform*>(form);
    return f && f->handleallocated();
}

bool findowningdialog(tobjectex*, tobjectex*& dialog) {
    dialog = nullptr;
    return false;
}

int dialogtag(tobjectex*) {
    return 0;
}

bool dialogedittext(tobjectex*, std::string& text) {
    text.clear();
    return false;
}

void enddialogwithedit(tobjectex*, int) {}

void setcontrolpicture(tvirtualbitmapanimated*& picture, tvirtualcontrol* control, const std::string& imagetext) {
    try {
        if (imagetext.empty()) {
            delete picture;
            picture = nullptr;
            if (control) control->invalidate();
            return;
        }
        if (!picture) picture = new tvirtualbitmapanimated(control);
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
