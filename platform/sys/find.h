// Find-first/next over a mask such as "C:\folder\*.txt": "*" and "?" match as the system
// expects ("*.*" matches every name, letters match without regard to ASCII case). "." and
// ".." are never listed; entries come in byte order of their names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys/datetime.h"

namespace plat::sys {

struct findentry {
    std::string name; // the name alone, without its folder
    int64_t size = 0;
    uint32_t attributes = 0;
    filetime lastwrite = 0;
    bool link = false; // a symbolic link (attrlink set too); size and other attributes are its target's
};

// Plain files are always listed; folders, hidden and system entries only when their bits are in
// the attribute mask given to first().
class finder {
public:
    finder() = default;
    finder(const finder&) = delete;
    finder& operator=(const finder&) = delete;

    // False when nothing matches (notfound) or the mask is refused (badpath).
    bool first(const std::string& mask, uint32_t attributes, findentry& out);
    bool next(findentry& out);
    void close();

private:
    std::vector<findentry> entries_;
    size_t at_ = 0;
};

// Whether the folder lies on a kernel pseudo file system (proc, sysfs, devtmpfs, devpts, cgroup,
// tracefs, debugfs), whose entries are not files and change while read.
bool onpseudofilesystem(const std::string& folder);

// Whether a name matches a mask with "*" and "?" (ASCII case ignored).
bool matchesmask(const std::string& name, const std::string& mask);

} // namespace plat::sys
