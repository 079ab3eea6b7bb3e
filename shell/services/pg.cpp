#include "core/services/shellservices.h"

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/general/windowhelpers.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "platform/app/app.h"
#include "platform/win/win.h"
#include "toolkit/forms/formhelpers.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"

#include <algorithm>

namespace tolvex {

namespace {

// Nothing sets the duplicate flag at start-up, so no instance counts as one.
constexpr bool duplicateinstance = false;

} // namespace

std::string tpg::modeletters() {
    std::string letters;
    if (restricted) letters += 'R';
    if (isinstalled) letters += 'I';
    if (isportable) letters += 'P';
    if (letters.empty()) letters = "N";
    if (duplicateinstance) letters += 'D';
    if (!hostlink.empty()) letters += 'L';
    return letters;
}

std::string tpg::modetext() {
    std::string text;
    auto add = [&](const char* word) {
        if (!text.empty()) text += " + ";
        text += captiontext(word);
    };
    if (restricted) add("restricted");
    if (isinstalled) add("installed");
    if (isportable) add("portable");
    if (text.empty()) add("normal");
    if (duplicateinstance) add("duplicate");
    if (!hostlink.empty()) add("linked");
    return text;
}

void tpg::showactivity() {}

void programstartup() {}

void tpg::updatecaption() {
    try {
        if (auto* front = dynamic_cast<tvirtualform*>(mainform()))
            front->setcaption(activeswitch.empty() ? "Tolvex" : apptitle);
    } catch (...) {
        swallowed();
    }
}

void tpg::showmainwindow(int width, int height) {
    auto* front = dynamic_cast<tvirtualform*>(mainform());
    try {
        updatecaption();
        if (front != nullptr) {
            const plat::rect area = plat::win::workarea();
            const int w = std::min(width, std::max(area.width(), 200));
            const int h = std::min(height, std::max(area.height(), 200));
            const plat::rect at = front->bounds();
            front->setbounds({at.left, at.top, at.left + w, at.top + h});
            centerwindow(front->placeable(), front->width(), front->height(), false);
            startwidth = front->width();
            startheight = front->height();
        }
        if (tvirtualstorage* storage = getstorage()) storage->broadcast();
        plat::app::processmessages();
    } catch (...) {
        swallowed();
        outofmemory();
    }
    // Letting messages run may have ended the program and freed its windows.
    if (programstate != 0) return;
    front = dynamic_cast<tvirtualform*>(mainform());
    try {
        // The settings window, then the application's main form (the clock's dial).
        if (front != nullptr) front->show();
        if (tvirtualform* main = firstmainform(); main != nullptr && main != front) main->show();
    } catch (...) {
        swallowed();
    }
    try {
        loadappearance();
    } catch (...) {
        swallowed();
    }
    starting = 0;
    if (programstate == 0) started = 1;
}

void tpg::noteinput() {
    lastinput = tickms();
}

int64_t tpg::mouseidletime() {
    try {
        const int64_t now = tickms();
        const plat::point cursor = plat::win::cursorpos();
        if (cursor.x != lastcursorx || cursor.y != lastcursory) {
            lastmousemove = now;
            lastcursorx = cursor.x;
            lastcursory = cursor.y;
        }
        return std::max<int64_t>(now - lastmousemove, 0);
    } catch (...) {
        swallowed();
        return 0;
    }
}

int64_t tpg::inputidletime() {
    return std::max<int64_t>(tickms() - lastinput, 0);
}

int64_t tpg::idletime() {
    return std::min(mouseidletime(), inputidletime());
}

void tpg::setminimised(int flag) {
    try {
        for (tobjectex* open : openforms) {
            auto* form = dynamic_cast<tvirtualform*>(open);
            if (form == nullptr || form->dying || form->handle() == nullptr) continue;
            if (flag != 0) {
                if (form->isvisible()) form->handle()->minimize();
            } else if (form->handle()->minimized()) {
                form->handle()->restore();
            }
        }
    } catch (...) {
        swallowed();
    }
}

bool tpg::isminimised() {
    for (tobjectex* open : openforms) {
        auto* form = dynamic_cast<tvirtualform*>(open);
        if (form != nullptr && !form->dying && form->handle() != nullptr && form->handle()->minimized()) return true;
    }
    return false;
}

void tpg::modalnesting(int flag) {
    plat::app::processmessages();
    if (flag != 0)
        ++modalnestingcount;
    else if (modalnestingcount > 0)
        --modalnestingcount;
}

} // namespace tolvex
