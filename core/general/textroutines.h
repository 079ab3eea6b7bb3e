// The text routines every part of the system uses. Texts are byte strings; positions count
// from 1 and clamp as the original class library's routines did. Case changes touch ASCII only.
#pragma once

#include <string>
#include <string_view>

namespace tolvex {

// count bytes from index (1-based). An index below 1 counts as 1; past the end gives "".
std::string copy(const std::string& s, int index, int count);
// The rest of s from index on.
std::string copyfrom(const std::string& s, int index);
// 1-based position of sub in s, 0 when absent or sub is empty.
int pos(const std::string& sub, const std::string& s);
// As pos, searching from offset (1-based); 0 for an offset below 1 or past the end.
int posex(const std::string& sub, const std::string& s, int offset);
// Removes count bytes from index; nothing for an index outside 1..length or a count below 1.
void deletetext(std::string& s, int index, int count);
// Inserts source before index, which clamps to 1..length + 1.
void inserttext(const std::string& source, std::string& s, int index);

std::string uppercase(std::string s);
std::string lowercase(std::string s);
bool sametext(const std::string& a, const std::string& b); // ASCII case ignored

// Remove bytes up to and including the blank (control characters too) from the ends.
std::string trim(const std::string& s);
std::string trimleft(const std::string& s);
std::string trimright(const std::string& s);

// Where the first byte that set holds stands at or after from (0-based), npos when none; as
// find_first_of, without its call per byte, for the scans of every request.
size_t firstof(const std::string& s, std::string_view set, size_t from = 0);
// Where the last such byte stands, npos when none.
size_t lastof(const std::string& s, std::string_view set);

} // namespace tolvex
