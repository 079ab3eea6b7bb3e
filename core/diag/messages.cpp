/*
 * Sends errors and questions through one replaceable hook: messagehook gives the installed one or
 * the plain fallback, which refuses questions. errorbox and infobox go straight to the platform's
 * box, so the plain showerror can call errorbox without coming back to itself.
 */
#include "core/diag/messages.h"

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "platform/win/win.h"

namespace tolvex {

namespace {

tmessagehook plain;
tmessagehook* installed = nullptr;

void systembox(const std::string& title, const std::string& text) {
    try {
        plat::win::messagebox(title, text);
    } catch (...) {
        // A box that fails is recorded and dropped; the caller goes on as if it had been shown.
        swallowed();
    }
}

} // namespace

bool tmessagehook::showerror(const std::string& text) {
    errorbox(text);
    return true;
}

bool tmessagehook::askquery(const std::string&) {
    return false;
}

bool tmessagehook::confirmtwice(const std::string&) {
    return false;
}

int tmessagehook::askyesnocancel(const std::string&, int) {
    return answercancel;
}

tmessagehook* messagehook() {
    return installed != nullptr ? installed : &plain;
}

void setmessagehook(tmessagehook* hook) {
    installed = hook;
}

const std::string& errortitle() {
    // Built at the first call and kept, whatever captiontext would give later.
    static const std::string title = captiontext("Error") + "!";
    return title;
}

const std::string& infotitle() {
    static const std::string title = captiontext("information");
    return title;
}

void errorbox(const std::string& text) {
    systembox(errortitle(), text);
}

void infobox(const std::string& text) {
    systembox(infotitle(), text);
}

} // namespace tolvex
