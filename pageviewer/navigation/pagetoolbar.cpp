// The viewer's toolbar row, its address strip, the file-name bar of the file dialogs and the
// source view: making them, their clicks, their enabled states and what a tabbed host shows.
#include "pageviewer/viewer/pageviewer.h"

#include "core/diag/messages.h"
#include "core/diag/swallowed.h"
#include "core/general/parseurl.h"
#include "core/general/shellopen.h"
#include "core/general/textcodecs.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/services/pagewindows.h"
#include "core/services/proxysettings.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/timers/tickclock.h"
#include "imaging/formats/tepwriter.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/look/appearance.h"
#include "toolkit/text/virtualbasetext.h"

#include <algorithm>

namespace tolvex {

namespace {

constexpr const char* addresshint =
    "Address of current page | Type an address and press \"Enter\" to view page";

} // namespace

// Each group of controls is made only if its parent was, so on a failure or without a form some
// pointers stay unset. That is why the other methods test a control before using it. The buttons
// and the address edit share one handler, buttonclick(), which tells them apart by pointer.
void tpageviewer::maketoolbar() {
    if (form == nullptr) return;
    const tnotifyevent onclick = notifyof<&tpageviewer::buttonclick>(this);
    // A part of the viewer placed by its own layout, not by the flow.
    auto part = [this](tvirtualcontrol* c) {
        if (c == nullptr) return c;
        c->placement = placenone;
        c->setvisible(false);
        return c;
    };
    // A missing grid yields a null button instead of a call through a null pointer. An empty
    // caption skips captiontext() and leaves a button with an icon alone.
    auto link = [&](tvirtualcontrol* grid, const char* caption, const char* icon, const char* hint) {
        if (grid == nullptr) return static_cast<tvirtualbutton*>(nullptr);
        tvirtualcontrol* c = grid->addlinkleft(*caption != 0 ? captiontext(caption) : std::string(),
                                               builtinicon(icon), onclick, tolvex::hinttext(hint));
        // Gives null if the grid returned some other kind of control, so a button field holds a
        // real button or nothing.
        return dynamic_cast<tvirtualbutton*>(c);
    };
    auto text = [](tvirtualcontrol* c) { return dynamic_cast<tvirtualbasetext*>(c); };

    namebar = part(form->addcontrol("page", "", "", "", placenone, this, {}));
    if (namebar != nullptr) {
        namebar->border = 0;
        namebar->heightmode = 9;
        namelabel = form->addcontrol("label", captiontext("name"), "", "", placeleft, namebar, {});
        nameedit = text(form->addcontrol("edit", "", "", tolvex::hinttext("Name of file"), placeleft, namebar, {}));
        // The edit takes the width the labels and the format list leave over in the row.
        if (nameedit != nullptr) nameedit->fillline = 1;
        filterslabel = form->addcontrol("label", captiontext("filters"), "", "", placeleft, namebar, {});
        formatlist = form->addcontrol("dropliststatic", "", "", 
                                      tolvex::hinttext("Current file format | Click for a list of supported file formats"),
                                      placeleft, namebar, {});
    }

    // The buttons are made here whatever the settings say; showtoolbarbuttons() later decides
    // which of them are seen, and updatetoolbar() which are enabled.
    toolbar = part(form->addcontrol("page", "", "", "", placenone, this, {}));
    if (toolbar != nullptr) {
        toolbar->border = 0;
        toolbar->heightmode = 9;
        tvirtualcontrol* pages = form->addcontrol("titlegrid", "", "", "", placerow, toolbar, {});
        tvirtualcontrol* views = form->addcontrol("titlegrid", "", "", "", placerow, toolbar, {});
        backbutton = link(pages, "", "*undo*", "Previous page");
        forwardbutton = link(pages, "", "*redo*", "Next page");
        homebutton = link(pages, "home", "*home*", "Home");
        indexbutton = link(pages, "index", "*info*", "Index | List available files");
        fullscreenbutton = link(pages, "full screen", "*desktop*", "Full screen");
        pastebutton = link(pages, "paste", "*paste*", "Page url and go");
        proxybutton = link(pages, "proxy", "*settings*", "Proxy settings");
        bookmarksbutton = link(pages, "bookmarks", "*bookmarks*", "Show Bookmarks");
        favbutton = link(views, "fav", "*fav*", "Favourite folders");
        upbutton = link(views, "up", "*upone*", "Up one folder");
        newfolderbutton = link(views, "new folder", "*new*", "Create new folder");
        explorebutton = link(views, "explore", "*open*", "Explore folder");
        sourcebutton = link(views, "source", "*filehtm*", "View source code");
        findbutton = link(views, "find", "*find*", "Find text");
        pagemenubutton = link(views, "page", "*options*", "Show page menu");
        menubutton = link(views, "menu", "*nav*", "Show menu");

        addressbar = form->addcontrol("title", "", "", "", placerow, toolbar, {});
        if (addressbar != nullptr) {
            addressbar->heightmode = 9;
            stopbutton = link(addressbar, "", "*stop*", "Stop page load");
            gobutton = link(addressbar, "", "*play*", "Load page");
            // The strip holds the icon and the edit together, so that they can fill the space
            // beside the stop and go buttons as one part.
            tvirtualcontrol* strip = form->addcontrol("page", "", "", "", placeleft, addressbar, {});
            if (strip != nullptr) {
                strip->border = 0;
                strip->fillline = 1;
                strip->heightmode = 9;
                iconbutton = link(strip, "", "*web*", "Show menu");
                addressedit = text(form->addcontrol("edit", "", "", tolvex::hinttext(addresshint), placeleft, strip, {}));
                if (addressedit != nullptr) {
                    addressedit->fillline = 1;
                    // Enter arrives at buttonclick() with the edit as sender, where it is treated
                    // like the go button.
                    addressedit->onenter = onclick;
                }
            }
        }
    }

    sourceview = text(part(form->addcontrol("text", "", "", "", placenone, this, {})));
    if (sourceview != nullptr) sourceview->readonly = true;
    // Set even when there is no icon button, because resetpageicon() and updatetab() fall back on
    // it.
    defaulticon = builtinicon("*web*");
    if (iconbutton != nullptr) iconbutton->setglyph(defaulticon);
}

// Without an address edit the text is empty, so callers need not know whether the toolbar was
// made.
std::string tpageviewer::addressedittext() const {
    return addressedit != nullptr ? addressedit->gettext() : std::string();
}

void tpageviewer::setaddresstext(const std::string& text) {
    if (addressedit != nullptr) addressedit->settext(text);
}

// An unchanged colour returns early and causes no repaint. The colour is set on the edit, the icon
// and the bar, and one invalidate() of the bar follows once all of them have it.
void tpageviewer::showaddresscolor(tcolor color) {
    if (color == addresscolor) return;
    addresscolor = color;
    for (tvirtualcontrol* c : {static_cast<tvirtualcontrol*>(addressedit), static_cast<tvirtualcontrol*>(iconbutton), addressbar})
        if (c != nullptr) c->ownbackground = color;
    if (addressbar != nullptr) addressbar->invalidate();
}

// Switches between the page and its source. The text is handed to the view in both directions, so
// the view holds the current source even while it is off.
void tpageviewer::showsource(bool on) {
    try {
        sourceon = on;
        if (sourcebutton != nullptr) {
            sourcebutton->setdown(on);
            sourcebutton->setglyphanimating(on);
        }
        if (sourceview != nullptr) sourceview->settext(source);
        // A viewer that is not showing keeps just the new state in sourceon; the parts are not
        // switched or laid out here. When it shows, the parts are switched before the layout that
        // places them.
        if (isshowing()) {
            showparts();
            layout();
            relayout(true);
        }
    } catch (...) {
        swallowed();
    }
}

// "." and ".." are refused because they name the folder itself and its parent rather than a new
// one. The test is made on the cleaned name, so an answer that cleaning reduces to nothing fails
// as well. out is filled even when the result is false.
bool tpageviewer::newfoldername(const std::string& answer, std::string& out) {
    out = safefilename(answer, false);
    return !out.empty() && out != "." && out != "..";
}

void tpageviewer::newfolder() {
    std::string answer;
    // A cancelled question ends the method without a message; a bad name, in contrast, is
    // reported.
    if (!inputtext(answer, captiontext("new folder"), "Type name for folder", "", "")) return;
    std::string name;
    if (!newfoldername(answer, name)) {
        messagehook()->showerror("Bad Name");
        return;
    }
    std::string folder;
    currentfolderpath(folder);
    // The two texts are joined with nothing between them, so this relies on currentfolderpath()
    // ending its result with a separator: "c:/a/" and "new" give "c:/a/new".
    createfolders(folder + name);
    navigate(folder + name + "\\");
}

// Finds the control by comparing pointers. A button that was never made is null and cannot match,
// because a null sender has already been turned away. A viewer that is being destroyed ignores
// clicks.
void tpageviewer::buttonclick(tobjectex* sender) {
    if (dying || sender == nullptr) return;
    setmodal(true);
    try {
        // Noted before the action is chosen, so a click counts as input even if its action then
        // fails or is cancelled.
        lastinput = tickms();
        std::string target;
        if (sender == backbutton) {
            back();
        } else if (sender == forwardbutton) {
            forward();
        } else if (sender == homebutton) {
            navigate(homeaddress);
        } else if (sender == indexbutton) {
            navigate(indexaddress);
        } else if (sender == fullscreenbutton) {
            // Flips a request in the program object; the switch itself is not made here. A second
            // click before the request is met takes it back.
            if (tpg* pg = getpg()) pg->fullscreenrequest = pg->fullscreenrequest != 0 ? 0 : 1;
        } else if (sender == pastebutton) {
            // An empty clipboard, or one without text, leaves both the address strip and the page
            // as they are.
            if (plat::win::getclipboardtext(target) && !target.empty()) {
                setaddresstext(target);
                navigate(target);
            }
        } else if (sender == proxybutton) {
            showproxysettings(this);
        } else if (sender == bookmarksbutton) {
            showbookmarks(this, this);
        } else if (sender == favbutton) {
            // The current folder goes in as the starting value of the choice, and the same
            // variable brings the answer back.
            currentfolderpath(target);
            if (choosefavfolder(this, target)) navigate(target);
        } else if (sender == upbutton) {
            upaddress(target);
            navigate(target);
        } else if (sender == newfolderbutton) {
            newfolder();
        } else if (sender == explorebutton) {
            currentaddress(target);
            shellopen(target, "");
        } else if (sender == sourcebutton) {
            showsource(!sourceon);
        } else if (sender == findbutton) {
            findtext();
        } else if (sender == pagemenubutton) {
            optionsmenu();
        } else if (sender == menubutton || sender == iconbutton) {
            pagemenu();
        } else if (sender == stopbutton) {
            stop();
        } else if (sender == gobutton || sender == addressedit) {
            navigate(addressedittext());
        }
    } catch (...) {
        swallowed();
    }
    // Stands after the catch so that it also runs when an action throws.
    setmodal(false);
}

// Brings the buttons in line with the present page, history and load. It is meant to be called
// repeatedly: it changes no page state, and an exception ends here.
void tpageviewer::updatetoolbar() {
    try {
        if (backbutton != nullptr) backbutton->setenabled(canback());
        if (forwardbutton != nullptr) forwardbutton->setenabled(canforward());
        const int kind = addresskind(currentaddressvalue);
        const bool local = currentaddressvalue != "*/" && kind == 2;
        for (tvirtualbutton* b : {upbutton, newfolderbutton})
            if (b != nullptr && b->visible) b->setenabled(local);
        if (explorebutton != nullptr) explorebutton->setenabled(kind == 2 || kind == 3);
        if (gobutton != nullptr) gobutton->setglyphanimating(loading);
        // isactive() covers a planned refresh as well as a load, so the stop button can be enabled
        // while nothing is loading.
        if (stopbutton != nullptr) stopbutton->setenabled(isactive());
        // The clipboard is asked about only while the paste button is shown.
        if (pastebutton != nullptr && pastebutton->visible) pastebutton->setenabled(plat::win::hasclipboardtext());
        showtoolbarbuttons(false);
        // A load still waiting (to be shown, for quiet input) does nothing yet: the program's
        // icon rests meanwhile.
        if (loading && !loadrequested && !noactivity)
            if (tpg* pg = getpg()) pg->showactivity();
    } catch (...) {
        swallowed();
    }
}

void tpageviewer::resetpageicon() {
    pageicon = defaulticon;
    if (iconbutton != nullptr) iconbutton->setglyph(defaulticon);
}

void tpageviewer::updatetab() {
    if (tabhost == nullptr) return;
    try {
        // The icon text is built in full before it is compared, since tabicon holds the full form
        // too. An empty pageicon, as before the first reset, falls back to the default icon.
        const std::string icon = "anm:t1#" + (pageicon.empty() ? defaulticon : pageicon);
        bool changed = false;
        if (title != tabcaption) {
            tabcaption = title;
            // Caption and icon have separate flags, so the host can tell which one changed. It is
            // invalidated once even if both did, and not at all if neither did.
            tabcaptionchanged = changed = true;
        }
        if (icon != tabicon) {
            tabicon = icon;
            tabiconchanged = changed = true;
        }
        if (changed) tabhost->invalidate();
    } catch (...) {
        swallowed();
    }
}

std::string tpageviewer::pageiconof(const plat::bitmap& image) {
    if (image.empty()) return {};
    // At most the top left 200 by 200 pixels are used, so of a larger picture just that corner
    // reaches the icon.
    const int w = std::min(image.width(), 200), h = std::min(image.height(), 200);
    plat::bitmap icon(20, 20);
    // Takes one source pixel for each icon pixel, without blending. For a width of 200, column 19
    // reads 19 * 200 / 20 = 190; for a width of 16 it reads 15. The division keeps the index below
    // the width, so the image's edge is not passed.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            icon.setpixel(x, y, image.pixel(x * w / 20, y * h / 20));
    std::string out, error;
    // A failed write gives the same empty result as an empty image, and the error text is dropped.
    if (!writetep(&icon, out, error)) return {};
    return out;
}

// The name is resolved in place before it is opened, so a dropped link file leads to its target.
// The result is false in every case, including after a successful navigate().
bool tpageviewer::dropfile(tvirtualform*, const std::string& filename, int, int, const std::string&) {
    try {
        std::string target = filename;
        tmisc::resolveurlfile(target);
        navigate(target);
    } catch (...) {
        swallowed();
    }
    return false;
}

// Only phase 3 matters here, and it just sets a mark; rebuild() is one place that reads it, after
// its layout.
void tpageviewer::settingsnotify(int phase) {
    if (phase == 3) relayoutpending = true;
}

} // namespace tolvex
