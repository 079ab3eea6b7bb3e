// The header line routines of the shell's helper service: every HTTP client and server of
// the program reads and changes header lines through them.
#include "core/diag/swallowed.h"
#include "core/general/textroutines.h"
#include "core/services/shellservices.h"
#include "net/http/httpmessage.h"

namespace tolvex {

namespace {

// The header part of a text: up to and with its empty line, or all of it.
size_t headerlength(const std::string& text) {
    int end = 0;
    return thttpmessage::headerend(text, end) ? size_t(end) : text.size();
}

// The name without its own blanks after the colon: HTTP allows none there, so a line is not
// asked for them.
size_t keylength(const std::string& name) {
    size_t length = name.size();
    while (length > 0 && (name[length - 1] == ' ' || name[length - 1] == '\t'))
        --length;
    return length;
}

// length is keylength(name), worked out once per search rather than once per line.
bool startswithname(const std::string& text, size_t at, size_t end, const std::string& name, size_t length) {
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

bool tmisc::headervalue(const std::string& header, const std::string& name, std::string& value) {
    value.clear();
    try {
        if (name.empty()) return false;
        const size_t limit = headerlength(header);
        const size_t length = keylength(name);
        bool found = false;
        for (size_t at = 0; at < limit;) {
            size_t end = header.find('\n', at);
            const size_t next = end == std::string::npos ? header.size() : end + 1;
            if (end == std::string::npos || end > limit) end = limit;
            size_t stop = end;
            if (stop > at && header[stop - 1] == '\r') --stop;
            if (startswithname(header, at, stop, name, length)) {
                size_t first = at + length, last = stop;
                while (first < last && isblank(header[first]))
                    ++first;
                while (last > first && isblank(header[last - 1]))
                    --last;
                if (last > first) {
                    value = header.substr(first, last - first);
                    found = true;
                }
            }
            at = next;
        }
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
        int end = 0;
        const bool closed = thttpmessage::headerend(block, end);
        const size_t limit = closed ? size_t(end) : block.size();
        const size_t length = keylength(name);
        for (size_t at = 0; at < limit;) {
            size_t stop = block.find('\n', at);
            const size_t next = stop == std::string::npos ? block.size() : stop + 1;
            if (stop == std::string::npos || stop > limit) stop = limit;
            if (stop > at && block[stop - 1] == '\r') --stop;
            if (startswithname(block, at, stop, name, length)) {
                block.replace(at, stop - at, name + value);
                return;
            }
            at = next;
        }
        const std::string line = name + value + "\r\n";
        if (closed) {
            // Before the empty line that ends the header.
            const size_t blank = block[size_t(end) - 2] == '\r' ? size_t(end) - 2 : size_t(end) - 1;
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
