#include "core/general/protectdata.h"

#include "core/diag/swallowed.h"
#include "core/general/tbt.h"
#include "core/startup/folders.h"
#include "platform/sys/files.h"
#include "platform/sys/privatefiles.h"

namespace tolvex {

const char* const protectkeyname = "zr.protect-key.bin";

namespace {

constexpr int keysize = 32;
// The key is random, so stretching it buys nothing: the fewest rounds the cipher takes.
constexpr int keyrounds = 2;

std::string keypath() {
    return settingsfolder() + protectkeyname;
}

bool readkey(std::string& key) {
    key.clear();
    const std::string path = keypath();
    if (!plat::sys::isprivatefile(path, keysize)) return false;
    plat::sys::file f;
    if (!f.open(path, plat::sys::openmode::read)) return false;
    key.assign(keysize, '\0');
    if (f.read(key.data(), keysize) != keysize) key.clear();
    return !key.empty();
}

// The key in use, or a new one when there is none or the old one may not be trusted.
bool keyformaking(std::string& key) {
    if (readkey(key)) return true;
    if (!plat::sys::securerandom(key, keysize)) return false;
    if (plat::sys::saveprivatefile(keypath(), key)) return true;
    key.clear();
    return false;
}

} // namespace

bool protectdata(const std::string& plain, std::string& protecteddata) {
    protecteddata.clear();
    try {
        std::string key, error;
        if (!keyformaking(key)) return false;
        if (tbtcrypttext(key, plain, protecteddata, error, keyrounds, 1)) return true;
    } catch (...) {
        swallowed();
    }
    protecteddata.clear();
    return false;
}

bool unprotectdata(const std::string& protecteddata, std::string& plain) {
    plain.clear();
    try {
        std::string key, error;
        if (!readkey(key) || protecteddata.empty()) return false;
        if (tbtcrypttext(key, protecteddata, plain, error, keyrounds, 0)) return true;
    } catch (...) {
        swallowed();
    }
    plain.clear();
    return false;
}

bool isprotecteddata(const std::string& data) {
    return data.compare(0, 4, "ZEV4") == 0;
}

} // namespace tolvex
