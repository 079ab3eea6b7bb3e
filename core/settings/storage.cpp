/*
 * Keeps a table of numbered values in parallel vectors, one row per slot, with each value held as
 * raw bytes whose layout follows the slot's type. A slot needs a type before it can be read or
 * written. Writes convert and limit the value in storenumber or storetext and end in store, which
 * also counts a change; reads decode the bytes, limit them again and convert to the type asked
 * for. The save timer compares changecounter with savedmark to decide whether to write. A write by
 * itself tells nobody: changed and broadcast run the listeners in numbered phases, along with the
 * two installed hooks.
 */
#include "core/settings/storage.h"

#include "core/containers/tnotifylist.h"
#include "core/diag/messages.h"
#include "core/diag/swallowed.h"
#include "core/general/littleendian.h"
#include "core/general/numbers.h"
#include "core/general/textcodecs.h"
#include "core/services/counters.h"
#include "core/services/getters.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "platform/sys/files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tolvex {

namespace {

constexpr int realbytes = 10; // an x86-64 extended real without its padding

// Drops the padding bytes of the long double, whose content is unspecified, so equal numbers give
// equal bytes.
std::string realtobytes(long double v) {
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &v, sizeof v);
    return std::string(reinterpret_cast<const char*>(raw), realbytes);
}

// A text too short for ten bytes at this offset leaves raw zeroed and gives 0. Infinities and NaN
// in the bytes also become 0, so the readers and the limit checks work with finite numbers.
long double bytestoreal(const std::string& s, size_t at) {
    unsigned char raw[sizeof(long double)] = {};
    if (at + realbytes <= s.size()) std::memcpy(raw, s.data() + at, realbytes);
    long double v;
    std::memcpy(&v, raw, sizeof v);
    return std::isfinite(v) ? v : 0.0L;
}

// Round half to even into a range, never overflowing.
int64_t roundclamp64(long double v) {
    if (std::isnan(v)) return 0;
    v = std::nearbyint(v);
    // The range is tested before the cast because converting a floating value outside int64_t is
    // undefined. Infinities end here too.
    if (v >= 9.2233720368547758e18L) return std::numeric_limits<int64_t>::max();
    if (v <= -9.2233720368547758e18L) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

int32_t clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Red goes into the lowest byte: 197, 211, 249 gives 197 + 54016 + 16318464 = "16372677".
std::string rgbtext(int r, int g, int b) {
    return std::to_string(r + 256 * g + 65536 * b);
}

} // namespace

tvirtualstorage::tvirtualstorage() : listeners_(std::make_unique<tnotifylist>()) {
    // Decided once, here: a store made while programstate is not 0 does not save later, even if
    // the state changes.
    savingenabled = programstate == 0;
    sizelist = ";1;2;3;4;5;6;7;8;9";
    // Sizes from 10 up go in steps of two, so the list runs ";9;10;12" up to ";200". Every entry
    // has a semicolon before it and none follows the last.
    for (int i = 10; i <= 200; i += 2)
        sizelist += ";" + std::to_string(i);
    countobjectkind(okvirtualstorage, 1);
}

tvirtualstorage::~tvirtualstorage() {
    // Nothing may be thrown out of a destructor, since that would end the program, so errors from
    // the timer or the save stop here.
    try {
        // The timer goes first, as its callback points at this object.
        if (timerslot != 0 && timersslot != nullptr)
            if (auto* timers = dynamic_cast<tmt*>(timersslot)) timers->removetimer(timerslot);
        // A missing settings file is reason enough to write one, even when no change has been
        // counted since the last save.
        if (savingenabled && maywritefile && (changecounter != savedmark || !plat::sys::fileexists(schemefilename())))
            save();
    } catch (...) {
        swallowed();
    }
    countobjectkind(okvirtualstorage, 0);
}

void tvirtualstorage::addsavetimer() {
    // A nonzero timerslot means the timer is already registered, so repeated calls keep one timer.
    // If the timer service is absent the slot stays 0 and a later call can try again.
    if (timerslot != 0) return;
    if (tmt* timers = gettimers())
        timerslot = timers->addtimer(true, notifyof<&tvirtualstorage::ontimer>(this), 5000 * msfixed);
}

void tvirtualstorage::ontimer(tobjectex*) {
    saveifchanged();
}

void tvirtualstorage::create() {
    addsavetimer();
    // The defaults come before the file, so that the values loaded next replace them and not the
    // other way round.
    setdefaults();
    if (programstate != 0) return;
    const bool packedcopy = !packedscheme.empty() || !packedpayload.empty();
    if (packedcopy) {
        loadpacked();
    } else {
        std::string error;
        load(error, true);
    }
    // Set last on purpose: until then saveifchanged refuses to write, so a timer tick during the
    // start cannot put bare defaults over the user's file.
    maywritefile = datawritable && !packedcopy;
}

// --- declarations ---

bool tvirtualstorage::settype(int slot, int type) {
    try {
        // Type 0 is refused because it marks a row that exists but was not declared.
        if (slot < 0 || slot >= maxslots || type < 1 || type > 6) return false;
        if (slot >= count()) {
            // All the row vectors must grow together, since validslot checks only the length of
            // types_ and then any of them is indexed. Declaring slot 10 in an empty table makes 11
            // rows, of which 0 to 9 keep type 0: valid, but not known.
            const size_t n = static_cast<size_t>(slot) + 1;
            types_.resize(n, 0);
            values_.resize(n);
            defaults_.resize(n);
            limits_.resize(n);
            set_.resize(n, false);
            loaded_.resize(n, false);
            appearance_.resize(n, false);
            excluded_.resize(n, false);
        }
        const bool wasset = set_[slot] && types_[slot] != 0;
        // Must be read before the type changes, because textvalue decodes the bytes by the current
        // type.
        const std::string old = wasset ? textvalue(slot) : std::string();
        types_[slot] = static_cast<uint8_t>(type);
        switch (type) {
        case typereal:
            // The zero bytes have the width the readers of that type decode: 10 for a real, 8 for
            // currency, 4 for an integer and 1 for a flag.
            values_[slot] = std::string(realbytes, '\0');
            break;
        case typecurrency:
            values_[slot] = std::string(8, '\0');
            break;
        case typeint:
            values_[slot] = std::string(4, '\0');
            break;
        case typeflag:
            values_[slot] = std::string(1, '\0');
            break;
        default:
            values_[slot].clear();
            break;
        }
        // A value that was set survives a change of type by passing through its text form.
        // storetext is used instead of settext so that an empty old text stays empty and does not
        // turn into the default.
        if (wasset) storetext(slot, old);
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

void tvirtualstorage::define(int slot, int type, const std::string& defaulttext, const std::string& limits) {
    // A value read from the settings file before its slot was declared is the user's: it stays.
    const bool keep = validslot(slot) && loaded_[slot];
    if (!settype(slot, type)) return;
    // Limits and default must be in place before settext below, which limits the text with the
    // first and falls back on the second. A kept value needs no rewriting, as the new limits apply
    // when it is read.
    limits_[slot] = limits;
    defaults_[slot] = defaulttext;
    // The protection works once: defining the slot again puts it back to its default.
    loaded_[slot] = false;
    if (!keep) settext(slot, defaulttext);
}

void tvirtualstorage::defineflagged(int slot, int type, const std::string& defaulttext, const std::string& limits,
                                    bool appearance) {
    define(slot, type, defaulttext, limits);
    setappearance(slot, appearance);
}

std::string tvirtualstorage::getdefault(int slot) const {
    return validslot(slot) ? defaults_[slot] : std::string();
}

void tvirtualstorage::setdefault(int slot, const std::string& text) {
    if (!validslot(slot)) return;
    defaults_[slot] = text;
    // A slot with a type but no value yet takes the default as its value at once. That marks it
    // set, so later calls change only the default text.
    if (!set_[slot] && types_[slot] != 0) storetext(slot, text);
}

void tvirtualstorage::setlimits(int slot, const std::string& limits) {
    if (validslot(slot)) limits_[slot] = limits;
}

int tvirtualstorage::slottype(int slot) const {
    // An undeclared row inside the table gives its 0; only an index outside the table gives 1.
    return validslot(slot) ? types_[slot] : 1;
}

bool tvirtualstorage::isappearance(int slot) const {
    return validslot(slot) && appearance_[slot];
}

void tvirtualstorage::setappearance(int slot, bool appearance) {
    if (validslot(slot)) appearance_[slot] = appearance;
}

bool tvirtualstorage::isexcluded(int slot) const {
    return validslot(slot) && excluded_[slot];
}

void tvirtualstorage::setexcluded(int slot, bool excluded) {
    if (validslot(slot)) excluded_[slot] = excluded;
}

// The letter names the kind and the bounds follow in little-endian order, nine bytes in all. For 8
// to 128 that is "i", 08 00 00 00, 80 00 00 00, so the bounds sit at offsets 1 and 5, where
// limitint reads them.
std::string tvirtualstorage::intlimits(int32_t minimum, int32_t maximum) {
    std::string s = "i";
    putle(s, minimum);
    putle(s, maximum);
    return s;
}

std::string tvirtualstorage::currencylimits(int64_t minimum, int64_t maximum) {
    std::string s = "c";
    putle(s, minimum);
    putle(s, maximum);
    return s;
}

std::string tvirtualstorage::reallimits(long double minimum, long double maximum) {
    return "e" + realtobytes(minimum) + realtobytes(maximum);
}

std::string tvirtualstorage::lengthlimits(int32_t length) {
    std::string s = "sl";
    putle(s, length);
    return s;
}

void tvirtualstorage::readintlimits(const std::string& limits, int32_t& minimum, int32_t& maximum) {
    // Texts of another kind or too short give 0 and 0, which looks the same as a real limit of 0
    // to 0.
    minimum = maximum = 0;
    if (limits.size() > 8 && limits[0] == 'i') {
        minimum = getle<int32_t>(limits, 1);
        maximum = getle<int32_t>(limits, 5);
    }
}

// --- limits ---

int32_t tvirtualstorage::limitint(int slot, int64_t value) const {
    const std::string& l = limits_[slot];
    if (l.size() >= 9 && l[0] == 'i') {
        const int32_t lo = getle<int32_t>(l, 1), hi = getle<int32_t>(l, 5);
        // std::clamp is undefined when the lower bound is above the upper, so a reversed pair
        // counts as no limit. With bounds 8 and 128, a value of 5 gives 8 and 200 gives 128.
        if (lo <= hi) value = std::clamp<int64_t>(value, lo, hi);
    }
    return clamp32(value);
}

// Both value and bounds are in ten-thousandths, so 1.5 arrives here as 15000. Callers do the
// scaling.
int64_t tvirtualstorage::limitcurrency(int slot, long double value) const {
    int64_t v = roundclamp64(value);
    const std::string& l = limits_[slot];
    if (l.size() >= 17 && l[0] == 'c') {
        const int64_t lo = getle<int64_t>(l, 1), hi = getle<int64_t>(l, 9);
        if (lo <= hi) v = std::clamp(v, lo, hi);
    }
    return v;
}

long double tvirtualstorage::limitreal(int slot, long double value) const {
    const std::string& l = limits_[slot];
    if (l.size() >= 1 + 2 * realbytes && l[0] == 'e') {
        const long double lo = bytestoreal(l, 1), hi = bytestoreal(l, 1 + realbytes);
        if (lo <= hi) value = std::clamp(value, lo, hi);
    }
    return value;
}

uint8_t tvirtualstorage::limitflag(int slot, uint8_t value) const {
    const std::string& l = limits_[slot];
    // This limit is no range but a fixed answer: "b0" makes the flag 0 and any other digit makes
    // it 1, whatever was stored.
    if (l.size() >= 2 && l[0] == 'b') return l[1] == '0' ? 0 : 1;
    return value;
}

std::string tvirtualstorage::limittextof(int slot, const std::string& text) const {
    const std::string& l = limits_[slot];
    if (l.size() >= 2 && l[0] == 's') {
        // The font limit replaces only an empty text; it does not check that a named font exists.
        if (l[1] == 'f' && text.empty()) return "Arial";
        if (l[1] == 'l' && l.size() >= 6) {
            const int32_t n = getle<int32_t>(l, 2);
            // The length counts bytes, not characters. A negative length is ignored, and 0 empties
            // the text.
            if (n >= 0 && text.size() > static_cast<size_t>(n)) return text.substr(0, n);
        }
    }
    return text;
}

// --- stored values, limited ---

long double tvirtualstorage::realvalue(int slot) const {
    return limitreal(slot, bytestoreal(values_[slot], 0));
}

int64_t tvirtualstorage::currencyvalue(int slot) const {
    return limitcurrency(slot, static_cast<long double>(getle<int64_t>(values_[slot], 0)));
}

int32_t tvirtualstorage::intvalue(int slot) const {
    return limitint(slot, getle<int32_t>(values_[slot], 0));
}

uint8_t tvirtualstorage::flagvalue(int slot) const {
    const uint8_t b = values_[slot].empty() ? 0 : static_cast<uint8_t>(values_[slot][0]);
    // Reduces any nonzero byte to 1. getint skips this step and returns the byte itself.
    return limitflag(slot, b) != 0 ? 1 : 0;
}

std::string tvirtualstorage::textvalue(int slot) const {
    switch (types_[slot]) {
    case typetext:
    case typesecret:
        return limittextof(slot, values_[slot]);
    case typereal:
        return numtotext(realvalue(slot));
    case typecurrency:
        // Currency is held as a whole number of ten-thousandths, so a stored 15000 is written out
        // as 1.5.
        return numtotext(static_cast<long double>(currencyvalue(slot)) / 10000.0L);
    case typeint:
        return std::to_string(intvalue(slot));
    case typeflag:
        return flagvalue(slot) != 0 ? "1" : "0";
    default:
        return {};
    }
}

// --- readers ---

bool tvirtualstorage::getbool(int slot) const {
    try {
        if (!known(slot)) return false;
        switch (types_[slot]) {
        case typetext:
        case typesecret:
            return texttoint(limittextof(slot, values_[slot])) != 0;
        case typereal:
            // Rounded to four decimals first, so that a real and a currency slot agree on what is
            // zero: 0.00004 becomes 0.4, rounds to 0 and reads as false, while 0.0001 becomes 1
            // and reads as true.
            return roundclamp64(realvalue(slot) * 10000.0L) != 0;
        case typecurrency:
            return currencyvalue(slot) != 0;
        case typeint:
            return intvalue(slot) != 0;
        case typeflag:
            // The flag itself, as its text would give it: no text is built for a read the
            // ticks make many times a second.
            return flagvalue(slot) != 0;
        default:
            return false;
        }
    } catch (...) {
        swallowed();
        return false;
    }
}

int32_t tvirtualstorage::getint(int slot) const {
    try {
        if (!known(slot)) return 0;
        switch (types_[slot]) {
        case typetext:
        case typesecret:
            return texttoint(limittextof(slot, values_[slot]));
        case typereal:
            return clamp32(roundclamp64(realvalue(slot)));
        case typecurrency:
            // Halves go to the even neighbour: a stored 25000 is 2.5 and gives 2, and 35000 is 3.5
            // and gives 4.
            return clamp32(roundclamp64(static_cast<long double>(currencyvalue(slot)) / 10000.0L));
        case typeint:
            return intvalue(slot);
        // Returns the raw byte after the limit. After setbool(slot, 7) on an unlimited flag this
        // gives 7, while getbool gives true and gettext gives "1".
        case typeflag: {
            const uint8_t b = values_[slot].empty() ? 0 : static_cast<uint8_t>(values_[slot][0]);
            return limitflag(slot, b);
        }
        default:
            return 0;
        }
    } catch (...) {
        swallowed();
        return 0;
    }
}

int64_t tvirtualstorage::getcurrency(int slot) const {
    try {
        if (!known(slot)) return 0;
        switch (types_[slot]) {
        case typetext:
        case typesecret:
            return roundclamp64(texttofloat(limittextof(slot, values_[slot])) * 10000.0L);
        case typereal:
            return roundclamp64(realvalue(slot) * 10000.0L);
        case typecurrency:
            return currencyvalue(slot);
        case typeint:
            // Widened before multiplying, because in 32 bits anything above 214748 would overflow.
            return static_cast<int64_t>(intvalue(slot)) * 10000;
        case typeflag:
            return static_cast<int64_t>(getint(slot)) * 10000;
        default:
            return 0;
        }
    } catch (...) {
        swallowed();
        return 0;
    }
}

std::string tvirtualstorage::gettext(int slot) const {
    std::string text;
    gettext(slot, text);
    return text;
}

void tvirtualstorage::gettext(int slot, std::string& text) const {
    try {
        // textvalue builds its result before text is assigned, so an error while converting leaves
        // the caller's text alone.
        if (known(slot) && types_[slot] <= 6) text = textvalue(slot);
    } catch (...) {
        swallowed();
    }
}

// --- writers ---

void tvirtualstorage::store(int slot, const std::string& bytes) {
    values_[slot] = bytes;
    set_[slot] = true;
    countchange();
}

// flag is passed apart from value so that setbool can hand its byte on unchanged while setint
// reduces its number to 0 or 1. An undeclared type returns before store, so no change is counted.
void tvirtualstorage::storenumber(int slot, long double value, uint8_t flag) {
    std::string bytes;
    switch (types_[slot]) {
    case typereal:
        bytes = realtobytes(limitreal(slot, value));
        break;
    case typecurrency:
        // Scales whole units to ten-thousandths: setint with 3 stores 30000.
        putle(bytes, limitcurrency(slot, value * 10000.0L));
        break;
    case typeint:
        putle(bytes, limitint(slot, roundclamp64(value)));
        break;
    case typeflag:
        bytes = std::string(1, static_cast<char>(limitflag(slot, flag)));
        break;
    case typetext:
    case typesecret:
        bytes = limittextof(slot, std::to_string(roundclamp64(value)));
        break;
    default:
        return;
    }
    store(slot, bytes);
}

void tvirtualstorage::storetext(int slot, const std::string& text) {
    std::string bytes;
    switch (types_[slot]) {
    case 0:
        return;
    case typereal:
        bytes = realtobytes(limitreal(slot, strtofloatsafe(text)));
        break;
    case typecurrency:
        // No factor of 10000 here, unlike in storenumber: texttofixed already returns
        // ten-thousandths.
        putle(bytes, limitcurrency(slot, static_cast<long double>(texttofixed(text))));
        break;
    case typeint:
        putle(bytes, limitint(slot, texttoint(text)));
        break;
    case typeflag:
        bytes = std::string(1, static_cast<char>(limitflag(slot, texttoint(text) != 0 ? 1 : 0)));
        break;
    default:
        bytes = limittextof(slot, text);
        break;
    }
    store(slot, bytes);
}

void tvirtualstorage::setbool(int slot, uint8_t value) {
    try {
        if (known(slot)) storenumber(slot, value, value);
    } catch (...) {
        swallowed();
    }
}

void tvirtualstorage::setint(int slot, int32_t value) {
    try {
        if (known(slot)) storenumber(slot, value, value != 0 ? 1 : 0);
    } catch (...) {
        swallowed();
    }
}

void tvirtualstorage::settext(int slot, const std::string& text) {
    try {
        // A text slot with a nonempty default therefore cannot be emptied through this call;
        // clearing it brings the default back.
        if (known(slot)) storetext(slot, text.empty() ? defaults_[slot] : text);
    } catch (...) {
        swallowed();
    }
}

// --- listeners and broadcasts ---

int tvirtualstorage::addlistener(const tnotifyevent& event) {
    const int index = listeners_->add(event);
    // Counted only when the listener was really added, to balance the count taken off in
    // removelistener.
    if (index >= 0) countobjectkind(oknotify, 1);
    return index;
}

void tvirtualstorage::removelistener(int& index) {
    // An index outside the list is set to -1 and nothing is removed or counted, so a caller may
    // pass one that was never registered.
    if (index < 0 || index >= listeners_->count()) {
        index = -1;
        return;
    }
    listeners_->remove(index);
    countobjectkind(oknotify, 0);
}

// While suspended, the whole call is dropped, the change count included. If a listener throws in
// phase 1, the broadcast and the count are skipped; an error inside broadcast is caught there, so
// the change is still counted.
void tvirtualstorage::changed() {
    if (programstate != 0 || suspended) return;
    try {
        phase_ = 1;
        listeners_->notify();
        broadcast();
        countchange();
    } catch (...) {
        swallowed();
        phase_ = 0;
    }
}

namespace {

// Shared by all stores in the process. A null hook is skipped, so broadcasts also work before a
// toolkit installs them.
void (*appearancehook)() = nullptr;
void (*reloadhook)() = nullptr;

} // namespace

void setbroadcasthook(void (*applyappearance)(), void (*reloadwindows)()) {
    appearancehook = applyappearance;
    reloadhook = reloadwindows;
}

void tvirtualstorage::broadcast() {
    if (programstate != 0 || suspended) return;
    try {
        phase_ = 2;
        // The same listeners are called before and after the appearance is applied; they tell the
        // two passes apart by reading phase().
        listeners_->notify();
        if (appearancehook != nullptr) appearancehook();
        phase_ = 3;
        listeners_->notify();
        // Back to 0 before the windows reload, so code they run sees no broadcast phase.
        phase_ = 0;
        if (reloadhook != nullptr) reloadhook();
    } catch (...) {
        swallowed();
        phase_ = 0;
    }
}

bool tvirtualstorage::restoredefaults(bool ask, bool all) {
    try {
        if (ask) {
            const std::string restore = captiontext("Restore Default") + " ";
            if (all) {
                // Resetting everything asks twice, resetting the appearance alone asks once. A
                // refusal returns before any slot is touched.
                if (!messagehook()->confirmtwice(restore + captiontext("Options, Settings and Appearance") + "?"))
                    return false;
            } else if (!messagehook()->askquery(restore + captiontext("Appearance") + " (" +
                                                captiontext("Border, Fonts, Cursors and Colors") + ")" + "?")) {
                return false;
            }
        }
        resetdefaults(all);
        // Does nothing while suspended; the slots are reset all the same and the result is still
        // true.
        broadcast();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

// Without all, only appearance slots are reset; without secrets, slots of type 6 keep their
// values. Undeclared rows are passed over, and the exclusion mark plays no part.
void tvirtualstorage::resetdefaultsex(bool all, bool secrets) {
    for (int slot = 0; slot < count(); ++slot)
        if (types_[slot] != 0 && (all || appearance_[slot]) && (secrets || types_[slot] != typesecret))
            settext(slot, defaults_[slot]);
    countchange();
}

bool tvirtualstorage::saveifchanged() {
    if (!savingenabled || !maywritefile || changecounter == savedmark) return false;
    // Taken before saving, so a change counted while save runs still differs from savedmark and is
    // written at the next tick.
    const int32_t counter = changecounter;
    const bool ok = save();
    savedmark = counter;
    return ok;
}

// --- the framework's slots ---

void tvirtualstorage::setdefaults() {
    const std::string none;
    auto colors = [&](std::initializer_list<int> slots, int r, int g, int b) {
        // Colours have no limits and belong to the appearance, so an appearance-only reset brings
        // them back too.
        for (int s : slots)
            defineflagged(s, typeint, rgbtext(r, g, b), none, true);
    };
    auto flags = [&](int from, int to, const char* value, bool app) {
        // Both ends are included: 91 to 94 declares four flags.
        for (int s = from; s <= to; ++s)
            defineflagged(s, typeflag, value, none, app);
    };
    auto ints = [&](int slot, int32_t lo, int32_t hi, const char* value, bool app) {
        defineflagged(slot, typeint, value, intlimits(lo, hi), app);
    };
    colors({0}, 252, 252, 252);
    colors({1}, 197, 211, 249);
    colors({2}, 199, 223, 252);
    colors({3, 4}, 0, 0, 0);
    colors({11}, 199, 223, 252);
    colors({12}, 244, 244, 244);
    colors({13}, 197, 211, 249);
    colors({14}, 148, 141, 137);
    colors({21}, 46, 140, 234);
    colors({22}, 122, 162, 202);
    colors({200}, 220, 231, 245);
    colors({201}, 191, 205, 249);
    colors({202}, 191, 203, 255);
    colors({203, 204}, 0, 0, 0);
    colors({211}, 191, 203, 255);
    colors({212}, 210, 224, 237);
    colors({213}, 191, 205, 219);
    colors({214}, 148, 141, 137);
    ints(6, 8, 128, "20", true);
    ints(7, 0, 1, "1", true);
    ints(8, 1, 50, "1", true);
    ints(9, 1, 65535, "80", false);
    ints(10, 256, 20480000, "1024000", false);
    ints(15, 8, 128, "16", true);
    ints(16, 6, 72, "8", true);
    ints(17, 1, 500, "40", true);
    flags(18, 19, "0", true);
    defineflagged(20, typeint, "0", none, true);
    // With INT32_MAX as the upper bound, only the lower bound has any effect.
    ints(89, 0, INT32_MAX, "3", true);
    ints(205, 4, INT32_MAX, "22", false);
    flags(90, 90, "1", true);
    flags(91, 94, "0", true);
    flags(291, 291, "1", true);
    flags(292, 294, "0", true);
    flags(95, 98, "0", false);
    // The default depends on how this run was started, so a reset in another kind of run can give
    // the other value.
    flags(99, 99, isplainrun() ? "1" : "0", false);
    flags(100, 100, "1", false);
    flags(101, 105, "0", false);
    flags(106, 106, "1", false);
    flags(107, 108, "0", false);
    flags(109, 109, "1", true);
    flags(110, 111, "0", false);
    flags(113, 113, "1", false);
    flags(114, 114, "0", false);
    flags(115, 115, "0", true);
    flags(116, 118, "1", true);
    flags(119, 119, "0", true);
    flags(120, 120, "1", true);
    flags(121, 124, "0", false);
    flags(127, 127, "0", false);
    flags(128, 128, "1", false);
    flags(129, 129, "0", false);
    defineflagged(125, typetext, "Courier New", none, false);
    defineflagged(126, typetext, "Arial", none, false);
    // With the font limit an empty text in this slot or in 330 reads as "Arial" however it got
    // there; slot 126 has the same default but no such rule.
    defineflagged(130, typetext, "Arial", fontlimits(), true);
    defineflagged(330, typetext, "Arial", fontlimits(), true);
    // The folder is worked out when the slot is declared, not fixed in the code.
    defineflagged(131, typetext, makerfolder("System\\Critical\\Temp\\"), none, false);
    defineflagged(132, typetext, useragent, none, false);
    for (int s = 133; s <= 138; ++s)
        defineflagged(s, typetext, "", none, false);
    for (int s = 400; s <= 406; ++s)
        defineflagged(s, typetext, "", none, true);
}

} // namespace tolvex
