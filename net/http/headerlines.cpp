// The header line routines of the shell's helper service: every HTTP client and server of
// the program reads and changes header lines through them.
#include "core/diag/swallowed.h"
#include "core/general/textroutines.h"
#include "core/services/shellservices.h"
#include "net/http/httpmessage.h"

#include <cstring>
#include <string_view>

namespace tolvex {

namespace {

// Calls visit(at, stop) for each line of the header part, stop being where the line ends
// before its CR LF, until visit answers true. Gives where the header ends (after its empty
// line, by thttpmessage::headerend's rule), 0 when the text holds no end, or npos when visit
// stopped: the end is found in the same pass as the lines.
template <class visitor>
size_t eachheaderline(const std::string& text, visitor&& visit) {
    const size_t size = text.size();
    for (size_t at = 0; at < size;) {
        // memchr, not a loop the compiler might make of find: lines are long enough to tell.
        const void* found = std::memchr(text.data() + at, '\n', size - at);
        const size_t lf = found == nullptr ? std::string::npos : size_t(static_cast<const char*>(found) - text.data());
        size_t stop = lf == std::string::npos ? size : lf;
        if (stop > at && text[stop - 1] == '\r') --stop;
        if (visit(at, stop)) return std::string::npos;
        if (lf == std::string::npos) return 0;
        if (lf >= 1 && text[lf - 1] == '\r' && lf + 2 < size && text[lf + 1] == '\r' && text[lf + 2] == '\n')
            return lf + 3;
        if (lf + 1 < size && text[lf + 1] == '\n') return lf + 2;
        at = lf + 1;
    }
    return 0;
}

// The name without its own blanks after the colon: HTTP allows none there, so a line is not
// asked for them.
size_t keylength(std::string_view name) {
    size_t length = name.size();
    while (length > 0 && (name[length - 1] == ' ' || name[length - 1] == '\t'))
        --length;
    return length;
}

// length is keylength(name), worked out once per search rather than once per line.
bool startswithname(const std::string& text, size_t at, size_t end, std::string_view name, size_t length) {
    if (end - at < length) return false;
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (size_t i = 0; i < length; ++i)
        if (fold(text[at + i]) != fold(name[i])) return false;
    return true;
}

bool isblank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

bool tmisc::headervalue(const std::string& header, std::string_view name, std::string& value) {
    value.clear();
    try {
        if (name.empty()) return false;
        const size_t length = keylength(name);
        bool found = false;
        eachheaderline(header, [&](size_t at, size_t stop) {
            if (startswithname(header, at, stop, name, length)) {
                size_t first = at + length, last = stop;
                while (first < last && isblank(header[first]))
                    ++first;
                while (last > first && isblank(header[last - 1]))
                    --last;
                if (last > first) {
                    value.assign(header, first, last - first);
                    found = true;
                }
            }
            return false;
        });
        return found;
    } catch (...) {
        swallowed();
        value.clear();
        return false;
    }
}

void tmisc::setheader(std::string& block, const std::string& name, const std::string& value) {
    try {
        if (name.empty()) return;
        const size_t length = keylength(name);
        const size_t end = eachheaderline(block, [&](size_t at, size_t stop) {
            if (!startswithname(block, at, stop, name, length)) return false;
            block.replace(at, stop - at, name + value);
            return true;
        });
        if (end == std::string::npos) return;
        const bool closed = end != 0;
        const std::string line = name + value + "\r\n";
        if (closed) {
            // Before the empty line that ends the header.
            const size_t blank = block[end - 2] == '\r' ? end - 2 : end - 1;
            block.insert(blank, line);
        } else {
            if (!block.empty() && block.back() != '\n') block += "\r\n";
            block += line;
        }
    } catch (...) {
        swallowed();
    }
}

void tmisc::putheader(std::string& message, const std::string& name, bool overwrite, const std::string& value) {
    try {
        // Both look only at the header part, so the body that may follow needs no copy.
        std::string existing;
        if (!overwrite && headervalue(message, name, existing)) return;
        setheader(message, name, value);
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
