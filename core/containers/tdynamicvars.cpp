/*
 * Holds name/value pairs in three parallel lists of hashes, names and values, where one index
 * means the same entry in each. Nearly all access by name runs through lookup, which finds,
 * overwrites or adds an entry; the typed getters and setters only convert to and from its text.
 * Removed entries stay as holes with an empty name until lookup reuses them, so loops over the
 * indexes must expect empty names. The query, form and unpack readers feed their results through
 * set, so a repeated name keeps its last value.
 */
#include "core/containers/tdynamicvars.h"

#include <cmath>

#include "core/containers/tnv.h"
#include "core/diag/messages.h"
#include "core/diag/swallowed.h"
#include "core/general/lines.h"
#include "core/general/namehash.h"
#include "core/general/numbers.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/services/counters.h"
#include "net/services/netservices.h"

namespace tolvex {

tdynamicvars::tdynamicvars() {
    countobjectkind(okdynamicother, countup);
    setgrowstep(defaultgrowstep > 0 ? defaultgrowstep : 10);
}

tdynamicvars::~tdynamicvars() {
    countobjectkind(okdynamicother, countdown);
}

// All three lists get the same step, so they grow at the same indexes.
void tdynamicvars::setgrowstep(int n) {
    n = std::max(n, 1);
    hashes_.setgrowstep(n);
    names_.setgrowstep(n);
    values_.setgrowstep(n);
}

// Returns the entry's index, or -1 when the name is empty, is not found without add, or cannot be
// stored. The value is used only with add.
int tdynamicvars::lookup(const std::string& name, const std::string& value, bool add) {
    if (name.empty()) return -1;
    try {
        const int64_t h = namehash(name);
        int index = -1;
        for (int at = hashes_.indexof(0, h); at >= 0; at = hashes_.indexof(at + 1, h)) {
            // Different names may share a hash, so a hit counts only once the text agrees too;
            // otherwise the search resumes behind it.
            if (sametext(names_.item(at), name)) {
                index = at;
                break;
            }
        }
        if (!add) return index;
        if (index < 0) {
            // A free entry is one whose name is empty: one-byte names hash to 0 as well.
            for (int at = hashes_.indexof(0, 0); at >= 0; at = hashes_.indexof(at + 1, 0)) {
                if (names_.item(at).empty()) {
                    index = at;
                    break;
                }
            }
            // With no hole to reuse, writing at the count appends, since setitem raises each
            // list's count.
            if (index < 0) index = hashes_.count();
        }
        hashes_.setitem(index, h);
        // Also done for a found entry, which therefore takes on the caller's spelling; the check
        // below relies on that.
        names_.setitem(index, name);
        values_.setitem(index, value);
        if (names_.item(index) != name) return -1; // the lists could not grow
        return index;
    } catch (...) {
        swallowed();
        return -1;
    }
}

// Misses are reported for the getters only: indexof and findex call lookup directly and stay
// silent.
std::string tdynamicvars::valuefor(int index, const std::string& name) {
    if (index >= 0) return values_.item(index);
    if (reportmisses) messagehook()->showerror(title + " - " + captiontext("Not found") + " \"" + name + ": \"");
    return {};
}

std::string tdynamicvars::get(const std::string& name) {
    return valuefor(lookup(name, "", false), name);
}

void tdynamicvars::set(const std::string& name, const std::string& value) {
    lookup(name, value, true);
}

int32_t tdynamicvars::getint(const std::string& name) {
    return texttoint(get(name));
}

void tdynamicvars::setint(const std::string& name, int32_t n) {
    // Widened to 64 bits before scaling, so a large n cannot overflow 32 bits.
    setcurrency(name, int64_t(n) * fixedone);
}

bool tdynamicvars::getbool(const std::string& name) {
    return getint(name) != 0;
}

void tdynamicvars::setbool(const std::string& name, bool flag) {
    set(name, flag ? "1" : "0");
}

int64_t tdynamicvars::getcurrency(const std::string& name) {
    // "0.00005" reads as 1: halves go away from zero here.
    const long double v = strtofloatsafe(get(name)) * fixedone;
    // The limit lies just under the largest int64_t, about 9.22e18, so llround's result fits.
    // Infinities, NaN and larger values read as 0.
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18L) return 0;
    return std::llround(v);
}

void tdynamicvars::setcurrency(const std::string& name, int64_t v) {
    set(name, numtotext(static_cast<long double>(v) / fixedone));
}

// "12|-3" reads as x 12 and y -3; a value without a bar, such as "7", gives x 7 and y 0.
tpoint tdynamicvars::getpoint(const std::string& name) {
    const std::string value = get(name);
    const int bar = pos("|", value);
    if (bar == 0) return {texttoint(value), 0};
    return {texttoint(copy(value, 1, bar - 1)), texttoint(copyfrom(value, bar + 1))};
}

void tdynamicvars::setpoint(const std::string& name, const tpoint& point) {
    set(name, std::to_string(point.x) + "|" + std::to_string(point.y));
}

// Entries of this store under other names stay, and holes in the other store are passed over
// because set ignores an empty name.
void tdynamicvars::merge(tdynamicvars& other) {
    if (&other == this) return;
    for (int i = 0; i < other.count(); ++i)
        set(other.nameat(i), other.valueat(i));
}

int tdynamicvars::count() const {
    return hashes_.count();
}

int tdynamicvars::indexof(const std::string& name) {
    return lookup(name, "", false);
}

bool tdynamicvars::findex(const std::string& name, int& index) {
    index = indexof(name);
    return index >= 0;
}

std::string tdynamicvars::nameat(int index) const {
    return index >= 0 && index < count() ? names_.item(index) : "";
}

std::string tdynamicvars::valueat(int index) const {
    return index >= 0 && index < count() ? values_.item(index) : "";
}

// Hands out the stored string itself, so a caller can change the value in place; hash and name are
// unaffected.
std::string* tdynamicvars::valueref(int index) {
    return index >= 0 && index < count() ? values_.cell(index) : nullptr;
}

// The count and the other entries' indexes do not change. Hash 0 with an empty name is what marks
// the entry as free for lookup.
void tdynamicvars::clearat(int index) {
    if (index < 0 || index >= count()) return;
    hashes_.setitem(index, 0);
    names_.setitem(index, "");
    values_.setitem(index, "");
}

void tdynamicvars::clear() {
    hashes_.clear();
    names_.clear();
    values_.clear();
}

// Alternates between two states: up to "=" the piece is a name, up to "&" it is a value. "a=1&b=2"
// thus stores "1" under "a" and "2" under "b".
void tdynamicvars::parsequery(const std::string& text) {
    clear();
    try {
        char expected = '=';
        std::string pending;
        size_t start = 0;
        while (start < text.size()) {
            const size_t at = text.find(expected, start);
            const std::string piece = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
            start = at == std::string::npos ? text.size() : at + 1;
            if (expected == '=') {
                // Decoding comes after splitting, so an encoded "&" or "=" inside a piece is not
                // taken for a separator.
                pending = urldecoded(piece);
                expected = '&';
            } else {
                // For "q=a%20b" this keeps "a%20b" under "q_raw", beside the decoded "a b" under
                // "q".
                if (keepraw && !pending.empty()) set(pending + "_raw", piece);
                set(pending, urldecoded(piece));
                pending.clear();
                expected = '=';
            }
        }
    } catch (...) {
        swallowed();
    }
}

namespace {

// The text between a case-insensitive key (ending in a quote) and the next quote.
bool quoted(const std::string& line, const std::string& lowerline, const std::string& key, size_t from,
            std::string& value, size_t& after) {
    // Searched in the lowercase copy but cut from the original line, so the value keeps its case.
    // The key itself must be lowercase.
    const size_t at = lowerline.find(key, from);
    if (at == std::string::npos) return false;
    const size_t begin = at + key.size();
    const size_t end = line.find('"', begin);
    // Without a closing quote the rest of the line is the value.
    value = line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    after = end == std::string::npos ? line.size() : end + 1;
    return true;
}

} // namespace

// Walks the body line by line through three states: before the first delimiter, in a part's
// headers, and in its content. A part is stored when the delimiter after it is met.
void tdynamicvars::parseformdata(const std::string& header, const std::string& body) {
    try {
        std::string boundary;
        if (!tnetsession::formboundary(header, boundary)) {
            // This route empties the store first, while multipart fields are added to what it
            // already holds.
            parsequery(body);
            return;
        }
        const std::string delimiter = "--" + boundary, closing = delimiter + "--";
        enum { before, headers, content } state = before;
        std::string name, filename;
        int position = 1, start = 0, length = 0;
        size_t contentstart = 0, contentend = 0; // 0-based, end exclusive
        while (nextlinepos(position, body, start, length)) {
            // The lengths must agree as well, so a content line that merely begins with the
            // delimiter does not end the part.
            const bool isdelimiter = static_cast<size_t>(length) == delimiter.size() &&
                                     body.compare(static_cast<size_t>(start - 1), delimiter.size(), delimiter) == 0;
            const bool isclosing = static_cast<size_t>(length) == closing.size() &&
                                   body.compare(static_cast<size_t>(start - 1), closing.size(), closing) == 0;
            if (state == before) {
                if (isdelimiter) state = headers;
            } else if (state == headers) {
                if (length == 0) {
                    state = content;
                    // position is 1-based and already past the blank line. Setting both ends here
                    // makes a part without content lines an empty value.
                    contentstart = contentend = static_cast<size_t>(position - 1);
                } else if (name.empty()) {
                    const std::string line = body.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length));
                    const std::string lower = lowercase(line);
                    size_t after = 0, ignored = 0;
                    // The first header line of a part must carry the name, or parsing stops with
                    // the earlier fields kept. Later header lines are skipped.
                    if (!quoted(line, lower, "name=\"", 0, name, after) || name.empty()) return;
                    quoted(line, lower, "filename=\"", after, filename, ignored);
                }
            } else if (isdelimiter || isclosing) {
                set(name, body.substr(contentstart, contentend - contentstart));
                if (!filename.empty()) set(name + "-filename", filename);
                if (isclosing) return;
                name.clear();
                filename.clear();
                state = headers;
            } else {
                // The end excludes this line's break, so the break before a delimiter stays out of
                // the value while inner ones remain: lines "ab" and "cd" give "ab", break, "cd".
                contentend = static_cast<size_t>(start - 1 + length);
            }
        }
    } catch (...) {
        swallowed();
    }
}

bool tdynamicvars::packex(const std::string& signature, std::string& packed, std::string& error) {
    // Set up front so that each failing exit reports it; only success clears it.
    error = "Out of memory";
    try {
        tnv nv;
        nv.target = &packed;
        std::string steperror;
        if (!nv.beginwrite(signature, steperror)) return false;
        for (int i = 0; i < count(); ++i) {
            const std::string* value = values_.cell(i);
            const std::string name = names_.item(i);
            // Holes are left out, so indexes may differ after unpacking.
            if (!name.empty() && !nv.addref(name, value ? *value : std::string(), steperror)) return false;
        }
        if (!nv.add("", "")) return false;
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tdynamicvars::pack(const std::string& signature, std::string& packed) {
    std::string error;
    return packex(signature, packed, error);
}

bool tdynamicvars::unpackex(const std::string& signature, const std::string& packed, std::string& error, bool keep) {
    try {
        tnv nv;
        nv.target = const_cast<std::string*>(&packed); // only read
        if (!nv.beginread(signature, error)) return false;
        // Cleared only once the signature is accepted, so a rejected text leaves the store as it
        // was. A bad record further on returns false with the earlier ones already stored.
        if (!keep) clear();
        std::string name, value;
        while (nv.hasmore()) {
            if (!nv.readrecord(name, value, error)) return false;
            if (!name.empty()) set(name, value);
        }
        return true;
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

bool tdynamicvars::unpack(const std::string& signature, const std::string& packed) {
    std::string error;
    return unpackex(signature, packed, error, false);
}

} // namespace tolvex
