// Walking a text line by line from a running 1-based position.
#pragma once

#include <string>
#include <vector>

namespace tolvex {

// The next line from pos: false when pos is below 1 or past the end, or the text is empty.
// An LF ends a line (a CR right before it is not part of it); a lone CR does not.
// start is the line's 1-based position, length its byte count; pos moves past the LF.
bool nextlinepos(int& pos, const std::string& text, int& start, int& length);
// As nextlinepos, answering the line's text.
bool nextline(int& pos, const std::string& text, std::string& line);
// The lines of a text as nextline walks them (a last line break adds no empty line).
std::vector<std::string> splitlines(const std::string& text);
// The lines, each ended by CR LF.
std::string joinlines(const std::vector<std::string>& lines);

} // namespace tolvex
