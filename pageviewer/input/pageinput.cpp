// Pointer input on the content page (hover, clicks on links, drag selection and panning, keys
// and the wheel) and the text services built on the item table: copy texts, character maps,
// find and the link list.
#include "pageviewer/viewer/pageviewer.h"
#include "pageviewer/commands/commandrule.h"

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/general/textsplit.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/timers/tickclock.h"
#include "imaging/formats/bitmapenhanced.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/look/cursors.h"
#include "toolkit/text/virtualedit.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace tolvex {

namespace {

// These are the Windows virtual-key codes, compared with the form's currentkey in contentinput.
enum : int {
    keypageup = 33,
    keypagedown = 34,
    keyend = 35,
    keyhome = 36,
    keyleft = 37,
    keyup = 38,
    keyright = 39,
    keydown = 40
};

// A missing or hidden control counts as not hit, so a press flag set from this implies that the
// bar existed at the press.
bool inside(const tvirtualcontrol* c) {
    return c != nullptr && c->visible && c->ismouseinside();
}

} // namespace

// Only key input is passed on from here; mouse input reaches contentinput through oncontentinput.
// The form and dying are tested after the base call, so they reflect the state it leaves behind.
void tpageviewer::handleinput() {
    tvirtualpage::handleinput();
    if (form != nullptr && !dying && form->iskeyinput()) contentinput();
}

void tpageviewer::oncontentinput(tobjectex*) {
    contentinput();
}

void tpageviewer::oncontentwheel(tobjectex*) {
    mousewheel();
}

void tpageviewer::oncontentrepeat(tobjectex*) {
    autorepeat();
}

// Keys and mouse take separate paths: a key press moves a scroll bar and returns. Mouse input goes
// to the bar that took the press, or else becomes hover, pan, selection or click on the content.
// What a drag needs between calls is kept in the press flags, panxpos, panypos, the panning flags
// and selectanchor, which the release resets or the next press sets anew.
void tpageviewer::contentinput() {
    if (form == nullptr || dying || content == nullptr) return;
    try {
        tvirtualform& f = *form;
        if (f.iskeyinput()) {
            if (f.phase != phasepress) return;
            // What the bars do with these keys, done for them: they are not the focused control.
            struct keyrow {
                int key;
                bool vertical;
                int part; // the bar's parts: 1 line back, 2 page back, 3 minimum, 4, 5, 6 forward
            };
            static const keyrow keys[] = {{keypageup, true, 2}, {keypagedown, true, 5}, {keyhome, true, 3},
                                          {keyend, true, 6},    {keyup, true, 1},       {keydown, true, 4},
                                          {keyleft, false, 1},  {keyright, false, 4}};
            // The keys differ, so at most one row acts, and a key whose bar is missing does
            // nothing.
            for (const keyrow& row : keys) {
                tvirtualscrollbar* bar = row.vertical ? vscroll : hscroll;
                if (row.key != f.currentkey || bar == nullptr) continue;
                const int pos = bar->position;
                // Indexed by the part number, so entry 0 is only filler. The sums are made in 64
                // bits and clamped before the cast: at position 10 with a line step of 3 and a
                // maximum of 11, the down key gives to[4] = 13, which is held at 11.
                const int64_t to[] = {0,
                                      int64_t(pos) - bar->linestep,
                                      int64_t(pos) - bar->pagestep,
                                      bar->minimum,
                                      int64_t(pos) + bar->linestep,
                                      int64_t(pos) + bar->pagestep,
                                      bar->maximum};
                setscroll(bar, static_cast<int>(std::clamp<int64_t>(to[row.part], bar->minimum, bar->maximum)));
            }
            return;
        }
        if (!f.ismouseinput()) return;
        const bool down = f.buttondown != 0;
        const bool press = f.phase == phasepress, release = f.phase == phaserelease;
        // Only input with a button held counts here; plain hovering leaves lastinput alone, and so
        // leaves sinceinput running.
        if (down) lastinput = tickms();
        // The owner of a drag is decided at the press and kept until the release, so a bar goes on
        // receiving the drag when the pointer leaves it.
        if (press) {
            vscrollpressed = inside(vscroll);
            hscrollpressed = inside(hscroll);
        }
        // While a bar owns the press the content is treated as not hit, or dragging the bar would
        // also select or pan the page.
        overcontent = content->ismouseinside() && !vscrollpressed && !hscrollpressed;
        if (vscrollpressed && !panningy) {
            content->setcursor(vscroll->cursorkind);
            vscroll->handleinput();
        } else if (hscrollpressed && !panningx) {
            content->setcursor(hscroll->cursorkind);
            hscroll->handleinput();
        }
        // Cleared only after the bar has been given this input, so that it gets its own release
        // too.
        if (release) vscrollpressed = hscrollpressed = false;

        if (overcontent) {
            const int mx = content->mousex(), my = content->mousey();
            const int px = content->pressx(), py = content->pressy();
            bool partial = false, whole = false;
            // The update stands before the || so that it runs whatever partial already holds; the
            // other way round it could be skipped.
            if (!down && !panningx && !panningy) partial = updatehover(mx, my) || partial;
            if (!down) {
                const int before = hoveritem;
                hoveritem = itemat(mx, my);
                tbitmapenhanced* image = itemimageof(hoveritem);
                hoverimage = image != nullptr ? items.itemsrc.at(hoveritem) : "";
                if (editingmarkers && hoveritem != before) whole = true;
            }
            // For mouse input currentkey tells the button: 0 drags and follows links, 2 opens the
            // page menu on release.
            if (down && f.currentkey == 0) {
                if (press) {
                    // Pan targets are measured from the scroll position at the press, not from the
                    // last move, so steps do not add up. With panypos 200, a press at y 50 and the
                    // pointer now at 30, the target is 200 + 50 - 30 = 220: the page follows the
                    // pointer.
                    panypos = vscrollpos();
                    panxpos = hscrollpos();
                }
                const bool started = selectanchor >= 0;
                const bool moved = mx != px || my != py;
                // A selection starts only after two pixels of travel on either axis, so a small
                // shake during a click does not select: from (10, 10) to (11, 11) is still a
                // click.
                const bool far = std::abs(mx - px) >= 2 || std::abs(my - py) >= 2;
                // A drag pans when it began where no item lies and no selection is under way, or
                // under panalways. Once either panning flag is set, the branch below cannot turn
                // the drag into a selection.
                if (((!started && itemat(px, py) < 0) || panalways) && moved) {
                    if (panvertical && !quietupdates && my != py) {
                        panningy = true;
                        setscroll(vscroll, panypos + py - my);
                    }
                    if (panhorizontal && !quietupdates && mx != px) {
                        panningx = true;
                        setscroll(hscroll, panxpos + px - mx);
                    }
                } else if (!panningx && !panningy) {
                    if ((started || far) && allowselect) {
                        partial = extendselection(mx, my) || partial;
                    } else if (!far && press && !started) {
                        // Asked before clearing, since afterwards there is nothing left to tell
                        // that a repaint is due.
                        if (hasselection()) whole = true;
                        clearselection();
                    }
                }
            }
            if (whole) {
                // repaint drops the back buffer only when partialpaint is clear, so the flag has
                // to go first.
                partialpaint = false;
                repaint();
            } else if (partial) {
                paintdirtyitems();
            }
            // A release that ends a selection drag is not a click. This has to run before
            // selectanchor is reset below.
            if (release && selectanchor < 0) {
                if (f.currentkey == 0) activatelink(hoverlink, false);
                if (f.currentkey == 2) pagemenu();
            }
        }
        // Outside the content test, so a drag that ends off the content is closed as well.
        if (release) {
            selectanchor = -1;
            panningy = panningx = false;
        }
    } catch (...) {
        swallowed();
    }
}

// Whole wheel steps are taken out of the form's accumulator and the fraction stays for the next
// call: 1.4 scrolls one step and leaves 0.4. Ctrl, alt and shift multiply by 1000, 100 and 10, the
// first one held winning. With a line step of 20, shift and one step move the target back by 200.
void tpageviewer::mousewheel() {
    tvirtualpage::mousewheel();
    if (form == nullptr || dying) return;
    ++wheeldepth;
    try {
        const float accumulated = form->wheelaccumulator;
        const int s = static_cast<int>(std::nearbyint(accumulated));
        form->wheelaccumulator -= static_cast<float>(s);
        const int m = form->ctrldown ? 1000 : form->altdown ? 100 : form->shiftdown ? 10 : 1;
        tvirtualscrollbar* bar = wheelaxis == 1 ? hscroll : vscroll;
        if (int64_t(s) * m != 0 && bar != nullptr) {
            const int64_t target = int64_t(bar->position) - int64_t(s) * m * bar->linestep;
            // This clamp only keeps the cast to int in range; the bar's own limits are not applied
            // here.
            setscroll(bar, static_cast<int>(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX)));
        }
    } catch (...) {
        swallowed();
    }
    // Placed after the catch, so a failed scroll lowers the depth too.
    wheeldepth = std::max(wheeldepth - 1, 0);
}

void tpageviewer::autorepeat() {
    tvirtualpage::autorepeat();
    if (vscrollpressed && vscroll != nullptr)
        vscroll->autorepeat();
    else if (hscrollpressed && hscroll != nullptr)
        hscroll->autorepeat();
}

// Turns a point in the content area into page coordinates and tests the items of the visible
// range, so it depends on updatevisible having run since the last scroll. Both edges are inclusive
// and the lower index wins: for items at x 10 and 30, the first 20 wide, x = 30 gives the first.
int tpageviewer::itemat(int x, int y) const {
    if (firstvisible < 0) return -1;
    const int64_t dx = int64_t(x) + hscrollpos(), dy = int64_t(y) + vscrollpos();
    for (int i = firstvisible; i <= lastvisible && i <= lastitem; ++i) {
        if (items.itemkind[i] == 0) continue;
        if (dx >= items.itemx[i] && dx <= int64_t(items.itemx[i]) + items.itemwidth[i] && dy >= items.itemy[i] &&
            dy <= int64_t(items.itemy[i]) + items.itemheight[i])
            return i;
    }
    return -1;
}

// Finds the link under the point, then lights every visible item with the same address, ignoring
// case, so a link split over several items lights as one. Items whose state changes are marked
// dirty, including those that lose the light; the result tells whether there are such items.
bool tpageviewer::updatehover(int x, int y) {
    std::string link;
    const int64_t dx = int64_t(x) + hscrollpos(), dy = int64_t(y) + vscrollpos();
    if (firstvisible >= 0) {
        for (int i = firstvisible; i <= lastvisible && i <= lastitem; ++i) {
            if (!items.itemislink[i] || !items.itemonscreen[i]) continue;
            if (dx >= items.itemx[i] && dx <= int64_t(items.itemx[i]) + items.itemwidth[i] && dy >= items.itemy[i] &&
                dy <= int64_t(items.itemy[i]) + items.itemheight[i]) {
                link = items.itemlink.at(i);
                break;
            }
        }
    }
    hoverlink = link;
    sethoverhint();
    if (content != nullptr) content->setcursor(link.empty() ? 0 : 1);
    bool changed = false;
    if (firstvisible < 0) return false;
    const std::string key = lowercase(link);
    for (int i = firstvisible; i <= lastvisible && i <= lastitem; ++i) {
        const bool lit = !link.empty() && items.itemislink[i] && lowercase(items.itemlink.at(i)) == key;
        if ((items.itemhover[i] != 0) != lit) {
            items.itemhover[i] = lit;
            items.itemdirty[i] = 1;
            changed = true;
        }
    }
    return changed;
}

// The first call of a drag uses the press point and sets the anchor there; later calls use the
// pointer. If no item is reached, the anchor stays unset and the next call tries again. Items are
// only added, so moving back towards the anchor does not unselect.
bool tpageviewer::extendselection(int x, int y) {
    if (content == nullptr) return false;
    const bool started = selectanchor >= 0;
    if (!started) {
        x = content->pressx();
        y = content->pressy();
    }
    const int64_t dx = int64_t(x) + hscrollpos(), dy = int64_t(y) + vscrollpos();
    // The last item on screen that starts at or before the point on both axes, so a point past the
    // end of a line still reaches one. With items at (0, 0), (50, 0) and (0, 20), the point (60,
    // 10) reaches the second.
    int reached = -1;
    if (firstvisible >= 0)
        for (int i = firstvisible; i <= lastvisible && i <= lastitem; ++i)
            if (items.itemonscreen[i] && items.itemx[i] <= dx && items.itemy[i] <= dy) reached = i;
    if (!started) selectanchor = reached;
    if (selectanchor < 0 || reached < 0) return false;
    bool changed = false;
    for (int i = std::min(selectanchor, reached); i <= std::max(selectanchor, reached); ++i) {
        if (items.itemselected[i]) continue;
        items.itemselected[i] = 1;
        items.itemdirty[i] = 1;
        changed = true;
    }
    return changed;
}

bool tpageviewer::clearselection() {
    bool changed = false;
    const int count = std::min<int>(lastitem + 1, static_cast<int>(items.count()));
    for (int i = 0; i < count; ++i) {
        if (!items.itemselected[i]) continue;
        items.itemselected[i] = 0;
        changed = true;
        // updatevisible resets the mark only within the visible range. Set on an item outside, it
        // would linger until the item scrolled in and then cost the back buffer.
        if (i >= firstvisible && i <= lastvisible) items.itemdirty[i] = 1;
    }
    return changed;
}

// Items of kind 0 do not count even when flagged, which matches what textof copies for a
// selection.
bool tpageviewer::hasselection() const {
    const int count = std::min<int>(lastitem + 1, static_cast<int>(items.count()));
    for (int i = 0; i < count; ++i)
        if (items.itemkind[i] != 0 && items.itemselected[i]) return true;
    return false;
}

// Neither this nor unselectall marks items dirty, so the caller has to repaint.
bool tpageviewer::selectall() {
    bool changed = false;
    const int count = std::min<int>(lastitem + 1, static_cast<int>(items.count()));
    for (int i = 0; i < count; ++i) {
        if (items.itemkind[i] == 0 || items.itemselected[i]) continue;
        items.itemselected[i] = 1;
        changed = true;
    }
    return changed;
}

// Clears the whole column, including entries beyond lastitem, which clearselection leaves alone.
bool tpageviewer::unselectall() {
    bool changed = false;
    for (auto& s : items.itemselected) {
        changed = changed || s;
        s = 0;
    }
    return changed;
}

std::string tpageviewer::itemcopytext(int item) const {
    if (!isitem(item)) return "";
    switch (items.itemkind[item]) {
    case itemnone:
        return "";
    case itemtabstop:
        return "\t";
    case itemrule:
        return std::string(80, '-');
    default:
        return items.itemtext.at(item);
    }
}

// Also rebuilds the two maps between text and items: charitem holds the item of each byte,
// itemchar the position, counted from 1, where each item starts, or -1 if it was left out. The
// texts "ab", tab, "cd" give charitem 0, 0, 1, 2, 2 and itemchar 1, 3, 4. Each call replaces the
// maps of the one before.
std::string tpageviewer::textof(bool selectedonly) {
    std::string out;
    charitem.clear();
    itemchar.clear();
    const int count = std::min<int>(lastitem + 1, static_cast<int>(items.count()));
    itemchar.assign(std::max(count, 0), -1);
    for (int i = 0; i < count; ++i) {
        if (selectedonly && (!items.itemselected[i] || items.itemkind[i] == 0)) continue;
        const std::string text = itemcopytext(i);
        itemchar[i] = static_cast<int32_t>(out.size()) + 1;
        out += text;
        charitem.insert(charitem.end(), text.size(), i);
    }
    return out;
}

std::string tpageviewer::selectedtext() {
    return textof(true);
}

std::string tpageviewer::pagetext() {
    return textof(false);
}

// The result counts from 1, and -1 means no text at or after the item. With charitem 0, 0, 1, 2,
// 2, item 2 gives 4.
int tpageviewer::charofitem(int item) const {
    // charitem rises with the position: the first entry at item or later.
    auto it = std::lower_bound(charitem.begin(), charitem.end(), item);
    return it == charitem.end() ? -1 : static_cast<int>(it - charitem.begin()) + 1;
}

// Returns the first item of the match, or -1. Positions in the text count from 1. The search
// carries on from the current selection, which is how repeated calls step from match to match.
int tpageviewer::searchpage(const std::string& text, bool select, bool up) {
    if (text.empty() || lastitem < 0) return -1;
    try {
        const std::string page = findbuffer.empty() ? pagetext() : findbuffer;
        // Copying a selection in the meantime leaves maps for that shorter text; a differing size
        // shows it, and they are rebuilt for the page.
        if (charitem.size() != page.size()) textof(false);
        const bool range = hasvisiblerange();
        const int len = static_cast<int>(page.size());
        int found = 0;
        if (!up) {
            int start = 1;
            if (range) {
                start = std::max(charofitem(firstvisible), 1);
                // After the first selected run that an unselected item follows.
                for (int i = firstvisible; i < lastitem; ++i) {
                    if (items.itemselected[i] && !items.itemselected[i + 1]) {
                        const int c = charofitem(i + 1);
                        if (c > 0) start = c;
                        break;
                    }
                }
            }
            int p = start;
            if (start <= len && findtextfrom(p, page, text)) found = p;
        } else {
            int start = len;
            if (range) {
                start = charofitem(lastvisible);
                if (start < 0) start = len;
                if (items.itemselected[firstvisible]) --start;
                int runend = -1;
                // Looks back for the nearest selected run, even above the viewport, and starts
                // before it so that the last match is not found again. A run that begins at item 0
                // has nothing before it and ends the search.
                for (int i = lastvisible; i >= 0; --i)
                    if (items.itemselected[i]) {
                        runend = i;
                        break;
                    }
                if (runend >= 0) {
                    int runstart = runend;
                    while (runstart > 0 && items.itemselected[runstart - 1])
                        --runstart;
                    if (runstart == 0) return -1;
                    start = charofitem(runstart - 1);
                }
            }
            const std::string lower = lowercase(text);
            // The length test keeps the compared piece inside the page: with 10 bytes and a text
            // of 3, the last start that passes is 8.
            for (int p = std::min(start, len); p >= 1 && found == 0; --p)
                if (p + static_cast<int>(text.size()) - 1 <= len && lowercase(page.substr(p - 1, text.size())) == lower)
                    found = p;
        }
        if (found == 0) return -1;
        const int first = charitem[found - 1];
        // A match of 3 bytes at position 5 covers charitem[4] to charitem[6]. Items are selected
        // whole, even if the match touches only part of them.
        const int last = std::min(charitem[std::min<size_t>(found + text.size() - 2, charitem.size() - 1)], lastitem);
        if (range) setscroll(vscroll, items.itemy[first]);
        if (select) {
            unselectall();
            for (int i = first; i <= last; ++i)
                items.itemselected[i] = 1;
            partialpaint = false;
            repaint();
        }
        return first;
    } catch (...) {
        swallowed();
        return -1;
    }
}

void tpageviewer::findtext() {
    try {
        // One copy of the page text serves the searches made while the dialog runs. It is dropped
        // with the maps below, also after an exception, so later searches read the page afresh.
        findbuffer = pagetext();
        setmodal(true);
        if (tmisc* misc = getmisc())
            misc->finddialogex(this, form, 0, notifyof<&tpageviewer::onfinddown>(this),
                               notifyof<&tpageviewer::onfindup>(this), findstore, "", "", "", "", "Find Text");
    } catch (...) {
        swallowed();
    }
    setmodal(false);
    findbuffer.clear();
    charitem.clear();
    itemchar.clear();
}

// Without a dialog or edit box the text is empty, which findnext takes as a repeat of the last
// search.
void tpageviewer::onfindpress(tobjectex* sender, bool up) {
    const tvirtualdlg* dialog = owningdialog(sender);
    const std::string text = dialog != nullptr && dialog->edit != nullptr ? dialog->edit->gettext() : "";
    if (!findnext(text, up))
        if (tmisc* misc = getmisc()) misc->shownote(sender, escapemarkup("No further matches found"));
}

void tpageviewer::onfinddown(tobjectex* sender) {
    onfindpress(sender, false);
}

void tpageviewer::onfindup(tobjectex* sender) {
    onfindpress(sender, true);
}

// With no earlier search lastsearch is empty too, and searchpage answers -1.
bool tpageviewer::findnext(const std::string& text, bool up) {
    if (!text.empty()) lastsearch = text;
    return searchpage(lastsearch, true, up) >= 0;
}

bool tpageviewer::hasexternallinks() const {
    const int count = std::min<int>(lastitem + 1, static_cast<int>(items.count()));
    for (int i = 0; i < count; ++i)
        if (items.itemislink[i] && addresskind(items.itemlink.at(i)) != 1) return true;
    return false;
}

// Duplicates are judged by the full address, so two spellings that resolve to the same one are
// listed once, at the place of the first.
std::string tpageviewer::linklist() const {
    std::string out;
    std::unordered_set<std::string> seen;
    const int count = std::min<int>(lastitem + 1, static_cast<int>(items.count()));
    for (int i = 0; i < count; ++i) {
        if (!items.itemislink[i] || addresskind(items.itemlink.at(i)) == 1) continue;
        std::string full;
        fulladdress(items.itemlink.at(i), full);
        if (seen.insert(full).second) out += full + "\r\n";
    }
    return out;
}

void tpageviewer::activatelink(const std::string& address, bool accept) {
    setmodal(true);
    try {
        std::string normal;
        normaladdress(address, normal);
        if (!normal.empty()) {
            // Commands are tested first: without allowcommands such a link is dropped, even when
            // openall is set. Only the last branch uses accept.
            if (commandcode(normal) > 0) {
                if (allowcommands) {
                    triggerscope scope(opentrigger, triggerclick);
                    follow(normal);
                }
            } else if (openall) {
                follow(normal);
            } else {
                setfilepath(normal);
                checkchoice(accept);
            }
        }
    } catch (...) {
        swallowed();
    }
    setmodal(false);
}

int64_t tpageviewer::sinceinput() const {
    // Held at 0 in case lastinput lies ahead of the clock reading.
    return std::max<int64_t>((tickms() - lastinput) / msfixed, 0);
}

// A standing selection keeps the viewer from counting as idle however long ago the last input was;
// the time limit applies only while it is showing.
bool tpageviewer::userisidle() const {
    if (ismodal() || (form != nullptr && form->busy)) return false;
    if (isshowing() && sinceinput() < 100) return false;
    if (form != nullptr && form->buttondown) return false;
    return !hasselection();
}

} // namespace tolvex
