/*
 * Shows a set of web page viewers inside one page of a form, with a toolbar above and a clickable
 * index of the pages beside them. Each open page holds an id in a slot, and that slot ties it to
 * its caption and to its cell in a shared icon strip, from which the index rows are drawn. Viewers
 * only raise flags when a caption or icon changes; the periodic tick copies the changes over,
 * makes the shown page follow the row selected in the index, and refreshes the toolbar. Toolbar
 * clicks, dropped files and menu choices end in the same few operations for opening, selecting and
 * closing pages.
 */
#include "pageviewer/browser/pageviewers.h"

#include "core/diag/messages.h"
#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/services/getters.h"
#include "core/services/pagewindows.h"
#include "core/services/proxysettings.h"
#include "core/services/shellservices.h"
#include "core/timers/tickclock.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imageload.h"
#include "imaging/pixels/copies.h"
#include "imaging/pixels/fills.h"
#include "imaging/pixels/virtualbitmap.h"
#include "imaging/transfer/imagedata.h"
#include "net/tools/tools.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/lists/virtualbaselist.h"
#include "toolkit/pages/virtualgrid.h"
#include "toolkit/pages/virtualpages.h"
#include "toolkit/pages/virtualpagevsplit.h"

#include <algorithm>
#include <limits>

namespace tolvex {

namespace {

// Added to the tickms clock in tick, so it has to stay in that clock's unit.
constexpr int64_t staterefresh = 500 * msfixed;

// A line of the text without its line end and surrounding blanks.
std::string trimmedline(const std::string& text, size_t from, size_t to) {
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would be
    // negative there and be cut off as blanks. The carriage return of a CRLF line falls under the
    // same test and goes too.
    while (from < to && static_cast<unsigned char>(text[from]) <= ' ')
        ++from;
    while (to > from && static_cast<unsigned char>(text[to - 1]) <= ' ')
        --to;
    return text.substr(from, to - from);
}

} // namespace

// Builds the page step by step. When a step fails the rest is skipped and the object stays alive,
// so the other methods test pages, index and split for null before using them.
tpageviewers::tpageviewers(tvirtualform* owner, const std::string& icon, const std::string& caption)
    : tvirtualpage(owner) {
    try {
        auto* set = dynamic_cast<tvirtualpages*>(owner->pageset);
        if (set == nullptr) {
            messagehook()->showerror("Invalid control");
            return;
        }
        untitledcaption = captiontext("untitled");
        // One entry per possible page. A slot number indexes captions and slotids alike and also
        // picks the cell in the icon strip; an id of 0 marks a free slot.
        captions.assign(pagelimit, std::string());
        slotids.assign(pagelimit, 0);
        // A single row of pagelimit square cells, cleared to white, so slot k owns the columns
        // from k * iconside on.
        iconstrip = std::make_unique<tbitmapenhanced>(pagelimit * iconside, iconside);
        iconstrip->clear(0xFFFFFF);
        iconlist = std::make_unique<tvirtualbitmap>();
        // Only lends the strip to the image list; iconstrip keeps the ownership.
        iconlist->backing = iconstrip.get();

        std::string glyph = icon;
        if (glyph.empty()) makeblinkicon(builtinicon("*web*"), 500, glyph);
        int slot = -1;
        set->addpage(caption.empty() ? captiontext("&browse") : caption, glyph, slot, this, tvirtualpages::kindpage,
                     tolvex::hinttext("Web Browser"));
        // Starts at rest; updatestates lets the glyph run while a page is loading.
        if (tabbutton != nullptr) tabbutton->setglyphanimating(false);

        tvirtualcontrol* toolbar = owner->addcontrol("titlegrid", "", "", "", placerow, this, {});
        const tnotifyevent click = notifyof<&tpageviewers::onlinkclick>(this);
        // The links share one click handler, which tells them apart by comparing the sender with
        // the pointers kept here. Without a toolbar they are null, which the enabling code and the
        // handler allow for.
        auto link = [&](const char* text, const char* glyphname, const char* hint) {
            return toolbar == nullptr ? nullptr
                                      : toolbar->addlinkleft(*text != 0 ? captiontext(text) : std::string(),
                                                             builtinicon(glyphname), click, tolvex::hinttext(hint));
        };
        newlink = link("new", "*new*", "New page");
        pastelink = link("paste new", "*paste*", "Paste as new page");
        menulink = link("menu", "*nav*", "Show menu");
        closelink = link("close", "*close*", "Close page");
        fullscreenlink = link("full screen", "*desktop*", "Full screen");
        navigationlink = link("nav.", "*info*", "Show or hide navigation panel");
        previouslink = link("", "*undo*", "Previous page");
        nextlink = link("", "*redo*", "Next page");

        tvirtualpages* own = tabs();
        if (own != nullptr) {
            split = dynamic_cast<tvirtualpagevsplit*>(own->addsplitpage("", "", false, false, false, ""));
            // The bar is hidden because the split is the one page in this set. The inner set's bar
            // is hidden as well, since the index takes over its role.
            if (own->bar != nullptr) own->bar->setvisible(false);
        }
        if (split != nullptr && split->firstpane != nullptr && split->secondpane != nullptr) {
            split->setsidebyside(1);
            const tnotifyevent rightclick = notifyof<&tpageviewers::onrightclick>(this);
            index = dynamic_cast<tvirtualbaselist*>(split->firstpane->addchild(
                "baselist", "", {}, placerow, tolvex::hinttext("Pages Index | Right click for menu")));
            if (index != nullptr) {
                index->border = 0;
                index->fillheight = 1;
                // Rows are as high as an icon cell, so the icons are drawn unscaled.
                index->setrowheight(iconside);
                index->oncontext = rightclick;
                index->acceptsdrops = 1;
                index->ondrop = [this](tvirtualform*, tvirtualcontrol*, const std::string& name, int, int,
                                       const std::string&) {
                    onopenitem(name);
                    return true;
                };
                // The index stores no texts or pictures of its own; it asks for them row by row,
                // so a repaint is enough to show a changed caption or icon. The callbacks hold
                // this object, so they must not be called once it is gone.
                index->onitemtext = [this](tvirtualbaselist*, int line, std::string& text) { itemcaption(line, text); };
                index->onrowicon = [this](tvirtualcontrol*, int line, int& cell, tvirtualimage*& image) {
                    itemimage(line, cell, image);
                };
            }
            split->secondpane->oncontext = rightclick;
            split->secondpane->placement = placerow;
            pages = split->secondpane->tabs();
            if (pages != nullptr) {
                if (pages->bar != nullptr) pages->bar->setvisible(false);
                pages->hinttext = tolvex::hinttext("Right click for menu");
                pages->oncontext = rightclick;
            }
        }
        acceptsdrops = 1;
        shownavigation(true);
        settimer(100);
    } catch (...) {
        swallowed();
    }
}

tpageviewers* tpageviewers::create(tvirtualform* form, const std::string& icon, const std::string& caption) {
    return tvirtualcontrol::create<tpageviewers>(form, icon, caption);
}

// The body runs before the members are destroyed, so the strip and the captions still exist while
// the controls are taken down. Exceptions are held back because one leaving a destructor would end
// the program.
tpageviewers::~tpageviewers() {
    try {
        // The inner page set frees the viewers; the index must not paint from a freed strip.
        teardown();
        if (index != nullptr) index->onrowicon = nullptr;
    } catch (...) {
        swallowed();
    }
}

// Ids start again at 1 after the largest value, leaving out 0, which marks a free slot. The loop
// ends because the slots can hold no more than pagelimit ids at once.
int32_t tpageviewers::nextid() {
    // After a wrap an id still held by an open page is passed over, so no two pages share one.
    do
        tabidcounter = tabidcounter == std::numeric_limits<int32_t>::max() ? 1 : tabidcounter + 1;
    while (slotof(tabidcounter) >= 0);
    return tabidcounter;
}

// Returns the new id, not the slot's position. With slotids 4, 0, 6 and the counter at 6, the
// middle slot becomes 7 and 7 is returned; slotof(7) then finds position 1. When no slot is free
// the answer is -1.
int32_t tpageviewers::allocslot() {
    for (size_t k = 0; k < slotids.size(); ++k)
        if (slotids[k] == 0) return slotids[k] = nextid();
    return -1;
}

int tpageviewers::slotof(int32_t id) const {
    // Without this test an id of 0 would match the first free slot. It also catches the -1 that
    // allocslot gives when it finds no room.
    if (id <= 0) return -1;
    for (size_t k = 0; k < slotids.size(); ++k)
        if (slotids[k] == id) return static_cast<int>(k);
    return -1;
}

// Opens a page at the end of the set. It refuses without touching anything when the limit is
// reached, and openlines relies on that answer to stop.
bool tpageviewers::newpage(const std::string& address, bool select) {
    if (pages == nullptr || form == nullptr || dying || pagecount() >= pagelimit) return false;
    tpageviewer* viewer = nullptr;
    try {
        // Held while the page is only half built; the catch branch lifts it again, so a failure
        // does not leave the display frozen.
        freezetree(this, true);
        viewer = tvirtualcontrol::create<tpageviewer>(form);
        if (viewer != nullptr) {
            viewer->tabhost = this;
            // The viewer keeps the id, not the position, so slotof is needed wherever its caption
            // or icon is looked up.
            viewer->tabindex = allocslot();
            viewer->settingsnotify(3);
            // Raised by hand so that the refreshindex below fills the slot, which may still hold
            // the icon of an earlier page.
            viewer->tabcaptionchanged = viewer->tabiconchanged = true;
            viewer->offerbookmarks = offerbookmarks ? 1 : 0;
            viewer->offerexplore = 0;
            viewer->layouttoolbar();
            int slot = -1;
            pages->addpage("", "", slot, viewer, tvirtualpages::kindpage, "");
            // The page set did not take the viewer, so its slot is given back and the viewer freed
            // here; otherwise the slot would stay taken for good.
            if (slot < 0) {
                const int s = slotof(viewer->tabindex);
                if (s >= 0) slotids[static_cast<size_t>(s)] = 0;
                tvirtualcontrol* c = viewer;
                freecontrol(c);
                viewer = nullptr;
            }
        }
        freezetree(this, false);
        if (viewer == nullptr) return false;
        refreshindex();
        // New pages are appended, so the last line is the one just made.
        if (select) selectentry(pagecount() - 1);
        relayout(true);
        // Comes last, once the viewer has its slot, its place in the set and its layout.
        if (!address.empty()) viewer->navigate(address);
        return true;
    } catch (...) {
        swallowed();
        freezetree(this, false);
        return viewer != nullptr;
    }
}

// Null when there is no page set or the page is not a viewer, so callers test the result even
// inside a loop over pagecount.
tpageviewer* tpageviewers::viewerat(int i) const {
    return pages != nullptr ? dynamic_cast<tpageviewer*>(pages->page(i)) : nullptr;
}

tpageviewer* tpageviewers::currentviewer() const {
    return pages != nullptr ? viewerat(pages->current) : nullptr;
}

int tpageviewers::pagecount() const {
    return pages != nullptr ? pages->count() : 0;
}

// Answers -1 when the set's current number does not belong to an existing page, for instance when
// none is open.
int tpageviewers::currentindex() const {
    return pages != nullptr && pages->hasslot(pages->current) ? pages->current : -1;
}

// Keeps the index and the page set on the same line. A line out of range is ignored, which lets
// callers step past either end without checking.
void tpageviewers::selectentry(int line) {
    if (index == nullptr || pages == nullptr || line < 0 || line >= pagecount()) return;
    index->setitemindex(line);
    // The set is switched only on a real change, so selecting the line already shown does no extra
    // work.
    if (pages->current != line) pages->setpageindex(line);
}

// Closes the page shown, asking first when confirm is set; closeall passes false to skip the
// question.
void tpageviewers::closecurrent(bool confirm) {
    try {
        tpageviewer* viewer = currentviewer();
        if (viewer == nullptr) return;
        if (confirm) {
            std::string title, address;
            viewer->titleoruntitled(title);
            viewer->currentaddress(address);
            const std::string text = escapemarkup("Confirm close page") + "...\r\n\r\n" + captiontext("title") + ": " +
                                     title + "\r\n" + captiontext("address") + ": " + address;
            if (!messagehook()->askquery(text)) return;
            // The question ran a loop of its own: the page may be gone.
            if (currentviewer() != viewer) return;
        }
        // The slot is released while the viewer, which holds the id, is still there to be read.
        // The caption goes with it, so a later page in this slot does not start with the old
        // title.
        const int slot = slotof(viewer->tabindex);
        if (slot >= 0) {
            slotids[static_cast<size_t>(slot)] = 0;
            captions[static_cast<size_t>(slot)].clear();
        }
        // The set leaves the tab button in its hidden bar; it goes with its page.
        tvirtualcontrol* button = viewer->tabbutton;
        pages->removepage(pages->current);
        freecontrol(button);
        // The index is not updated here; the flag leaves that to the next tick, so closing many
        // pages in a row costs one refresh.
        indexchanged = true;
    } catch (...) {
        swallowed();
    }
}

// The one way in for dropped items, whether they land on the index or on the page itself. A link
// file is first replaced by the address it holds.
void tpageviewers::onopenitem(const std::string& name) {
    try {
        std::string target = name;
        tmisc::resolveurlfile(target);
        newpage(target, true);
    } catch (...) {
        swallowed();
    }
}

// Reports the drop as handled even when no page could be opened, for example at the page limit.
bool tpageviewers::dropfile(tvirtualform*, const std::string& filename, int, int, const std::string&) {
    onopenitem(filename);
    return true;
}

// Copies captions and icons from the viewers that raised a flag into their slots, then fits the
// row count. Calling it with nothing changed is cheap, since unflagged viewers are skipped.
void tpageviewers::refreshindex() {
    try {
        for (int i = 0; i < pagecount(); ++i) {
            tpageviewer* v = viewerat(i);
            if (v == nullptr || (!v->tabcaptionchanged && !v->tabiconchanged)) continue;
            const int slot = slotof(v->tabindex);
            if (slot < 0) continue;
            if (v->tabcaptionchanged) captions[static_cast<size_t>(slot)] = v->tabcaption;
            if (v->tabiconchanged && iconstrip != nullptr) {
                std::string picture, error;
                tepthumbnail(v->tabicon.empty() ? v->defaulticon : v->tabicon, "", iconside, iconside, picture);
                tbitmapenhanced icon;
                // Slot 2 covers the columns from 2 * iconside to 3 * iconside - 1; the rectangle
                // below includes its right and bottom edges, hence the - 1.
                const int x = slot * iconside;
                // The cell is wiped first, so that when the new picture is empty or cannot be
                // loaded it stays white instead of showing the former icon.
                fillrect24(iconstrip.get(), {x, 0, x + iconside - 1, iconside - 1}, 0xFFFFFF);
                // The no-colour key skips no pixel: the cell takes the icon whole.
                if (!picture.empty() && loadimage(&icon, picture, error))
                    drawtransparent(x, 0, iconstrip.get(), &icon, clnone);
            }
            // Lowered even when the icon could not be loaded; otherwise tick would try the same
            // picture again on each run.
            v->tabcaptionchanged = v->tabiconchanged = false;
        }
        if (index != nullptr && index->count != pagecount()) index->setcount(pagecount());
    } catch (...) {
        swallowed();
    }
}

// The row number is not the slot number. With pages in slots 0, 1 and 2, closing the first makes
// row 0 show slot 1, and the next new page takes slot 0 but appears in the last row. The lookup
// therefore goes from row to viewer to id to slot.
void tpageviewers::itemcaption(int line, std::string& text) const {
    text.clear();
    const tpageviewer* v = viewerat(line);
    const int slot = v != nullptr ? slotof(v->tabindex) : -1;
    if (slot >= 0) text = captions[static_cast<size_t>(slot)];
    if (text.empty()) text = untitledcaption;
}

void tpageviewers::itemimage(int line, int& cell, tvirtualimage*& image) const {
    const tpageviewer* v = viewerat(line);
    const int slot = v != nullptr ? slotof(v->tabindex) : -1;
    // A row without a slot falls back to cell 0, so that the number stays inside the strip.
    cell = std::max(slot, 0);
    image = iconlist.get();
}

// Does the work that the other methods and the viewers leave behind in flags, and brings the page
// set in line with the index.
void tpageviewers::tick() {
    if (dying || pages == nullptr || index == nullptr) return;
    try {
        const int n = pagecount();
        // With pages open some row is always to be selected, so the first is taken when there is
        // none, as after the first page was opened without selecting it.
        if (n > 0 && index->itemindex() < 0) index->setitemindex(0);
        const int selected = index->itemindex();
        // The index leads: a click on a row changes only its selection, and here the page set
        // follows. The upper bound matters because the row count can lag behind after a page was
        // closed.
        if (selected >= 0 && selected < n && selected != pages->current) selectentry(selected);
        if (indexchanged) {
            indexchanged = false;
            refreshindex();
            index->invalidate();
        } else {
            // The viewers mark the host when they hand it a new caption or icon.
            for (int i = 0; i < n; ++i)
                if (tpageviewer* v = viewerat(i); v != nullptr && (v->tabcaptionchanged || v->tabiconchanged)) {
                    // One call handles each flagged viewer, so the loop ends at the first one
                    // found.
                    refreshindex();
                    index->invalidate();
                    break;
                }
        }
        const int64_t now = tickms();
        // The toolbar states are worked out less often than tick runs, since that looks at the
        // clipboard and the loading state of the pages.
        if (now >= nextstaterefresh) {
            nextstaterefresh = now + staterefresh;
            updatestates();
        }
    } catch (...) {
        swallowed();
    }
}

void tpageviewers::updatestates() {
    try {
        const int n = pagecount();
        const bool room = n < pagelimit;
        const int selected = index != nullptr ? index->itemindex() : -1;
        bool loading = false;
        for (int i = 0; i < n && !loading; ++i)
            if (const tpageviewer* v = viewerat(i)) loading = v->loading;
        // Sets a control only when its state differs, so the regular calls leave unchanged links
        // alone, and it passes over links that were not created.
        const auto enable = [](tvirtualcontrol* c, bool on) {
            if (c != nullptr && (c->enabled != 0) != on) c->setenabled(on);
        };
        enable(newlink, room);
        enable(closelink, n > 0);
        enable(pastelink, room && plat::win::hasclipboardtext());
        enable(previouslink, selected > 0);
        // With three pages and row 2 selected, 2 < 2 fails and the link goes grey; with nothing
        // selected it is off too.
        enable(nextlink, selected >= 0 && selected < n - 1);
        if (tabbutton != nullptr && tabbutton->isglyphanimating() != loading) tabbutton->setglyphanimating(loading);
    } catch (...) {
        swallowed();
    }
}

// The panel is hidden by giving it 0 percent of the split, so it keeps its contents. The focus
// moves to the index when it appears and to the current viewer when it goes, so that it does not
// stay in a pane that can't be seen.
void tpageviewers::shownavigation(bool show) {
    navigationon = show;
    if (split != nullptr) split->setsplitpercent(show ? indexwidth : 0);
    if (form == nullptr) return;
    tvirtualcontrol* focus = show ? static_cast<tvirtualcontrol*>(index) : currentviewer();
    if (focus != nullptr && focus->isshowing()) form->setfocuscontrol(focus);
}

// Opens one page per line and returns how many were opened. Blank lines open nothing but count
// towards maxlines: "a", an empty line and "b" with a limit of 2 open just "a". With select set,
// each page is selected in turn and the last one stays in front.
int tpageviewers::openlines(const std::string& text, size_t maxlines, bool select) {
    int opened = 0;
    size_t from = 0;
    for (size_t line = 0; line < maxlines && from < text.size(); ++line) {
        size_t to = text.find('\n', from);
        if (to == std::string::npos) to = text.size();
        const std::string address = trimmedline(text, from, to);
        // When the last line has no line end, this goes one past the text and the loop condition
        // ends the run.
        from = to + 1;
        if (address.empty()) continue;
        // A refusal mostly means that the page limit is reached, so the remaining lines are not
        // tried.
        if (!newpage(address, select)) break;
        ++opened;
    }
    return opened;
}

void tpageviewers::onlinkclick(tobjectex* sender) {
    if (dying || sender == nullptr) return;
    try {
        const int selected = index != nullptr ? index->itemindex() : -1;
        std::string text;
        if (sender == newlink) {
            newpage("", true);
        } else if (sender == previouslink || sender == nextlink) {
            // Only the step back is clamped; a step past the last page is dropped by selectentry.
            // With nothing selected both links lead to the first page.
            const int to = sender == previouslink ? std::max(selected - 1, 0) : selected + 1;
            selectentry(to);
            // Called at once so the two arrows match the new position without waiting for the next
            // timed refresh.
            updatestates();
        } else if (sender == navigationlink) {
            shownavigation(!navigationon);
        } else if (sender == fullscreenlink) {
            // Only flips the request between 0 and 1 in the shared object; the window is not
            // resized here.
            if (tpg* pg = getpg()) pg->fullscreenrequest = pg->fullscreenrequest != 0 ? 0 : 1;
        } else if (sender == pastelink) {
            // The limit ends the run, so every line may be tried.
            if (plat::win::getclipboardtext(text)) openlines(text, std::string::npos, true);
        } else if (sender == closelink) {
            closecurrent(true);
        } else if (sender == menulink) {
            pagemenu();
        }
    } catch (...) {
        swallowed();
    }
}

void tpageviewers::onrightclick(tobjectex*) {
    pagemenu();
}

// Only builds the list. The numbers are the tags that pagemenuaction switches on, so an entry
// added or renumbered here needs the matching case there.
void tpageviewers::pagemenuentries(std::vector<tpageviewer::tmenuentry>& out) {
    out.clear();
    const int n = pagecount();
    bool loading = false;
    for (int i = 0; i < n && !loading; ++i)
        if (const tpageviewer* v = viewerat(i)) loading = v->loading;
    const bool cliptext = plat::win::hasclipboardtext();
    // Only a service already made can know a node: asking must not start one.
    auto* tools = dynamic_cast<ttools*>(toolsslot);
    tpageviewer::addmenuseparator(out);
    if (tools != nullptr && !tools->lsmurl().empty())
        tpageviewer::addmenuentry(out, "local services map", 853, "Show Local Services Map page");
    if (offerbookmarks) tpageviewer::addmenuentry(out, "bookmarks...", 890, "Show Bookmarks");
    tpageviewer::addmenuseparator(out);
    tpageviewer::addmenuentry(out, "copy url", 801, "Copy page url", n > 0);
    tpageviewer::addmenuentry(out, "copy all urls", 802, "Copy all page urls", n > 0);
    // Depends on the clipboard alone, not on free room; at the page limit newpage refuses and
    // nothing is opened.
    tpageviewer::addmenuentry(out, "paste urls", 803, "Paste and open all urls", cliptext);
    tpageviewer::addmenuseparator(out);
    tpageviewer::addmenuentry(out, "reload all...", 870, "Reload all pages", n > 0);
    tpageviewer::addmenuentry(out, "stop all...", 871, "Stop all pages", loading);
    tpageviewer::addmenuentry(out, "close all...", 900, "Close all pages", n > 0);
    tpageviewer::addmenuentry(out, "proxy...", 880, "Proxy settings");
}

// Collects the entries, shows them and carries out the choice; a tag of 0 means that nothing was
// picked. When pickmenu is set it makes the choice in place of the popup.
void tpageviewers::pagemenu() {
    // A menu still on screen keeps pagepop filled, so a second request is ignored while it is
    // open.
    if (pagepop != nullptr || form == nullptr) return;
    try {
        std::vector<tpageviewer::tmenuentry> entries;
        pagemenuentries(entries);
        const int32_t tag = pickmenu ? pickmenu(entries) : tpageviewer::popmenuentries(form, entries, pagepop);
        // Cleared before the action runs, and in the catch branch too; a pointer left here would
        // block the menu from then on.
        pagepop = nullptr;
        if (tag != 0) pagemenuaction(tag);
    } catch (...) {
        swallowed();
        pagepop = nullptr;
    }
}

// Hides the set while the pages go, so they are not shown one after another on the way out.
void tpageviewers::closeall() {
    if (pages == nullptr) return;
    pages->setvisible(false);
    // The count limits the loop because closecurrent swallows its errors: if a page could not be
    // removed, waiting for pagecount to reach 0 alone would never end.
    for (int i = 0; i < maxpages && pagecount() > 0; ++i)
        closecurrent(false);
    pages->setvisible(true);
}

void tpageviewers::pagemenuaction(int32_t tag) {
    std::string text;
    tpageviewer* current = currentviewer();
    const int n = pagecount();
    switch (tag) {
    case 853:
        // The service and its address are asked for again, since either may have changed while the
        // menu was open.
        if (auto* tools = dynamic_cast<ttools*>(toolsslot)) {
            const std::string url = tools->lsmurl();
            if (!url.empty()) newpage(url, true);
        }
        break;
    case 890:
        showbookmarks(this, this);
        break;
    case 801:
        if (current != nullptr) {
            current->currentaddress(text);
            plat::win::setclipboardtext(text);
        }
        break;
    case 802: {
        // Each address ends with its own CRLF, the last one included, which suits openlines when
        // the list is pasted back.
        for (int i = 0; i < n; ++i)
            if (const tpageviewer* v = viewerat(i)) {
                std::string address;
                v->currentaddress(address);
                text += address + "\r\n";
            }
        if (!plat::win::setclipboardtext(text)) messagehook()->showerror("Task failed");
        break;
    }
    case 803:
        // Opens the pages in the background and looks at no more than maxpages lines, blank ones
        // included, whereas the toolbar's paste link selects each page and has no line limit.
        if (plat::win::getclipboardtext(text)) openlines(text, maxpages, false);
        break;
    case 870:
        if (messagehook()->askquery(escapemarkup("Reload all pages") + "?"))
            for (int i = 0; i < pagecount(); ++i)
                if (tpageviewer* v = viewerat(i)) v->reloadpage();
        break;
    case 871:
        if (messagehook()->askquery(escapemarkup("Stop all pages") + "?"))
            for (int i = 0; i < pagecount(); ++i)
                if (tpageviewer* v = viewerat(i)) v->stop();
        break;
    case 900:
        if (messagehook()->askquery(escapemarkup("Close all pages") + "?")) closeall();
        break;
    case 880:
        showproxysettings(this);
        break;
    default:
        break;
    }
}

} // namespace tolvex
