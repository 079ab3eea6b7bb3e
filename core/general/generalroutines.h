// The small free routines the whole program calls: paths and extensions, minimum, maximum and
// clamping, little-endian byte packing, file size and date tests, mouse capture and screen size.
#pragma once

#include "core/services/objectex.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plat::win {
class window;
}

namespace tolvex {

struct trect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const trect&) const = default;
};

// Calls the event with the sender when it is set; a failure inside is swallowed.
void callnotify(tobjectex* sender, const tnotifyevent& event);
bool isodd(int value);
void swapint(int& a, int& b);
void swapint64(int64_t& a, int64_t& b);
void swapbytes16(uint16_t& value);
void swapbytes32(uint32_t& value);
int cstrlen(const char* text);
std::string upperascii(const std::string& text);
std::string lowerascii(const std::string& text);

std::string extractpath(const std::string& path); // up to and including the last "\" or ":"
std::string extractname(const std::string& path);
// The part after the last "." unless a "/" or "\" comes first; a query behind "?" is cut off.
std::string extractext(const std::string& name, bool upper);
int lastdelimiter(const std::string& set, const std::string& text);
// The first place of c in a zero-terminated string (the terminator counts), nullptr if none.
const char* strscan(const char* text, char c);
// Splits at the last c searching from the end; false as soon as a stop character comes first.
bool splitlast(const std::string& text, char c, char stop, std::string& after, std::string& before, char secondstop);
// Removes leading "mailto:" and "http://" (any case) repeatedly; with cutquery also from "?" on.
std::string stripscheme(const std::string& text, bool cutquery);

int maxint(int a, int b);
int maxof(int a, int b);
int minint(int a, int b);
int minof(int a, int b);
int64_t maxint64(int64_t a, int64_t b);
int64_t min64array(const std::vector<int64_t>& values);
int64_t max64array(const std::vector<int64_t>& values);
int clampint(int value, int low, int high);
int64_t clamp64(int64_t value, int64_t low, int64_t high);
double clampfloat(double value, double low, double high);

// Size in bytes, -1 when it is not a file or cannot be opened.
int64_t filesize(const std::string& filename);
// The last-write time as a local DOS date (high 16 bits) and time (low); -1 for none or a folder.
int filedatetime(const std::string& filename);
bool isfile(const std::string& filename);

int bytestoword(const std::string& bytes, int form); // form 0 unsigned, 1 signed
std::string wordtobytes(int value, int form);
int bytestoint(const std::string& bytes);
std::string inttobytes(int value);

// The window that holds the mouse capture (native windows consult it); nullptr releases it.
void setmousecapture(plat::win::window* window);
plat::win::window* mousecapture();
int screenwidth();
int screenheight();

trect makerect(int left, int top, int right, int bottom);
char boolchar(bool flag);
bool isone(uint8_t value);
bool textisone(const std::string& text);

} // namespace tolvex
