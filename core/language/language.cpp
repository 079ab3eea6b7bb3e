/*
 * Keeps two registers of source texts, each a caseless name list with parallel vectors for
 * translations and flags or kinds, joined by index. Changes only raise a flag; a repeating timer
 * calls tick, which recounts the statistics when the flag is up, and the statistics texts print
 * those stored figures. Creation fills the translation support with the error and download status
 * texts before its timer starts, and the destructors take the timers off again. The translator's
 * template is built straight from the lists.
 */
#include "core/language/language.h"

#include "core/diag/swallowed.h"
#include "core/general/numbertexts.h"
#include "core/general/resulttexts.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"

#include <algorithm>

namespace tolvex {

namespace {

void addtimerto(int& slot, const tnotifyevent& event) {
    // Without a timer service the slot keeps its value, and since it starts at 0 the removal then
    // does nothing.
    if (tmt* timers = gettimers()) slot = timers->addtimer(true, event, 2000 * msfixed);
}

void removetimerof(int& slot) {
    if (slot != 0 && timersslot != nullptr)
        if (auto* timers = dynamic_cast<tmt*>(timersslot)) timers->removetimer(slot);
}

std::string orempty(const std::string& s, const std::string& fallback) {
    return s.empty() ? fallback : s;
}

std::string ratio(int32_t part, int32_t whole) {
    return thousands(part) + "/" + thousands(whole);
}

// The information and lookup blocks both statistics texts begin with, then the coverage title.
std::string statisticshead(const std::string& s, const std::string& e, const std::string& language, int64_t found,
                           int64_t missed, int64_t total) {
    std::string t = "-- " + captiontext("information") + " --" + e;
    t += captiontext("language") + s + orempty(language, "-") + e + e;
    t += "-- " + captiontext("lookup") + " --" + e;
    t += captiontext("successful") + s + thousands64(found * 10000) + e;
    t += captiontext("not found") + s + thousands64(missed * 10000) + e;
    t += captiontext("total") + s + thousands64(total * 10000) + e + e;
    t += "-- " + captiontext("coverage") + " --" + e;
    return t;
}

std::string titleline(const std::string& title) {
    std::string line(80, '#');
    // Overwrites the row of # from column 2 and cuts the title at 78 characters, so the line stays
    // 80 wide: the 13 characters of " Information " leave 2 marks before and 65 after.
    line.replace(2, std::min(title.size(), line.size() - 2), title.substr(0, 78));
    return line;
}

} // namespace

// --- tcaselessnames ---

int tcaselessnames::find(const std::string& text) const {
    const auto it = index_.find(lowercase(text));
    return it == index_.end() ? -1 : it->second;
}

int tcaselessnames::add(const std::string& text) {
    items_.push_back(text);
    const int i = count() - 1;
    // An existing key is not overwritten, so a text added twice gets two items while find keeps
    // answering the first index.
    index_.emplace(lowercase(text), i);
    return i;
}

// Blanks the item instead of erasing it, because the indexes are shared with the owners' parallel
// vectors and later ones must not shift. Loops over the list therefore skip empty texts.
void tcaselessnames::clearat(int i) {
    if (i < 0 || i >= count()) return;
    const auto it = index_.find(lowercase(items_[i]));
    // The key may belong to an earlier duplicate, which has to stay findable, so it goes only when
    // it points at this item.
    if (it != index_.end() && it->second == i) index_.erase(it);
    items_[i].clear();
}

void tcaselessnames::clear() {
    items_.clear();
    index_.clear();
}

// --- tmultilingual ---

tmultilingual::~tmultilingual() {
    removetimerof(timerslot);
}

void tmultilingual::create() {
    reset();
    addtimerto(timerslot, notifyof<&tmultilingual::tick>(this));
    std::string error;
    loadlanguage(error);
}

bool tmultilingual::loadlanguage(std::string& error) {
    return loadfile(addbackslash(makerfolder("System\\Critical\\Language")) + "language.ll2", error);
}

bool tmultilingual::loadfile(const std::string&, std::string& error) {
    error = "Unexpected error";
    reset();
    return true;
}

void tmultilingual::reset() {
    language = "English";
    header1.clear();
    header2.clear();
    custom1.clear();
    custom2.clear();
    sources.clear();
    translations.clear();
    used.clear();
    errortexts.clear();
    // The old statistics stay in place until the next tick recounts them; the lookup counters are
    // not reset at all.
    changed = true;
}

void tmultilingual::clearheaders() {
    custom1.clear();
    custom2.clear();
}

void tmultilingual::tick(tobjectex*) {
    if (!changed) return;
    // Lowered before counting, so many changes between two ticks cost one recount.
    changed = false;
    recount();
}

// Puts each non-empty source into exactly one group, with error winning over used. The vectors may
// be shorter than the source list, and a missing entry counts as untranslated, not an error and
// unused.
void tmultilingual::recount() {
    tstatistics s;
    for (int i = 0; i < sources.count(); ++i) {
        if (sources.at(i).empty()) continue;
        const bool translated = i < static_cast<int>(translations.size()) && !translations[i].empty();
        const bool iserror = i < static_cast<int>(errortexts.size()) && errortexts[i];
        const bool isused = i < static_cast<int>(used.size()) && used[i];
        if (iserror) {
            ++s.error;
            s.translatederror += translated;
        } else if (isused) {
            ++s.used;
            s.translatedused += translated;
        } else {
            ++s.unused;
            s.translatedunused += translated;
        }
    }
    s.total = s.used + s.error + s.unused;
    s.translated = std::clamp(s.translatedused + s.translatederror + s.translatedunused, 0, s.total);
    statistics = s;
}

// Prints the figures of the last recount, so changes made since then do not show yet. An empty
// separator becomes a tab and an empty line end a CR LF.
std::string tmultilingual::statisticstext(const std::string& separator, const std::string& lineend) const {
    const std::string s = orempty(separator, "\t"), e = orempty(lineend, "\r\n");
    const tstatistics& c = statistics;
    std::string t = statisticshead(s, e, language, lookupsfound, lookupsmissed, lookupstotal);
    t += "GUI" + s + ratio(c.translatedused, c.used) + e;
    t += captiontext("realtime help") + s + "-" + e;
    t += captiontext("error") + s + ratio(c.translatederror, c.error) + e;
    t += captiontext("unused") + s + ratio(c.translatedunused, c.unused) + e;
    t += captiontext("total") + s + ratio(c.translated, c.total) + e;
    return t;
}

// --- tsuptrans ---

tsuptrans::~tsuptrans() {
    removetimerof(timerslot);
}

void tsuptrans::create() {
    std::string text;
    for (int code = 0; code < errortextcount(); ++code)
        if (errortext(code, text)) addoriginal(text, "", kinderror);
    for (int code = 0; code < downloadstatusrange(); ++code)
        if (downloadstatustext(code, text)) addoriginal(text, "", kinderror);
    addtimerto(timerslot, notifyof<&tsuptrans::tick>(this));
    // The stored translation is handed over only in program state 0, and only if the storage slot
    // really holds a virtual storage; otherwise the cast gives null and the step is skipped.
    if (programstate == 0)
        if (tvirtualstorage* storage = dynamic_cast<tvirtualstorage*>(storageslot))
            applytranslation(storage->gettext(138), 0);
}

// Registers a text once, without regard to case. For a known text the translation passed in is
// ignored, and the kind changes only from unused to something else, so the first real kind sticks.
// Exceptions end here, so the caller is not told when a text could not be added.
void tsuptrans::addoriginal(const std::string& source, const std::string& translation, uint8_t kind) {
    try {
        if (source.empty()) return;
        int i = sources.find(source);
        if (i < 0) {
            if (full) return;
            i = sources.add(source);
            // The lists must reach the new index before it is written below.
            growlists();
            translations[i] = translation;
            kinds[i] = kind;
            changed = true;
        } else if (kind != kindunused && kinds[i] == kindunused) {
            kinds[i] = kind;
            changed = true;
        }
    } catch (...) {
        swallowed();
    }
}

void tsuptrans::growlists() {
    // Translations grow before kinds, so an index that is valid in kinds is valid in translations
    // too; translationtext relies on this.
    translations.resize(sources.count());
    kinds.resize(sources.count(), kindunused);
}

// Texts in use keep their source and lose only the translation, while unused ones are blanked
// entirely. Blanked slots are not reused: adding such a text again appends a new item.
void tsuptrans::cleartranslations() {
    growlists();
    for (int i = 0; i < sources.count(); ++i) {
        translations[i].clear();
        if (kinds[i] == kindunused) sources.clearat(i);
    }
    changed = true;
}

void tsuptrans::applytranslation(const std::string& text, int) {
    // English stays the interface language: the text is kept, the register stays as it is.
    lasttranslation = text;
}

void tsuptrans::tick(tobjectex*) {
    if (!changed) return;
    changed = false;
    recount();
}

void tsuptrans::recount() {
    // Brings both vectors to the length of the source list, so the loop can index them without the
    // bounds checks that the other table's recount needs.
    growlists();
    tstatistics s;
    for (int i = 0; i < sources.count(); ++i) {
        if (sources.at(i).empty()) continue;
        const bool translated = !translations[i].empty();
        ++s.total;
        s.translated += translated;
        switch (kinds[i]) {
        case kinderror:
            ++s.error, s.translatederror += translated;
            break;
        case kindgui:
            ++s.gui, s.translatedgui += translated;
            break;
        case kindhelp:
            ++s.help, s.translatedhelp += translated;
            break;
        // An unknown kind counts as unused, which keeps the four groups adding up to the total.
        default:
            ++s.unused, s.translatedunused += translated;
            break;
        }
    }
    statistics = s;
    // Follows the translated texts, not the total: 3000 sources with 10 translations still leave
    // the register open. It changes only here, so addoriginal goes by the state of the last
    // recount.
    full = s.translated >= capacity;
}

std::string tsuptrans::statisticstext(const std::string& separator, const std::string& lineend) const {
    const std::string s = orempty(separator, "\t"), e = orempty(lineend, "\r\n");
    const tstatistics& c = statistics;
    std::string t = statisticshead(s, e, orempty(language, "English"), lookupsfound, lookupsmissed, lookupstotal);
    t += "GUI" + s + ratio(c.translatedgui, c.gui) + e;
    t += captiontext("realtime help") + s + ratio(c.translatedhelp, c.help) + e;
    t += captiontext("error") + s + ratio(c.translatederror, c.error) + e;
    t += captiontext("unused") + s + ratio(c.translatedunused, c.unused) + e;
    t += captiontext("total") + s + ratio(c.translated, c.total) + e;
    return t;
}

std::string tsuptrans::translationtext() const {
    const std::string e = "\r\n";
    std::string t = titleline(" Information ") + e + e;
    t += "[Language]>" + language + e + "[Acknowledgement]>" + acknowledgement + e + "[TEP]>" + tep + e + e;
    const std::pair<uint8_t, const char*> sections[] = {{kindgui, " GUI Translation "},
                                                        {kindhelp, " Realtime Help Translation "},
                                                        {kinderror, " Error Translation "},
                                                        {kindunused, " Currently Unused Translation "}};
    // Walks the whole register once per kind, so texts are grouped by section and keep the order
    // they were added in.
    for (const auto& [kind, title] : sections) {
        std::string body;
        for (int i = 0; i < sources.count(); ++i) {
            // A const method cannot grow the lists, so sources without a kind yet are left out.
            if (sources.at(i).empty() || i >= static_cast<int>(kinds.size()) || kinds[i] != kind) continue;
            body += "[ORG]>" + sources.at(i) + e + "[NEW]>" + translations[i] + e + e;
        }
        // The title is written only after the body is known, so a kind without texts leaves no
        // empty section.
        if (!body.empty()) t += titleline(title) + e + e + body;
    }
    return t;
}

} // namespace tolvex
