// Character and text substitution in place and on copies.
#pragma once

#include <string>

namespace tolvex {

void replacechar(std::string& text, char c, char replacement);
std::string copyreplacechar(const std::string& text, char c, char replacement);
void removechar(std::string& text, char c);
std::string copyremovechar(const std::string& text, char c);
// Every exact occurrence from left to right; inserted text is never searched again.
bool replaceall(std::string& text, const std::string& search, const std::string& replacement);
std::string copyreplaceall(const std::string& text, const std::string& search, const std::string& replacement);

// Replaces each occurrence (ASCII case ignored), or, given an opening or closing text, writes
// opening + occurrence + replacement + closing around it (only at whole words when asked).
// With the markup flag nothing between "<" and ">" is searched. A position limit of 1 or more
// looks only at the first position of the text.
bool replacetextex(std::string& text, const std::string& search, int positionlimit, bool markup, bool wholeword,
                   const std::string& closing, const std::string& opening, const std::string& replacement);
bool replacetext(std::string& text, const std::string& search, bool markup, bool wholeword, const std::string& closing,
                 const std::string& opening, const std::string& replacement);

std::string beforefirst2(const std::string& text, char c);

} // namespace tolvex
