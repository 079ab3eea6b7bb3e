// Text splitting, file-name masks, zero padding, title case and the small generic helpers of
// the general service. Positions count from 1; case changes touch ASCII letters only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolvex {

// Splits at the first separator (0 means "|"); without one, before is the whole text.
void splitat(const std::string& text, char separator, std::string& before, std::string& after);
// The fields between separators, each separator counting ("a,,b" is three fields); an empty
// text is one empty field.
std::vector<std::string> splitfields(const std::string& text, char separator);
// The first position at or after position where sought stands (ASCII case ignored).
bool findtextfrom(int& position, const std::string& text, const std::string& sought);
// Name against a ";"-separated list of masks with "*" (a "?" is literal here).
bool matchmasks(const std::string& name, const std::string& masklist);
std::string zeropad(int value, int width);
std::string zeropadtext(const std::string& text, int width);

bool setifchanged(int value, int& variable);
bool setbyteifchanged(uint8_t value, uint8_t& variable);
bool setint64ifchanged(int64_t value, int64_t& variable);
bool settextifchanged(const std::string& value, std::string& variable);
void addint(int& variable, int amount);
void addinteger(int& variable, int amount);
void incint(int& variable);
void addcount(int32_t& counter, int amount);
void addint64(int64_t& variable, int64_t amount);
int absint(int value);
bool isnear(int value, int centre, int tolerance);
bool isnear64(int64_t value, int64_t centre, int64_t tolerance);

int charpos(const std::string& text, char c);
int lastcharpos(const std::string& text, char c);
bool haschar(const std::string& text, char c);
bool hasanychar(const std::string& text, const std::string& set);
std::string beforefirst(const std::string& text, char c);
std::string afterlast(const std::string& text, char c);
bool notblank(const std::string& text); // holds something besides blanks and byte 160
std::string trimdashes(const std::string& text);
bool iswordchar(char c);
// The words of the text, each followed by ","; maximum 0 or less takes all.
std::string wordlist(const std::string& text, int maximum);
void replacecontrolchars(std::string& text, const std::string& replacement);
void removechars(std::string& text, const std::string& set);
std::string cutatnul(const std::string& text);
std::string repeatchar(int length, char c);
std::string randomtext(int length);

std::string lineat(int number, const std::string& text);
int linecount(const std::string& text);
std::string firstnonemptyline(const std::string& text);
std::string firstlineraw(const std::string& text);

// Each word lower-cased with its first letter upper-cased (the letter after a leading "&").
std::string titlecase(const std::string& text);

} // namespace tolvex
