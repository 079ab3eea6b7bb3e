/*
 * Runs two choosers on top of one helper that shows a pop-up list, copies out the picked row and
 * frees the pop-up. The first chooser forwards its input to an edit box or a drop button, and its
 * value is the text in that box. The second keeps an index into its choices and rebuilds its
 * caption from that index after each change. Both save and load their value through a settings
 * slot, phase 1 writing it and phase 2 reading it. While a pop-up is open the popup field is set,
 * which blocks a second opening; closepopup just ends the modal run, and the opening method then
 * finishes the work.
 */
#include "toolkit/text/virtualdroplist.h"

#include <algorithm>

#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/lines.h"
#include "core/general/numbers.h"
#include "core/general/numbertexts.h"
#include "core/general/substitution.h"
#include "core/general/textcodecs.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/popups/poplist.h"
#include "toolkit/text/virtualedit.h"

namespace tolvex {

namespace {

constexpr int keyenter = 13, keypageup = 33, keypagedown = 34, keyend = 35, keyhome = 36, keyleft = 37, keyup = 38,
              keyright = 39, keydown = 40;
constexpr const char* droparrow = "T1900400))))0000~(ZFu02#";

// Opens a pop-up list below the control, as wide as it; true when a line was picked. The
// pop-up is freed in every case.
bool runpopup(tvirtualcontrol* control, tpoplist*& popup, int& index, std::string& text) {
    // Stays false when showing the pop-up throws, so the caller treats a failure like a list
    // closed without a pick and leaves index and text alone.
    bool picked = false;
    try {
        picked = popup->popupsized(control->form, control->screenleft(), control->screentop() + control->height,
                                   control->height, control->width);
        if (picked) {
            // The selection is copied out here because the pop-up no longer exists after freeform
            // below.
            index = popup->selectedindex;
            text = popup->selectedtext;
        }
    } catch (...) {
        swallowed();
    }
    tvirtualform::freeform(popup);
    return picked;
}

} // namespace

// ";Red;Green" drops its first character and becomes "Red" and "Green" on separate lines. A text
// of fewer than two characters has a separator at most, so it yields no choices.
std::string itemslines(const std::string& items) {
    if (items.size() < 2) return {};
    return copyreplacechar(items.substr(1), items[0], '\n');
}

// tvirtualdroplist

tvirtualdroplist::tvirtualdroplist(tvirtualform* owner) : tvirtualcontrol(owner) {
    try {
        border = 0;
        enteropens = true;
        lastindex = -1;
        // The cast gives null when the child is missing or of another class, which is why the
        // other methods test dropbutton and editbox before using them.
        dropbutton = dynamic_cast<tvirtualbutton*>(addchild("button", "", {}, placeright, "", droparrow));
        if (dropbutton != nullptr) {
            dropbutton->heightmode = 3;
            // Neither child takes interaction of its own; handleinput of the drop list decides
            // which of them gets an event.
            dropbutton->setinteraction(0);
            dropbutton->glyphstyle = glyphabove;
            dropbutton->pressedanywhere = 0;
            dropbutton->partofparent = 1;
        }
        editbox = dynamic_cast<tvirtualedit*>(addchild("edit", "", {}, placeright));
        if (editbox != nullptr) {
            // Typing in the box is a change of the drop list.
            editbox->onchanged = {[](void* self, tobjectex*) {
                                      auto* list = static_cast<tvirtualdroplist*>(self);
                                      if (!list->settingtext_) list->changed();
                                  },
                                  this};
            editbox->setinteraction(0);
            editbox->fillline = 1;
            editbox->partofparent = 1;
        }
        setinteraction(interacthover | interactfocus);
        partofparent = 1;
        numericmode = 0;
        popuprows = 10;
        cursorkind = 2;
        highlightbackground = 0;
        underlinehot = 0;
        repaintonpress = 0;
    } catch (...) {
        swallowed();
    }
}

// The pop-up is told to end before the choices and children go. Each child pointer is nulled
// before its control is freed, so code that runs during the freeing finds null and not a dying
// control.
tvirtualdroplist::~tvirtualdroplist() {
    try {
        teardown();
        closepopup();
        choices.clear();
        tvirtualcontrol* box = editbox;
        editbox = nullptr;
        tvirtualcontrol::freecontrol(box);
        tvirtualcontrol* button = dropbutton;
        dropbutton = nullptr;
        tvirtualcontrol::freecontrol(button);
    } catch (...) {
        swallowed();
    }
}

// Text typed into the box has not passed through settext, so URL mode escapes it on reading too.
// Without an edit box the result is empty.
std::string tvirtualdroplist::gettext() const {
    std::string text = editbox != nullptr ? editbox->gettext() : std::string();
    if (urlmode) percentescape(text);
    return text;
}

// The flag silences the edit box's own change report, so a call runs the changed operation once,
// from here. It runs even when the new text equals the old one.
void tvirtualdroplist::settext(const std::string& text) {
    try {
        std::string value = text;
        if (urlmode) percentescape(value);
        settingtext_ = true;
        if (editbox != nullptr) editbox->settext(value);
        settingtext_ = false;
        changed();
    } catch (...) {
        // Left set, the flag would mute every later change typed into the box.
        settingtext_ = false;
        swallowed();
    }
}

// Reading the choices is what triggers a pending filler, so this may run foreign code and can't be
// const.
std::string tvirtualdroplist::getitems() {
    fillchoices();
    return joinlines(choices);
}

// Dropping the filler first keeps a pending one from overwriting these choices at the next read.
void tvirtualdroplist::setitems(const std::string& text) {
    filler = nullptr;
    choices = splitlines(text);
    changed();
}

// The current choices stay as they are until the next read replaces them; a second filler set
// before that read takes the place of the first.
void tvirtualdroplist::setfiller(std::function<std::string()> fill) {
    filler = std::move(fill);
}

// The filled choices change nothing the user set, so no changed operation runs.
void tvirtualdroplist::fillchoices() {
    if (!filler) return;
    // The filler is moved out before it is called, so it runs once: a fill that reads the choices
    // again doesn't recurse, and one that throws isn't retried and leaves the old choices in
    // place.
    const std::function<std::string()> fill = std::move(filler);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly;
    // fillpending and the test above depend on that.
    filler = nullptr;
    try {
        choices = splitlines(fill());
    } catch (...) {
        swallowed();
    }
}

void tvirtualdroplist::sethint(const std::string& text) {
    hinttext = text;
    if (editbox != nullptr) editbox->hinttext = text;
    if (dropbutton != nullptr) dropbutton->hinttext = text;
}

void tvirtualdroplist::setheightmode(uint8_t mode) {
    tvirtualcontrol::setheightmode(mode);
    if (editbox != nullptr) editbox->setheightmode(mode);
    if (dropbutton != nullptr) dropbutton->setheightmode(mode);
}

// The edit box is asked first, and the button only when the box did not take the key.
bool tvirtualdroplist::shortcut(const std::string& key) {
    if (editbox != nullptr && editbox->shortcut(key)) return true;
    return dropbutton != nullptr && dropbutton->shortcut(key);
}

// Returns false without opening when a pop-up is already open, the control has no form or it is
// being destroyed. A pick goes through settext, so it is escaped in URL mode and reported as a
// change; closing without a pick alters neither the text nor lastindex.
bool tvirtualdroplist::openpopup() {
    if (popup != nullptr || form == nullptr || dying) return false;
    try {
        popup = new tpoplist(form);
        popup->linestext = getitems();
        // lastindex is the row of the last pick and does not follow typing, so the current text is
        // handed over as well.
        popup->selectedindex = lastindex;
        popup->selectedtext = gettext();
        popup->visiblerows = popuprows;
        popup->numberedrows = rownumbers;
        popup->tabcolumns = tabstext();
        popup->setrowicon(rowicontext);
        int index = lastindex;
        std::string text;
        if (!runpopup(this, popup, index, text)) return false;
        settext(text);
        lastindex = index;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

// Only ends the modal run. The pop-up is still owned by runpopup, which frees it once popupsized
// returns; freeing it here would pull it from under that call.
void tvirtualdroplist::closepopup() {
    if (popup != nullptr) popup->endmodal(2);
}

void tvirtualdroplist::handleinput() {
    if (form == nullptr || dying) return;
    try {
        const bool mouse = form->ismouseinput();
        // The target is chosen at the press alone. A press that began in the edit box stays with
        // the box when dragged over the button, and one that began on the button stays there until
        // release.
        if (mouse && form->phase == phasepress)
            pressonbutton = dropbutton != nullptr && dropbutton->visible &&
                            tvirtualform::pointinrect(form->mousepos.x, form->mousepos.y, dropbutton->visiblerect);
        if (mouse && pressonbutton) {
            dropbutton->handleinput();
            if (form->phase == phaserelease && form->currentkey == 0) {
                // Cleared before the list opens, because the pop-up runs modally and this method
                // does not continue until it closes.
                pressonbutton = false;
                openpopup();
            }
        } else if (editbox != nullptr) {
            // Read before the box handles the key, as the test below needs the state from before
            // it. Enter in an empty box opens the list even with enteropens off, but in no case
            // when the form's enteraccepts is set.
            const bool wasempty = editbox->gettext().empty();
            editbox->handleinput();
            if (!mouse && form->source == sourcekey && form->phase == phaserelease && form->currentkey == keyenter &&
                !form->enteraccepts && (enteropens || wasempty))
                openpopup();
        }
        // Covers releases of the other mouse buttons, which do not pass through the branch that
        // opens the list.
        if (mouse && form->phase == phaserelease) pressonbutton = false;
    } catch (...) {
        swallowed();
    }
}

void tvirtualdroplist::paint(plat::canvas& canvas) {
    canvas.fillrect(clientrect());
}

// A negative sysptr means the control has no settings slot, and phases other than 1 and 2 are
// ignored.
void tvirtualdroplist::settingsnotify(int phase) {
    if (sysptr < 0 || (phase != 1 && phase != 2)) return;
    try {
        tvirtualstorage* storage = getstorage();
        if (storage == nullptr) return;
        if (phase == 1) {
            std::string text = gettext();
            // The separators are for display only: "1,234,567" is stored as "1234567".
            if (numericmode) text = copyremovechar(text, ',');
            storage->settext(sysptr, text);
        } else {
            std::string text = storage->gettext(sysptr);
            if (numericmode) {
                // A whole number with separators; a text that is no number reads as 0.
                const int64_t value = texttofixed(text) / fixedone * fixedone;
                text = thousands64(value);
            }
            // Setting the text only when it differs keeps a load that brings nothing new from
            // running the changed operation.
            if (text != gettext()) settext(text);
        }
    } catch (...) {
        swallowed();
    }
}

// tvirtualdropliststatic

tvirtualdropliststatic::tvirtualdropliststatic(tvirtualform* owner) : tvirtualbutton(owner) {
    try {
        setinteraction(interacthover | interactfocus);
        index = 0;
        pagesize = 10;
        border = 1;
        cursorkind = 1;
        rownumbers = 1;
        heightmode = 5;
        rows = 1;
        // Enter opens the pop-up list instead of pressing the button.
        presskey = 0;
    } catch (...) {
        swallowed();
    }
}

// As in the other chooser, an open pop-up is told to end before the choices are cleared.
tvirtualdropliststatic::~tvirtualdropliststatic() {
    try {
        teardown();
        closepopup();
        choices.clear();
    } catch (...) {
        swallowed();
    }
}

// With three choices an index of 7 gives 2 and one of -3 gives 0. The empty case is handled first
// because std::clamp needs an upper bound no lower than the lower one, and count() - 1 would be
// -1.
int tvirtualdropliststatic::itemindex() const {
    if (choices.empty()) return index < 0 ? 0 : -1;
    return std::clamp(index, 0, count() - 1);
}

std::string tvirtualdropliststatic::itemtext() const {
    const int i = itemindex();
    // The range test is still needed: with no choices itemindex returns -1 or 0, and neither is a
    // valid position.
    return i >= 0 && i < count() ? choices[static_cast<size_t>(i)] : std::string();
}

std::string tvirtualdropliststatic::getitems() const {
    return joinlines(choices);
}

void tvirtualdropliststatic::setitems(const std::string& text) {
    try {
        choices = splitlines(text);
        // Pulls the kept index into the new choices: index 5 with three choices becomes 2.
        setitemindex(index);
        updatecaption();
        // Reported even when the index stays the same, since a different text may now stand behind
        // it.
        changed();
    } catch (...) {
        swallowed();
    }
}

void tvirtualdropliststatic::setitemindex(int i) {
    try {
        // The order matters: with no choices count() - 1 is -1, and the outer max lifts it to 0,
        // so the stored index is never negative here.
        i = std::max(std::min(i, count() - 1), 0);
        if (i == index) {
            // The choices may have been replaced under an unchanged index, so the caption is
            // refreshed, but no change is reported.
            updatecaption();
            return;
        }
        index = i;
        updatecaption();
        changed();
    } catch (...) {
        swallowed();
    }
}

// Both sides pass through lowerascii, so case does not matter there; of duplicates the first wins,
// and -1 means not found.
int tvirtualdropliststatic::indexof(const std::string& text) const {
    const std::string wanted = lowerascii(text);
    for (int i = 0; i < count(); ++i)
        if (lowerascii(choices[static_cast<size_t>(i)]) == wanted) return i;
    return -1;
}

// A text that is not among the choices selects the first one.
void tvirtualdropliststatic::selecttext(const std::string& text) {
    setitemindex(std::max(indexof(text), 0));
}

void tvirtualdropliststatic::setprefix(const std::string& text) {
    prefix = text;
    updatecaption();
}

// With prefix "Size: ", choices S, M and L and index 1 the caption is "Size: 2. M". With no
// choices and index 0, itemindex gives -1, so the number shown is 0 and no choice follows it. An
// equal caption is not set again.
void tvirtualdropliststatic::updatecaption() {
    std::string text = prefix;
    if (rownumbers) text += thousands(itemindex() + 1) + ". ";
    if (index >= 0 && index < count()) text += choices[static_cast<size_t>(index)];
    if (text != caption()) setcaption(text);
}

// Only one of the two handlers runs: onclick is the fallback, not an addition.
void tvirtualdropliststatic::changed() {
    if (onchanged.assigned())
        callnotify(this, onchanged);
    else
        callnotify(this, onclick);
}

int tvirtualdropliststatic::openpopup() {
    if (popup != nullptr || form == nullptr || dying) return 0;
    // While the list is open, takepopupindex moves index along with the pop-up's cursor. The value
    // from before is needed to undo that on a cancel or failure, and to tell whether the pick
    // changed anything.
    const int old = index;
    try {
        popup = new tpoplist(form);
        popup->titletext = prefix;
        popup->linestext = getitems();
        popup->selectedtext = itemtext();
        popup->selectedindex = std::max(itemindex(), 0);
        popup->visiblerows = pagesize;
        popup->numberedrows = rownumbers;
        popup->tabcolumns = tabstext();
        popup->setrowicon(glyphtext);
        popup->onchange = {
            [](void* self, tobjectex* s) { static_cast<tvirtualdropliststatic*>(self)->popupchanged(s); }, this};
        int picked = old;
        std::string text;
        if (!runpopup(this, popup, picked, text)) {
            index = old;
            updatecaption();
            return 0;
        }
        index = std::max(std::min(picked, count() - 1), 0);
        updatecaption();
        if (index != old) changed();
        // onpick runs for every pick, also when the same choice is picked again; changed runs only
        // when the index moved.
        callnotify(this, onpick);
        return 1;
    } catch (...) {
        swallowed();
        index = old;
        updatecaption();
        return 0;
    }
}

void tvirtualdropliststatic::closepopup() {
    if (popup != nullptr) popup->endmodal(2);
}

void tvirtualdropliststatic::popupchanged(tobjectex*) {
    takepopupindex();
}

void tvirtualdropliststatic::takepopupindex() {
    // Once the pop-up is gone there is no cursor to follow.
    if (popup == nullptr) return;
    // The caption follows the cursor; the change counts once the pick is made.
    index = std::max(std::min(popup->selectedindex, count() - 1), 0);
    updatecaption();
}

void tvirtualdropliststatic::handleinput() {
    if (form == nullptr || dying) return;
    try {
        // Mouse events end here whatever their phase, and only a release with key 0 opens the
        // list.
        if (form->ismouseinput()) {
            if (form->phase == phaserelease && form->currentkey == 0) openpopup();
            return;
        }
        if (form->source != sourcekey || form->phase != phaserelease) return;
        int to = index;
        switch (form->currentkey) {
        case keyenter:
            openpopup();
            return;
        case keypageup:
            // Targets may leave the range; setitemindex clamps them. From index 3 with a page of
            // 10, Page Up asks for -7 and lands on 0.
            to = index - pagesize;
            break;
        case keypagedown:
            to = index + pagesize;
            break;
        case keyend:
            to = count() - 1;
            break;
        case keyhome:
            to = 0;
            break;
        case keyleft:
        case keyup:
            to = index - 1;
            break;
        case keyright:
        case keydown:
            to = index + 1;
            break;
        default:
            return;
        }
        setitemindex(to);
        // Runs for each handled key, even at either end of the list where the index can't move.
        callnotify(this, onpick);
    } catch (...) {
        swallowed();
    }
}

// Saving writes the clamped index. Loading clamps through setitemindex, and the caption is rebuilt
// even when the stored value equals the current index.
void tvirtualdropliststatic::settingsnotify(int phase) {
    if (sysptr < 0 || (phase != 1 && phase != 2)) return;
    try {
        tvirtualstorage* storage = getstorage();
        if (storage == nullptr) return;
        if (phase == 1) {
            storage->setint(sysptr, itemindex());
        } else {
            const int32_t value = storage->getint(sysptr);
            if (value != index) setitemindex(value);
            updatecaption();
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
