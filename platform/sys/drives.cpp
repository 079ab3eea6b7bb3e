/*
 * Builds the drive list afresh on each call: C first, from driveroot('C'), then one removable
 * entry for each root that mediaroots() answers, in that order. The letter string and the lookup
 * by letter both walk this list, so a serial is worked out again each time. driveready asks for
 * the one folder alone and does not build the list.
 */
#include "platform/sys/drives.h"

#include "platform/sys/paths.h"

#include <cctype>
#include <fstream>

#include <sys/statvfs.h>
#include <unistd.h>

namespace plat::sys {

namespace {

// A stable serial for drive C: from the machine id, else from the file system's id.
uint32_t fixedserial(const std::string& root) {
    std::ifstream in("/etc/machine-id");
    std::string id;
    if (in >> id && id.size() >= 8) {
        uint32_t v = 0;
        bool ok = true;
        for (int i = 0; i < 8; ++i) {
            int c = std::tolower((unsigned char)id[i]);
            int d = std::isdigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
            if (d < 0) ok = false;
            // Eight hex digits fill the 32 bits, first digit highest: "1a2b3c4d" gives 0x1A2B3C4D.
            // A character that is no hex digit clears ok, and the file system's id is used
            // instead.
            v = v << 4 | uint32_t(d < 0 ? 0 : d);
        }
        if (ok) return v;
    }
    struct statvfs sv {};
    // Folds the upper half of the id into the lower so that both count: 0x0000000500000003 gives 5
    // ^ 3 = 6.
    if (statvfs(root.c_str(), &sv) == 0) return uint32_t(sv.f_fsid ^ (uint64_t(sv.f_fsid) >> 32));
    return 0;
}

uint32_t fsserial(const std::string& root) {
    struct statvfs sv {};
    if (statvfs(root.c_str(), &sv) != 0) return 0;
    return uint32_t(sv.f_fsid ^ (uint64_t(sv.f_fsid) >> 32));
}

} // namespace

std::vector<driveinfo> drives() {
    std::vector<driveinfo> out;
    driveinfo c;
    c.letter = 'C';
    c.kind = drivekind::fixed;
    c.native = driveroot('C');
    c.serial = fixedserial(c.native);
    out.push_back(c);
    for (auto& m : mediaroots()) {
        driveinfo d;
        d.letter = m.letter;
        d.kind = drivekind::removable;
        d.native = m.root;
        d.label = m.root.substr(m.root.rfind('/') + 1); // mounts are named after the volume's label
        d.serial = fsserial(m.root);
        out.push_back(d);
    }
    return out;
}

std::string driveletters() {
    std::string s;
    for (auto& d : drives())
        s += d.letter;
    return s;
}

bool getdrive(char letter, driveinfo& out) {
    char up = char(std::toupper((unsigned char)letter));
    for (auto& d : drives())
        if (d.letter == up) {
            out = d;
            return true;
        }
    return false;
}

bool driveready(char letter) {
    if (!std::isalpha((unsigned char)letter)) return false;
    std::string root = driveroot(letter);
    return !root.empty() && access(root.c_str(), R_OK | X_OK) == 0;
}

} // namespace plat::sys
