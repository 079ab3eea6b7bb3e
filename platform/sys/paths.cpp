/*
 * Converts between system paths such as "C:\a\b" and native ones such as "/a/b". Drive C: is
 * rooted at TOLVEX_ROOT or "/", and D: to Z: go to mount points below /media/ and /run/media/.
 * tonative and fromnative do the conversion and set badpath when they refuse; the other functions
 * build on them and answer "" or missing instead. The mount table is cached for all threads under
 * mountlock. Drive C:'s root and the last base folder are cached per thread and renewed when
 * rootgeneration moves, so a change of the variable must be followed by rootchanged.
 */
#include "platform/sys/paths.h"

#include "platform/sys/errors.h"
#include "platform/sys/files.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::sys {

namespace {

// Splits on sep and resolves "." and ".." lexically. False when ".." climbs above the start.
bool normalise(const std::string& rest, char sep, std::vector<std::string>& out) {
    // "/a//./b/../c" gives "a" and "c". The result is added to out, so callers pass an empty
    // vector; a ".." may only take back what is in it.
    size_t i = 0;
    while (i <= rest.size()) {
        size_t j = rest.find(sep, i);
        if (j == std::string::npos) j = rest.size();
        std::string seg = rest.substr(i, j - i);
        if (seg == "..") {
            if (out.empty()) return false;
            out.pop_back();
        } else if (!seg.empty() && seg != ".") {
            out.push_back(std::move(seg));
        }
        i = j + 1;
    }
    return true;
}

// "/srv/x/" becomes "/srv/x" and "/." becomes "/". A relative root, or one that climbs above "/",
// gives "", which driveroot passes on as no drive.
std::string cleanroot(const std::string& r) {
    std::vector<std::string> segs;
    if (r.empty() || r[0] != '/' || r.find('\0') != std::string::npos || !normalise(r, '/', segs)) return "";
    std::string out;
    for (auto& s : segs)
        out += "/" + s;
    return out.empty() ? "/" : out;
}

// /proc/self/mounts escapes blanks and the like as \ooo.
std::string unescapemount(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && std::isdigit((unsigned char)s[i + 1]) &&
            std::isdigit((unsigned char)s[i + 2]) && std::isdigit((unsigned char)s[i + 3])) {
            // "\040" is 0 * 64 + 4 * 8 + 0 = 32, a blank.
            out += char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool refuse() {
    setlasterror(syserror::badpath);
    return false;
}

// Guards the descriptor, the flag, the counter and the list below; the list is handed out as a
// copy.
std::mutex mountlock;
int mountsfd = -1;
bool mountsknown = false;
int mountsread = 0;
std::vector<std::string> mountpoints;

// The whole table from the start of the open file (bounded: a table is a few kilobytes).
std::string readmounts(int fd) {
    std::string text;
    // The descriptor stays open between readings, so the last one left it at the end of the table.
    if (lseek(fd, 0, SEEK_SET) != 0) return text;
    char chunk[8192];
    while (text.size() < (16u << 20)) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(chunk, static_cast<size_t>(n));
    }
    return text;
}

// The mount points, kept from the last reading of the table: conversions ask for them many
// times a second, mounts change rarely. The kernel marks the open table with POLLPRI after
// every mount or unmount; only then is it read again.
std::vector<std::string> currentmountpoints() {
    std::lock_guard<std::mutex> g(mountlock);
    if (mountsfd < 0) mountsfd = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    bool stale = !mountsknown || mountsfd < 0; // without the open table: read every time
    if (!stale) {
        // A timeout of 0 only asks for the state and never waits for a mount.
        pollfd p{mountsfd, POLLPRI, 0};
        stale = ::poll(&p, 1, 0) > 0 && (p.revents & (POLLPRI | POLLERR)) != 0;
    }
    if (!stale) return mountpoints;
    ++mountsread;
    // When the open failed the table stays unknown, and the next call tries to open it again.
    mountsknown = mountsfd >= 0;
    mountpoints.clear();
    if (mountsfd < 0) return mountpoints;
    std::istringstream in(readmounts(mountsfd));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string dev, point;
        // The first two fields are the device and the mount point; the rest of the line is not
        // needed.
        if (!(ls >> dev >> point)) continue;
        point = unescapemount(point);
        auto below = [&](const std::string& base) {
            // The base ends in "/" and the point must be longer, so neither "/media" nor
            // "/media2/x" counts.
            return point.size() > base.size() && point.compare(0, base.size(), base) == 0;
        };
        if (below("/media/") || below("/run/media/")) mountpoints.push_back(point);
    }
    return mountpoints;
}

} // namespace

int mounttablereads() {
    std::lock_guard<std::mutex> g(mountlock);
    return mountsread;
}

std::vector<mediaroot> mediaroots() {
    std::vector<std::string> points = currentmountpoints();
    // Letters follow the order of the paths, not of mounting: "/media/a" and "/media/b" are D: and
    // E:, and a new "/media/0" would take D: and move both on. So a letter is not a lasting name
    // for a disk. Points mounted over twice count once.
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    std::vector<mediaroot> out;
    char letter = 'D';
    for (auto& p : points) {
        if (letter > 'Z') break;
        out.push_back({letter++, p});
    }
    return out;
}

namespace {
// Starts at 1 so that the 0 in each thread's cache differs on first use and forces a reading.
std::atomic<unsigned> rootgeneration{1};
}

// Call it after the variable has been changed: a thread that sees the new number reads the
// variable again, and one that read too early would keep the old root.
void rootchanged() {
    rootgeneration.fetch_add(1, std::memory_order_acq_rel);
}

std::string driveroot(char letter) {
    char up = char(std::toupper((unsigned char)letter));
    if (up == 'C') {
        // Paths are converted many times a second: the variable is read again only when
        // rootchanged says it changed.
        thread_local unsigned seen = 0;
        thread_local std::string root;
        if (const unsigned now = rootgeneration.load(std::memory_order_acquire); seen != now) {
            const char* r = std::getenv("TOLVEX_ROOT");
            // Unset or empty means "/", but a value cleanroot rejects leaves the root empty, and
            // every path on C: is then refused.
            root = !r || !*r ? "/" : cleanroot(r);
            seen = now;
        }
        return root;
    }
    if (up < 'D' || up > 'Z') return "";
    for (auto& m : mediaroots())
        if (m.letter == up) return m.root;
    return "";
}

// native is written only on success, as the last step. With root "/", "C:\a\.\b\..\c.txt" becomes
// "/a/c.txt".
bool tonative(const std::string& syspath, std::string& native) {
    if (syspath.size() < 2 || syspath[1] != ':' || !std::isalpha((unsigned char)syspath[0])) return refuse();
    if (syspath.find('\0') != std::string::npos) return refuse();
    const std::string_view rest = std::string_view(syspath).substr(2);
    if (!rest.empty() && rest[0] != '\\') return refuse(); // "C:name" is relative to a drive's current folder
    // A "/" inside a name would turn into a separator in the native path.
    if (rest.find('/') != std::string_view::npos) return refuse();
    std::string out = driveroot(syspath[0]);
    if (out.empty()) return refuse();
    // The names go straight onto the root; ".." takes back the last one, never the root's own.
    if (out == "/") out.clear();
    out.reserve(out.size() + rest.size() + 1);
    // The length of the root is the lower limit for "..": with root "/srv" it is 4, so "C:\.." is
    // refused, while "C:\a\..\b" goes back from "/srv/a" to "/srv" and ends as "/srv/b".
    const size_t floor = out.size();
    for (size_t i = 0; i <= rest.size();) {
        size_t j = rest.find('\\', i);
        if (j == std::string_view::npos) j = rest.size();
        const size_t length = j - i;
        if (length == 2 && rest[i] == '.' && rest[i + 1] == '.') {
            if (out.size() == floor) return refuse();
            out.resize(out.rfind('/'));
        } else if (length != 0 && !(length == 1 && rest[i] == '.')) {
            out += '/';
            out.append(rest.substr(i, length));
        }
        i = j + 1;
    }
    // A bare drive or a trailing "\" marks a folder and keeps its slash: "C:\" with root "/" has
    // an empty out here and becomes "/".
    if ((rest.empty() || rest.back() == '\\') && (out.empty() || out.back() != '/')) out += "/";
    native = std::move(out);
    return true;
}

std::string nativepath(const std::string& syspath) {
    std::string n;
    return tonative(syspath, n) ? n : std::string();
}

bool fromnative(const std::string& native, std::string& syspath) {
    if (native.empty() || native[0] != '/' || native.find('\0') != std::string::npos) return refuse();
    std::vector<std::string> segs;
    if (!normalise(native, '/', segs)) return refuse();
    for (auto& s : segs)
        if (s.find('\\') != std::string::npos) return refuse();
    bool folder = native.back() == '/';

    // The deepest root that holds the path decides the drive.
    char best = 0;
    size_t bestdepth = 0;
    auto consider = [&](char letter, const std::string& root) {
        std::vector<std::string> rsegs;
        if (root.empty() || !normalise(root, '/', rsegs)) return;
        // The depth test also keeps std::equal below within segs. best is tested first because a
        // root of "/" has depth 0 and must still be able to win when nothing else has.
        if (rsegs.size() > segs.size() || (best && rsegs.size() <= bestdepth)) return;
        // Whole names are compared, so "/media/usb2" does not lie on "/media/usb".
        if (!std::equal(rsegs.begin(), rsegs.end(), segs.begin())) return;
        best = letter;
        bestdepth = rsegs.size();
    };
    consider('C', driveroot('C'));
    for (auto& m : mediaroots())
        consider(m.letter, m.root);
    if (!best) return refuse();

    std::string out{best, ':', '\\'};
    // With C: at "/" and D: at "/media/usb", "/media/usb/x.txt" has a best depth of 2, so only
    // "x.txt" is added and the result is "D:\x.txt".
    for (size_t i = bestdepth; i < segs.size(); ++i) {
        out += segs[i];
        if (i + 1 < segs.size() || folder) out += '\\';
    }
    syspath = std::move(out);
    return true;
}

std::string systempath(const std::string& native) {
    std::string s;
    return fromnative(native, s) ? s : std::string();
}

std::string resolvedpath(const std::string& syspath) {
    std::string native;
    if (!tonative(syspath, native)) return "";
    // realpath fails when an element does not exist, so a missing path gives "". It allocates the
    // result, which is freed here once copied.
    char* real = ::realpath(native.c_str(), nullptr);
    if (real == nullptr) return "";
    std::string out(real);
    std::free(real);
    struct stat info {};
    // realpath drops a trailing slash; it is put back for a folder so that the system path ends in
    // "\".
    if (::stat(out.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && out.back() != '/') out += '/';
    return systempath(out);
}

pathkind kindbelow(const std::string& folder, const std::string& syspath, bool& linked, file* opened) {
    // linked becomes true when a link is met below the folder or when the path lies outside it.
    // Links in the folder's own path are not looked for.
    linked = false;
    // Closing first means that any answer but a plain file leaves opened without a file from an
    // earlier call.
    if (opened != nullptr) opened->close();
    // A server asks below the same folder for every request: drive C:'s folder is converted
    // again only when it or the root changed.
    thread_local std::string lastfolder, lastbase;
    thread_local unsigned lastroot = 0;
    const unsigned root = rootgeneration.load(std::memory_order_acquire);
    // Other drives are converted each time, because their letters can move with the mounts.
    const bool drivec = folder.size() >= 2 && (folder[0] == 'C' || folder[0] == 'c') && folder[1] == ':';
    std::string native;
    if (!drivec || lastroot != root || folder != lastfolder) {
        std::string converted;
        if (!tonative(withbackslash(folder), converted)) return pathkind::missing;
        if (!drivec) {
            // Generations start at 1, so 0 marks the cache as unusable for the next drive C: call,
            // now that lastbase holds another drive's folder.
            lastroot = 0;
            lastfolder.clear();
        } else {
            lastroot = root;
            lastfolder = folder;
        }
        lastbase = std::move(converted);
    }
    const std::string& base = lastbase;
    if (!tonative(syspath, native)) return pathkind::missing;
    auto kindof = [](const struct stat& info) {
        return S_ISREG(info.st_mode) ? pathkind::file : S_ISDIR(info.st_mode) ? pathkind::folder : pathkind::other;
    };
    struct stat info {};
    if (native.back() == '/' && native.size() > 1) native.pop_back();
    // The folder itself, written without its slash: base "/srv/" has 5 characters and native
    // "/srv" has 4.
    if (native.size() + 1 == base.size() && base.compare(0, native.size(), native) == 0)
        return ::stat(native.c_str(), &info) == 0 ? kindof(info) : pathkind::missing;
    if (native.compare(0, base.size(), base) != 0) {
        linked = true;
        return ::stat(native.c_str(), &info) == 0 ? kindof(info) : pathkind::missing;
    }
    // Element by element: a missing one, or a plain file on the way, ends the walk.
    for (size_t end = native.find('/', base.size());; end = native.find('/', end + 1)) {
        // With base "/srv/" and native "/srv/a/b.txt", upto is first "/srv/a" and then the whole
        // path, where end is npos.
        const std::string upto = native.substr(0, end);
        if (end == std::string::npos && opened != nullptr) {
            // The last element opened instead of looked at: its status comes with the
            // descriptor. Not blocking keeps a pipe from holding the open; a link, or a
            // refusal, is looked at as below.
            const int fd = ::open(upto.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) return pathkind::missing;
            if (fd >= 0) {
                const bool known = ::fstat(fd, &info) == 0;
                if (known && S_ISREG(info.st_mode)) {
                    // The descriptor passes to opened here and is not closed below.
                    opened->adoptread(fd, info);
                    return pathkind::file;
                }
                ::close(fd);
                if (known) return kindof(info);
            }
        }
        if (::lstat(upto.c_str(), &info) != 0) return pathkind::missing;
        if (S_ISLNK(info.st_mode)) {
            // The walk stops at the first link, and stat follows the whole path from there. A link
            // to nothing is missing, with linked set.
            linked = true;
            return ::stat(native.c_str(), &info) == 0 ? kindof(info) : pathkind::missing;
        }
        if (end == std::string::npos) return kindof(info);
        if (!S_ISDIR(info.st_mode)) return pathkind::missing;
    }
}

// An empty path stays empty, so a failed conversion does not turn into "\".
std::string withbackslash(const std::string& path) {
    if (path.empty() || path.back() == '\\') return path;
    return path + '\\';
}

// "C:\a\b.txt" gives "b.txt" and "C:name" gives "name"; a path ending in "\" gives "".
std::string lastelement(const std::string& path) {
    size_t p = path.find_last_of("\\:");
    return p == std::string::npos ? path : path.substr(p + 1);
}

// The separator stays, so this and lastelement joined give the path again. A path ending in "\" is
// returned unchanged: repeating the call does not climb further.
std::string parentfolder(const std::string& path) {
    size_t p = path.find_last_of("\\:");
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

} // namespace plat::sys
