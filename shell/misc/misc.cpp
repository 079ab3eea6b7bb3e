#include "core/services/misc.h"

#include "core/diag/swallowed.h"
#include "core/general/filehelpers.h"
#include "core/io/tio.h"
#include "platform/sys/files.h"

namespace tolvex {

bool tmisc::fileexists(const std::string& filename) {
    try {
        return !filename.empty() && pathdriveready(filename) && plat::sys::fileexists(filename);
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tmisc::readpart(int32_t& position, const std::string& source, std::string& part) {
    return tio::readpart(position, source, part);
}

bool islocalip(uint32_t address) {
    const uint32_t a = address & 0xFF, b = (address >> 8) & 0xFF;
    return a == 10 || a == 127 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168);
}

} // namespace tolvex

namespace tolvex {

bool tmisc::askpassword(std::string& password) {
    password.clear();
    return false;
}

} // namespace tolvex
