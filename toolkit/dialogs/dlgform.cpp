/*
 * Builds and lays out a modal editor window. The constructor sets the window's behaviour and hooks
 * the root page's resize event, and build() then creates the parts without automatic placement.
 * Their bounds come from layoutparts(), which runs from both arrange() and the resize event, so it
 * has to cope with parts that do not exist yet.
 */
#include "toolkit/dialogs/dlgform.h"

#include <algorithm>

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/text/memo.h"

namespace tolvex {

namespace {

constexpr int panelheight = 27, buttonwidth = 115, buttongap = 10;

} // namespace

tdlgform::tdlgform() : tvirtualform(nullptr) {
    esccancels = 1;
    enteraccepts = 0; // Enter belongs to the memo
    secondary = 1;
    stayontop = 1;
    notmainform(this);
    if (rootpage != nullptr) rootpage->onresized = notifyof<&tdlgform::onrootresize>(this);
}

tdlgform::~tdlgform() {
    // An exception leaving a destructor would end the program, so it is caught here. The resize
    // handler points at this object and is cleared so that the page cannot call it afterwards.
    try {
        teardown();
        if (rootpage != nullptr) rootpage->onresized = {};
    } catch (...) {
        swallowed();
    }
}

void tdlgform::build(const std::string& labeltext, const std::string& text, bool wrap) {
    if (rootpage == nullptr) return;
    try {
        // With an empty label text the pointer stays null and layoutparts() gives the memo that
        // space.
        if (!labeltext.empty()) label = rootpage->addchild("label", labeltext, {}, placenone);
        memo = tvirtualcontrol::create<tmemo>(this);
        if (memo != nullptr) {
            rootpage->embed(memo);
            memo->placement = placenone;
            memo->setwordwrap(wrap);
            memo->settext(text);
        }
        panel = rootpage->addchild("panel", "", {}, placenone);
        if (panel != nullptr) {
            panel->border = 0;
            panel->cursorkind = 0;
            cancelbutton = panel->addchild("button", captiontext("Cancel"), {}, placenone);
            okbutton = panel->addchild("button", captiontext("Ok"), {}, placenone);
            if (cancelbutton != nullptr) {
                // The button results end the modal run: 2 for Cancel, 1 for Ok.
                cancelbutton->modalresult = 2;
                cancelbutton->cursorkind = 1;
            }
            if (okbutton != nullptr) {
                okbutton->modalresult = 1;
                okbutton->cursorkind = 1;
            }
        }
        if (memo != nullptr) setfocuscontrol(memo);
    } catch (...) {
        swallowed();
    }
}

void tdlgform::arrange() {
    layoutparts();
    tvirtualform::arrange();
}

// Works from the outside in: header and label push top down, the panel takes the bottom 27 pixels
// and the memo gets the rest.
void tdlgform::layoutparts() {
    if (dying || rootpage == nullptr) return;
    try {
        const int w = rootpage->clientwidth(), ch = rootpage->clientheight();
        int top = header != nullptr && header->visible ? header->preferredheight() : 0;
        if (label != nullptr) {
            const int h = label->preferredheight();
            label->setboundsex(0, top, w, h, false);
            top += h;
        }
        if (panel != nullptr) {
            panel->setboundsex(0, ch - panelheight, w, panelheight, false);
            // Button positions are relative to the panel: Cancel spans 0 to 115, Ok starts at 125,
            // and both are 25 high below a gap of 2.
            if (cancelbutton != nullptr) cancelbutton->setboundsex(0, 2, buttonwidth, panelheight - 2, false);
            if (okbutton != nullptr)
                okbutton->setboundsex(buttonwidth + buttongap, 2, buttonwidth, panelheight - 2, false);
        }
        // With a client height of 250, no header and a label 20 high, the memo starts at 20 and is
        // 250 - 27 - 20 = 203 high. The lower limit of 0 keeps a very short window from giving a
        // negative height.
        if (memo != nullptr) memo->setboundsex(0, top, w, std::max(ch - panelheight - top, 0), false);
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
