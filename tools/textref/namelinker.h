// The link walk over a line of text: wherever a known name stands between separators, it is
// replaced by markup of the caller's making. The names are tried in the order given, compared
// without regard to ASCII case.
#pragma once

#include <functional>
#include <string>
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
    std::vector<std::vector<size_t>> byfirst_; // per lower-case first byte, the name indexes in order
    bool utf8_;
};

} // namespace tolvex
