/*
 * Replaces and removes characters and texts, with the copy variants running the in-place ones on a
 * copy. replaceall searches for exact bytes, while replacetextex walks the text one character at a
 * time to honour markup, case and word limits. Both build the result in a separate string and
 * store it only after a match, so an answer of false means the text is unchanged.
 */
#include "core/general/substitution.h"

#include "core/general/textroutines.h"
#include "core/general/textsplit.h"

#include <algorithm>

namespace tolvex {

void replacechar(std::string& text, char c, char replacement) {
    std::replace(text.begin(), text.end(), c, replacement);
}

std::string copyreplacechar(const std::string& text, char c, char replacement) {
    std::string s = text;
    replacechar(s, c, replacement);
    return s;
}

void removechar(std::string& text, char c) {
    std::erase(text, c);
}

std::string copyremovechar(const std::string& text, char c) {
    std::string s = text;
    removechar(s, c);
    return s;
}

bool replaceall(std::string& text, const std::string& search, const std::string& replacement) {
    // An empty search text would match at each position without moving on, and the loop below
    // would not end.
    if (search.empty() || text.empty()) return false;
    size_t at = text.find(search);
    if (at == std::string::npos) return false;
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    while (at != std::string::npos) {
        out.append(text, from, at - from);
        out += replacement;
        // Searching goes on behind the match: in "aaa", replacing "aa" with "b" gives "ba".
        from = at + search.size();
        at = text.find(search, from);
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
    return true;
}

std::string copyreplaceall(const std::string& text, const std::string& search, const std::string& replacement) {
    std::string s = text;
    replaceall(s, search, replacement);
    return s;
}

bool replacetextex(std::string& text, const std::string& search, int positionlimit, bool markup, bool wholeword,
                   const std::string& closing, const std::string& opening, const std::string& replacement) {
    if (text.empty() || search.empty()) return false;
    // Wrapping keeps the spelling found: searching "CAT" with "[" and "]" and no replacement turns
    // "cat" into "[cat]". The whole-word flag counts in this case alone.
    const bool wrap = !opening.empty() || !closing.empty();
    bool changed = false;
    std::string out;
    size_t i = 0;
    bool intag = false;
    while (i < text.size()) {
        const char c = text[i];
        if (markup && intag) {
            if (c == '>') intag = false;
            out += c;
            ++i;
            continue;
        }
        // A "<" without a later ">" leaves the rest of the text unsearched.
        if (markup && c == '<') {
            intag = true;
            out += c;
            ++i;
            continue;
        }
        const bool allowed = positionlimit < 1 || i == 0;
        // The first characters are compared before the longer cut is made. Near the end the cut is
        // shorter than the search text and cannot match.
        if (allowed && lowercase(std::string(1, c)) == lowercase(search.substr(0, 1)) &&
            sametext(text.substr(i, search.size()), search)) {
            const size_t end = i + search.size();
            bool take = true;
            if (wrap && wholeword) {
                // The neighbours come from the original text, not from out, so earlier
                // replacements do not affect the word test.
                const bool wordbefore = i > 0 && iswordchar(text[i - 1]);
                const bool wordafter = end < text.size() && iswordchar(text[end]);
                take = !wordbefore && !wordafter;
            }
            if (take) {
                if (wrap)
                    out += opening + text.substr(i, search.size()) + replacement + closing;
                else
                    out += replacement;
                changed = true;
                i = end;
                continue;
            }
        }
        out += c;
        ++i;
    }
    if (changed) text = std::move(out);
    return changed;
}

bool replacetext(std::string& text, const std::string& search, bool markup, bool wholeword, const std::string& closing,
                 const std::string& opening, const std::string& replacement) {
    return replacetextex(text, search, 0, markup, wholeword, closing, opening, replacement);
}

std::string beforefirst2(const std::string& text, char c) {
    return beforefirst(text, c);
}

} // namespace tolvex
