/*
 * Makes and reads symbolic links and deletes folder trees, working on the links themselves rather
 * than on what they name. deletetree checks and opens the top folder, then treewalk empties it
 * depth first through open descriptors, and the top folder is removed last. Two results travel up
 * separately: whether a folder is now empty, and how many entries failed to go.
 */
#include "platform/sys/links.h"

#include "platform/sys/paths.h"

#include <cerrno>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::sys {

namespace {

// A trailing slash would make lstat, readlink and unlink look through a link to the folder behind
// it. "/" itself is left alone.
std::string withoutslash(std::string native) {
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    return native;
}

// The entries of an opened folder, read through a duplicate so the caller keeps its own.
std::vector<std::string> entriesof(int folderfd) {
    std::vector<std::string> names;
    const int copy = ::dup(folderfd);
    // A failure looks like an empty folder; removing the folder afterwards then fails if it still
    // has entries, and is counted there.
    if (copy < 0) return names;
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        ::close(copy);
        return names;
    }
    // All names are collected before anything is deleted, so deletions do not disturb the reading.
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Holds keep by reference, so the function must outlive the walk. left counts failures only; kept
// folders show solely in the result of empty.
struct treewalk {
    dev_t device;
    const std::function<bool(const std::string&)>& keep;
    int left = 0;

    // Empties the opened folder (system path syspath, ending "\"); true when it may go.
    bool empty(int fd, const std::string& syspath) {
        bool cleared = true;
        for (const std::string& name : entriesof(fd)) {
            struct stat st {};
            // Names are looked up relative to the open folder, so renaming a folder above does not
            // lead the walk elsewhere.
            if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                ++left;
                cleared = false;
                continue;
            }
            if (!S_ISDIR(st.st_mode)) {
                if (::unlinkat(fd, name.c_str(), 0) != 0) {
                    ++left;
                    cleared = false;
                }
                continue;
            }
            const std::string sub = syspath + name + "\\";
            // A different device number marks a mount point. keep may be an empty function, so it
            // is tested before the call.
            if (st.st_dev != device || (keep && keep(sub))) {
                cleared = false; // kept, with the folders above it
                continue;
            }
            // If the entry became a link since the check above, O_NOFOLLOW makes the open fail and
            // it is counted as left.
            const int subfd = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (subfd < 0) {
                ++left;
                cleared = false;
                continue;
            }
            // One descriptor stays open per level of depth.
            const bool subcleared = empty(subfd, sub);
            ::close(subfd);
            if (!subcleared || ::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) {
                // Failures inside are already counted. One undeletable file two folders down gives
                // 1, not 3.
                if (subcleared) ++left;
                cleared = false;
            }
        }
        return cleared;
    }
};

} // namespace

bool makesymboliclink(const std::string& target, const std::string& linkname) {
    std::string to, name;
    if (!tonative(target, to) || !tonative(linkname, name)) return false;
    // symlink does not need the target to exist.
    return ::symlink(withoutslash(to).c_str(), withoutslash(name).c_str()) == 0;
}

std::string symboliclinktarget(const std::string& linkname) {
    std::string name;
    if (!tonative(linkname, name)) return "";
    std::vector<char> buf(4096);
    const ssize_t n = ::readlink(withoutslash(name).c_str(), buf.data(), buf.size() - 1);
    if (n <= 0) return "";
    const std::string target(buf.data(), size_t(n));
    // A relative target is not resolved against the link's folder; it answers "".
    if (target.empty() || target[0] != '/') return "";
    return systempath(target);
}

int deletetree(const std::string& folder, const std::function<bool(const std::string&)>& keep) {
    std::string n;
    if (!tonative(folder, n)) return 1;
    n = withoutslash(n);
    struct stat st {};
    // A folder that is already gone is a success with nothing left.
    if (::lstat(n.c_str(), &st) != 0) return errno == ENOENT ? 0 : 1;
    if (!S_ISDIR(st.st_mode)) return ::unlink(n.c_str()) == 0 ? 0 : 1; // a link goes as a link
    const std::string syspath = withbackslash(folder);
    if (keep && keep(syspath)) return 0;
    const int fd = ::open(n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 1;
    treewalk walk{st.st_dev, keep};
    const bool cleared = walk.empty(fd, syspath);
    ::close(fd);
    // A folder that still holds kept or failed entries is not tried, so it adds nothing to the
    // count.
    if (cleared && ::rmdir(n.c_str()) != 0) ++walk.left;
    return walk.left;
}

} // namespace plat::sys
