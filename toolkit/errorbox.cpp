#include "toolkit/errorbox.h"

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/startup/programvalues.h"
#include "platform/win/win.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/fonts/fontmaps.h"

namespace tolvex {

namespace {

const std::string& errortitle() {
    static const std::string title = captiontext("Error") + "!";
    return title;
}

const std::string& infotitle() {
    static const std::string title = captiontext("information");
    return title;
}

void systembox(const std::string& title, const std::string& text) {
    try {
        plat::win::messagebox(title, text);
    } catch (...) {
        swallowed();
    }
}

bool messageshowing = false;

// The framework dialog only while the program runs, its fonts exist and a display shows it. A
// message raised while one shows (a failure building it, for one) takes the system box, so
// that an error never opens dialogs without end.
bool message(const std::string& title, const std::string& text, dialogpicture icon) {
    try {
        if (programstate != 0 || uifontmap == nullptr || messageshowing || plat::win::nodisplay()) {
            systembox(title, text);
            return true;
        }
        messageshowing = true;
        const bool answer = messagedialogmode(title, text, dialogpicturetext(icon), softclose, 60);
        messageshowing = false;
        return answer;
    } catch (...) {
        messageshowing = false;
        swallowed();
        return true;
    }
}

} // namespace

bool showerror(const std::string& text) {
    return message(errortitle(), text, dialogpicture::error);
}

bool showinfo(const std::string& text) {
    return message(infotitle(), text, dialogpicture::information);
}

bool showinfoguarded(const std::string& text) {
    try {
        return showinfo(text);
    } catch (...) {
        swallowed();
        return true;
    }
}

void errorbox(const std::string& text) {
    systembox(errortitle(), text);
}

void infobox(const std::string& text) {
    systembox(infotitle(), text);
}

trect getworkarea() {
    try {
        const plat::rect r = plat::win::workarea();
        return {r.left, r.top, r.right, r.bottom};
    } catch (...) {
        swallowed();
        return {};
    }
}

trect getscreenrect() {
    return {0, 0, screenwidth(), screenheight()};
}

} // namespace tolvex
