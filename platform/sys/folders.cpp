/*
 * Creates, removes and measures folders, and finds the well-known ones, by turning system paths
 * into native ones, making POSIX calls and turning the answers back. The calls that take a path
 * convert it with tonative and return false on failure. Those that answer a path go through
 * systempath, so a place on no drive comes back as "". Special folders are taken from the
 * environment, then from user-dirs.dirs or fixed defaults below the home folder. The temporary
 * folder is the exception among them: it is created and checked before it is returned.
 */
#include "platform/sys/folders.h"

#include "platform/sys/errors.h"
#include "platform/sys/paths.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace plat::sys {

namespace {

// Works from the deepest folder upwards: an existing one ends the recursion, otherwise the parent
// is made first. stat follows links, so a link to a folder counts as that folder.
bool mkdirs(const std::string& native) {
    struct stat st {};
    if (::stat(native.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        setlasterror(syserror::exists);
        return false;
    }
    // The search starts before a possible trailing slash: "/a/b/" is searched from index 3, finds
    // the slash at 2 and gives the parent "/a". For "/a" the slash is at 0, which ends the
    // recursion.
    size_t slash = native.find_last_of('/', native.size() > 1 ? native.size() - 2 : 0);
    if (slash != std::string::npos && slash > 0 && !mkdirs(native.substr(0, slash))) return false;
    // EEXIST passes because another process may make the folder between the stat and this call.
    if (::mkdir(native.c_str(), 0777) != 0 && errno != EEXIST) {
        seterrno(errno);
        return false;
    }
    return true;
}

std::string homenative() {
    const char* h = std::getenv("HOME");
    if (h && *h == '/') return h;
    struct passwd pw {
    }, *res = nullptr;
    char buf[4096];
    // res stays null when the user has no entry, even though the call returns 0. pw_dir points
    // into buf, so it is copied into the result before buf goes away.
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &res) == 0 && res && res->pw_dir) return res->pw_dir;
    return "/";
}

// An unset, empty or relative value gives the fallback, so the result is absolute whenever the
// fallback is.
std::string envfolder(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    if (v && *v == '/') return v;
    return fallback;
}

// The XDG user folder named key (XDG_DESKTOP_DIR and friends) from user-dirs.dirs, whose
// lines read XDG_DESKTOP_DIR="$HOME/Desktop".
std::string userdir(const char* key, const char* fallbackname) {
    std::string home = homenative();
    std::string config = envfolder("XDG_CONFIG_HOME", home + "/.config");
    std::ifstream in(config + "/user-dirs.dirs");
    // The prefix includes =" so that a longer key starting with the same letters does not match.
    std::string line, prefix = std::string(key) + "=\"";
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        size_t end = line.rfind('"');
        // With the opening quote alone, rfind finds that one, at prefix.size() - 1; the line then
        // counts as broken and the default applies.
        if (end == std::string::npos || end < prefix.size()) break;
        std::string v = line.substr(prefix.size(), end - prefix.size());
        // With home "/home/u", "$HOME/Desktop" becomes "/home/u/Desktop". The first line with the
        // key decides: if its value is not absolute, later lines are not tried.
        if (v.compare(0, 5, "$HOME") == 0) v = home + v.substr(5);
        if (!v.empty() && v[0] == '/') return v;
        break;
    }
    return home + "/" + fallbackname;
}

// An empty system path stays empty, since withbackslash adds nothing to it; callers can still tell
// that the folder lies on no drive.
std::string asfolder(const std::string& native) {
    std::string s = systempath(native);
    return withbackslash(s);
}

} // namespace

bool createfolder(const std::string& path) {
    std::string n;
    if (!tonative(path, n)) return false;
    while (n.size() > 1 && n.back() == '/')
        n.pop_back();
    return mkdirs(n);
}

bool removefolder(const std::string& path) {
    std::string n;
    if (!tonative(path, n)) return false;
    if (::rmdir(n.c_str()) != 0) {
        seterrno(errno);
        return false;
    }
    return true;
}

bool diskspace(const std::string& path, int64_t& freebytes, int64_t& totalbytes) {
    std::string n;
    if (!tonative(path, n)) return false;
    struct statvfs sv {};
    if (statvfs(n.c_str(), &sv) != 0) {
        seterrno(errno);
        return false;
    }
    // f_bavail leaves out blocks reserved for the superuser, so this can be less than all free
    // blocks. Widening before the product matters: 2000000 blocks of 4096 bytes are 8192000000,
    // too much for 32 bits.
    freebytes = int64_t(sv.f_bavail) * int64_t(sv.f_frsize);
    totalbytes = int64_t(sv.f_blocks) * int64_t(sv.f_frsize);
    return true;
}

std::string currentfolder() {
    std::vector<char> buf(4096);
    if (::getcwd(buf.data(), buf.size()) == nullptr) return "";
    const std::string native = buf.data();
    // The added slash makes systempath treat the path as a folder and end it with "\"; the root
    // already has one.
    return systempath(native == "/" ? native : native + "/");
}

std::string exenativepath() {
    std::vector<char> buf(4096);
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return "";
    // readlink writes no terminating zero, so the length comes from its result.
    return std::string(buf.data(), size_t(n));
}

std::string exepath() {
    return systempath(exenativepath());
}

int64_t exesize() {
    struct stat st {};
    // stat follows the link to the executable itself, so the size is known even when its path lies
    // on no drive.
    if (::stat("/proc/self/exe", &st) != 0) return -1;
    return int64_t(st.st_size);
}

namespace {
// Makes (or finds) a folder that only we can use; false for somebody else's folder or a link
// planted in its place.
bool privatefolder(const std::string& native) {
    if (::mkdir(native.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    // lstat does not follow a link, so a link fails the folder test even when it points to a
    // folder of ours.
    if (::lstat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
    // Bits for group and others are taken away from an existing folder: 0755 & 077 is 055, so
    // chmod must succeed.
    return (st.st_mode & 077) == 0 || chmod(native.c_str(), 0700) == 0;
}
} // namespace

std::string tempfolder() {
    // $XDG_RUNTIME_DIR is the user's own already; else a 0700 folder of ours below the temporary
    // folder. Only places that lie on a drive will do, so with TOLVEX_ROOT set the last choice is
    // the "tmp" folder of drive C:.
    std::string uid = std::to_string(getuid());
    std::vector<std::string> candidates;
    const char* rt = std::getenv("XDG_RUNTIME_DIR");
    if (rt && *rt == '/') candidates.push_back(std::string(rt) + "/tolvex");
    const char* t = std::getenv("TMPDIR");
    candidates.push_back(std::string(t && *t == '/' ? t : "/tmp") + "/tolvex-" + uid);
    std::string croot = driveroot('C');
    if (!croot.empty()) candidates.push_back((croot == "/" ? "" : croot) + "/tmp/tolvex-" + uid);
    for (auto& c : candidates) {
        // Candidates on no drive are passed over before anything is created for them.
        if (systempath(c).empty()) continue;
        size_t slash = c.rfind('/');
        // Only the parents are made here; the last folder is left to privatefolder, which creates
        // it with mode 0700. A failure at either step moves on to the next candidate.
        if (slash > 0 && !mkdirs(c.substr(0, slash))) continue;
        if (privatefolder(c)) return asfolder(c + "/");
    }
    return "";
}

std::string getspecialfolder(specialfolder which) {
    std::string home = homenative();
    std::string data = envfolder("XDG_DATA_HOME", home + "/.local/share");
    std::string config = envfolder("XDG_CONFIG_HOME", home + "/.config");
    switch (which) {
    case specialfolder::desktop:
        return asfolder(userdir("XDG_DESKTOP_DIR", "Desktop"));
    case specialfolder::documents:
        return asfolder(userdir("XDG_DOCUMENTS_DIR", "Documents"));
    case specialfolder::pictures:
        return asfolder(userdir("XDG_PICTURES_DIR", "Pictures"));
    case specialfolder::music:
        return asfolder(userdir("XDG_MUSIC_DIR", "Music"));
    case specialfolder::appdata:
    case specialfolder::programs:
        return asfolder(data);
    case specialfolder::startmenu:
        return asfolder(data + "/applications");
    case specialfolder::startup:
        return asfolder(config + "/autostart");
    case specialfolder::temp:
        return tempfolder();
    case specialfolder::fonts:
        return asfolder("/usr/share/fonts");
    case specialfolder::home:
        return asfolder(home);
    }
    return "";
}

} // namespace plat::sys
