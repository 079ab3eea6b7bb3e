/*
 * Assembles a dialog from a root page with a body and a button bar, then sizes, places and runs
 * it. Rows go through addrow to the current page and buttons to the bar, and both are refused once
 * a standard run is under way, so a dialog is filled first and run afterwards. A run creates the
 * window, lets autosize measure the content and set the bounds, centres the result unless that is
 * turned off, and enters the form's loop. layoutparts divides the root page between body and bar,
 * both from autosize and on each resize of the root.
 */
#include "toolkit/dialogs/virtualdlg.h"

#include <algorithm>

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/general/windowhelpers.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/dialogs/dialogcontrols.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/formhelpers.h"
#include "toolkit/lists/virtuallist.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/pages/virtualpagescroll.h"
#include "toolkit/pages/virtualpagevsplit.h"

namespace tolvex {

namespace {

constexpr int rootborder = 4;

// The hover help a button gets by its result kind when none is given.
std::string defaulthelp(int result) {
    // Results other than these four, such as the 0 of a button that works through its handler, get
    // an empty help text.
    switch (result) {
    case 1:
    case 6:
        return hinttext("Accept and process");
    case 2:
        return hinttext("Cancel and close");
    case 7:
        return hinttext("Decline");
    default:
        return std::string();
    }
}

} // namespace

tvirtualdlg::tvirtualdlg(tvirtualform*) : tvirtualform(nullptr) {
    // A dialog is never the program's main form, even when it is the first window: its close
    // button ends its own run rather than the program.
    notmainform(this);
    try {
        // Without a root page nothing is built and the page pointers stay null, which the methods
        // below test for.
        if (rootpage == nullptr) return;
        rootpage->border = rootborder;
        minheight = (header != nullptr ? header->preferredheight() : 0) + 2 * rootborder;
        // The cast is unchecked, so the keyword must produce a tvirtualpage. The page is added
        // with placenone because layoutparts gives it its bounds.
        mainbody = static_cast<tvirtualpage*>(addcontrol(rootpage, "page", "", placenone));
        if (mainbody != nullptr) {
            mainbody->border = 0;
            mainbody->heightmode = 1;
            mainbody->filllowestchild = 1;
        }
        currentpage = mainbody;
        buttonbar = static_cast<tvirtualpage*>(addcontrol(rootpage, "page", "", placenone));
        if (buttonbar != nullptr) {
            buttonbar->border = 0;
            buttonbar->heightmode = 3;
        }
        setcaption("");
        esccancels = 1;
        enteraccepts = 1;
        acceleratorletters = 1;
        secondary = 1;
        // From here on a resize of the root page places the body and the bar again.
        rootpage->onresized = notifyof<&tvirtualdlg::onrootresize>(this);
    } catch (...) {
        swallowed();
    }
}

tvirtualdlg::~tvirtualdlg() {
    try {
        teardown();
        // If the root page still stands after the teardown, a later resize would call into a
        // dialog whose own part is already destroyed.
        if (rootpage != nullptr) rootpage->onresized = {};
        edit = nullptr;
    } catch (...) {
        swallowed();
    }
}

tvirtualpage* tvirtualdlg::bodypage() const {
    if (split != nullptr) return split;
    if (custombody != nullptr) return custombody;
    return mainbody;
}

void tvirtualdlg::splitbody(bool firstscrolls, bool secondscrolls) {
    // A second call changes nothing, so the panes and the rows already in them stay.
    if (split != nullptr || mainbody == nullptr || refused()) return;
    try {
        split = static_cast<tvirtualpagevsplit*>(mainbody->addchild("pagevsplit", "", {}, placerow));
        if (split == nullptr) return;
        split->createpanes(firstscrolls, secondscrolls);
        split->setsplitpercent(35);
        split->setsidebyside(1);
        // Rows added from now on go to the first pane until selectpane chooses the other.
        currentpage = split->firstpane;
    } catch (...) {
        swallowed();
    }
}

void tvirtualdlg::selectpane(int index) {
    if (split == nullptr) return;
    tvirtualpage* pane = split->pane(index == 0 ? 0 : 1);
    if (pane != nullptr) currentpage = pane;
}

tvirtualcontrol* tvirtualdlg::addrow(const std::string& keyword, const std::string& caption,
                                     const std::string& extra) {
    // The one gate for all row controls: a run under way, a missing page or an exception gives
    // null, and the add methods built on this pass that null on to their caller.
    if (refused() || currentpage == nullptr) return nullptr;
    try {
        return currentpage->addchild(keyword, caption, {}, placerow, "", extra);
    } catch (...) {
        swallowed();
        return nullptr;
    }
}

tvirtualcontrol* tvirtualdlg::addbutton(const std::string& caption, const std::string& glyph,
                                        const std::string& help, int result) {
    return addbuttonhandled(caption, glyph, help, result, {});
}

tvirtualcontrol* tvirtualdlg::addbuttonhandled(const std::string& caption, const std::string& glyph,
                                               const std::string& help, int result, const tnotifyevent& handler) {
    if (refused() || buttonbar == nullptr) return nullptr;
    try {
        // Buttons flow from the right, so the first one added stands rightmost and the last one
        // leftmost; autosize relies on this to measure the row.
        tvirtualcontrol* button = buttonbar->addchild("button", caption, handler, placeright,
                                                      help.empty() ? defaulthelp(result) : help, glyph);
        if (button == nullptr) return nullptr;
        button->modalresult = result;
        button->gapafter = 5;
        return button;
    } catch (...) {
        swallowed();
        return nullptr;
    }
}

tvirtualcontrol* tvirtualdlg::addtext(const std::string& caption, const std::string& text, bool wrap) {
    tvirtualcontrol* view = addrow(wrap ? "textwrap" : "text", caption, "");
    if (view == nullptr) return nullptr;
    try {
        setcontroltext(view, text);
        view->heightmode = 1;
        // With text rows of 16 pixels the view is 128 high. A row height of 0 counts as 1, so the
        // view keeps some height.
        view->height = 8 * std::max<int>(textrowheight, 1);
    } catch (...) {
        swallowed();
    }
    return view;
}

tvirtualcontrol* tvirtualdlg::addsep() {
    return addrow("sep", "", "");
}

tvirtualcontrol* tvirtualdlg::addlabel(const std::string& caption, const std::string& extra) {
    return addrow("label", caption, extra);
}

tvirtualcontrol* tvirtualdlg::addtick(const std::string& caption, const std::string& extra) {
    return addrow("tick", caption, extra);
}

tvirtualcontrol* tvirtualdlg::addscrollbar(const std::string& caption, const std::string& extra, bool vertical,
                                           int minimum, int position, int maximum) {
    tvirtualcontrol* control = addrow("scrollbar", caption, extra);
    // A refused row is null, and the cast of null is null, so the settings are skipped and null is
    // returned.
    if (auto* bar = dynamic_cast<tvirtualscrollbar*>(control)) {
        bar->setvertical(vertical);
        bar->setparams(minimum, position, maximum, false);
    }
    return control;
}

tvirtualcontrol* tvirtualdlg::addedit(const std::string& caption, const std::string& text) {
    tvirtualcontrol* control = addrow("edit", caption, "");
    if (control != nullptr) setcontroltext(control, text);
    return control;
}

tvirtualcontrol* tvirtualdlg::adddroplist(const std::string& caption, const std::string& text,
                                          const std::string& choices, const std::string& rowicon) {
    tvirtualcontrol* control = addrow("droplist", caption, "");
    if (control != nullptr) setdroplist(control, text, choices, rowicon);
    return control;
}

tvirtualcontrol* tvirtualdlg::adddropliststatic(const std::string& caption, int index, const std::string& choices,
                                                const std::string& glyph) {
    tvirtualcontrol* control = addrow("dropliststatic", caption, glyph);
    if (control != nullptr) setdropliststatic(control, index, choices);
    return control;
}

tvirtualcontrol* tvirtualdlg::addlist(const std::string& caption, const std::string& items,
                                      const std::string& rowicon) {
    tvirtualcontrol* control = addrow("list", caption, "");
    auto* list = dynamic_cast<tvirtuallist*>(control);
    // Without a list there is nothing to fill, and the caller gets what addrow gave, null
    // included.
    if (list == nullptr) return control;
    try {
        list->settext(items);
        list->heightmode = 1;
        list->fillheight = 0;
        // Eight rows plus the border above and below: rows of 16 pixels and a border of 2 give
        // 132.
        list->height = 8 * std::max<int>(textrowheight, 1) + 2 * list->border;
        if (!rowicon.empty()) list->setrowicon(rowicon);
    } catch (...) {
        swallowed();
    }
    return control;
}

void tvirtualdlg::arrange() {
    if (dying) return;
    try {
        if (buttonbar != nullptr) buttonbar->layout();
        if (mainbody != nullptr) mainbody->layout();
    } catch (...) {
        swallowed();
    }
    // Outside the block above, so the form's own arranging goes on even when laying out a page
    // failed.
    tvirtualform::arrange();
}

void tvirtualdlg::layoutparts() {
    if (dying || rootpage == nullptr) return;
    try {
        const bool headshown = header != nullptr && header->visible;
        const int h = headshown ? header->preferredheight() : 0;
        const bool bar = barshown && buttonbar != nullptr;
        const int b = bar ? buttonbar->preferredheight() : 0;
        // A hidden bar takes neither height nor gap, so the body reaches down to the bottom of the
        // root page.
        const int g = bar ? bottomgap : 0;
        const int w = width() - 2 * rootpage->border;
        const int ch = rootpage->clientheight();
        if (buttonbar != nullptr) {
            buttonbar->setvisible(bar);
            // The bar is anchored to the bottom edge: with a client height of 400 and a bar of 34
            // it starts at 366.
            buttonbar->setboundsex(0, ch - b, w, b, false);
        }
        // Continuing those numbers, a header of 30 and a gap of 5 leave the body 400 - 34 - 5 - 30
        // = 331 pixels from y 30. In a window too low for all parts the height stops at 0 instead
        // of going negative.
        if (mainbody != nullptr) mainbody->setboundsex(0, h, w, std::max(ch - b - g - h, 0), false);
    } catch (...) {
        swallowed();
    }
}

void tvirtualdlg::autosize() {
    if (!autosizeflag || dying || rootpage == nullptr) return;
    try {
        // Off while measuring, so that a lowest child stretched to the present window does not
        // count as content; it goes back on before the new bounds are set.
        if (mainbody != nullptr) mainbody->filllowestchild = 0;
        const int sw = std::max(plat::win::screenwidth(), 1);
        int need = 0;
        if (buttonbar != nullptr && buttonbar->children->count() > 0) {
            // The bar is laid out as wide as the screen so that its buttons have room in one row,
            // and the last button's place then gives the width they need.
            buttonbar->width = sw;
            buttonbar->layout();
            // On a screen of 1,920, a last button flowing from the right with its left edge at
            // 1,600 means the row takes 320 pixels.
            tvirtualcontrol* last = buttonbar->children->item(buttonbar->children->count() - 1);
            if (last->placement == placeleft)
                need = last->left + last->width;
            else if (last->placement == placeright)
                need = sw - last->left;
            // Root borders and spare room are added: with a border of 4 and a widest character of
            // 10, the 320 becomes 320 + 8 + 80 = 408. Without a font map the spare room is 0.
            const int widest = uifontmap != nullptr ? uifontmap->maxwidth : 0;
            need += 2 * rootpage->border + 8 * widest;
        }
        int bodyheight = 0;
        if (split != nullptr) {
            for (int i = 0; i < 2; ++i) {
                tvirtualpage* pane = split->pane(i);
                // A scrolling pane asks for no height of its own, so with two of them the body
                // adds nothing to the dialog's height.
                if (pane == nullptr || dynamic_cast<tvirtualpagescroll*>(pane) != nullptr) continue;
                // The panes stand side by side, so the taller one decides.
                bodyheight = std::max(bodyheight, pane->childrenheight());
            }
        } else if (custombody != nullptr) {
            bodyheight = custombody->clientpage()->childrenheight();
        } else if (mainbody != nullptr) {
            // Set before measuring, so that the rows are laid out for the dialog's width and not
            // for an older one.
            mainbody->width = width() - 2 * rootpage->border;
            bodyheight = mainbody->childrenheight();
        }
        const bool headshown = header != nullptr && header->visible;
        const bool bar = barshown && buttonbar != nullptr;
        // A header of 30 without border, root borders of 4 and a body of 200 make 238; a gap of 5
        // and a bar of 34 bring it to 277.
        int h = (headshown ? header->preferredheight() + 2 * header->border : 0) + 2 * rootpage->border + bodyheight;
        if (bar) h += bottomgap + buttonbar->preferredheight();
        if (mainbody != nullptr) mainbody->filllowestchild = 1;
        const plat::rect area = plat::win::workarea();
        // The width does not drop below the current one unless the work area is narrower. With the
        // minimum of 450, an area of 1,920 allows 450 to 1,920, and an area of 400 gives exactly
        // 400. The upper bound is kept at or above the lower one, as std::clamp requires.
        const int w = std::clamp(std::max(width(), need), std::min(minimumwidth, area.width()),
                                 std::max(area.width(), std::min(minimumwidth, area.width())));
        h = std::min(h, area.height());
        const plat::rect b = bounds();
        setbounds({b.left, b.top, b.left + w, b.top + h});
        // layoutparts reads the root page's client height, so the page has to take the new size
        // first.
        if (rootpage != nullptr) rootpage->setboundsex(0, 0, clientwidth(), clientheight(), false);
        layoutparts();
    } catch (...) {
        swallowed();
    }
}

namespace {

void centerdialog(tvirtualdlg* dialog) {
    centeroverform(dialog->placeable(), dialog->width(), dialog->height(), false);
}

} // namespace

int tvirtualdlg::runmodal() {
    try {
        // Without a window no one could answer: the run fails at once.
        if (!createhandle()) return 0;
        // The order matters: centring uses the width and height that autosize sets.
        autosize();
        if (centerflag) centerdialog(this);
        // Counted before the loop starts, so a cancelled run counts too; executeat reloads a
        // dialog whose count is above 0.
        ++runcount;
        return tvirtualform::runmodal();
    } catch (...) {
        swallowed();
        return 0;
    }
}

bool tvirtualdlg::modalloop() {
    try {
        // The same preparation as runmodal, for the form's other loop; a missing window answers
        // false.
        if (!createhandle()) return false;
        autosize();
        if (centerflag) centerdialog(this);
        ++runcount;
        return tvirtualform::modalloop();
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tvirtualdlg::executeat(tobjectex* anchor, int w, int h) {
    try {
        // Turned off so that the run does not centre the dialog again and undo the placing below.
        // It stays off for later runs.
        centerflag = 0;
        // autosize would otherwise widen a narrow request to the minimum: a width of 300 lowers it
        // from 450 to 300, and a width of 0 lowers it to 1.
        if (w < minimumwidth) minimumwidth = std::max(w, 1);
        keepinside = 0;
        if (runcount > 0) reload();
        // Comes before the defaults below, which take the measured size for a width or height of 0
        // or less. While autosizing is on, the measured height also replaces a given one.
        autosize();
        if (w <= 0) w = width();
        if (h <= 0 || autosizeflag) h = height();
        // Without the service the anchor is ignored: the dialog keeps its top left corner and only
        // takes the size.
        if (tmisc* misc = getmisc())
            misc->placedialog(this, w, h, anchor);
        else
            setbounds({bounds().left, bounds().top, bounds().left + w, bounds().top + h});
        return execute();
    } catch (...) {
        swallowed();
        return false;
    }
}

void tvirtualdlg::seticon(const std::string& picture) {
    if (header != nullptr && header->head != nullptr) header->head->seticon(picture);
}

tvirtualdlg* owningdialog(tobjectex* object) {
    // A dialog answers for itself and a control through its form. A null object fails both casts
    // and gives null, as does a control on a form that is no dialog.
    if (auto* dialog = dynamic_cast<tvirtualdlg*>(object)) return dialog;
    if (auto* control = dynamic_cast<tvirtualcontrol*>(object)) return dynamic_cast<tvirtualdlg*>(control->form);
    return nullptr;
}

} // namespace tolvex
