/*
 * Fills strings with kernel random bytes, and checks, restricts and replaces files meant for their
 * owner alone. A save writes a temporary file beside the target, closes it, sets its mode and only
 * then renames it over the target, so a failed write leaves the old file as it was.
 */
#include "platform/sys/privatefiles.h"

#include "platform/sys/files.h"
#include "platform/sys/paths.h"

#include <cerrno>

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::sys {

bool securerandom(std::string& bytes, int count) {
    bytes.assign(size_t(count < 0 ? 0 : count), '\0');
    size_t done = 0;
    // getrandom may give fewer bytes than asked, so each pass goes on at done.
    while (done < bytes.size()) {
        const ssize_t n = getrandom(bytes.data() + done, bytes.size() - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            bytes.clear();
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool isprivatefile(const std::string& path, long long size) {
    std::string n;
    struct stat st {};
    if (!tonative(path, n) || ::lstat(n.c_str(), &st) != 0) return false;
    // The mask 07777 includes the setuid, setgid and sticky bits, so 04600 fails just as 0640
    // does.
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0600 && st.st_size == size;
}

bool makeprivate(const std::string& path) {
    std::string n;
    return tonative(path, n) && !issymboliclink(path) && ::chmod(n.c_str(), 0600) == 0;
}

bool saveprivatefile(const std::string& path, const std::string& data) {
    const std::string temp = path + ".new";
    file f;
    if (!f.openprivate(temp, sharemode::exclusive)) return false;
    const bool written = f.write(data.data(), int64_t(data.size()));
    f.close();
    // The mode is set again in case an old file of that name kept a wider one.
    if (!written || !makeprivate(temp) || !renamefile(temp, path)) {
        deletefile(temp);
        return false;
    }
    return true;
}

} // namespace plat::sys
