// The markup parser: page text into the item table, with the tag table, attribute reading and
// the page fields it fills. Every search remembers where its end marker was last missing, so a
// page of unclosed comments costs one search to the end, not one per comment.
#include "pageviewer/viewer/pageviewer.h"
#include "pageviewer/commands/commandrule.h"

#include "core/containers/tdynamictext.h"
#include "core/containers/tdynamicvars.h"
#include "core/diag/swallowed.h"
#include "core/general/numbers.h"
#include "core/general/parseurl.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/io/tzof.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/timers/tickclock.h"
#include "toolkit/fonts/fontmap.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace tolvex {

namespace {

char lowerbyte(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isblankbyte(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The 0-based start of the word at or after from, below end, in any case; npos when absent.
size_t findnocase(const std::string& text, const std::string& word, size_t from, size_t end) {
    // The order of the tests matters: from >= end is ruled out before end - from is taken, which
    // could wrap around otherwise. An empty word counts as absent.
    if (word.empty() || end > text.size() || from >= end || end - from < word.size()) return std::string::npos;
    const char first = lowerbyte(word[0]);
    for (size_t i = from; i + word.size() <= end; ++i) {
        if (lowerbyte(text[i]) != first) continue;
        size_t k = 1;
        while (k < word.size() && lowerbyte(text[i + k]) == lowerbyte(word[k]))
            ++k;
        if (k == word.size()) return i;
    }
    return std::string::npos;
}

constexpr const char* linkattributes[] = {"action", "href", "src", "background", "url", "gourl"};

} // namespace

// The state of one parsepage run, shared with readtag and the tag readers. It refers to the page
// text without copying it, and length is taken once, so the text must outlive the run and keep its
// content meanwhile.
struct tpageviewer::parsestate {
    std::string& text;
    size_t length = 0;
    size_t pos = 0; // 0-based
    // While bodyseen is false, words are dropped and body tags are passed over. longtext keeps
    // spaces inside words, which gives fewer items.
    bool markup = false, bodyseen = true, longtext = false;
    bool blink = false;
    uint32_t link = 0; // id in the link column, 0 for none
    std::string linktext;
    int gourlimage = -1;
    char previous = 0;      // the last character read, after mapping; '>' after a tag
    bool wordended = false; // only CR stood since the end of the last word
    tdynamicvars attributes;
    std::unordered_map<std::string, size_t> missingfrom; // end marker to where it was not found

    explicit parsestate(std::string& t) : text(t), length(t.size()) {}

    // The 0-based start of the marker from 'from' on, remembering a miss.
    size_t find(const std::string& marker, size_t from) {
        // A marker missing from one place on is missing from later places too. After a failed
        // search from 100, one from 500 returns at once, while one from 50 searches again and, if
        // it fails as well, lowers the stored place to 50.
        auto miss = missingfrom.find(marker);
        if (miss != missingfrom.end() && from >= miss->second) return std::string::npos;
        const size_t at = findnocase(text, marker, from, length);
        if (at == std::string::npos) {
            if (miss == missingfrom.end() || from < miss->second) missingfrom[marker] = from;
        }
        return at;
    }
    std::string get(const char* name) { return attributes.get(name); }
    bool has(const char* name) { return attributes.exists(name); }
};

// Positions are 1-based, and a value below 1 starts at the first character. On success position is
// that of the word's last character, which is also the 0-based index of the next one: a
// three-letter word found at index 4 gives 7. On failure it is unchanged.
bool tpageviewer::skippast(const std::string& word, const std::string& text, int length, int& position) {
    const size_t end = std::min<size_t>(text.size(), length < 0 ? 0 : static_cast<size_t>(length));
    const size_t at = findnocase(text, word, position < 1 ? 0 : static_cast<size_t>(position - 1), end);
    if (at == std::string::npos) return false;
    position = static_cast<int>(at + word.size());
    return true;
}

// Like skippast, but position becomes the 1-based start of the word, so the same find at index 4
// gives 5.
bool tpageviewer::skipto(const std::string& word, const std::string& text, int length, int& position) {
    const size_t end = std::min<size_t>(text.size(), length < 0 ? 0 : static_cast<size_t>(length));
    const size_t at = findnocase(text, word, position < 1 ? 0 : static_cast<size_t>(position - 1), end);
    if (at == std::string::npos) return false;
    position = static_cast<int>(at + 1);
    return true;
}

bool tpageviewer::hasword(const std::string& word, const std::string& text, int length, int position) {
    const size_t end = std::min<size_t>(text.size(), length < 0 ? 0 : static_cast<size_t>(length));
    const size_t from = position < 1 ? 0 : static_cast<size_t>(position - 1);
    const size_t close = text.find('>', from);
    return findnocase(text, word, from, std::min(end, close == std::string::npos ? end : close)) != std::string::npos;
}

std::string tpageviewer::decodeentities(const std::string& text) {
    std::string out = text;
    htmlunescape(out);
    return out;
}

std::string tpageviewer::linkattribute(const std::string& address) const {
    if (escapelinks && needsurlencode(address)) {
        std::string out = address;
        percentescape(out);
        return out;
    }
    return address;
}

std::string tpageviewer::decodedaddress(const std::string& address) const {
    return escapelinks ? urldecoded(address) : address;
}

// Works in two passes: find the closing '>' outside quotes, then split the text before it into
// name=value pairs. position comes in as the 1-based place of the tag and moves to the '>' only on
// success. False means that no end was found before length, or that an exception came up.
bool tpageviewer::readattributes(tdynamicvars& store, const std::string& text, int length, int& position) {
    store.clear();
    tagclosed = false;
    try {
        const size_t end = std::min<size_t>(text.size(), length < 0 ? 0 : static_cast<size_t>(length));
        const size_t start = position < 1 ? 0 : static_cast<size_t>(position - 1);
        if (start >= end) return false;
        size_t blank = std::string::npos, close = std::string::npos;
        char quote = 0;
        for (size_t i = start; i < end; ++i) {
            const char c = text[i];
            // Inside quotes a '>' or a space is plain text, so title="a > b" does not end the tag
            // early. A quote that is not closed hides what follows, and the tag then counts as
            // unclosed.
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == ' ' && blank == std::string::npos) {
                blank = i;
            } else if (c == '>') {
                close = i;
                break;
            }
        }
        if (close == std::string::npos) return false;
        // The attributes start behind the first space, which skips the tag name. A tag without a
        // space is read from its '<' and gives no pair unless it holds an '='.
        const size_t from = blank == std::string::npos ? start : blank + 1;
        // The attribute text between blanks, read by the small state machine.
        const std::string_view body(text.data() + from, close - from);
        int pairs = 0;
        // State 0 waits for a name, 1 reads it and the blanks after it, 2 waits for the value
        // behind '=', and 3 reads the value. For href="a b" size=3, href spans 0 to 4 and its
        // value starts at 6 and ends before 9. size spans 11 to 15, and its value runs from 16 to
        // 17, ended by the padding blank.
        int state = 0;
        size_t namestart = 0, nameend = 0, valuestart = 0;
        bool havename = false;
        char valuequote = 0;
        // Stores each value twice: under the lowercase name, with link attributes joined and
        // escaped, and under name.raw as written. An overlong link becomes empty under its name
        // but keeps its raw form.
        const auto addpair = [&](std::string_view name, std::string_view value) {
            if (++pairs > maxattributepairs) return;
            std::string key = lowercase(std::string(name));
            std::string written(value);
            std::string processed = written;
            if (std::find(std::begin(linkattributes), std::end(linkattributes), key) != std::end(linkattributes)) {
                if (written.size() > maxaddress) {
                    processed.clear();
                } else {
                    std::string joined;
                    joinaddress(written, joined);
                    processed = linkattribute(joined);
                }
            }
            store.set(key, processed);
            store.set(key + ".raw", written);
        };
        const size_t n = body.size();
        for (size_t i = 0; i <= n + 1 && pairs < maxattributepairs; ++i) {
            // One blank pads each end.
            const char c = (i == 0 || i > n) ? ' ' : body[i - 1];
            const size_t at = i - 1; // index into body when 1..n
            switch (state) {
            case 0:
                if (!isblankbyte(c)) {
                    namestart = at;
                    havename = false;
                    state = 1;
                    if (c == '=') {
                        nameend = at;
                        havename = true;
                        state = 2;
                    }
                }
                break;
            case 1:
                if (c == '=') {
                    // In size = 3 the blank has already set nameend, so the name stays free of it.
                    if (!havename) nameend = at;
                    havename = true;
                    state = 2;
                } else if (isblankbyte(c) && !havename) {
                    nameend = at;
                    havename = true;
                }
                break;
            case 2:
                if (!isblankbyte(c)) {
                    valuequote = (c == '"' || c == '\'') ? c : 0;
                    valuestart = valuequote ? at + 1 : at;
                    state = 3;
                    if (!valuequote && i > n) state = 0;
                }
                break;
            case 3:
                if ((valuequote && c == valuequote) || (!valuequote && isblankbyte(c)) || i > n) {
                    const size_t valueend = std::min(at, n);
                    addpair(body.substr(namestart, nameend - namestart),
                            body.substr(valuestart, valueend > valuestart ? valueend - valuestart : 0));
                    state = 0;
                }
                break;
            }
        }
        position = static_cast<int>(close + 1);
        tagclosed = true;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

// The test keeps a negative count from turning into a huge size_t.
void tpageviewer::growitems(int count) {
    if (count > 0) items.grow(static_cast<size_t>(count));
}

// Appends an item in the current style and returns its number. The style is copied at this moment,
// so readtag has to change alignment or font before the call for the new item to show it. Numbers
// stay valid as the table grows, while references into the columns may not.
int tpageviewer::additem(int kind) {
    growitems(1);
    const int i = static_cast<int>(items.count()) - 1;
    items.itemkind[i] = static_cast<uint8_t>(kind);
    items.itemalign[i] = static_cast<uint8_t>(curalign);
    items.itemvalign[i] = static_cast<uint8_t>(curvalign);
    items.itemfont[i] = static_cast<uint8_t>(curfont);
    items.itemcolor[i] = items.itemaltcolor[i] = curcolor;
    // Forms are numbered from 1 by readtag, and a field takes the newest number; 0 means that no
    // form came before it.
    if (kind == itemhiddenfield || kind == itemformcontrol) items.itemform[i] = formcount;
    const tfontmap* font = fonts[curfont] ? fonts[curfont] : fonts[0];
    const int lineheight = font ? font->rowheight() : 1;
    if (kind == itemword) items.itemheight[i] = lineheight;
    if (kind == itemrule || kind == itemblockbreak) items.itemheight[i] = 1;
    if (kind == itemlinebreak) items.itemheight[i] = lineheight;
    if (kind == itemlinebreak || kind == itemblockbreak) items.itemtext.set(i, "\r\n");
    // lastitem and itemcount follow the table here and are reset in cleardocument, so items
    // appended without additem would leave them behind.
    lastitem = i;
    itemcount = i + 1;
    return i;
}

// The width is measured at once in the current font, so a later font change does not touch it.
int tpageviewer::addtextitem(const std::string& text) {
    const int i = additem(itemword);
    items.itemtext.set(i, text);
    const tfontmap* font = fonts[curfont] ? fonts[curfont] : fonts[0];
    items.itemwidth[i] = font ? font->textwidth(text) : 0;
    return i;
}

// Adds nothing when images are off or the name is another one, so a caller must not take the last
// item for the symbol without checking showimages.
void tpageviewer::parsesymbol(const std::string& name, tdynamicvars* store) {
    if (!showimages) return;
    if (name != "bullet" && name != "arrow" && name != "error") return;
    const int i = additem(itemimagekind);
    items.itemsrc.set(i, "*/" + name + ".tep");
    items.itemrawsrc.set(i, "*/" + name + ".tep");
    items.itemimagealign[i] = static_cast<uint8_t>(readalign(store, 1));
    ++contentitems;
}

// Takes the controls out of view before items.clear() runs, because that drops the pointers
// without freeing the objects. The retired list keeps them from then on. Each call that finds
// controls moves retiredue ahead again, also for those retired earlier.
void tpageviewer::cleardocument() {
    // Form controls are retired rather than freed: an input handler of one may be running.
    if (!items.itemcontrol.empty()) {
        if (content != nullptr) content->beginupdate();
        for (auto& [item, control] : items.itemcontrol) {
            if (control == nullptr) continue;
            control->setvisible(false);
            control->setparent(nullptr);
            retired.push_back(control);
        }
        retiredue = tickms() + 5000 * msfixed;
        if (content != nullptr) content->unlockupdate(false);
    }
    pendingsubmit = nullptr; // its page is gone
    items.clear();
    lastitem = -1;
    itemcount = 0;
}

// Puts the style, form fields and per-page counters back to their start. With resources false, the
// stored values, overrides, sound and icon addresses and the resource lists live on through
// another parse.
void tpageviewer::resetparser(bool resources) {
    curalign = 4;
    curvalign = 3;
    curwrap = wrapfor(true);
    boldcount = italiccount = underlinecount = strikecount = 0;
    facestack.clear();
    sizestack.clear();
    levelstack.clear();
    colorstack.clear();
    alignstack.clear();
    wrapstack.clear();
    formcount = 0;
    formmethod = "GET";
    formenctype.clear();
    formaction = "/";
    metadupes = 0;
    title.clear();
    metavalues->clear();
    contentitems = 0;
    pendingimages.clear();
    pendingpage.clear();
    inflatedbudget_ = maxinflatedpage;
    storecount_ = overridecount_ = metacount_ = fieldcount_ = 0;
    if (resources) {
        faviconaddress.clear();
        faviconname.clear();
        backgroundaddress.clear();
        backgroundname.clear();
        soundaddress.clear();
        soundname.clear();
        soundloop = 0;
        stored->clear();
        overrides->clear();
        gourl.clear();
        gourlpending = false;
        blinkrate = 500;
        resaddress.clear();
        resdata.clear();
        resstatus.clear();
        reskind.clear();
        resfirst.clear();
        freeresourceimages();
        resindex_.clear();
        firstresource = -1;
    }
    // selectfont comes last so that it finds the face, the size and the emptied style counts in
    // place.
    curcolor = textcolor;
    cursizelevel = 3;
    cursize = sizeforlevel(cursizelevel);
    curface = fonts[0] ? fonts[0]->font.name : "Arial";
    selectfont();
}

// The first four characters, in any case, tell the coding. raw: keeps the rest as it is, so
// raw:b64:x is stored as b64:x. b64: is decoded from base64, and c64: is inflated after that step.
// Other values are taken whole, and a failed decode gives an empty one.
std::string tpageviewer::decodestorevalue(const std::string& value, int64_t& budget) const {
    const std::string prefix = lowercase(value.substr(0, 4));
    if (prefix == "raw:") return value.substr(4);
    if (prefix == "b64:" || prefix == "c64:") {
        std::string data;
        tio* io = getio();
        if (!io || !io->base64decode(value.substr(4), data)) return "";
        if (prefix == "b64:") return data;
        // Inflated values are bounded per value and per page; one past either is stored empty.
        std::string inflated;
        bool overlimit = false;
        // The smaller bound counts: with 10 left in the budget and a limit of 100 per value, at
        // most 10 bytes may come out. Only an inflated value that is kept lowers the budget; the
        // other codings do not touch it.
        const int64_t limit = std::min(maxinflatedvalue, budget);
        if (limit <= 0 || !zlibrun(data, inflated, false, {}, "", limit, &overlimit) || overlimit) return "";
        budget -= static_cast<int64_t>(inflated.size());
        return inflated;
    }
    return value;
}

// Overrides keep the case of their name and need one, while stored values are filed in lowercase.
// The limit counts new names only, so a known name can be written again when the table is full.
void tpageviewer::readstoretag(parsestate& s, bool override) {
    if (!s.has("name") || !s.has("value")) return;
    const std::string name = s.get("name");
    if (override && name.empty()) return;
    tdynamicvars& target = override ? *overrides : *stored;
    const std::string key = override ? name : lowercase(name);
    int32_t& count = override ? overridecount_ : storecount_;
    const int limit = override ? maxoverrides : maxstored;
    const bool known = target.exists(key);
    // Tested before decoding, so a refused tag uses none of the inflate budget.
    if (!known && count >= limit) return;
    if (!known) ++count;
    target.set(key, decodestorevalue(s.get("value"), inflatedbudget_));
}

// The limit counts tags, repeated names included. A repeated name gets a number that runs over the
// whole page: after author twice and then robots twice, the keys are author, author (1), robots
// and robots (2).
void tpageviewer::readmeta(parsestate& s) {
    if (metacount_ >= maxmeta) return;
    ++metacount_;
    std::string key = s.get("name");
    if (key.empty()) key = s.get("http-equiv");
    if (metavalues->vars().exists(key)) key += " (" + std::to_string(++metadupes) + ")";
    metavalues->set(key, s.get("content"));
}

// Opens the page for content first. Page colours count only with usepagecolors, and text also
// changes curcolor, so that items added from here on use it.
void tpageviewer::readbody(parsestate& s) {
    s.bodyseen = true;
    if (usepagecolors) {
        if (!s.get("bgcolor").empty()) {
            bgcolor = colorvalue("bgcolor", s.attributes);
            backgroundstale = true;
        }
        if (!s.get("text").empty()) curcolor = textcolor = colorvalue("text", s.attributes);
        if (!s.get("link").empty()) linkcolor = colorvalue("link", s.attributes);
        if (!s.get("alink").empty()) alinkcolor = colorvalue("alink", s.attributes);
    }
    const auto margin = [&](const char* name, int32_t& field) {
        if (s.has(name)) field = std::clamp(texttoint(s.get(name)), 0, maxspacing);
    };
    margin("marginleft", marginleft);
    margin("marginright", marginright);
    margin("margintop", margintop);
    if (s.has("blinkrate")) blinkrate = std::max(0, texttoint(s.get("blinkrate")));
    const bool wrap = readwrap(s.attributes, curwrap);
    // Compared with the old curwrap before that is replaced, so a switch item appears only on a
    // change.
    if (wrap != curwrap) additem(wrap ? itemwrapon : itemwrapoff);
    curwrap = wrap;
    if (showimages && !s.get("background").empty()) {
        backgroundaddress = s.get("background");
        backgroundname = s.get("background.raw");
    }
}

// Hidden fields count towards the limit like the shown ones. The item is added first because
// addformcontrol needs its number. The value goes into the text column for hidden fields and
// checkboxes, and to addformcontrol for the types that are shown.
void tpageviewer::readinput(parsestate& s) {
    if (fieldcount_ >= maxformfields) return;
    ++fieldcount_;
    std::string type = lowercase(s.get("type"));
    if (type.empty()) type = "text";
    const std::string value = decodeentities(s.get("value"));
    const int i = additem(type == "hidden" ? itemhiddenfield : itemformcontrol);
    items.itemname.set(i, s.get("name"));
    if (type == "hidden" || type == "checkbox") items.itemtext.set(i, value);
    // A bare checked at the end of a tag makes no pair in readattributes, so the source text is
    // searched instead. tagstart_ is 0-based and hasword counts from 1, hence the + 1.
    if (type == "checkbox" && hasword("checked", s.text, static_cast<int>(s.length), tagstart_ + 1))
        items.itemselected[i] = 1;
    if (type != "hidden") addformcontrol(i, type, value, s.has("size") ? texttoint(s.get("size")) : 20);
}

// Reads the tag at s.pos ("<"); leaves s.pos behind what it consumed, or at the end when the
// page ends here.
void tpageviewer::readtag(parsestate& s) {
    const std::string& text = s.text;
    // Each path below moves s.pos past lt, which the loop in parsepage relies on to come to an
    // end.
    const size_t lt = s.pos;
    tagstart_ = static_cast<int>(lt);
    // Ten characters are just enough for the longest prefix tested below, that of the override
    // tag; a longer one would never match.
    std::string head = lowercase(text.substr(lt, 10));
    // Only a prefix is compared, so order counts: the link tag has to be tried before the shorter
    // li prefix, which it would match as well.
    const auto is = [&](const char* prefix) { return head.compare(0, std::strlen(prefix), prefix) == 0; };
    // Reads the attributes; false ends the page.
    const auto attributes = [&]() {
        int position = static_cast<int>(lt) + 1;
        if (!readattributes(s.attributes, text, static_cast<int>(s.length), position)) {
            // Nothing behind an unclosed tag is read.
            s.pos = s.length;
            return false;
        }
        s.pos = static_cast<size_t>(position); // 1-based ">" is the 0-based next character
        return true;
    };
    const auto whole = [&](const char* prefix) { s.pos = lt + std::strlen(prefix); };
    // Skips from the opening tag's end to behind the end marker, or reads on behind the tag.
    const auto skipuntil = [&](const std::string& marker) {
        const size_t at = s.find(marker, s.pos);
        if (at != std::string::npos) s.pos = at + marker.size();
    };

    if (is("<!--")) {
        // Searching from lt + 4 keeps the dashes of the opening from serving as those of the end.
        // Without an end, only the '<' is skipped and the rest is read as text.
        const size_t at = s.find("-->", lt + 4);
        s.pos = at == std::string::npos ? lt + 1 : at + 3;
        return;
    }
    if (is("<script")) {
        if (attributes()) skipuntil("</script>");
        return;
    }
    if (is("<style")) {
        if (attributes()) skipuntil("</style>");
        return;
    }
    if (is("<title")) {
        if (!attributes()) return;
        const size_t at = s.find("</title>", s.pos);
        if (at == std::string::npos) {
            title.clear();
            return;
        }
        title = safefilename(text.substr(s.pos, at - s.pos), true);
        if (title.size() > maxtitle) title.resize(maxtitle);
        s.pos = at + 8;
        return;
    }
    if (is("<link ")) {
        if (!attributes()) return;
        const std::string rel = lowercase(s.get("rel"));
        // A later icon replaces an earlier one, unlike the background sound, where the first one
        // with an address stays.
        if ((rel == "shortcut icon" || rel == "icon") && !s.get("href").empty()) {
            faviconaddress = s.get("href");
            faviconname = s.get("href.raw");
        }
        return;
    }
    if (is("<meta ")) {
        if (attributes()) readmeta(s);
        return;
    }
    if (is("<body")) {
        if (attributes()) readbody(s);
        return;
    }
    if (is("<bgsound")) {
        if (!attributes()) return;
        if (playsounds && soundaddress.empty() && !s.get("src").empty()) {
            soundaddress = s.get("src");
            soundname = s.get("src.raw");
            const std::string loop = s.get("loop");
            if (loop == "infinite" || loop == "true" || texttoint(loop) > 0) soundloop = 1;
        }
        return;
    }
    if (is("<volume")) {
        if (!attributes()) return;
        // A page from the network changes no state of the computer.
        if (playsounds && s.has("level") && pageorigin != originoutside) {
            pagevolume = std::clamp(texttoint(s.get("level")), 0, 100);
            if (tmisc* misc = getmisc()) misc->setvolume(pagevolume);
        }
        return;
    }
    if (is("<store ")) {
        if (attributes()) readstoretag(s, false);
        return;
    }
    if (is("<override ")) {
        if (attributes()) readstoretag(s, true);
        return;
    }
    // Only the tags above take effect before the body. The others are read just to get behind
    // them.
    if (!s.bodyseen) {
        attributes();
        return;
    }
    if (is("<a ")) {
        if (!attributes()) return;
        const std::string href = s.get("href");
        // readattributes limits the address as written, but joining and escaping may have
        // lengthened it, so it is tested again. An empty address gets id 0, which means no link.
        s.linktext = href.size() > maxaddress ? "" : href;
        s.link = items.itemlink.intern(s.linktext);
        if (href.empty() && !s.get("name").empty()) {
            const int i = additem(itemanchor);
            const std::string name = lowercase(s.get("name"));
            items.itemsrc.set(i, name);
            // For an anchor the colour column holds the checksum of its lowercase name, not a
            // colour.
            items.itemcolor[i] = tmisc::crc32(name);
        }
        return;
    }
    if (is("</a>")) {
        whole("</a>");
        s.link = 0;
        s.linktext.clear();
        return;
    }
    if (is("<blink>")) {
        if (attributes()) s.blink = true;
        return;
    }
    if (is("</blink>")) {
        whole("</blink>");
        s.blink = false;
        return;
    }
    if (is("<li")) {
        if (!attributes()) return;
        additem(itemlinebreak);
        parsesymbol("bullet", &s.attributes);
        if (showimages) items.itemblink.back() = s.blink;
        return;
    }
    if (is("<dot") || is("<arrow")) {
        if (!attributes()) return;
        parsesymbol(is("<dot") ? "bullet" : "arrow", &s.attributes);
        // With images off no item was added, and the table may even be empty, where back() is
        // undefined.
        if (showimages) items.itemblink.back() = s.blink;
        return;
    }
    if (is("<tr")) {
        if (attributes()) additem(itemlinebreak);
        return;
    }
    if (is("<dd") || is("<dt")) {
        if (!attributes()) return;
        additem(itemlinebreak);
        const int i = additem(itemtabstop);
        items.itemwidth[i] = 32;
        return;
    }
    if (is("<br>")) {
        whole("<br>");
        additem(itemlinebreak);
        return;
    }
    if (is("<center>")) {
        whole("<center>");
        alignstack.push_back(curalign);
        // Set before the break is added, so the break already carries the new alignment. Tags
        // center and p share alignstack, and the closing tag of either kind takes back the latest
        // entry.
        curalign = 2;
        additem(itemblockbreak);
        return;
    }
    if (is("</center>")) {
        whole("</center>");
        curalign = alignstack.empty() ? 0 : alignstack.back();
        if (!alignstack.empty()) alignstack.pop_back();
        additem(itemblockbreak);
        return;
    }
    if (is("<p")) {
        if (!attributes()) return;
        alignstack.push_back(curalign);
        curalign = readalign(&s.attributes, curalign);
        additem(itemblockbreak);
        // Pushed even when the tag changes no wrapping, so that the closing tag has an entry of
        // its own to take back.
        wrapstack.push_back(curwrap);
        const bool wrap = readwrap(s.attributes, curwrap);
        if (wrap != curwrap) additem(wrap ? itemwrapon : itemwrapoff);
        curwrap = wrap;
        return;
    }
    if (is("</p>")) {
        whole("</p>");
        curalign = alignstack.empty() ? 0 : alignstack.back();
        if (!alignstack.empty()) alignstack.pop_back();
        additem(itemblockbreak);
        const bool wrap = wrapstack.empty() ? true : wrapstack.back() != 0;
        if (!wrapstack.empty()) wrapstack.pop_back();
        if (wrap != curwrap) additem(wrap ? itemwrapon : itemwrapoff);
        curwrap = wrap;
        return;
    }
    if (is("<font ")) {
        pushfont();
        if (attributes()) applyfonttag(s.attributes);
        return;
    }
    if (is("</font>")) {
        whole("</font>");
        popfont();
        return;
    }
    if (head.size() >= 3 && is("<h") && head[2] >= '1' && head[2] <= '6') {
        pushfont();
        if (!attributes()) return;
        // h1 gives size level 6 and h6 gives 1; h4 gives 3, the level that resetparser starts
        // with.
        cursizelevel = 7 - (head[2] - '0');
        cursize = sizeforlevel(cursizelevel);
        selectfont();
        return;
    }
    if (head.size() >= 5 && is("</h") && head[4] == '>') {
        s.pos = lt + 5; // "</h", any character, ">"
        popfont();
        return;
    }
    // One entry for each style tag, with the member it counts. attributes is set for the strong
    // tag, whose prefix leaves out the '>', so that readattributes has to find the end.
    struct counter {
        const char *open, *close;
        int32_t tpageviewer::*count;
        bool attributes;
    };
    static const counter counters[] = {
        {"<b>", "</b>", &tpageviewer::boldcount, false},   {"<strong", "</strong>", &tpageviewer::boldcount, true},
        {"<i>", "</i>", &tpageviewer::italiccount, false}, {"<u>", "</u>", &tpageviewer::underlinecount, false},
        {"<s>", "</s>", &tpageviewer::strikecount, false},
    };
    for (const auto& c : counters) {
        if (is(c.open)) {
            if (!c.attributes)
                whole(c.open);
            else if (!attributes())
                return;
            // Counting lets tags nest: b and then strong take boldcount to 1 and 2, and it is back
            // at 0 only after both are closed.
            ++(this->*c.count);
            selectfont();
            return;
        }
        if (is(c.close)) {
            whole(c.close);
            // Held at 0, so that a stray closing tag cannot cancel a later opening one.
            this->*c.count = std::max(0, this->*c.count - 1);
            selectfont();
            return;
        }
    }
    if (is("<tabto ")) {
        if (!attributes()) return;
        const int i = additem(itemtabstop);
        readwidth(s.attributes, i);
        return;
    }
    if (is("<hr")) {
        if (!attributes()) return;
        additem(itemblockbreak);
        const int i = additem(itemrule);
        items.itemalign[i] = static_cast<uint8_t>(readalign(&s.attributes, 2));
        readwidth(s.attributes, i);
        readvspace(s.attributes, i);
        // Replaces the height of 1 set by additem; a value below 1 becomes 1 again.
        items.itemheight[i] = std::clamp(texttoint(s.get("height")), 1, maxpicturesize);
        items.itemblink[i] = s.blink;
        ++contentitems;
        additem(itemblockbreak);
        return;
    }
    if (is("<img ")) {
        // The attributes are read even with images off, because that moves s.pos behind the tag.
        if (!attributes() || !showimages) return;
        const int i = additem(itemimagekind);
        const std::string src = s.get("src");
        // An image without an address takes 32 by 32, whatever the tag says. Otherwise sizes are
        // held between 0 and maxpicturesize.
        items.itemwidth[i] = src.empty() ? 32 : std::clamp(texttoint(s.get("width")), 0, maxpicturesize);
        items.itemheight[i] = src.empty() ? 32 : std::clamp(texttoint(s.get("height")), 0, maxpicturesize);
        items.itemblink[i] = s.blink;
        if (s.link) {
            // The address was interned once at the a tag, so this costs no further hash of it.
            items.itemlink.setid(i, s.link);
            items.itemislink[i] = 1;
        }
        items.itemsrc.set(i, src);
        items.itemrawsrc.set(i, s.get("src.raw"));
        items.itemfilters.set(i, s.get("filters"));
        const std::string go = s.get("gourl");
        // Only the first image that names a gourl sets it; later ones are shown as plain images.
        if (s.gourlimage < 0 && !go.empty()) {
            s.gourlimage = i;
            gourl = go;
        }
        items.itemimagealign[i] = static_cast<uint8_t>(readalign(&s.attributes, 1));
        readvspace(s.attributes, i);
        readhspace(s.attributes, i);
        ++contentitems;
        return;
    }
    if (is("<form>") || is("<form ")) {
        if (!attributes()) return;
        // Counted up before the fields are read, since additem gives them this number. The method,
        // encoding and action members hold the newest form only. An overlong action, emptied by
        // readattributes, becomes "/" like a missing one.
        ++formcount;
        formmethod = uppercase(s.get("method"));
        if (formmethod != "GET" && formmethod != "POST") formmethod = "GET";
        formenctype = s.get("enctype");
        formaction = s.get("action");
        if (formaction.empty()) formaction = "/";
        return;
    }
    if (is("<input ")) {
        if (attributes()) readinput(s);
        return;
    }
    // Tags not handled above, closing ones included, are passed over and leave no item.
    attributes();
}

// Settles whether the text is markup, then walks it once: words and blanks become items here,
// while a '<' hands over to readtag, which moves s.pos and changes style and link. It appends to
// the table and goes on with the current style, calling neither cleardocument nor resetparser
// itself, so a fresh page needs both beforehand. An exception ends the walk and leaves the items
// added so far.
void tpageviewer::parsepage(std::string& text) {
    try {
        measurefonts();
        bool markup = false;
        if (showslogreport()) {
            logstatspage(text);
            markup = true;
        } else if (!plainnotices) {
            markup = !forceplain && tmisc::ishtml(text);
            if (!markup && !forceplain && !text.empty() && ontext) {
                ontext(this, text);
                // Tested again, because the handler may have changed the text.
                markup = tmisc::ishtml(text);
            }
        }
        parsedsource = text;
        plainsource = !markup;
        if (text.empty()) return;

        // Built after the last change to text, because the length is taken here.
        parsestate s(text);
        s.markup = markup;
        if (markup) {
            const size_t body = findnocase(text, "<body", 0, text.size());
            // With a body tag further on, words before it are not shown. Without one, or with the
            // tag at the very start, content counts from the first character.
            s.bodyseen = body == std::string::npos || body == 0;
        } else {
            usefontslot(1);
        }
        // Long texts and plain log views are not split at spaces, only at tabs, line ends and, in
        // markup, tags, which keeps the number of items down.
        s.longtext = text.size() > longtext || (!markup && logview);
        const uint32_t blankid = items.itemtext.intern(" ");

        size_t wordstart = std::string::npos;
        const auto flushword = [&](size_t end) {
            if (wordstart == std::string::npos) return;
            if (s.bodyseen) {
                std::string word = text.substr(wordstart, end - wordstart);
                // Decoded after the split, so a&lt;b stays one word and the '<' it yields starts
                // no tag.
                if (markup) htmlunescape(word);
                const int i = addtextitem(word);
                items.itemblink[i] = s.blink;
                if (s.link) {
                    items.itemlink.setid(i, s.link);
                    items.itemislink[i] = 1;
                    items.itemcolor[i] = linkcolor;
                    items.itemaltcolor[i] = alinkcolor;
                }
                ++contentitems;
                s.wordended = true;
            }
            // Reset before the body as well, where the word is dropped.
            wordstart = std::string::npos;
        };
        const auto isseparator = [&](char c) {
            if (c == '\t' || c == '\n' || c == '\r') return true;
            if ((c == ' ' || c == '\xA0') && !s.longtext) return true;
            return markup && c == '<';
        };

        while (s.pos < s.length) {
            const char c = text[s.pos];
            if (markup && c == '<') {
                flushword(s.pos);
                readtag(s);
                // Counts as neither blank nor word: a space after a tag gives an item even if
                // another stood before the tag, and a line end after it gives none.
                s.previous = '>';
                s.wordended = false;
                continue;
            }
            if (isseparator(c)) {
                flushword(s.pos);
                // In one\r\ntwo the CR leaves wordended set, so the LF is mapped to a blank and
                // one blank item stands between the words. With a space before the CR, that space
                // gives the item and clears wordended, and the LF adds nothing.
                char mapped = c == '\xA0' ? ' ' : c;
                if (c == '\n') {
                    if (!markup) {
                        if (s.bodyseen) additem(itemlinebreak);
                    } else if (s.wordended) {
                        mapped = ' ';
                    }
                }
                // A run of blanks gives one item, since previous holds the mapped blank from the
                // character before.
                if (mapped == ' ' && s.previous != ' ' && s.bodyseen) {
                    const int i = addtextitem(" ");
                    items.itemtext.setid(i, blankid);
                    items.itemblink[i] = s.blink;
                    ++contentitems;
                }
                if (c != '\r') s.wordended = false;
                s.previous = mapped;
                ++s.pos;
                continue;
            }
            if (wordstart == std::string::npos) wordstart = s.pos;
            s.previous = c;
            // Cleared before flushword, which sets it again when the word ends here. Looking one
            // character ahead closes the word before its separator is read, so wordended already
            // holds when a CR or LF comes.
            s.wordended = false;
            ++s.pos;
            if (s.pos >= s.length || isseparator(text[s.pos])) flushword(s.pos);
        }
        // Runs after the walk, when the page's items are all in the table.
        queueresources(s.gourlimage);
        gourlpending = s.gourlimage >= 0 && !gourl.empty();
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
