/*
 * Stores texts once per distinct value, keeps the item columns at equal length, and prints the
 * table for comparison. A caller grows the table first and then writes by item number, since
 * setting a text past the end does nothing. Each text column holds ids into its own pool, so an id
 * from one column means nothing in another, and clearing the table voids them.
 */
#include "pageviewer/markup/itemtable.h"

#include <string>

namespace tolvex {

uint32_t tsharedtexts::intern(std::string_view text) {
    auto found = index_.find(text);
    if (found == index_.end()) {
        // A deque does not move its elements when it grows at the end, so the views kept as keys
        // in index_ stay valid. The key views the pooled copy because the caller's text may be
        // gone after the call.
        pool_.emplace_back(text);
        found = index_.emplace(pool_.back(), static_cast<uint32_t>(pool_.size() - 1)).first;
    }
    return found->second;
}

void tsharedtexts::clear() {
    ids_.clear();
    index_.clear();
    pool_.clear();
    // Id 0 must exist again as the empty text, because new items take it without a lookup.
    pool_.emplace_back();
    index_.emplace(std::string_view(), 0);
}

void titemtable::grow(size_t n) {
    // The parser adds one item at a time: appending is much cheaper than a resize per column.
    if (n == 1) {
        eachcolumn([](auto& column) { column.emplace_back(); });
        return;
    }
    // Taken before the loop, since count() reads itemkind, which grows along with the others.
    const size_t size = count() + n;
    eachcolumn([size](auto& column) { column.resize(size); });
}

void titemtable::clear() {
    eachcolumn([](auto& column) { column.clear(); });
    itemimage.clear();
    itemcontrol.clear();
}

namespace {

// Control characters show as \r, \n, \t or \xNN so that a dump line stays one line.
std::string quoted(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "\"";
    // Unsigned, or bytes from 128 up would count as below 32 where char is signed. Byte 27 gives
    // \x1B from digits[1] and digits[11].
    for (unsigned char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '"' || c == '\\')
            (out += '\\') += static_cast<char>(c);
        else if (c < 32)
            (out += "\\x") += std::string{digits[c >> 4], digits[c & 15]};
        else
            out += static_cast<char>(c);
    }
    return out + "\"";
}

} // namespace

std::string titemtable::dump(bool textmetrics) const {
    std::string out;
    for (size_t i = 0; i < count(); ++i) {
        out += std::to_string(i) + " kind=" + std::to_string(itemkind[i]);
        const auto number = [&](const char* name, int64_t value) {
            if (value != 0) out += std::string(" ") + name + "=" + std::to_string(value);
        };
        const auto text = [&](const char* name, const tsharedtexts& column) {
            if (!column.at(i).empty()) out += std::string(" ") + name + "=" + quoted(column.at(i));
        };
        text("text", itemtext);
        number("marks", itemmarks[i]);
        number("align", itemalign[i]);
        number("valign", itemvalign[i]);
        number("imagealign", itemimagealign[i]);
        number("percent", itempercent[i]);
        number("font", itemfont[i]);
        const bool measured = itemkind[i] == itemword || itemkind[i] == itemlinebreak;
        if (textmetrics || !measured) {
            number("width", itemwidth[i]);
            number("height", itemheight[i]);
        }
        number("form", itemform[i]);
        number("blink", itemblink[i]);
        number("islink", itemislink[i]);
        number("color", itemcolor[i]);
        number("altcolor", itemaltcolor[i]);
        number("hspace", itemhspace[i]);
        number("vspace", itemvspace[i]);
        number("status", itemstatus[i]);
        text("name", itemname);
        text("src", itemsrc);
        text("rawsrc", itemrawsrc);
        text("link", itemlink);
        text("filters", itemfilters);
        text("note", itemnote);
        out += "\n";
    }
    return out;
}

} // namespace tolvex
