#include "tools/textref/namelinker.h"

#include <cctype>
#include <cstring>

namespace tolvex {

namespace {

unsigned char lowerbyte(char c) {
    return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}

bool plainseparator(char c) {
    return c != 0 && std::strchr("\t \"()*,-.<>[]{}@", c) != nullptr;
}

bool samenocase(const std::string& text, size_t at, const std::string& name) {
    if (text.size() - at < name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (lowerbyte(text[at + i]) != lowerbyte(name[i])) return false;
    return true;
}

} // namespace

tnamelinker::tnamelinker(const std::vector<std::string>& names, bool utf8) : names_(names), byfirst_(256), utf8_(utf8) {
    for (size_t i = 0; i < names_.size(); ++i)
        if (!names_[i].empty()) byfirst_[lowerbyte(names_[i][0])].push_back(i);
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
    return !utf8 || (at >= 2 && static_cast<unsigned char>(text[at - 2]) == 0xC2);
}

std::string tnamelinker::link(const std::string& line, const replacer& replace) const {
    std::string out;
    out.reserve(line.size());
    size_t at = 0;
    // The walk goes over the changed line: what stands before a position is what was written out.
    while (at < line.size()) {
        if (separatorbefore(out, out.size(), utf8_)) {
            bool replaced = false;
            for (size_t index : byfirst_[lowerbyte(line[at])]) {
                const std::string& name = names_[index];
                if (!samenocase(line, at, name)) continue;
                const size_t end = at + name.size();
                if (end < line.size() && !isseparatorat(line, end, utf8_)) continue;
                const std::string markup = replace(index, line.substr(at, name.size()));
                if (markup.empty()) continue;
                out += markup;
                at = end;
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
