/*
 * Gives tool pages their common frame. begintoolpage comes first: it records the storage slot and
 * finds the page set that addtab needs, and maketoolbar makes the row that buttons and separators
 * use by default. makeviewer embeds a page viewer whose commands come back through oncommand. The
 * page's state travels as text through one slot, written in settings phase 1 and read in phase 2.
 * The building steps swallow exceptions, so callers must expect null results.
 */
#include "tools/pages/toolpage.h"

#include "core/containers/tdynamictext.h"
#include "core/diag/messages.h"
#include "core/diag/swallowed.h"
#include "core/general/freeobj.h"
#include "core/general/numbertexts.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/native/lanaddress.h"
#include "core/services/getters.h"
#include "core/services/misc.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/startup/shutdown.h"
#include "pageviewer/viewer/pageviewer.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/menus/menus.h"
#include "toolkit/pages/virtualpages.h"
#include "toolkit/popups/popmenu.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace tolvex {

ttoolpage::ttoolpage(tvirtualform* owner) : tvirtualpage(owner) {}

ttoolpage::~ttoolpage() {
    try {
        teardown();
        // The callback captures this page, so it is taken off before the page is gone; the viewer
        // is not freed here.
        if (viewer != nullptr) viewer->oncommand = nullptr;
        freeobj(popmenu);
    } catch (...) {
        swallowed();
    }
}

// The layout fields, slot and state flag are set before anything can fail. A negative slot means
// no storage, and readstate and writestate then return false.
tvirtualpages* ttoolpage::begintoolpage(int slot, slotcheck check, bool statetext) {
    placement = placerow;
    fillheight = 1;
    sysptr = slot;
    hasstate = statetext;
    try {
        // Declares the slot as text, the form in which readstate and writestate use it.
        if (statetext && slot >= 0)
            if (tvirtualstorage* store = getstorage()) store->settype(slot, tvirtualstorage::typetext);
        formpages = form != nullptr ? dynamic_cast<tvirtualpages*>(form->pageset) : nullptr;
        if (formpages == nullptr) showerror("Invalid control");
        // A negative slot passes silently only with noslot; the other checks report it, and
        // stopprogram also stops the program.
        if (slot < 0 && check != slotcheck::noslot) {
            if (check == slotcheck::stopprogram) {
                errorbox("Invalid sysptr");
                fatalstop();
            }
            showerror(check == slotcheck::indexoutofrange ? captiontext("Index out of range") : "Invalid sysptr");
        }
    } catch (...) {
        swallowed();
    }
    return formpages;
}

void ttoolpage::addtab(const std::string& caption, const std::string& icon, const std::string& defaultcaption,
                       const std::string& hint, const std::string& builtinicon) {
    try {
        if (formpages == nullptr) return;
        // The caller's icon wins, then the built-in one, then the program's own.
        const std::string glyph = !icon.empty() ? icon : !builtinicon.empty() ? builtinicon : programicon;
        int index = -1;
        formpages->addpage(caption.empty() ? captiontext(defaultcaption) : caption, glyph, index, this,
                           tvirtualpages::kindpage, tolvex::hinttext(hint));
    } catch (...) {
        swallowed();
    }
}

tvirtualcontrol* ttoolpage::maketoolbar() {
    try {
        toolbar = addchild("titlegrid", "", {}, placerow, tolvex::hinttext("Toolbar"));
        if (toolbar != nullptr) {
            toolbar->border = 0;
            toolbar->setstandardcolors(false);
        }
    } catch (...) {
        swallowed();
    }
    return toolbar;
}

// Without a row the button goes to the toolbar, so maketoolbar must have run or the result is
// null. Clicks arrive at the virtual onbutton, where the page tells its buttons apart by the
// sender.
tvirtuallink* ttoolpage::addtoolbutton(const std::string& caption, const std::string& glyph, const std::string& hint,
                                       tvirtualcontrol* row) {
    try {
        tvirtualcontrol* into = row != nullptr ? row : toolbar;
        if (into == nullptr) return nullptr;
        return dynamic_cast<tvirtuallink*>(into->addlinkleft(caption.empty() ? std::string() : captiontext(caption),
                                                             glyph, notifyof<&ttoolpage::onbutton>(this),
                                                             tolvex::hinttext(hint)));
    } catch (...) {
        swallowed();
        return nullptr;
    }
}

tvirtualcontrol* ttoolpage::addtoolseparator(tvirtualcontrol* row) {
    tvirtualcontrol* into = row != nullptr ? row : toolbar;
    return into != nullptr ? into->addchild("vsep", "", {}, placeleft) : nullptr;
}

tvirtualcontrol* ttoolpage::addbarlet(tvirtualcontrol* row) {
    tvirtualcontrol* into = row != nullptr ? row : toolbar;
    return into != nullptr ? into->addchild("barlet", "", {}, placeleft) : nullptr;
}

// Empty, so a page without buttons need not override it.
void ttoolpage::onbutton(tobjectex*) {}

// The viewer goes into the given host page, or into this page's client page when none is given. If
// a later step throws, the viewer made so far is still returned.
tpageviewer* ttoolpage::makeviewer(int preset, bool commands, tvirtualpage* host) {
    try {
        viewer = tvirtualcontrol::create<tpageviewer>(form);
        if (viewer == nullptr) return nullptr;
        (host != nullptr ? host : clientpage())->embed(viewer);
        viewer->fillheight = 1;
        viewer->setpreset(preset);
        // Exceptions of the page's command end here and do not reach the viewer, and the text is
        // cleared even then. Without commands the callback is left unset.
        if (commands)
            viewer->oncommand = [this](tpageviewer*, std::string& text) {
                try {
                    oncommand(text);
                } catch (...) {
                    swallowed();
                }
                text.clear(); // the page's commands answer no content
            };
    } catch (...) {
        swallowed();
    }
    return viewer;
}

void ttoolpage::oncommand(const std::string&) {}

bool ttoolpage::readstate() {
    if (sysptr < 0) return false;
    try {
        tdynamictext state;
        // The defaults go in front of the stored text, so applystate has them even when nothing
        // was stored or there is no storage.
        std::string text = statedefaults();
        if (tvirtualstorage* store = getstorage()) text += store->gettext(sysptr);
        state.settext(text);
        applystate(state);
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

// True means that no exception came up; without a storage the state is gathered and the answer is
// still true.
bool ttoolpage::writestate() {
    if (sysptr < 0) return false;
    try {
        tdynamictext state;
        storestate(state);
        if (tvirtualstorage* store = getstorage()) store->settext(sysptr, state.gettext());
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

void ttoolpage::settingsnotify(int phase) {
    // Pages begun without state text ignore both phases, so their slot is left alone.
    if (!hasstate) return;
    if (phase == 1) writestate();
    if (phase == 2) readstate();
}

int ttoolpage::stateint(tdynamictext& state, const std::string& name, int low, int high, int fallback) {
    return boundednumber(state.get(name), low, high, fallback);
}

// Just "1", with spaces around it allowed, is on; a missing name, "true" or "2" is off.
bool ttoolpage::stateflag(tdynamictext& state, const std::string& name) {
    return trim(state.get(name)) == "1";
}

// Counterpart of setstatepath: paths are stored in portable form and turned back here. An empty
// path skips the conversion both ways, so an unset path stays unset.
std::string ttoolpage::statepath(tdynamictext& state, const std::string& name) {
    const std::string path = state.get(name);
    return path.empty() ? path : fromportablepath(path);
}

void ttoolpage::setstatepath(tdynamictext& state, const std::string& name, const std::string& path) {
    state.set(name, path.empty() ? path : toportablepath(path));
}

// A programstate of 1 or more, or a dying page, stops ticks whatever the rules; the rule bits only
// add conditions.
bool ttoolpage::maytick(uint8_t rules) const {
    if (programstate >= 1 || dying != 0) return false;
    if ((rules & tickafterstart) != 0 && programstarting()) return false;
    if ((rules & tickwhenshowing) != 0 && !isshowing()) return false;
    return true;
}

// Holds the viewer modal for the life of this object, so an early return or an exception still
// ends it. The viewer may be null, but otherwise must outlive the object.
modalsection::modalsection(tpageviewer* viewer) : viewer_(viewer) {
    if (viewer_ != nullptr) viewer_->setmodal(true);
}

modalsection::~modalsection() {
    if (viewer_ != nullptr) viewer_->setmodal(false);
}

bool ttoolpage::iscommandaddress(const std::string& address) const {
    std::string normal;
    if (viewer != nullptr) viewer->normaladdress(trim(address), normal);
    const auto begins = [](const std::string& text, const std::string& prefix) {
        return sametext(text.substr(0, prefix.size()), prefix);
    };
    // Both forms: the address as the viewer reads it and as it was written.
    return begins(normal, "*/uc.") || begins(trim(address), "http://*/uc.");
}

namespace {
constexpr int pagebreakslot = 18; // the framework flag that shows page breaks
} // namespace

// Adds to the menu text given; an item that is not ticked gets no icon.
void ttoolpage::addtickeditem(std::string& menu, const char* caption, bool ticked, const char* hint, int32_t tag) {
    if (tmenus* menus = getmenus())
        menus->additem(menu, captiontext(caption), ticked ? tmisc::tickicon(true) : std::string(), tolvex::hinttext(hint),
                       "", tag, true);
}

void ttoolpage::addvieweroptions(std::string& menu, bool wordcount) {
    if (viewer == nullptr) return;
    const tvirtualstorage* store = getstorage();
    // Page breaks are a stored flag, while word wrap below belongs to this viewer alone.
    addtickeditem(menu, "drafting markers", store != nullptr && store->getbool(pagebreakslot), "Show page breaks",
                  tagmarkers);
    addtickeditem(menu, "word wrap", viewer->wrapoverride == 1, "Wrap long lines to page", tagwordwrap);
    // Word count is an action and not a state, so it is not ticked.
    if (wordcount) addtickeditem(menu, "word count", false, "Count words in document", tagwordcount);
}

std::string ttoolpage::wordcounttext(const std::string& text) {
    const int n = tmisc::countwords(text);
    return thousands(n) + " " + (n == 1 ? "word" : "words");
}

// True means the tag was one of these options, even if no storage or note service was there to act
// on it; false lets the caller try its own tags.
bool ttoolpage::vieweroption(int32_t tag, const std::string& document) {
    if (viewer == nullptr) return false;
    switch (tag) {
    case tagmarkers:
        if (tvirtualstorage* store = getstorage()) {
            store->setbool(pagebreakslot, store->getbool(pagebreakslot) ? 0 : 1);
            // The flag is not this page's own, so the change is announced after it is stored.
            store->broadcast();
        }
        return true;
    case tagwordwrap:
        // Switches between 1 and 2; any other value goes to 1 first, so 0 runs 0, 1, 2, 1.
        viewer->wrapoverride = viewer->wrapoverride == 1 ? 2 : 1;
        viewer->refreshlayout();
        return true;
    case tagwordcount:
        if (tmisc* misc = getmisc()) misc->shownote(this, wordcounttext(document));
        return true;
    default:
        return false;
    }
}

std::string ttoolpage::viewerdocument() const {
    if (viewer == nullptr) return {};
    // A requested load goes before the current address, so the answer follows the page being
    // opened.
    const std::string& target = viewer->loadrequested ? viewer->requestaddress : viewer->currentaddressvalue;
    // The internal page's markup is held by the viewer itself; other pages are read from its
    // resource 0.
    if (sametext(target, "*/internal.html")) return viewer->internalmarkup;
    std::string data;
    viewer->resourcedata(0, data);
    return data;
}

void ttoolpage::showstatusmarkup(const std::string& markup) {
    try {
        // Unchanged markup is not shown again, so repeated calls do not make the viewer reload it.
        if (markup == statustext) return;
        statustext = markup;
        if (viewer != nullptr) viewer->showmarkup(markup);
    } catch (...) {
        swallowed();
    }
}

// Falls back to the given page when no scrolling page can be made, so callers can add their
// controls to the result either way. The page itself must not be null.
tvirtualpage* scrollingpage(tvirtualpage* page) {
    tvirtualcontrol* scroll = page->addchild("pagescroll", "", {}, placerow);
    tvirtualpage* inner = nullptr;
    if (auto* p = dynamic_cast<tvirtualpage*>(scroll)) inner = p->clientpage();
    return inner != nullptr ? inner : page;
}

// Between 0 and 10, " 42 " gives 10 and "-3" gives 0, while "12x" and empty text give the
// fallback.
int boundednumber(const std::string& text, int low, int high, int fallback) {
    const std::string t = trim(text);
    if (t.empty()) return fallback;
    // strtoll sets errno only on failure, so an old value must be cleared before the range test
    // below.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    if (end == t.c_str() || *end != 0) return fallback;
    // A number too long for the type still counts as a number and goes to the nearer bound.
    if (errno == ERANGE) return v < 0 ? low : high;
    return int(std::clamp<long long>(v, low, high));
}

std::string intranetaccesstext() {
    try {
        if (lanprefix.empty()) return captiontext("offline") + " <img src=\"http://*/close.tep\">";
        std::string text = captiontext("online") + " (" + lanprefix + "*";
        uint32_t first = 0;
        char kind = 0;
        // The prefix lacks the last number of the address, so a 0 completes it for parsing. If
        // parsing or classifying fails, the class is simply left out.
        if (parseip(lanprefix + "0", first) && classifyip(first, kind))
            text += " / " + captiontext("class") + " " + char(std::toupper(static_cast<unsigned char>(kind)));
        return text + ")";
    } catch (...) {
        swallowed();
        return {};
    }
}

// Only the caption goes through captiontext; the value is put in as markup, so it may hold an
// image tag like the one intranetaccesstext gives when offline.
std::string statusrow(const std::string& caption, const std::string& value) {
    return "<arrow> " + captiontext(caption) + "<tabto width=30%>" + value + "<br>\r\n";
}

} // namespace tolvex
