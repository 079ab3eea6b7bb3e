/*
 * Compiles a list of file-name masks into token lists and tests names against them. The two
 * setters store the text and go through changed, which compiles and then fires onchange, while
 * matches reads only the compiled form. A new value in extramasks, prefix or suffix therefore has
 * no effect until the next compile. Names and masks are both upper-cased, which makes the byte
 * comparison ignore case.
 */
#include "core/containers/tmasks.h"

#include "core/general/pathtexts.h"
#include "core/general/textroutines.h"

namespace tolvex {

TMasks::TMasks() {
    compile();
}

void TMasks::setmasks(const std::string& text) {
    const std::string list = namepart(text);
    if (list == masks_) return;
    masks_ = list;
    changed();
}

void TMasks::setdefaultmasks(const std::string& text) {
    const std::string list = namepart(text);
    if (list == defaultmasks_) return;
    defaultmasks_ = list;
    changed();
}

std::string TMasks::namepart(const std::string& text) const {
    if (matchfullpath) return text;
    const size_t slash = text.find_last_of("\\/");
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

std::vector<std::string> TMasks::tokens(const std::string& mask) {
    std::vector<std::string> list;
    std::string literal;
    for (char c : uppercase(mask)) {
        if (c == '*' || c == '?') {
            if (!literal.empty()) list.push_back(std::move(literal));
            literal.clear();
            list.emplace_back(1, c);
        } else {
            literal += c;
        }
    }
    if (!literal.empty()) list.push_back(std::move(literal));
    return list;
}

std::string TMasks::tokenize(const std::string& mask) {
    std::string text;
    for (const auto& token : tokens(mask))
        text += token + "\r\n";
    return text;
}

bool TMasks::isall(const std::string& mask) {
    return mask == "*" || mask == "*.*";
}

void TMasks::compile() {
    // Extra masks are added to the list in every case, but the defaults count only while masks_ is
    // empty. The leading ";" left by empty extras yields an empty item, which is skipped below.
    std::string text = extramasks_ + ";" + (masks_.empty() ? defaultmasks_ : masks_);
    compiled_.clear();
    matchall_ = false;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find_first_of(";\r\n", start);
        const std::string item = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() + 1 : end + 1;
        if (item.empty()) continue;
        // A catch-all makes the other masks pointless, so count() is 0 while matchall() is true.
        // It is tested before prefix and suffix are joined on, so they cannot narrow it.
        if (isall(item)) {
            matchall_ = true;
            compiled_.clear();
            return;
        }
        // Items over the limit are skipped rather than ending the loop, so a catch-all later in
        // the text still takes effect.
        if (static_cast<int>(compiled_.size()) >= maxmasks) continue;
        mask m;
        m.tokens = tokens(prefix + item + suffix);
        m.slashes = static_cast<int16_t>(countslashes(item));
        m.endsslash = item.back() == '/' || item.back() == '\\';
        compiled_.push_back(std::move(m));
    }
}

void TMasks::changed() {
    // Compiling comes first so that the handler already sees the new masks at work.
    compile();
    if (onchange) onchange(this);
}

// Walks the tokens with p as the place in the name. Tokens "A", "*", ".TXT" on "AB.TXT": "A" moves
// p to 1, the star allows a search, ".TXT" is found at 2 and p becomes 6, the full length, so it
// matches. p never passes name.size(), which compare relies on.
bool TMasks::matchtokens(const std::string& name, const std::vector<std::string>& tokens) {
    size_t p = 0; // 0-based position of the next unmatched byte
    bool star = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        const bool last = i + 1 == tokens.size();
        if (token == "*") {
            if (last) return true;
            star = true;
        } else if (token == "?") {
            if (p >= name.size()) return false;
            ++p;
        } else {
            // Only the first occurrence after a star is tried, never a later one.
            const size_t at =
                star ? name.find(token, p) : (name.compare(p, token.size(), token) == 0 ? p : std::string::npos);
            if (at == std::string::npos) return false;
            p = at + token.size();
            star = false;
            if (last) return p == name.size();
        }
    }
    return p >= name.size();
}

bool TMasks::matches(const std::string& name) const {
    if (matchall_) return true;
    const std::string upper = uppercase(namepart(name));
    for (const auto& m : compiled_) {
        if (!matchtokens(upper, m.tokens)) continue;
        // In full-path mode a token match on a mask ending in a slash settles the answer by slash
        // count, and later masks are not tried.
        if (matchfullpath && m.endsslash) return countslashes(upper) == m.slashes;
        return true;
    }
    return false;
}

} // namespace tolvex
