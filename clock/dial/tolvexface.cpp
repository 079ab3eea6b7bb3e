/*
 * Builds and frees the dial window and answers questions about the clock's data store. Store names
 * are a kind letter, an item name and an extension; eachitem walks one kind in store order,
 * finditem turns a number from a settings slot into an item name, and the list methods use the
 * same walk, so list rows and slot numbers agree. Until loadclockdatafrom has filled the store,
 * names and lists come out empty. For a chime, the chosen style and mode are read from the store
 * and matched with keys made from the adjusted time.
 */
#include "clock/dial/tolvexface.h"

#include "clock/chime/chiming.h"
#include "clock/dial/handsphases.h"
#include "clock/page/tolvex.h"
#include "clock/script/space.h"
#include "core/containers/tdynamictext.h"
#include "core/diag/swallowed.h"
#include "core/general/dates.h"
#include "core/general/generalroutines.h"
#include "core/general/numbers.h"
#include "core/general/pathtexts.h"
#include "core/general/textcodecs.h"
#include "core/general/textsplit.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "imaging/pixels/virtualbitmap.h"
#include "platform/sys/datetime.h"
#include "toolkit/pages/virtualpage.h"

namespace tolvex {

namespace {

// Settings slots of the clock that the data set and the chimes read.
constexpr int slotface = 500, slotchime = 510, slotstyle = 511, slotmode = 512;

constexpr const char* packheader = "core";

plat::bitmap* newbitmap() {
    return new plat::bitmap(1, 1);
}

// The pointer becomes null, so the methods that test it, such as eachitem and chimehasintro, find
// nothing once the object is gone.
template <class T> void freeobject(T*& object) {
    delete object;
    object = nullptr;
}

// Without the storage service the answer is 0, which selects the first item of a kind.
int32_t slotvalue(int slot) {
    tvirtualstorage* storage = getstorage();
    return storage != nullptr ? storage->getint(slot) : 0;
}

} // namespace

ttolvexface::ttolvexface(tvirtualform* owner) : tvirtualform(owner) {
    constructed = false;
    // The dial may sit partly off the work area and closes only once its chime has ended.
    keepinside = 0;
    readytoclose = 0;
    // The dial paints its whole client area itself, and a press anywhere moves it.
    if (rootpage != nullptr) {
        rootpage->border = 0;
        rootpage->visible = 0;
    }
    draganywhere = 1;
    // A dial may be far smaller than the usual framework window.
    setminwidth(8);
    setminheight(8);
    // Differs from faceindex so that the first facename call does a lookup; for index -1 that
    // gives an empty name.
    cachedfaceindex = -2;
    faceindex = -1;
    nextsecond = tickms() + 1000 * msfixed;
    engine = new tspace;
    handsphases = std::make_unique<thandsphases>();
    painted = newbitmap();
    data = new tdynamictext;
    edgepoints = new tdynamicpoint;
    outsidepoints = new tdynamicpoint;
    chimeintro = new tdynamicboolean;
    chimeending = new tdynamicboolean;
    stylekinds = new tdynamicbyte;
    // The lists are empty here; building them sizes the flags and kinds.
    std::string unused;
    chimelist("", unused);
    stylelist("", unused);
    face = newbitmap();
    background = newbitmap();
    handslayer = newbitmap();
    desktop = newbitmap();
    chime = new tchiming(this);
    onafterinput1 = notifyof<&ttolvexface::mouseup>(this);
    setbounds({0, 0, 100, 100});
    for (const char* line :
         {"Right click dial for menu", "Ctrl+M = Show menu", "Ctrl+C or Home = Center dial", "Ctrl+H = Help"}) {
        if (!hoverhelp.empty()) hoverhelp += "\r\n";
        hoverhelp += escapemarkup(line);
    }
    showhoverhelp = true;
    applyhoverhelp();
    // The objects the tick uses, such as chime and background, exist by now. Without the timer
    // service timer stays 0, which the destructor takes as nothing to remove.
    if (tmt* timers = gettimers()) timer = timers->addtimer(true, notifyof<&ttolvexface::tick>(this), 50 * msfixed);
    constructed = true;
}

ttolvexface::~ttolvexface() {
    try {
        teardown();
        // The timer goes before the objects are freed, because tick reads chime and background.
        if (timer != 0)
            if (auto* timers = dynamic_cast<tmt*>(timersslot)) timers->removetimer(timer);
        // The page may point at another dial by now; only a pointer to this one is cleared.
        if (page != nullptr && page->face == this) page->face = nullptr;
        page = nullptr;
        freeobject(chime);
        // The menu lives only while showmenu runs, which frees it once its loop has ended.
        *alive_ = false;
        menu = nullptr;
        freeobject(face);
        freeobject(background);
        freeobject(handslayer);
        freeobject(desktop);
        freeobject(data);
        freeobject(edgepoints);
        freeobject(outsidepoints);
        freeobject(painted);
        freeobject(chimeintro);
        freeobject(chimeending);
        freeobject(stylekinds);
        freeobject(engine);
    } catch (...) {
        swallowed();
    }
}

void ttolvexface::applyhoverhelp() {
    // The dial has no controls, so the form's hint stays this text while it shows.
    const std::string text = showhoverhelp ? hoverhelp : std::string();
    if (text == hint) return;
    showhint(false);
    hint = text;
}

void ttolvexface::loadclockdata(uint8_t mode) {
    try {
        std::string payload;
        if (mode == 0) {
            if (tmisc* misc = getmisc()) misc->readpayload(payload);
        }
        loadclockdatafrom(payload);
    } catch (...) {
        swallowed();
        dataloaded = false;
    }
}

void ttolvexface::loadclockdatafrom(const std::string& payload) {
    try {
        // Clear until the last step: the tick stores the position only while dataloaded is set, so
        // a load that fails halfway does not lead it to overwrite pos.x and pos.y.
        dataloaded = false;
        data->clear();
        data->unpack(packheader, payload);
        std::string x, y;
        if (tio* io = getio()) {
            io->loadsnippet("pos.x", x);
            io->loadsnippet("pos.y", y);
        }
        // The tick compares the window with these values, so it writes nothing until the dial has
        // moved from the loaded position.
        savedleft = texttoint(x);
        savedtop = texttoint(y);
        setbounds({savedleft, savedtop, savedleft + width(), savedtop + height()});
        placedinside = false;
        dataloaded = true;
    } catch (...) {
        swallowed();
        dataloaded = false;
    }
}

// each returns false to stop the walk, and must not add or remove entries, since the count is read
// once. The prefix is put in capitals but stored names are compared as they stand: letter "t"
// finds "TBELLS.TXT" and passes the item name "BELLS".
template <class visit> void ttolvexface::eachitem(const std::string& letter, visit&& each) {
    if (letter.empty() || data == nullptr) return;
    const std::string prefix = upperascii(letter);
    tdynamicvars& vars = data->vars();
    const int count = vars.count();
    for (int i = 0; i < count; ++i) {
        const std::string stored = vars.nameat(i);
        if (stored.size() < prefix.size() || stored.compare(0, prefix.size(), prefix) != 0) continue;
        if (!each(i, stored, stripext(stored.substr(prefix.size())))) return;
    }
}

// Counts matches until n have gone by: for n = 2 the visits see 0, 1 and 2, and the third is
// taken. A negative n, an n past the last item or a failure gives false, position -1 and an empty
// name.
bool ttolvexface::finditem(const std::string& letter, int n, int& position, std::string& name) {
    position = -1;
    name.clear();
    if (n < 0) return false;
    try {
        int seen = 0;
        eachitem(letter, [&](int index, const std::string&, const std::string& item) {
            if (seen++ < n) return true;
            position = index;
            name = item;
            return false;
        });
    } catch (...) {
        swallowed();
        position = -1;
        name.clear();
    }
    return position >= 0;
}

std::string ttolvexface::itemat(const std::string& letter, int slot) {
    int position = 0;
    std::string name;
    finditem(letter, slotvalue(slot), position, name);
    return name;
}

std::string ttolvexface::facename() {
    // A lookup that finds nothing is remembered as well, so the store is walked once for each
    // change of faceindex.
    if (faceindex != cachedfaceindex) {
        cachedfaceindex = faceindex;
        int position = 0;
        finditem("F", faceindex, position, cachedfacename);
    }
    return cachedfacename;
}

std::string ttolvexface::chimename() {
    return itemat("1", slotchime);
}

std::string ttolvexface::defaultchimepart() {
    int position = 0;
    std::string name;
    return data != nullptr && finditem("1", 0, position, name) ? data->get("1" + name + ".mid") : std::string();
}

std::string ttolvexface::stylename() {
    return itemat("T", slotstyle);
}

std::string ttolvexface::modename() {
    return itemat("M", slotmode);
}

void ttolvexface::kindlist(const std::string& letter, const std::string& separator, std::string& list) {
    list.clear();
    // A flag, not a test of list for emptiness: an item with an empty display name still takes a
    // row, and later rows keep their numbers.
    bool first = true;
    eachitem(letter, [&](int, const std::string&, const std::string& item) {
        if (!first) list += separator;
        first = false;
        list += displayname(escapemarkup(item));
        return true;
    });
}

void ttolvexface::facelist(const std::string& separator, std::string& list) {
    try {
        kindlist("F", separator, list);
    } catch (...) {
        swallowed();
        list.clear();
    }
}

void ttolvexface::chimelist(const std::string& separator, std::string& list) {
    try {
        kindlist("1", separator, list);
        chimeintro->clear();
        chimeending->clear();
        // Goes through the items in the same order as kindlist, so entry i belongs to row i. A
        // main part "1BELLS.MID" has an intro if "0BELLS.MID" exists and an ending if "2BELLS.MID"
        // does.
        eachitem("1", [&](int, const std::string& stored, const std::string&) {
            const std::string rest = stored.substr(1);
            chimeintro->setitem(chimeintro->count(), data->vars().exists("0" + rest));
            chimeending->setitem(chimeending->count(), data->vars().exists("2" + rest));
            return true;
        });
    } catch (...) {
        swallowed();
        list.clear();
    }
}

void ttolvexface::stylelist(const std::string& separator, std::string& list) {
    try {
        kindlist("T", separator, list);
        stylekinds->clear();
        eachitem("T", [&](int index, const std::string&, const std::string&) {
            tdynamictext style;
            style.settext(data->vars().valueat(index));
            // The first i or d in the sample decides, small or capital: "ss d i" gives 2, "i d"
            // gives 0, and a text with neither letter stays 1.
            uint8_t kind = 1;
            for (char c : style.get("test")) {
                if (c == 'i' || c == 'I') {
                    kind = 0;
                    break;
                }
                if (c == 'd' || c == 'D') {
                    kind = 2;
                    break;
                }
            }
            stylekinds->setitem(stylekinds->count(), kind);
            return true;
        });
    } catch (...) {
        swallowed();
        list.clear();
    }
}

void ttolvexface::modelist(const std::string& separator, std::string& list) {
    try {
        kindlist("M", separator, list);
    } catch (...) {
        swallowed();
        list.clear();
    }
}

bool ttolvexface::chimehasintro(int index) const {
    return chimeintro != nullptr && chimeintro->item(index);
}

bool ttolvexface::chimehasending(int index) const {
    return chimeending != nullptr && chimeending->item(index);
}

uint8_t ttolvexface::stylekind(int index) const {
    return stylekinds != nullptr ? stylekinds->item(index) : 0;
}

// The size test keeps size() - 2 from wrapping on short names. "westminster ii" becomes
// "Westminster Ii" and then "Westminster II".
std::string ttolvexface::displayname(const std::string& name) {
    std::string shown = titlecase(name);
    if (shown.size() >= 2) {
        const std::string last = lowerascii(shown.substr(shown.size() - 2));
        if (last == "ii" || last == "iv") shown.replace(shown.size() - 2, 2, upperascii(last));
    }
    return shown;
}

void ttolvexface::chimekey(bool hours24, std::string& key) {
    // Without the dates service, or on a failure, the key stays the one midnight has.
    key = "0000";
    try {
        int hour = 0, minute = 0;
        if (chimetime(hour, minute)) chimekeyof(hour, minute, hours24, key);
    } catch (...) {
        swallowed();
        key = "0000";
    }
}

bool ttolvexface::chimetime(int& hour, int& minute) {
    hour = minute = 0;
    tdates* dates = getdates();
    if (dates == nullptr) return false;
    int second = 0, millisecond = 0;
    // The tick takes the hand angles from the same now(1), so chimes and hands follow one time.
    plat::sys::decodetime(dates->now(1), hour, minute, second, millisecond);
    return true;
}

// The 12-hour keys run from 00 to 11: 15:30 gives "0330" and 12:15 gives "0015", the same as a
// quarter past midnight. With hours24 they are "1530" and "1215".
void ttolvexface::chimekeyof(int hour, int minute, bool hours24, std::string& key) {
    if (!hours24 && hour > 11) hour -= 12;
    key = zeropad(hour, 2) + zeropad(minute, 2);
}

void ttolvexface::minutekey(std::string& key) {
    std::string full;
    chimekey(false, full);
    key = full.substr(2, 2);
}

void ttolvexface::chimesequence(std::string& sequence) {
    sequence.clear();
    try {
        const std::string stylenamed = stylename(), modenamed = modename();
        if (stylenamed.empty()) return;
        tdynamictext style, mode;
        style.settext(data->get("T" + stylenamed + ".txt"));
        if (!modenamed.empty()) mode.settext(data->get("M" + modenamed + ".txt"));
        std::string mm, key24, key12;
        minutekey(mm);
        chimekey(true, key24);
        chimekey(false, key12);
        const bool enabled = mode.getbool(mm);
        bool quarter = false;
        for (const char* k : {"00", "15", "30", "45"})
            quarter = quarter || style.vars().exists(k);
        // A style with a key for 00, 15, 30 or 45 sounds only at minutes the mode enables; a style
        // without one uses its hour keys whatever the mode says. At 15:30 the lookups are "1530",
        // then "0330", then, if enabled, "30".
        if (enabled || !quarter) {
            sequence = style.get(key24);
            if (sequence.empty()) sequence = style.get(key12);
        }
        if (sequence.empty() && enabled) sequence = style.get(mm);
    } catch (...) {
        swallowed();
        sequence.clear();
    }
}

void ttolvexface::samplesequence(std::string& sequence) {
    sequence.clear();
    try {
        const std::string named = stylename();
        if (!named.empty()) {
            tdynamictext style;
            style.settext(data->get("T" + named + ".txt"));
            sequence = style.get("test");
        }
    } catch (...) {
        swallowed();
        sequence.clear();
    }
    // Outside the try block, so a missing style, an empty test entry and a failure all end with
    // this text; unlike chimesequence, the result is never empty.
    if (sequence.empty()) sequence = "i ss ss ss";
}

} // namespace tolvex
