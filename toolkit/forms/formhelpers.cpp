#include "toolkit/forms/formhelpers.h"

#include "core/startup/programvalues.h"
#include "toolkit/forms/virtualform.h"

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

void setcontrolpicture(tobjectex*& picture, tobjectex*, const std::string&) {
    picture = nullptr;
}

} // namespace tolvex
