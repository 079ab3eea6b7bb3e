#include "toolkit/errorbox.h"

#include "core/diag/messages.h"
#include "core/diag/swallowed.h"
#include "core/startup/programvalues.h"
#include "platform/win/win.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/fonts/fontmaps.h"

namespace tolvex {

namespace {

bool messageshowing = false;

// The framework dialog only while the program runs, its fonts exist and a display shows it. A
// message raised while one shows (a failure building it, for one) takes the system box, so
// that an error never opens dialogs without end.
bool message(const std::string& title, const std::string& text, dialogpicture icon,
             void (*plainbox)(const std::string&)) {
    try {
        if (programstate != 0 || uifontmap == nullptr || messageshowing || plat::win::nodisplay()) {
            plainbox(text);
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

class toolkitmessages : public tmessagehook {
public:
    bool showerror(const std::string& text) override { return tolvex::showerror(text); }
    bool askquery(const std::string& text) override { return tolvex::askquery(text); }
    bool confirmtwice(const std::string& text) override { return tolvex::confirmtwice(text); }
    int askyesnocancel(const std::string& text, int count) override { return tolvex::askyesnocancel(text, count); }
};

toolkitmessages dialogs;
// The layers below ask through the dialogs from the start; while none can show, a message
// falls back to the plain box by itself.
const bool installed = (setmessagehook(&dialogs), true);

} // namespace

bool showerror(const std::string& text) {
    return message(errortitle(), text, dialogpicture::error, errorbox);
}

bool showinfo(const std::string& text) {
    return message(infotitle(), text, dialogpicture::information, infobox);
}

bool showinfoguarded(const std::string& text) {
    try {
        return showinfo(text);
    } catch (...) {
        swallowed();
        return true;
    }
}

} // namespace tolvex
