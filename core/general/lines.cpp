/*
 * Cuts text into lines through a 1-based position that the caller keeps and hands back on each
 * call. nextlinepos finds a line's bounds without copying, nextline copies the line out, and
 * splitlines repeats that until it answers false. joinlines writes CR LF after each line whatever
 * the source used.
 */
#include "core/general/lines.h"

#include <cstring>

namespace tolvex {

bool nextlinepos(int& pos, const std::string& text, int& start, int& length) {
    const auto size = static_cast<long long>(text.size());
    if (pos < 1 || size == 0 || pos > size) return false;
    start = pos;
    const char* from = text.data() + (pos - 1);
    const void* lf = std::memchr(from, '\n', static_cast<size_t>(size - (pos - 1)));
    if (lf == nullptr) {
        length = static_cast<int>(size - (pos - 1));
        // One past the end, so the next call answers false.
        pos = static_cast<int>(size + 1);
        return true;
    }
    const auto at = static_cast<int>(static_cast<const char*>(lf) - text.data()) + 1; // 1-based LF
    length = at - pos;
    // at is 1-based, so at - 2 is the byte before the LF. In "ab\r\ncd" at is 4, the length goes
    // from 3 to 2 and pos moves to 5. The length test keeps an empty line from looking at the byte
    // before its start.
    if (length > 0 && text[static_cast<size_t>(at - 2)] == '\r') --length;
    pos = at + 1;
    return true;
}

bool nextline(int& pos, const std::string& text, std::string& line) {
    int start = 0, length = 0;
    if (!nextlinepos(pos, text, start, length)) return false;
    line.assign(text, static_cast<size_t>(start - 1), static_cast<size_t>(length));
    return true;
}

std::vector<std::string> splitlines(const std::string& text) {
    std::vector<std::string> lines;
    int pos = 1;
    std::string line;
    while (nextline(pos, text, line))
        lines.push_back(line);
    return lines;
}

std::string joinlines(const std::vector<std::string>& lines) {
    size_t n = 0;
    for (const std::string& line : lines)
        n += line.size() + 2;
    std::string text;
    text.reserve(n);
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

} // namespace tolvex
