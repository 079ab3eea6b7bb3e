/*
 * Lists a folder's entries by mask and attributes. finder::first reads the whole folder into
 * entries_, sorts it and hands out the first entry through next, which then just walks the list by
 * at_; changes on the disk after first do not show. The folder test at onpseudofilesystem stands
 * apart from the finder and asks the kernel for the file system's type.
 */
#include "platform/sys/find.h"

#include "platform/sys/errors.h"
#include "platform/sys/files.h"
#include "platform/sys/fsinternal.h"
#include "platform/sys/paths.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace plat::sys {

bool matchesmask(const std::string& name, const std::string& mask) {
    // "*.*" stands for every name, as the system has it; matched by the loop below it would demand
    // a dot.
    if (mask == "*.*" || mask == "*") return true;
    // Iterative wildcard match with one back-track point for the last "*".
    size_t n = 0, m = 0, star = std::string::npos, mark = 0;
    auto same = [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); };
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || (mask[m] != '*' && same(mask[m], name[n])))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            star = m++;
            mark = n;
        } else if (star != std::string::npos) {
            // On a mismatch the last "*" swallows one more character and the rest is tried again.
            // "aab" against "*ab": the first "a" fits, the second is no "b", so mark becomes 1 and
            // "ab" matches from there.
            m = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    // The name is used up; stars left over match nothing, so "abc" fits "abc*".
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

bool onpseudofilesystem(const std::string& folder) {
    std::string native;
    if (!tonative(folder, native)) return false;
    struct statfs fs {};
    if (statfs(native.c_str(), &fs) != 0) return false;
    // Magic numbers of the kernel's file-system types.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x9fa0:     // proc
    case 0x62656572: // sysfs
    case 0x1cd1:     // devpts
    case 0x27e0eb:   // cgroup
    case 0x63677270: // cgroup2
    case 0x74726163: // tracefs
    case 0x64626720: // debugfs
        return true;
    case 0x01021994: { // tmpfs, which devtmpfs reports too: told apart as the device of /dev
        struct stat own {
        }, dev{};
        return stat(native.c_str(), &own) == 0 && stat("/dev", &dev) == 0 && own.st_dev == dev.st_dev;
    }
    default:
        return false;
    }
}

bool finder::first(const std::string& mask, uint32_t attributes, findentry& out) {
    close();
    std::string folder = parentfolder(mask), pattern = lastelement(mask);
    std::string native;
    if (folder.empty() || pattern.empty() || !tonative(folder, native)) {
        setlasterror(syserror::badpath);
        return false;
    }
    DIR* dir = opendir(native.c_str());
    if (!dir) {
        seterrno(errno);
        return false;
    }
    int dfd = dirfd(dir);
    // Hidden, system and folder entries are left out unless asked for; the other bits do not
    // exclude. With attrfolder passed, 0x16 & ~0x10 leaves 0x06.
    uint32_t excluded = (attrhidden | attrsystem | attrfolder) & ~attributes;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == ".." || !matchesmask(name, pattern)) continue;
        struct stat st {};
        // Follows links, so size, time and attributes are those of the target.
        if (fstatat(dfd, e->d_name, &st, 0) != 0) continue; // a dangling link lists nothing
        uint32_t a = attributesof(name, st);
        if (a & excluded) continue;
        findentry f;
        f.name = name;
        f.size = S_ISREG(st.st_mode) ? int64_t(st.st_size) : 0;
        f.attributes = a;
        f.lastwrite = filetimefromtimespec(st.st_mtim);
        // A second look that does not follow, as the first cannot tell a link from its target.
        struct stat own {};
        f.link = fstatat(dfd, e->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
        if (f.link) f.attributes |= attrlink;
        entries_.push_back(std::move(f));
    }
    closedir(dir);
    // readdir gives no fixed order. This one goes by bytes, so "B" comes before "a".
    std::sort(entries_.begin(), entries_.end(), [](const findentry& a, const findentry& b) { return a.name < b.name; });
    // With no match the list is empty, and next answers false with notfound.
    return next(out);
}

bool finder::next(findentry& out) {
    if (at_ >= entries_.size()) {
        setlasterror(syserror::notfound);
        return false;
    }
    out = entries_[at_++];
    return true;
}

void finder::close() {
    entries_.clear();
    at_ = 0;
}

} // namespace plat::sys
