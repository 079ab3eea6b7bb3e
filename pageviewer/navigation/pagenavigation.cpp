// Opening pages, the history, scroll positions, the viewer's keys and the toolbar's shown set.
#include "pageviewer/viewer/pageviewer.h"

#include "core/diag/swallowed.h"
#include "core/general/textroutines.h"
#include "core/services/getters.h"
#include "core/services/proxysettings.h"
#include "core/services/shellservices.h"
#include "core/timers/tickclock.h"
#include "pageviewer/commands/commandrule.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtualscrollbar.h"

#include <algorithm>

namespace tolvex {

namespace {

// Full forms without their anchors, compared without regard to case.
bool samepage(const tpageviewer& v, const std::string& a, const std::string& b) {
    std::string pa, pb, fa, fb;
    // The anchors come off before the addresses are completed, so two addresses that differ only
    // in their anchor count as one page.
    v.withoutanchor(a, pa);
    v.withoutanchor(b, pb);
    v.fulladdress(pa, fa);
    v.fulladdress(pb, fb);
    return sametext(fa, fb);
}

} // namespace

// Opens without post data and with direct set, so an address that differs from the shown page only
// by its anchor is loaded again instead of just scrolled to. follow() passes direct as false to
// get the scrolling.
void tpageviewer::navigate(const std::string& address) {
    open(address, "", true, true, true);
}

// Splits the addresses in two: one that starts as a command goes to the resolver and returns here,
// the rest go on to open() and may gain a history entry. An exception on either way ends here and
// does not reach the caller.
void tpageviewer::follow(const std::string& given) {
    try {
        // An anchor alone belongs to the page shown.
        std::string address = given;
        if (!given.empty() && given[0] == '#') joinaddress(given, address);
        std::string normal;
        normaladdress(address, normal);
        if (sametext(normal.substr(0, 5), "*/uc.")) {
            // Commands run through the resolver, and only where the viewer allows them. A
            // command run from another keeps what asked for the first and where its page came from.
            if (allowcommands) {
                const uint8_t trigger = runtrigger, origin = runorigin;
                if (commanddepth == 0) {
                    // A page opened by the owner does not hand the owner's standing to the
                    // commands in it: triggerowner becomes triggerclick here, while other triggers
                    // are kept.
                    runtrigger = opentrigger != triggerowner ? opentrigger : uint8_t(triggerclick);
                    runorigin = pageorigin;
                }
                // The resolver is called for its effect; the text it puts into out is not used.
                std::string out;
                resolve(normal, "", out);
                runtrigger = trigger;
                runorigin = origin;
            }
            // Recorded even where commands are not allowed. The return keeps a command address of
            // this form from reaching open().
            followed = address;
            return;
        }
        open(address, "", true, false, true);
    } catch (...) {
        swallowed();
    }
}

// Prepares a load without performing it: the history is updated, the request fields are filled,
// and loadrequested and loading leave the rest to a later step. link decides whether the anchor is
// used, direct asks for a load even when the page is already shown, and addtohistory set to false
// leaves the list and the position in it as they are.
void tpageviewer::open(const std::string& given, const std::string& request, bool link, bool direct,
                       bool addtohistory) {
    try {
        std::string address;
        canonicaladdress(given, address);
        if (sametext(address, "*/nil")) return;
        // While a command runs, what it opens is judged by the trigger and origin follow() kept
        // for that command, not by the viewer's present ones.
        const uint8_t trigger = commanddepth > 0 ? runtrigger : opentrigger;
        const uint8_t origin = commanddepth > 0 ? runorigin : pageorigin;
        const int code = commandcode(address);
        // A command this page may not run opens nothing at all: no history entry, no notice.
        if (code > 0 && trigger != triggerhistory && !commandallowed(code, trigger, origin, querytext(address)))
            return;
        // Set after the command test, so a refused command does not replace the last followed
        // address.
        followed = given;
        userscrolled = false;
        std::string anchorname;
        anchorof(address, anchorname);
        std::string full;
        fulladdress(address, full);
        if (addtohistory) {
            // history, historyy and historyx run in parallel: an entry's scroll positions sit at
            // its own index, and savedvpos() and savedhpos() rely on that. Every resize and push
            // below is therefore done on all three.
            const int32_t count = int32_t(history.size());
            historypos = count == 0 ? 0 : std::clamp(historypos, 0, count - 1);
            // Opening from the middle of the list drops the entries ahead. With five entries and
            // historypos 1 the list is cut to two, a new address becomes index 2 and historypos
            // ends at 2. The cut is made even when the address equals the current entry.
            if (count > 0 && historypos < count - 1) {
                history.resize(size_t(historypos) + 1);
                historyy.resize(history.size());
                historyx.resize(history.size());
            }
            // An exact comparison that includes case and anchor, unlike samepage(). Two anchors of
            // one page get an entry each, while opening the same full address again adds none.
            if (history.empty() || history[size_t(historypos)] != full) {
                history.push_back(full);
                historyy.push_back(0);
                historyx.push_back(0);
            }
            historypos = int32_t(history.size()) - 1;
        }
        if (link && !direct && !anchorname.empty() && samepage(*this, address, currentaddressvalue)) {
            // An anchor on the page already shown: the next tick only scrolls to it.
            anchor = anchorname;
            loading = true;
            // No load is asked for in this branch, so the shown address changes at once. The other
            // branch leaves currentaddressvalue alone, and address() reports requestaddress while
            // that load waits.
            currentaddressvalue = address;
            requestaddress = address;
            requestpost.clear();
            setaddresstext(full);
        } else {
            requestaddress = address;
            requestpost = request;
            // Kept with the request because the load comes after this call, when the command that
            // asked for it may have ended and runtrigger and runorigin may hold other values.
            requesttrigger = trigger;
            requestorigin = origin;
            anchor = link ? anchorname : "";
            loadrequested = true;
            loading = true;
        }
        ++opencount;
        layouttoolbar();
    } catch (...) {
        swallowed();
    }
}

// The markup is stored first and then opened by an address of its own, so it passes through open()
// like other pages and takes part in the history.
void tpageviewer::showmarkup(const std::string& text) {
    internalmarkup = text;
    internalorigin = origininternal;
    internalplain = false;
    navigate("http://*/internal.html");
}

bool tpageviewer::canback() const {
    return historypos > 0;
}

bool tpageviewer::canforward() const {
    return !history.empty() && historypos < int32_t(history.size()) - 1;
}

// The position moves before openhistory(), which reads the entry at historypos. The toolbar
// follows at once, so the back and forward buttons match the new position.
void tpageviewer::back() {
    if (!canback()) return;
    historypos = std::clamp(historypos - 1, 0, int32_t(history.size()) - 1);
    openhistory();
    updatetoolbar();
}

void tpageviewer::forward() {
    if (!canforward()) return;
    historypos = std::clamp(historypos + 1, 0, int32_t(history.size()) - 1);
    openhistory();
    updatetoolbar();
}

// Moves historypos as well as returning the address, so two calls go back two entries. Nothing is
// loaded here. An empty result means there was no earlier entry, and the position is then
// unchanged.
void tpageviewer::backaddress(std::string& out) {
    out.clear();
    if (!canback()) return;
    historypos = std::clamp(historypos - 1, 0, int32_t(history.size()) - 1);
    out = history[size_t(historypos)];
}

void tpageviewer::forwardaddress(std::string& out) {
    out.clear();
    if (!canforward()) return;
    // canforward() has shown that a next entry exists, so the raised position is still inside the
    // list.
    ++historypos;
    out = history[size_t(historypos)];
}

void tpageviewer::openhistory() {
    if (historypos < 0 || historypos >= int32_t(history.size())) return;
    openhistoryaddress(history[size_t(historypos)]);
}

// Unlike open(), this changes the shown address at once, leaves the history list alone and clears
// the post data, so a page first reached by sending a form is asked for again without that data.
void tpageviewer::openhistoryaddress(const std::string& given) {
    try {
        std::string address;
        canonicaladdress(given, address);
        userscrolled = false;
        // Must be worked out before currentaddressvalue is overwritten below, or the address would
        // be compared with itself. With no current address the answer is false, which leads to a
        // load.
        const bool same = !currentaddressvalue.empty() && samepage(*this, address, currentaddressvalue);
        anchor.clear();
        currentaddressvalue = address;
        requestaddress = address;
        std::string full;
        fulladdress(address, full);
        setaddresstext(full);
        requestpost.clear();
        // Going back or forward shows what was there; it runs no command again.
        requesttrigger = triggerhistory;
        requestorigin = pageorigin;
        // Entries that differ only by anchor share one page: going from "page#b" back to "page#a"
        // asks for the saved scroll position and requests no load.
        if (same)
            restorescroll = true;
        else
            loadrequested = true;
        loading = true;
        ++opencount;
        layouttoolbar();
    } catch (...) {
        swallowed();
    }
}

// A position outside the list gives 0, the top of the page, so callers need no test of their own
// for an empty history.
int32_t tpageviewer::savedvpos() const {
    return historypos >= 0 && historypos < int32_t(historyy.size()) ? historyy[size_t(historypos)] : 0;
}

int32_t tpageviewer::savedhpos() const {
    return historypos >= 0 && historypos < int32_t(historyx.size()) ? historyx[size_t(historypos)] : 0;
}

void tpageviewer::address(std::string& out) const {
    out = loadrequested ? requestaddress : currentaddressvalue;
}

// Leaves a request for the loading code; nothing is ended inside this call.
void tpageviewer::stop() {
    stoprequested = true;
}

std::pair<int32_t, int32_t> tpageviewer::getscrollpos() const {
    return {hscrollpos(), vscrollpos()};
}

// The horizontal position comes first, as in getscrollpos(). The pair waits to be applied, and
// scrolled() withdraws it if the user moves the page before that.
void tpageviewer::setscrollpos(std::pair<int32_t, int32_t> pair) {
    scrollpos = pair;
    scrollposset = true;
}

void tpageviewer::scrolled() {
    if (scrollquiet != 0) return;
    lastinput = tickms();
    const bool dragging = (vscroll != nullptr && vscroll->dragging) || (hscroll != nullptr && hscroll->dragging);
    // While a page loads, the bars can move without the user, so a position is then stored only
    // during a drag or a wheel turn. Otherwise a half-loaded page could overwrite the position
    // remembered for its entry.
    if ((!loading || dragging || wheeldepth != 0) && historypos >= 0 && historypos < int32_t(historyy.size())) {
        historyy[size_t(historypos)] = vscrollpos();
        historyx[size_t(historypos)] = hscrollpos();
        // Both waiting positions are given up, so the page does not jump away from where the user
        // has just put it.
        restorescroll = false;
        scrollposset = false;
        userscrolled = true;
    }
}

// Zero in refreshdue means no refresh is planned. Otherwise the viewer counts as active up to and
// including that tick, even with no load under way.
bool tpageviewer::isactive() const {
    return loading || (refreshdue != 0 && tickms() <= refreshdue);
}

void tpageviewer::printcontent() {
    if (tmisc* misc = getmisc()) misc->printobject(this, this);
}

bool tpageviewer::shortcut(const std::string& key) {
    // A new shortcut needs one more row and no change to the loop. The lambdas capture nothing,
    // which is what lets them be stored as plain function pointers, so each is handed the viewer.
    struct row {
        const char* key;
        bool (*when)(const tpageviewer&);
        bool (*blocked)(const tpageviewer&); // under preset 12
        void (*act)(tpageviewer&);
    };
    static const row rows[] = {
        {"CTRL+X", [](const tpageviewer& v) { return v.printable != 0; },
         [](const tpageviewer& v) { return v.exeprint == 0; }, [](tpageviewer& v) { v.printcontent(); }},
        {"CTRL+H", [](const tpageviewer& v) { return v.offerhome != 0 && v.showtoolbar; },
         [](const tpageviewer&) { return true; }, [](tpageviewer& v) { v.navigate(v.homeaddress); }},
        {"CTRL+F", [](const tpageviewer&) { return true; }, [](const tpageviewer&) { return false; },
         [](tpageviewer& v) { v.findtext(); }},
        {"CTRL+P", [](const tpageviewer& v) { return v.offerproxy != 0; }, [](const tpageviewer&) { return true; },
         [](tpageviewer& v) { showproxysettings(&v); }},
        {"CTRL+I", [](const tpageviewer& v) { return v.canshowproperties(); },
         [](const tpageviewer&) { return true; }, [](tpageviewer& v) { v.showproperties(); }},
        {"CTRL+M", [](const tpageviewer&) { return true; }, [](const tpageviewer&) { return false; },
         [](tpageviewer& v) { v.pagemenu(); }},
    };
    bool handled = false;
    setmodal(true);
    try {
        for (const row& r : rows) {
            if (!sametext(key, r.key) || !r.when(*this)) continue;
            // A blocked key ends the search as not handled, and lastinput stays untouched. Under
            // preset 12 CTRL+P is blocked outright, CTRL+F is not, and CTRL+X is blocked while
            // exeprint is 0.
            if (preset == 12 && r.blocked(*this)) break;
            r.act(*this);
            handled = true;
            break;
        }
    } catch (...) {
        swallowed();
    }
    // Reached after an exception too, since the catch above does not leave the method; the modal
    // state set before the search is thus taken back.
    setmodal(false);
    if (handled) lastinput = tickms();
    return handled;
}

void tpageviewer::showtoolbarbuttons(bool forced) {
    try {
        // Matched with controls below by position alone. A button added to one list must be added
        // to the other at the same index.
        const bool shown[] = {
            offerfullscreen != 0,                                       // fullscreenbutton
            offerhome != 0,                                             // homebutton
            offerindex != 0 && !indexaddress.empty(),                   // indexbutton
            offersource != 0 && openall,                                // sourcebutton
            openall,                                                    // menubutton
            offerbookmarks != 0,                                        // bookmarksbutton
            openall && offerpaste != 0,                                 // pastebutton
            offeraddress != 0 && openall,                               // addressbar
            openall,                                                    // pagemenubutton
            offernewfolder != 0 && listfolders,                         // newfolderbutton
            offerexplore != 0,                                          // explorebutton
            offerfavourites != 0 || (offerbookmarks != 0 && offeraddress != 0), // favbutton
            offeraddress != 0 || offerexplore != 0 || offernewfolder != 0,      // upbutton
            openall && tabhost == nullptr && offerproxy != 0,                   // proxybutton
        };
        tvirtualcontrol* const controls[] = {fullscreenbutton, homebutton, indexbutton, sourcebutton, menubutton,
                                             bookmarksbutton, pastebutton, addressbar, pagemenubutton,
                                             newfolderbutton, explorebutton, favbutton, upbutton, proxybutton};
        std::string sig;
        for (size_t i = 0; i < std::size(shown); ++i) {
            // One digit for each button, written even where the control was not made, so the
            // signature depends on the settings and not on which controls exist.
            sig += shown[i] ? '1' : '0';
            if (controls[i] != nullptr) controls[i]->setvisible(shown[i]);
        }
        const bool changed = sig != toolbarsig;
        toolbarsig = sig;
        // updatetoolbar() comes here on each of its runs with forced false; comparing signatures
        // keeps it from laying out the parts again when no button appeared or went away.
        if (changed || forced) relayparts();
    } catch (...) {
        swallowed();
    }
}

// Cuts after the separator before the last one. "c:/a/b/" has its last separator at 6 and the one
// before at 4, which gives "c:/a/". For "c:/" there is no earlier separator, and the result is
// "*".
void tpageviewer::upaddress(std::string& out) const {
    std::string full;
    fulladdress(currentaddressvalue, full);
    const size_t last = full.find_last_of("/\\");
    const size_t cut = last == std::string::npos || last == 0 ? std::string::npos : full.find_last_of("/\\", last - 1);
    out = cut == std::string::npos ? "*" : full.substr(0, cut + 1);
}

} // namespace tolvex
