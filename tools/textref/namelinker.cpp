/*
 * Swaps known names in a line of text for markup that the caller supplies. The constructor lowers
 * each non-empty name, files its index under that key and notes the distinct name lengths. The
 * walk in link goes over a line once and, where the output so far is empty or ends with a
 * separator, cuts one piece per length and looks it up, so the work follows the number of lengths
 * and not of names. An empty answer from the callback passes the turn to the next matching name.
 */
#include "tools/textref/namelinker.h"

#include "core/general/textsplit.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tolvex {

namespace {

unsigned char lowerbyte(char c) {
    return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}

bool plainseparator(char c) {
    // strchr also finds the zero that ends the list, so without the first test a zero byte would
    // count as a separator.
    return c != 0 && std::strchr("\t \"()*,-.<>[]{}@", c) != nullptr;
}

} // namespace

const std::string bulletprefix = "<tabto width=30><img src=\"http://*/bullet.tep\" height=20>";

std::vector<std::string> documentlines(const std::string& text) {
    std::vector<std::string> lines = splitfields(text, '\n');
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r') line.pop_back();
    return lines;
}

void longestfirst(std::vector<std::string>& names) {
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

tnamelinker::tnamelinker(const std::vector<std::string>& names, bool utf8) : names_(names), utf8_(utf8) {
    for (size_t i = 0; i < names_.size(); ++i) {
        if (names_[i].empty()) continue;
        std::string key = names_[i];
        for (char& c : key)
            c = static_cast<char>(lowerbyte(c));
        // Names that differ in case alone share a key, so a key holds a list of indexes.
        byname_[key].push_back(i);
        lengths_.push_back(names_[i].size());
    }
    std::sort(lengths_.begin(), lengths_.end());
    lengths_.erase(std::unique(lengths_.begin(), lengths_.end()), lengths_.end());
}

bool tnamelinker::isseparatorat(const std::string& text, size_t at, bool utf8) {
    if (at >= text.size()) return false;
    if (plainseparator(text[at])) return true;
    if (utf8) return static_cast<unsigned char>(text[at]) == 0xC2 && at + 1 < text.size() &&
                     static_cast<unsigned char>(text[at + 1]) == 0xA0;
    return static_cast<unsigned char>(text[at]) == 0xA0;
}

bool tnamelinker::separatorbefore(const std::string& text, size_t at, bool utf8) {
    if (at == 0) return true;
    if (plainseparator(text[at - 1])) return true;
    if (static_cast<unsigned char>(text[at - 1]) != 0xA0) return false;
    // In UTF-8 text a byte A0 can also end another character, such as C3 A0, so the C2 before it
    // is checked too.
    return !utf8 || (at >= 2 && static_cast<unsigned char>(text[at - 2]) == 0xC2);
}

std::string tnamelinker::link(const std::string& line, const replacer& replace) const {
    std::string out, key;
    out.reserve(line.size());
    std::vector<size_t> candidates;
    size_t at = 0;
    // The walk goes over the changed line: what stands before a position is what was written out.
    while (at < line.size()) {
        if (separatorbefore(out, out.size(), utf8_)) {
            // Every name that stands here and ends before a separator, tried in the names' order.
            candidates.clear();
            for (size_t length : lengths_) {
                const size_t end = at + length;
                // The lengths ascend, so once one runs past the line the longer ones do too.
                if (end > line.size()) break;
                if (end < line.size() && !isseparatorat(line, end, utf8_)) continue;
                key.assign(line, at, length);
                for (char& c : key)
                    c = static_cast<char>(lowerbyte(c));
                const auto found = byname_.find(key);
                if (found != byname_.end()) candidates.insert(candidates.end(), found->second.begin(), found->second.end());
            }
            // Matches were gathered by length; sorting brings back the names' order. With "red"
            // listed before "red car", the text "red car" yields both and "red" is tried first.
            std::sort(candidates.begin(), candidates.end());
            bool replaced = false;
            for (size_t index : candidates) {
                const std::string markup = replace(index, line.substr(at, names_[index].size()));
                if (markup.empty()) continue;
                out += markup;
                at += names_[index].size();
                replaced = true;
                break;
            }
            if (replaced) continue;
        }
        out += line[at++];
    }
    return out;
}

} // namespace tolvex
