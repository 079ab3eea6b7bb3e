/*
 * Byte-string helpers with positions counted from 1, where 0 means not found; firstof and lastof
 * instead use offsets from 0 and npos. Out-of-range positions are clamped or give an empty or
 * unchanged result, so callers need not check them first. Letter case is folded for ASCII only,
 * which leaves the bytes of other characters intact.
 */
#include "core/general/textroutines.h"

#include <algorithm>
#include <cstring>

namespace tolvex {

// Raising the index to 1 does not shorten the count: copy("abc", -1, 2) gives "ab".
std::string copy(const std::string& s, int index, int count) {
    if (index < 1) index = 1;
    const auto len = static_cast<long long>(s.size());
    if (count <= 0 || index > len) return {};
    // Taken in long long and cut to what remains, so a huge count means "to the end": in "abcdef"
    // from 5 with count 10, n is 2.
    const long long n = std::min<long long>(count, len - index + 1);
    return s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(n));
}

std::string copyfrom(const std::string& s, int index) {
    if (index < 1) index = 1;
    if (static_cast<size_t>(index) > s.size()) return {};
    return s.substr(static_cast<size_t>(index - 1));
}

int pos(const std::string& sub, const std::string& s) { return posex(sub, s, 1); }

// The result counts from the start of s, not from the offset: "a" in "banana" from 3 is found at
// 4. An empty sub is never found.
int posex(const std::string& sub, const std::string& s, int offset) {
    if (sub.empty() || offset < 1 || static_cast<size_t>(offset) > s.size()) return 0;
    const size_t at = s.find(sub, static_cast<size_t>(offset - 1));
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

// Unlike copy, an index below 1 deletes nothing. A count beyond the end is cut by erase.
void deletetext(std::string& s, int index, int count) {
    if (index < 1 || static_cast<size_t>(index) > s.size() || count <= 0) return;
    s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

// An index past the end appends, and one below 1 inserts at the front.
void inserttext(const std::string& source, std::string& s, int index) {
    const long long at = std::clamp<long long>(index, 1, static_cast<long long>(s.size()) + 1);
    s.insert(static_cast<size_t>(at - 1), source);
}

std::string uppercase(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

std::string lowercase(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

bool sametext(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // As lowercase() folds, byte by byte, without copying either text: servers ask this per header line.
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// The cast matters where char is signed: bytes from 128 up would be negative and be trimmed as
// blanks. Control bytes, zero included, do count as blank.
static bool isblankbyte(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string trimleft(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && isblankbyte(s[i])) ++i;
    return s.substr(i);
}

std::string trimright(const std::string& s) {
    size_t n = s.size();
    while (n > 0 && isblankbyte(s[n - 1])) --n;
    return s.substr(0, n);
}

std::string trim(const std::string& s) { return trimleft(trimright(s)); }

// One memchr a byte of the set, each searching only before the best place found so far:
// sets are a few bytes, and memchr reads many bytes a step.
size_t firstof(const std::string& s, std::string_view set, size_t from) {
    if (from >= s.size()) return std::string::npos;
    const char* base = s.data();
    size_t best = std::string::npos, end = s.size();
    for (const char c : set)
        if (const void* at = std::memchr(base + from, c, end - from)) {
            best = size_t(static_cast<const char*>(at) - base);
            // Later set bytes can only win by standing earlier. In "a;b,c" with set ",;" the comma
            // is found at 3, then the semicolon is sought in the first three bytes and wins at 1.
            end = best;
        }
    return best;
}

size_t lastof(const std::string& s, std::string_view set) {
    const char* base = s.data();
    size_t best = std::string::npos, start = 0;
    // Mirrors firstof by raising the start past each match. Once the last byte matches, start
    // equals the size and the remaining set bytes are skipped.
    for (const char c : set)
        if (start < s.size())
            if (const void* at = memrchr(base + start, c, s.size() - start)) {
                best = size_t(static_cast<const char*>(at) - base);
                start = best + 1;
            }
    return best;
}

} // namespace tolvex
