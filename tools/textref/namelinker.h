// The link walk over a line of text: wherever a known name stands between separators, it is
// replaced by markup of the caller's making. The names are tried in the order given, compared
// without regard to ASCII case.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tolvex {

class tnamelinker {
public:
    // The replacement of the name at index for the text as written there; empty when the name
    // cannot be linked (the walk then tries the next name).
    using replacer = std::function<std::string(size_t index, const std::string& written)>;

    tnamelinker(const std::vector<std::string>& names, bool utf8);
    std::string link(const std::string& line, const replacer& replace) const;

    // Tab, blank, the double quote, ( ) * , - . < > [ ] { }, "@" and the no-break space: byte
    // 160 in Windows-1252 text, the pair C2 A0 in UTF-8 text.
    static bool isseparatorat(const std::string& text, size_t at, bool utf8);
    // Whether the text just before at ends with a separator (or at is the start).
    static bool separatorbefore(const std::string& text, size_t at, bool utf8);

private:
    std::vector<std::string> names_;
    // Lower-case name to its indexes in order, and the distinct name lengths, shortest first.
    std::unordered_map<std::string, std::vector<size_t>> byname_;
    std::vector<size_t> lengths_;
    bool utf8_;
};

// What the document pages of the library and the explorer share: the bullet in front of a
// listed line, a document's lines without their line ends, and names longest first (names of
// one length keep their order).
extern const std::string bulletprefix;
std::vector<std::string> documentlines(const std::string& text);
void longestfirst(std::vector<std::string>& names);

} // namespace tolvex
