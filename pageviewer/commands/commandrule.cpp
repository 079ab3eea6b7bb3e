#include "pageviewer/commands/commandrule.h"

#include "core/general/textroutines.h"

namespace tolvex {

namespace {

// The commands a click on a network page runs: back 4, forward 5, home 3, reload 25, mute 24,
// still 26, halt 27, blink rate 32, mail 15 (it asks first), view 12, item menu 30, item list
// 31, page menu 22, about 33.
bool outsideclickmay(int code) {
    switch (code) {
    case 3: case 4: case 5: case 12: case 15: case 22: case 24: case 25: case 26: case 27: case 30: case 31:
    case 32: case 33:
        return true;
    default:
        return false;
    }
}

// The argument of "uc.view?" read as an address: a command address runs nothing from outside.
bool namescommand(const std::string& argument) {
    std::string a = lowercase(argument);
    for (const char* scheme : {"http://", "https://"})
        if (a.compare(0, std::char_traits<char>::length(scheme), scheme) == 0) {
            a = a.substr(std::char_traits<char>::length(scheme));
            break;
        }
    const auto skipslashes = [&a] {
        while (!a.empty() && (a[0] == '/' || a[0] == '\\')) a.erase(0, 1);
    };
    skipslashes();
    if (a.compare(0, 1, "*") != 0) return false;
    a.erase(0, 1);
    skipslashes();
    return a.compare(0, 3, "uc.") == 0;
}

} // namespace

bool commandallowed(int code, uint8_t trigger, uint8_t origin, const std::string& argument) {
    if (code <= 0 || trigger == triggerhistory) return false;
    if (origin != originoutside || trigger == triggerowner) return true;
    if (trigger != triggerclick) return false;
    if (!outsideclickmay(code)) return false;
    return code != 12 || !namescommand(argument);
}

} // namespace tolvex
