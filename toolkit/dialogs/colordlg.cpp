/*
 * Lets the user choose a colour from a hue field, a strip of variations, three channel bars or two
 * palettes. The selected swatch holds the one current colour; setcolor writes it and brings the
 * labels, the bars and the range strip in line, and color reads it. The matrices, bars, swatch and
 * menu link report to onchange, which tells them apart by sender, while palette cells go through
 * onpalettecell. execute loads the custom palette before the dialog runs and saves it afterwards.
 */
#include "toolkit/dialogs/colordlg.h"

#include <algorithm>

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/general/textsplit.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "imaging/geometry/fields.h"
#include "imaging/pixels/bitmaps.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtualcolor.h"
#include "toolkit/controls/virtualpaint.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/look/appearance.h"
#include "toolkit/menus/menus.h"
#include "toolkit/pages/virtualgrid.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/pages/virtualpages.h"
#include "toolkit/pages/virtualpagevsplit.h"
#include "toolkit/popups/popmenu.h"

namespace tolvex {

namespace {

constexpr tcolor c(int r, int g, int b) {
    return plat::rgb(r, g, b);
}

// Channel 0 is the lowest byte and red, 1 is green, 2 is blue: 0x0080FF gives 255, 128 and 0.
int channelof(tcolor value, int i) {
    return (value >> (8 * i)) & 255;
}

// Replaces one channel and keeps the other two; v is limited to 0..255 and bits above the 24
// colour bits are dropped. 0x0080FF with channel 1 set to 300 becomes 0x00FFFF.
tcolor withchannel(tcolor value, int i, int v) {
    const int shift = 8 * i;
    return (value & ~(255 << shift) & 0xFFFFFF) | ((std::clamp(v, 0, 255) & 255) << shift);
}

} // namespace

const std::array<tcolor, tcolordlg::staticcount> tcolordlg::staticcolors = {
    c(255, 128, 128), c(255, 255, 128), c(128, 255, 128), c(0, 255, 128),   c(128, 255, 255), c(0, 128, 255),
    c(255, 128, 192), c(255, 128, 255), c(255, 0, 0),     c(255, 255, 0),   c(128, 255, 0),   c(0, 255, 64),
    c(0, 255, 255),   c(0, 128, 192),   c(128, 128, 192), c(255, 0, 255),   c(128, 64, 64),   c(255, 128, 64),
    c(0, 255, 0),     c(0, 128, 128),   c(0, 64, 128),    c(128, 128, 255), c(128, 0, 64),    c(255, 0, 128),
    c(128, 0, 0),     c(255, 128, 0),   c(0, 128, 0),     c(0, 128, 64),    c(0, 0, 255),     c(0, 0, 160),
    c(128, 0, 128),   c(128, 0, 255),   c(64, 0, 0),      c(128, 64, 0),    c(0, 64, 0),      c(0, 64, 64),
    c(0, 0, 128),     c(0, 0, 64),      c(64, 0, 64),     c(64, 0, 128),    c(0, 0, 0),       c(128, 128, 0),
    c(128, 128, 64),  c(128, 128, 128), c(64, 128, 128),  c(192, 192, 192), c(64, 0, 64),     c(255, 255, 255),
};

// Children are added to currentpage, so the order of the calls decides where they land: the
// matrices go to the first pane, and what follows selectpane(1) to the second. A control that
// could not be made stays null, which is why the methods below test the pointers before use.
tcolordlg::tcolordlg() {
    try {
        redcaption = captiontext("red");
        greencaption = captiontext("green");
        bluecaption = captiontext("blue");
        splitbody(true, false);
        if (split != nullptr) split->gap = 5;
        setcaption(captiontext("color"));
        seticon(builtinicon("*colors*"));
        autosizeflag = 0; // its own size, 740 x 465

        // The hue field keeps a height it is given: 300 rows under the 450 columns.
        colorbitmap.setsize(1, 300);
        huestrip(&colorbitmap, 75, false);
        // Follows huestrip because that sets the final width of the hue field, which the range
        // strip shares.
        rangebitmap.setsize(std::max(colorbitmap.width(), 1), 50);

        // One handler for the matrices, the selected swatch, the bars and the menu link; onchange
        // compares the sender with the stored pointers, so each of them has to be kept in its
        // member.
        const tnotifyevent change = notifyof<&tcolordlg::onchange>(this);
        addlabel(captiontext("color matrix"), "");
        colormatrix = dynamic_cast<tvirtualpaint*>(
            currentpage->addchild("paint", "", {}, placerow, tolvex::hinttext("Drag mouse to acquire color")));
        if (tvirtualcontrol* label = addlabel(captiontext("range matrix"), "")) label->topgap = 5;
        rangematrix = dynamic_cast<tvirtualpaint*>(
            currentpage->addchild("paint", "", {}, placerow, tolvex::hinttext("Drag mouse to modify color")));
        for (tvirtualpaint* matrix : {colormatrix, rangematrix})
            if (matrix != nullptr) matrix->onchanged = change;
        // The matrices get only the address of the dialog's bitmaps, so the range strip can be
        // drawn anew in place and needs just a repaint.
        if (colormatrix != nullptr) colormatrix->bitmap = &colorbitmap;
        if (rangematrix != nullptr) rangematrix->bitmap = &rangebitmap;
        // The first pane holds the whole hue field beside its scroll bar, so that every hue
        // can be picked; the second pane takes the rest of the 740 pixels.
        if (split != nullptr && colormatrix != nullptr)
            split->setsplitsize(
                -(colorbitmap.width() + 2 * colormatrix->border + 2 * colormatrix->margin + pagescrollbarsize));

        selectpane(1);
        addlabel(captiontext("selected color"), "");
        selected = dynamic_cast<tvirtualcolor*>(currentpage->addchild("color", captiontext("color"), {}, placerow));
        if (selected != nullptr) {
            selected->hinttext = tolvex::hinttext("Right click for menu | Drag mouse for screen color");
            selected->secondhelptext.clear();
            selected->clickopens = 0;
            selected->onchanged = change;
        }
        const char* const hints[] = {"Adjust red channel", "Adjust green channel", "Adjust blue channel"};
        tvirtualcontrol** labels[] = {&redlabel, &greenlabel, &bluelabel};
        tvirtualscrollbar** bars[] = {&redbar, &greenbar, &bluebar};
        // The member addresses in the tables let one loop build the label and the bar of each
        // channel; index 0, 1 and 2 match the channel numbers of channelof.
        for (int i = 0; i < 3; ++i) {
            *labels[i] = addlabel("#", "");
            *bars[i] = dynamic_cast<tvirtualscrollbar*>(addscrollbar("", "", false, 0, 0, 255));
            if (*bars[i] != nullptr) {
                (*bars[i])->hinttext = tolvex::hinttext(hints[i]);
                (*bars[i])->onchange = change;
            }
        }
        tvirtualcontrol* holder = currentpage->addchild("page", "", {}, placerow);
        if (auto* page = dynamic_cast<tvirtualpage*>(holder)) {
            page->border = 0;
            page->fillheight = 1;
            tabs = page->tabs();
        }
        if (tabs != nullptr) {
            tabs->topgap = 4;
            tabs->setcaption(captiontext("colors"));
            const tnotifyevent cell = notifyof<&tcolordlg::onpalettecell>(this);
            // Fills a page with n swatches in a grid. Captions count from 1, paletteindex and the
            // index given to store from 0; a swatch that was not made is left out, so readers of
            // the arrays test for null.
            auto cells = [&](tvirtualpage* page, int n, bool readonly, const std::string& hint, auto&& store) {
                if (page == nullptr) return;
                tvirtualcontrol* grid = page->addchild("grid", "", {}, placerow);
                if (grid == nullptr) return;
                for (int i = 0; i < n; ++i) {
                    auto* swatch = dynamic_cast<tvirtualcolor*>(
                        grid->addchild("color", std::to_string(i + 1), cell, placeleft, hint));
                    if (swatch == nullptr) continue;
                    swatch->setcompact();
                    swatch->width = cellwidth;
                    swatch->readonly = readonly ? 1 : 0;
                    swatch->clickopens = 0;
                    swatch->paletteindex = i;
                    store(i, swatch);
                }
            };
            int slot = -1;
            const std::string statichint = "Left click to use color | Right click for menu";
            tvirtualpage* staticpage =
                tabs->addpage(captiontext("static"), builtinicon("*colors*"), slot, nullptr, tvirtualpages::kindpage,
                              tolvex::hinttext("Show static colors palette"));
            cells(staticpage, staticcount, true, tolvex::hinttext(statichint), [&](int i, tvirtualcolor* s) {
                s->setcolor(staticcolors[static_cast<size_t>(i)]);
                statics[static_cast<size_t>(i)] = s;
            });
            if (staticpage != nullptr) {
                // An extra cell after the palette for the colour the dialog opens with; black is
                // only its first value, as execute fills it. It shares the handler of the palette
                // cells.
                startcell = dynamic_cast<tvirtualcolor*>(staticpage->addchild(
                    "color", "", cell, placerow, tolvex::hinttext("Original selected color | " + statichint)));
                if (startcell != nullptr) {
                    startcell->setcompact();
                    startcell->readonly = 1;
                    startcell->clickopens = 0;
                    startcell->setcolor(clblack);
                }
            }
            slot = -1;
            tvirtualpage* custompage =
                tabs->addpage(captiontext("custom"), builtinicon("*colors*"), slot, nullptr, tvirtualpages::kindpage,
                              tolvex::hinttext("Show custom colors palette"));
            cells(custompage, customcount, false,
                  tolvex::hinttext("Left click to use color | Right click for menu | Drag mouse for screen color"),
                  [&](int i, tvirtualcolor* s) { custom[static_cast<size_t>(i)] = s; });
            if (tabs->bar != nullptr)
                menulink = tabs->bar->addlinkright(captiontext("menu"), builtinicon("*nav*"), change,
                                                   tolvex::hinttext("Show menu"));
            tabs->selectpage(0, false);
        }
        addbutton(captiontext("ok"), builtinicon("*yes*"), tolvex::hinttext("Accept color"), 1);
        addbutton(captiontext("cancel"), builtinicon("*cancel*"), tolvex::hinttext("Cancel"), 2);
        SetBounds(0, 0, 740, 465);
        onafterinput1 = notifyof<&tcolordlg::oninput>(this);
        ontickevent = notifyof<&tcolordlg::ontick>(this);
        pick(clwhite);
    } catch (...) {
        swallowed();
    }
}

tcolordlg::~tcolordlg() {
    try {
        tvirtualform::freeform(palettepopup);
    } catch (...) {
        swallowed();
    }
}

tcolor tcolordlg::color() const {
    // The swatch is the only store of the colour; without it the answer is white.
    return selected != nullptr ? selected->color() : clwhite;
}

// Sets the colour and brings the controls that show it in line. redrawrange is false for picks
// from the range strip itself, which would otherwise be replaced under the mouse during the drag.
void tcolordlg::setcolor(tcolor value, bool redrawrange) {
    // Moving a bar calls onchange in the middle of this method; the flag makes those calls return,
    // so the colour is not set again from within.
    updating = 1;
    try {
        if (selected != nullptr) selected->setcolor(value);
        // Read back so that labels and bars show what the swatch really holds.
        value = color();
        const std::string* captions[] = {&redcaption, &greencaption, &bluecaption};
        tvirtualcontrol* labels[] = {redlabel, greenlabel, bluelabel};
        tvirtualscrollbar* bars[] = {redbar, greenbar, bluebar};
        for (int i = 0; i < 3; ++i) {
            const int v = channelof(value, i);
            if (labels[i] != nullptr) labels[i]->setcaption(*captions[i] + " " + std::to_string(v));
            if (bars[i] != nullptr) bars[i]->setposition(v);
        }
        if (redrawrange && value != rangecolor_) {
            colorsquare(&rangebitmap, value, 1);
            rangecolor_ = value;
            if (rangematrix != nullptr && rangematrix->isshowing()) rangematrix->invalidate();
        }
    } catch (...) {
        swallowed();
    }
    // Outside the try block: left at 1 after a throw, the flag would make onchange ignore the bars
    // and the swatch from then on.
    updating = 0;
}

void tcolordlg::onchange(tobjectex* sender) {
    try {
        if (sender == colormatrix || sender == rangematrix) {
            auto* matrix = static_cast<tvirtualpaint*>(sender);
            // Picks while the left button is held: a pass of the mouse picks nothing.
            if (!ismouseinput() || !buttondown || currentkey != 0) return;
            plat::bitmap* b = matrix->bitmap;
            if (b == nullptr || b->empty()) return;
            // From control to bitmap coordinates. A drag past the edge stays on the border pixel:
            // 460 in a bitmap 450 wide gives 449.
            const int x = std::clamp(matrix->mousex() - matrix->drawnrect.left, 0, b->width() - 1);
            const int y = std::clamp(matrix->mousey() - matrix->drawnrect.top, 0, b->height() - 1);
            setcolor(getpixel24(b, x, y), sender == colormatrix);
        } else if (sender == redbar || sender == greenbar || sender == bluebar) {
            if (updating) return;
            const int i = sender == redbar ? 0 : sender == greenbar ? 1 : 2;
            // The other two channels come from the current colour, so one bar changes only its
            // own.
            setcolor(withchannel(color(), i, static_cast<tvirtualscrollbar*>(sender)->position), true);
        } else if (sender == selected) {
            if (updating) return;
            setcolor(color(), true);
        } else if (sender == menulink) {
            palettemenu();
        }
    } catch (...) {
        swallowed();
    }
}

// Follows the selected swatch while the left button is held and the focus is on it, so bars and
// labels keep up with a colour dragged from the screen.
void tcolordlg::oninput(tobjectex*) {
    if (!ismouseinput() || !buttondown || currentkey != 0) return;
    tvirtualcontrol* c = focused;
    // The matrices hear every mouse input themselves.
    if (c != nullptr && c == selected) onchange(c);
}

void tcolordlg::onpalettecell(tobjectex* sender) {
    if (auto* cell = dynamic_cast<tvirtualcolor*>(sender)) pick(cell->color());
}

void tcolordlg::ontick(tobjectex*) {
    if (programstate >= 2 || menulink == nullptr || tabs == nullptr) return;
    // The menu copies and pastes the custom colours, so the link works only while page 1, the
    // custom one, is open; this is checked on the tick instead of at each page change.
    menulink->setenabled(tabs->current == 1);
}

std::string tcolordlg::palettetext() const {
    tcustomcolors cells;
    for (int i = 0; i < customcount; ++i)
        if (custom[static_cast<size_t>(i)] != nullptr)
            cells.cells[static_cast<size_t>(i)] = custom[static_cast<size_t>(i)]->color();
    return cells.palettetext();
}

void tcolordlg::pastepalette(const std::string& text) {
    tcustomcolors cells;
    // The present colours go in before the text is read, so an entry that readpalette does not set
    // keeps its colour.
    for (int i = 0; i < customcount; ++i)
        if (custom[static_cast<size_t>(i)] != nullptr)
            cells.cells[static_cast<size_t>(i)] = custom[static_cast<size_t>(i)]->color();
    cells.readpalette(text);
    for (int i = 0; i < customcount; ++i)
        if (custom[static_cast<size_t>(i)] != nullptr)
            custom[static_cast<size_t>(i)]->setcolor(cells.cells[static_cast<size_t>(i)]);
}

// Builds the menu as text, shows it and acts on the tag that comes back: 500 copies, 501 pastes,
// anything else does nothing.
void tcolordlg::palettemenu() {
    if (!canshowmenu()) return;
    tmenus* menus = getmenus();
    if (menus == nullptr) return;
    std::string text = "MENU";
    // Stays 0 when building or showing the menu throws, so the second block then does nothing.
    int32_t tag = 0;
    try {
        menus->additem(text, titlecase(captiontext("&copy palette")), builtinicon("*copy*"),
                       tolvex::hinttext("Copy all colors to clipboard as plain text"), "", 500, true);
        menus->additem(text, captiontext("&paste palette..."), builtinicon("*paste*"),
                       tolvex::hinttext("Paste in plain text colors from clipboard"), "", 501,
                       plat::win::hasclipboardtext());
        tag = popupmenutext(this, palettepopup, text);
    } catch (...) {
        swallowed();
        menus->freemenu(text);
    }
    try {
        if (tag == 500) {
            plat::win::setclipboardtext(palettetext());
        } else if (tag == 501) {
            std::string clip;
            // The question comes first: the clipboard is read only after a yes, and the palette
            // changes only if that read succeeds.
            if (askquery(escapemarkup("Replace existing color palette") + "?") && plat::win::getclipboardtext(clip))
                pastepalette(clip);
        }
    } catch (...) {
        swallowed();
    }
}

bool tcolordlg::execute() {
    tcustomcolors file;
    bool result = false;
    try {
        file.read();
        for (int i = 0; i < customcount; ++i)
            if (tvirtualcolor* cell = custom[static_cast<size_t>(i)]) {
                cell->setcolor(file.cells[static_cast<size_t>(i)]);
                // Loading is no edit: with the count back at 0, only changes made after this point
                // mark the cell as changed.
                cell->changecount = 0;
            }
        if (tabs != nullptr) tabs->selectpage(std::clamp(file.page, 0, 1), false);
        // Takes the colour held before the dialog opens, so a caller that wants its own starting
        // colour calls setcolor first.
        if (startcell != nullptr) startcell->setcolor(color());
    } catch (...) {
        swallowed();
    }
    result = tvirtualdlg::execute();
    try {
        // Runs for both results, so palette edits are stored even when the dialog is cancelled. A
        // cell without a control counts as unchanged and keeps the colour that was read.
        std::array<bool, customcount> changed{};
        for (int i = 0; i < customcount; ++i)
            if (tvirtualcolor* cell = custom[static_cast<size_t>(i)]) {
                changed[static_cast<size_t>(i)] = cell->changecount > 0;
                file.cells[static_cast<size_t>(i)] = cell->color();
            }
        file.save(changed, tabs != nullptr ? std::max(tabs->current, 0) : 0);
    } catch (...) {
        swallowed();
    }
    return result;
}

} // namespace tolvex
