/*
 * Small helpers for text, paths, byte order, ranges, files and the screen, with one piece of
 * shared state: the pointer to the window that took the mouse capture last. The path routines
 * build on lastdelimiter, whose 1-based answer (0 for none) goes straight on to copy and copyfrom.
 * The file and screen calls run inside try blocks and turn an exception into -1 or 0, so callers
 * test a value and need no handler.
 */
#include "core/general/generalroutines.h"

#include "core/diag/swallowed.h"
#include "core/general/textroutines.h"
#include "platform/sys/datetime.h"
#include "platform/sys/files.h"
#include "platform/win/win.h"

#include <algorithm>
#include <cstring>

namespace tolvex {

void callnotify(tobjectex* sender, const tnotifyevent& event) {
    if (!event.assigned()) return;
    try {
        event(sender);
    } catch (...) {
        swallowed();
    }
}

bool isodd(int value) {
    return (value & 1) != 0;
}
void swapint(int& a, int& b) {
    std::swap(a, b);
}
void swapint64(int64_t& a, int64_t& b) {
    std::swap(a, b);
}
// The operands are widened to int, so the cast is what drops the bits pushed above 16: 0x1234
// becomes 0x123412 and then 0x3412.
void swapbytes16(uint16_t& value) {
    value = static_cast<uint16_t>((value >> 8) | (value << 8));
}
void swapbytes32(uint32_t& value) {
    value = (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}
int cstrlen(const char* text) {
    return text ? static_cast<int>(std::strlen(text)) : 0;
}
std::string upperascii(const std::string& text) {
    return uppercase(text);
}
std::string lowerascii(const std::string& text) {
    return lowercase(text);
}

// For "C:\dir\a.txt" and the set "\:" this gives 7: extractpath then takes 7 characters and
// extractname starts at 8. With no delimiter the 0 makes the path empty and the name the whole
// text.
int lastdelimiter(const std::string& set, const std::string& text) {
    const size_t at = text.find_last_of(set);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

std::string extractpath(const std::string& path) {
    return copy(path, 1, lastdelimiter("\\:", path));
}
std::string extractname(const std::string& path) {
    return copyfrom(path, lastdelimiter("\\:", path) + 1);
}

std::string extractext(const std::string& name, bool upper) {
    // Slashes are searched along with the dot, so a dot in a folder name is not taken for an
    // extension: "a.b/c" stops at the "/" and gives "".
    const size_t at = name.find_last_of("./\\");
    if (at == std::string::npos || name[at] != '.') return {};
    std::string ext = name.substr(at + 1);
    const size_t query = ext.rfind('?');
    if (query != std::string::npos) ext.resize(query);
    return upper ? uppercase(ext) : ext;
}

const char* strscan(const char* text, char c) {
    if (text == nullptr) return nullptr;
    for (const char* p = text;; ++p) {
        // Compared before the end test, so that a search for 0 finds the terminator instead of
        // answering nullptr.
        if (*p == c) return p;
        if (*p == 0) return nullptr;
    }
}

// When it answers false, after and before are left as they were. Since before is written first,
// text may be the same string as after but not as before.
bool splitlast(const std::string& text, char c, char stop, std::string& after, std::string& before, char secondstop) {
    for (size_t i = text.size(); i-- > 0;) {
        // Tested ahead of the stop characters, so c still splits when it equals one of them.
        if (text[i] == c) {
            before = text.substr(0, i);
            after = text.substr(i + 1);
            return true;
        }
        if (text[i] == stop || text[i] == secondstop) return false;
    }
    return false;
}

std::string stripscheme(const std::string& text, bool cutquery) {
    std::string s = text;
    for (;;) {
        const std::string head = lowercase(s.substr(0, 7));
        if (head == "mailto:" || head == "http://")
            s.erase(0, 7);
        else
            break;
    }
    if (cutquery) s = s.substr(0, s.find('?'));
    return s;
}

int maxint(int a, int b) {
    return a > b ? a : b;
}
int maxof(int a, int b) {
    return maxint(a, b);
}
int minint(int a, int b) {
    return a < b ? a : b;
}
int minof(int a, int b) {
    return minint(a, b);
}
int64_t maxint64(int64_t a, int64_t b) {
    return a > b ? a : b;
}

// An empty list gives INT64_MAX, the start value.
int64_t min64array(const std::vector<int64_t>& values) {
    int64_t m = INT64_MAX;
    for (int64_t v : values)
        m = std::min(m, v);
    return m;
}

// An empty list gives INT64_MIN + 1, the start value.
int64_t max64array(const std::vector<int64_t>& values) {
    int64_t m = INT64_MIN + 1;
    for (int64_t v : values)
        m = std::max(m, v);
    return m;
}

int clampint(int value, int low, int high) {
    return value < low ? low : (value > high ? high : value);
}
int64_t clamp64(int64_t value, int64_t low, int64_t high) {
    return value < low ? low : (value > high ? high : value);
}
// A NaN fails both comparisons and comes back unchanged.
double clampfloat(double value, double low, double high) {
    return value < low ? low : (value > high ? high : value);
}

int bytestoword(const std::string& bytes, int form) {
    if (bytes.size() < 2 || (form != 0 && form != 1)) return 0;
    // The casts to unsigned char keep a byte above 127 from spreading its sign over the other
    // byte. The bytes FE FF give 65534 in form 0 and -2 in form 1.
    const auto w =
        static_cast<uint16_t>(static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1]) << 8);
    return form == 0 ? static_cast<int>(w) : static_cast<int>(static_cast<int16_t>(w));
}

// Both forms write the same two bytes and drop the higher bits; the form is only checked, and an
// unknown one gives two zero bytes.
std::string wordtobytes(int value, int form) {
    if (form != 0 && form != 1) return std::string(2, '\0');
    return {static_cast<char>(value & 255), static_cast<char>((value >> 8) & 255)};
}

int bytestoint(const std::string& bytes) {
    if (bytes.size() < 4) return 0;
    uint32_t v = 0;
    // Runs from the highest byte down, so that byte 0 ends up lowest: 01 02 00 00 gives 513. Bytes
    // after the fourth are ignored.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    return static_cast<int>(v);
}

std::string inttobytes(int value) {
    const auto v = static_cast<uint32_t>(value);
    return {static_cast<char>(v & 255), static_cast<char>((v >> 8) & 255), static_cast<char>((v >> 16) & 255),
            static_cast<char>(v >> 24)};
}

int64_t filesize(const std::string& filename) {
    try {
        if (!plat::sys::fileexists(filename)) return -1;
        plat::sys::file f;
        if (!f.open(filename, plat::sys::openmode::read, plat::sys::sharemode::denynone)) return -1;
        return f.size();
    } catch (...) {
        swallowed();
        return -1;
    }
}

int filedatetime(const std::string& filename) {
    try {
        if (!plat::sys::fileexists(filename)) return -1;
        const plat::sys::filetime written = plat::sys::filelastwrite(filename);
        uint32_t dos = 0;
        // The conversion to local time comes first because DOS dates carry no time zone. They also
        // count in steps of two seconds, so two writes close together can give the same value.
        if (written == 0 || !plat::sys::datetimetodos(plat::sys::filetimetolocal(written), dos)) return -1;
        return static_cast<int>(dos);
    } catch (...) {
        swallowed();
        return -1;
    }
}

// Takes its answer from filedatetime, so a file counts only when its write time can be read and
// put as a DOS date.
bool isfile(const std::string& filename) {
    return filedatetime(filename) != -1;
}

namespace {
// Returns a reference to the pointer itself, so that setmousecapture can write the same slot
// mousecapture reads. The slot only refers to the window; nothing here deletes it.
plat::win::window*& capturingwindow() {
    static plat::win::window* window = nullptr;
    return window;
}
} // namespace

plat::win::window* mousecapture() {
    return capturingwindow();
}

void setmousecapture(plat::win::window* window) {
    try {
        // The old window lets go before the slot changes, and the slot changes before the new
        // window captures, so mousecapture already answers the new window while setcapture runs.
        // If the release throws, the slot keeps the old one.
        if (capturingwindow() != nullptr) capturingwindow()->releasecapture();
        capturingwindow() = window;
        if (window != nullptr) window->setcapture();
    } catch (...) {
        swallowed();
    }
}

int screenwidth() {
    try {
        return std::max(plat::win::screenwidth(), 0);
    } catch (...) {
        swallowed();
        return 0;
    }
}

int screenheight() {
    try {
        return std::max(plat::win::screenheight(), 0);
    } catch (...) {
        swallowed();
        return 0;
    }
}

trect makerect(int left, int top, int right, int bottom) {
    return {left, top, right, bottom};
}
char boolchar(bool flag) {
    return flag ? '1' : '0';
}
bool isone(uint8_t value) {
    return value == 1;
}
bool textisone(const std::string& text) {
    return text == "1";
}

} // namespace tolvex
