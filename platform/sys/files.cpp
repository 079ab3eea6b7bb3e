/*
 * Opens, reads, writes, copies and renames files through POSIX calls, after tonative has turned
 * each path into a native one. The opens by path meet in openflags, which checks the target, opens
 * it, claims the share mode on the descriptor and only then empties a file to be created.
 * adoptread joins in at the claim with a descriptor that is already open. The share marks belong
 * to the open file description, so they need no separate release: closing the file drops them.
 * Copies are built under a temporary name beside the target before they take its place.
 */
#include "platform/sys/files.h"

#include "platform/sys/fsinternal.h"
#include "platform/sys/paths.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::sys {

namespace {

// Share modes live as open-file-description read locks on marker bytes far past any real
// content: one byte per kind of access an open makes and one per kind it denies. A brief
// flock() serialises the check-then-take of an open against other opens (a plain read
// does without, see claimshare).
constexpr off_t markerbase = off_t(0x7FFFFFFFFFFF0000LL);
// Offsets from markerbase: denyread is the byte at markerbase + 2. Processes meet on a byte by its
// position, so all of them must use the same values.
enum marker : int { accessread, accesswrite, denyread, denywrite };

// The empty braces also set l_pid to 0, which the open-file-description lock commands demand; any
// other value fails with EINVAL.
struct flock markerlock(short type, int which) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = markerbase + which;
    fl.l_len = 1;
    return fl;
}

// Asks whether a write lock would fit on the byte. That clashes with a read lock of any other open
// but not with this descriptor's own, so an open may test after taking its marks. The kernel sets
// l_type to F_UNLCK when nothing is in the way.
bool heldbyother(int fd, int which) {
    struct flock fl = markerlock(F_WRLCK, which);
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false; // no locking here: nothing to honour
    return fl.l_type != F_UNLCK;
}

void take(int fd, int which) {
    // A read lock lets many opens hold the same mark at once, and a descriptor opened just for
    // reading may take it; a write lock would need write access.
    struct flock fl = markerlock(F_RDLCK, which);
    fcntl(fd, F_OFD_SETLK, &fl);
}

// Waits for the gate by trying up to 500 times with a sleep of 1 ms between, so roughly half a
// second. Answering false makes the open fail as inuse rather than hang.
bool gate(int fd) {
    for (int tries = 0; tries < 500; ++tries) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return true; // flock unsupported: go on
        struct timespec ts {
            0, 1000000
        };
        nanosleep(&ts, nullptr);
    }
    return false;
}

// An open is refused when its own access is denied by another or when it denies what another
// already does. Example: one open reads and writes with denywrite, so it holds accessread,
// accesswrite and denywrite; a plain reader passes, while a second writer finds denywrite held and
// is refused. After false some marks may still be on the descriptor, so the caller must close it.
bool claimshare(int fd, bool writes, sharemode share) {
    // Leaving no mark is for readers; an open that writes is treated as denynone and goes through
    // the gate.
    if (share == sharemode::unmarked) return writes ? claimshare(fd, writes, sharemode::denynone) : !heldbyother(fd, denyread);
    bool denyr = share == sharemode::exclusive;
    bool denyw = share != sharemode::denynone;
    if (!writes && !denyr && !denyw) {
        // A plain read, the most common open, passes no gate: it takes its access first and
        // looks for a denial of reading after. An open that denies reading looks for readers
        // once more after taking its denial, so of two that cross at least one sees the other.
        // A refusal leaves the marker to the caller's close.
        take(fd, accessread);
        return !heldbyother(fd, denyread);
    }
    if (!gate(fd)) return false;
    bool conflict = heldbyother(fd, denyread) || (writes && heldbyother(fd, denywrite)) ||
                    (denyr && heldbyother(fd, accessread)) || (denyw && heldbyother(fd, accesswrite));
    if (!conflict) {
        take(fd, accessread);
        if (writes) take(fd, accesswrite);
        if (denyr) take(fd, denyread);
        if (denyw) take(fd, denywrite);
        if (denyr && heldbyother(fd, accessread)) conflict = true;
    }
    // Gives up just the gate. The marks were taken through fcntl and stay until the descriptor is
    // closed.
    flock(fd, LOCK_UN);
    return !conflict;
}

bool native(const std::string& path, std::string& out) {
    return tonative(path, out);
}

bool statpath(const std::string& path, struct stat& st) {
    std::string n;
    if (!native(path, n)) return false;
    // stat follows symbolic links, so callers judge the link's target, and a dangling link counts
    // as missing.
    if (::stat(n.c_str(), &st) != 0) {
        seterrno(errno);
        return false;
    }
    return true;
}

bool readonlymode(mode_t m) {
    return !(m & S_IWUSR);
}

bool fail(int err) {
    seterrno(err);
    return false;
}

bool failwith(syserror e) {
    setlasterror(e);
    return false;
}

// A plain file in the way of a write, a delete or a replace must not carry the read-only bit.
bool writableorabsent(const std::string& nativepath) {
    struct stat st {};
    // A failed stat passes as true whatever the cause; the open or rename that follows then meets
    // the real error and reports it.
    if (::stat(nativepath.c_str(), &st) != 0) return true;
    if (S_ISDIR(st.st_mode)) return failwith(syserror::accessdenied);
    // Tested here because the system would not always refuse: a rename over a file asks for rights
    // on the folder, not on the file, and root may write regardless of the bit.
    if (readonlymode(st.st_mode)) return failwith(syserror::accessdenied);
    return true;
}

// pwrite may take fewer bytes than asked, so pointer, count and position move on together: of 10
// bytes at position 100, a first write of 4 leaves 6 to go at 104. A failure can leave the earlier
// part written.
bool writeall(int fd, int64_t position, const void* buffer, int64_t count) {
    const char* p = static_cast<const char*>(buffer);
    while (count > 0) {
        ssize_t n = ::pwrite(fd, p, size_t(count), off_t(position));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        if (n == 0) return failwith(syserror::nospace);
        p += n;
        count -= n;
        position += n;
    }
    return true;
}

} // namespace

file::~file() {
    close();
}

file::file(file&& other) noexcept
    : fd_(other.fd_), pos_(other.pos_), openedsize_(other.openedsize_), openedwrite_(other.openedwrite_) {
    // The descriptor has one owner; without this the other object's destructor would close it
    // under the new one.
    other.fd_ = -1;
}

file& file::operator=(file&& other) noexcept {
    // On self-assignment close() would shut the very descriptor that is to be kept.
    if (this != &other) {
        close();
        fd_ = other.fd_;
        pos_ = other.pos_;
        openedsize_ = other.openedsize_;
        openedwrite_ = other.openedwrite_;
        other.fd_ = -1;
    }
    return *this;
}

bool file::open(const std::string& path, openmode mode, sharemode share) {
    return openflags(path, mode, share, 0, 0666);
}

bool file::openprivate(const std::string& path, sharemode share) {
    return openflags(path, openmode::create, share, O_NOFOLLOW, 0600);
}

bool file::opennofollow(const std::string& path, openmode mode, sharemode share) {
    // O_NONBLOCK lets the open of a pipe return at once instead of waiting for its other end;
    // openflags then turns the pipe away as no plain file. On a plain file the flag changes
    // nothing.
    return openflags(path, mode, share, O_NOFOLLOW | O_NONBLOCK, 0666);
}

// Device and inode together identify a file, and the inode number cannot be reused while this
// descriptor holds it. lstat looks at the name itself, so a symbolic link put in its place does
// not match, even one that leads to the held file.
bool file::isnamed(const std::string& path) const {
    struct stat held {}, named {};
    std::string n;
    if (fd_ < 0 || fstat(fd_, &held) != 0 || !native(path, n) || ::lstat(n.c_str(), &named) != 0) return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool file::openflags(const std::string& path, openmode mode, sharemode share, int extraflags, int permissions) {
    // Whatever was open goes first, so after any failure below the object is closed rather than
    // still on its old file.
    close();
    std::string n;
    if (!native(path, n)) return false;
    if (n.back() == '/') return failwith(syserror::accessdenied); // a folder, not a file
    bool writes = mode != openmode::read;
    if (writes && !writableorabsent(n)) return false;
    int flags = O_CLOEXEC | extraflags | (writes ? O_RDWR : O_RDONLY);
    if (mode == openmode::create) flags |= O_CREAT; // emptied only once the share mode is ours
    int fd = ::open(n.c_str(), flags, permissions);
    if (fd < 0) return fail(errno);
    struct stat st {};
    // When fstat itself fails, st is still zeroed, so the mode is no folder and the kind becomes
    // other.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return failwith(S_ISDIR(st.st_mode) ? syserror::accessdenied : syserror::other);
    }
    if (!claimshare(fd, writes, share)) {
        ::close(fd);
        return failwith(syserror::inuse);
    }
    // Emptying waits for the claim: with O_TRUNC in the open, an attempt refused as inuse would
    // already have destroyed the content another open is working on.
    if (mode == openmode::create && ftruncate(fd, 0) != 0) {
        // close() may overwrite errno, so the reason is kept first.
        int e = errno;
        ::close(fd);
        return fail(e);
    }
    fd_ = fd;
    pos_ = 0;
    // st was read before the emptying, so a created file gets its size 0 by hand, while the time
    // below is the one from before.
    openedsize_ = mode == openmode::create ? 0 : int64_t(st.st_size);
    openedwrite_ = filetimefromtimespec(st.st_mtim);
    setlasterror(syserror::none);
    return true;
}

// Owns fd from the start: each refusal of a valid descriptor closes it, so the caller must not.
// The status is used without a second fstat and therefore has to belong to this descriptor.
bool file::adoptread(int fd, const struct stat& status) {
    close();
    if (fd < 0) return failwith(syserror::other);
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return failwith(S_ISDIR(status.st_mode) ? syserror::accessdenied : syserror::other);
    }
    if (!claimshare(fd, false, sharemode::unmarked)) {
        ::close(fd);
        return failwith(syserror::inuse);
    }
    fd_ = fd;
    pos_ = 0;
    openedsize_ = int64_t(status.st_size);
    openedwrite_ = filetimefromtimespec(status.st_mtim);
    setlasterror(syserror::none);
    return true;
}

// May be called repeatedly, since fd_ turns -1 after the first time. The share marks go with the
// descriptor; the opened size and time keep their last values.
void file::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    pos_ = 0;
}

int64_t file::size() const {
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
    return int64_t(st.st_size);
}

// The position stays where it is, even when the file is cut shorter than that.
bool file::setsize(int64_t size) {
    if (fd_ < 0 || size < 0) return failwith(syserror::other);
    int64_t old = this->size();
    if (ftruncate(fd_, off_t(size)) != 0) return fail(errno == EFBIG ? ENOSPC : errno);
    // Growing only reserves the size on paper; make sure the disk really has the room, and
    // leave the file as it was when it has not.
    if (old >= 0 && size > old) {
        // posix_fallocate returns its error and does not set errno. Growing from 100 to 300
        // reserves 200 bytes from offset 100. Errors other than a lack of room are passed over, so
        // the growth stands on file systems that cannot reserve.
        int r = posix_fallocate(fd_, off_t(old), off_t(size - old));
        if (r == ENOSPC || r == EFBIG) {
            if (ftruncate(fd_, off_t(old)) != 0) {
            }
            return fail(ENOSPC);
        }
    }
    return true;
}

// A position past the end is accepted: a read there gives 0, and a write leaves a gap that reads
// as zeros.
bool file::seek(int64_t position) {
    if (fd_ < 0 || position < 0) return failwith(syserror::other);
    pos_ = position;
    return true;
}

// Loops until count is reached or the file ends, so a short answer means the end: 50 bytes asked
// at 80 of a 100-byte file give 20. An error answers -1 even after some bytes have arrived in the
// buffer. pos_ is left alone.
int64_t file::readat(int64_t position, void* buffer, int64_t count) const {
    if (fd_ < 0 || position < 0 || count < 0) {
        setlasterror(syserror::other);
        return -1;
    }
    char* p = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(fd_, p + done, size_t(count - done), off_t(position + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            seterrno(errno);
            return -1;
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

int64_t file::read(void* buffer, int64_t count) {
    int64_t n = readat(pos_, buffer, count);
    if (n > 0) pos_ += n;
    return n;
}

bool file::writeat(int64_t position, const void* buffer, int64_t count) {
    if (fd_ < 0 || position < 0 || count < 0) return failwith(syserror::other);
    return writeall(fd_, position, buffer, count);
}

bool file::write(const void* buffer, int64_t count) {
    // The position moves only when all bytes are written, so after a failure it still marks the
    // start of that write.
    if (!writeat(pos_, buffer, count)) return false;
    pos_ += count;
    return true;
}

filetime file::lastwrite() const {
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0) return 0;
    return filetimefromtimespec(st.st_mtim);
}

bool fileexists(const std::string& path) {
    struct stat st {};
    return statpath(path, st) && S_ISREG(st.st_mode);
}

bool issymboliclink(const std::string& path) {
    std::string n;
    struct stat st {};
    if (!native(path, n)) return false;
    // With a slash at the end lstat would follow a link to a folder and report the folder, so it
    // is cut off first.
    if (!n.empty() && n.back() == '/') n.pop_back();
    return ::lstat(n.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool linkfile(const std::string& existing, const std::string& newname) {
    std::string from, to;
    if (!native(existing, from) || !native(newname, to)) return false;
    // link() creates the name or fails with EEXIST in one step, with no moment between a check and
    // the making in which another caller could slip in.
    if (::link(from.c_str(), to.c_str()) != 0) return fail(errno);
    setlasterror(syserror::none);
    return true;
}

bool samefile(const std::string& first, const std::string& second) {
    std::string a, b;
    struct stat sa {}, sb {};
    if (!native(first, a) || !native(second, b)) return false;
    // The names themselves are compared: two hard links of one file match, but a symbolic link and
    // its target do not.
    if (::lstat(a.c_str(), &sa) != 0 || ::lstat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool folderexists(const std::string& path) {
    struct stat st {};
    return statpath(path, st) && S_ISDIR(st.st_mode);
}

bool pathexists(const std::string& path) {
    struct stat st {};
    return statpath(path, st);
}

int64_t filesize(const std::string& path) {
    struct stat st {};
    if (!statpath(path, st) || !S_ISREG(st.st_mode)) return -1;
    return int64_t(st.st_size);
}

filetime filelastwrite(const std::string& path) {
    struct stat st {};
    if (!statpath(path, st)) return 0;
    return filetimefromtimespec(st.st_mtim);
}

bool setfilelastwrite(const std::string& path, filetime ft) {
    std::string n;
    if (!native(path, n)) return false;
    struct timespec times[2];
    times[0].tv_sec = 0;
    // Leaves the access time as it is; tv_sec is ignored with this value.
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = timespecfromfiletime(ft);
    if (utimensat(AT_FDCWD, n.c_str(), times, 0) != 0) return fail(errno);
    return true;
}

// The name comes separately because a stat carries none, and hidden depends on it. The finder uses
// this too, so both give the same bits: ".profile" with mode 0444 gives 0x20 | 0x01 | 0x02 = 0x23.
uint32_t attributesof(const std::string& name, const struct stat& st) { // fsinternal.h
    uint32_t a = 0;
    if (S_ISDIR(st.st_mode))
        a |= attrfolder;
    else
        a |= attrarchive;
    if (readonlymode(st.st_mode)) a |= attrreadonly;
    if (!name.empty() && name[0] == '.') a |= attrhidden;
    return a;
}

uint32_t fileattributes(const std::string& path) {
    struct stat st {};
    if (!statpath(path, st)) return noattributes;
    std::string p = path;
    // Cuts trailing "\" so that lastelement finds a name: "C:\docs\" becomes "C:\docs". The limit
    // of 3 keeps "C:\" whole.
    while (p.size() > 3 && p.back() == '\\')
        p.pop_back();
    return attributesof(lastelement(p), st);
}

bool setfileattributes(const std::string& path, uint32_t attributes) {
    std::string n;
    if (!native(path, n)) return false;
    struct stat st {};
    if (::stat(n.c_str(), &st) != 0) return fail(errno);
    mode_t m = st.st_mode & 07777;
    // Setting read-only drops all three write bits, clearing it gives back the owner's alone: 0664
    // becomes 0444, then 0644.
    mode_t want = (attributes & attrreadonly) ? (m & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (m | S_IWUSR);
    // An unchanged mode skips chmod, which would fail for a user who does not own the file.
    if (want != m && chmod(n.c_str(), want) != 0) return fail(errno);
    return true;
}

bool deletefile(const std::string& path) {
    std::string n;
    if (!native(path, n)) return false;
    struct stat st {};
    // lstat, because unlink removes a link itself: a link to a folder can be deleted, and the mode
    // of its target does not matter.
    if (::lstat(n.c_str(), &st) != 0) return fail(errno);
    if (S_ISDIR(st.st_mode)) return failwith(syserror::accessdenied);
    // unlink asks for rights on the folder, not on the file, so the read-only bit has to be
    // honoured here.
    if (S_ISREG(st.st_mode) && readonlymode(st.st_mode)) return failwith(syserror::accessdenied);
    if (::unlink(n.c_str()) != 0) return fail(errno);
    return true;
}

namespace {

bool copynative(const std::string& from, const std::string& to, bool overwrite) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(errno);
    struct stat st {};
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return failwith(S_ISDIR(st.st_mode) ? syserror::accessdenied : syserror::other);
    }
    if (overwrite && !writableorabsent(to)) {
        ::close(in);
        return false;
    }
    size_t slash = to.rfind('/');
    // The temporary file must share the target's folder, since a rename works within one file
    // system: "/a/b.txt" gives "/a/.tolvex-copy-XXXXXX".
    std::string folder = to.substr(0, slash + 1);
    std::string temp = folder + ".tolvex-copy-XXXXXX";
    // mkostemp writes the chosen name over the X's, so it needs a changeable buffer that ends in
    // NUL.
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int out = mkostemp(name.data(), O_CLOEXEC);
    if (out < 0) {
        int e = errno;
        ::close(in);
        return fail(e);
    }
    bool ok = true;
    std::vector<char> buf(1 << 16);
    int64_t at = 0;
    for (;;) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = fail(errno);
            break;
        }
        if (n == 0) break;
        if (!writeall(out, at, buf.data(), n)) {
            ok = false;
            break;
        }
        at += n;
    }
    ::close(in);
    // mkostemp creates the file with mode 0600; the source's bits are set before the rename, so
    // the target does not show up with the temporary ones.
    if (ok) fchmod(out, st.st_mode & 07777);
    // close can be the first to report a write that failed late. It runs in either case, but an
    // earlier error keeps its stored reason.
    if (::close(out) != 0 && ok) ok = fail(errno);
    if (ok) {
        int r = overwrite ? ::rename(name.data(), to.c_str())
                          : renameat2(AT_FDCWD, name.data(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        // File systems without the no-replace rename: a hard link refuses an existing target too.
        if (r != 0 && !overwrite && errno == EINVAL) r = ::link(name.data(), to.c_str());
        if (r != 0) ok = fail(errno);
    }
    if (!ok) ::unlink(name.data());
    return ok;
}

} // namespace

bool copyfile(const std::string& from, const std::string& to, bool overwrite) {
    std::string a, b;
    if (!native(from, a) || !native(to, b)) return false;
    if (b.back() == '/') return failwith(syserror::accessdenied);
    return copynative(a, b, overwrite);
}

bool renamefile(const std::string& from, const std::string& to) {
    std::string a, b;
    if (!native(from, a) || !native(to, b)) return false;
    struct stat st {};
    // lstat, as rename moves a symbolic link itself and not what it leads to.
    if (::lstat(a.c_str(), &st) != 0) return fail(errno);
    // Without this check rename would replace a read-only file. It also refuses a folder as the
    // target, whatever is being moved.
    if (!writableorabsent(b)) return false;
    if (::rename(a.c_str(), b.c_str()) == 0) return true;
    // Only a plain file can go on to the copy; a folder or a link bound for another file system
    // fails here with EXDEV.
    if (errno != EXDEV || !S_ISREG(st.st_mode)) return fail(errno);
    // Another file system: copy, then remove the original.
    if (!copynative(a, b, true)) return false;
    // The original goes last, once the copy is in place. If it cannot be removed, both files
    // remain and the call answers false.
    if (::unlink(a.c_str()) != 0) return fail(errno);
    return true;
}

bool renamenoreplace(const std::string& from, const std::string& to) {
    std::string a, b;
    if (!native(from, a) || !native(to, b)) return false;
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return true;
    // EINVAL and ENOSYS mean the flag is not supported. Anything else is final, including EEXIST
    // for a taken name and EXDEV for another file system.
    if (errno != EINVAL && errno != ENOSYS) return fail(errno);
    // A file system without the flag: a second name (refused when taken), then the first goes.
    if (::link(a.c_str(), b.c_str()) != 0) return fail(errno);
    if (::unlink(a.c_str()) != 0) {
        // The new name is taken back so that the file keeps just its old one; errno is saved first
        // because that unlink may change it.
        const int e = errno;
        ::unlink(b.c_str());
        return fail(e);
    }
    return true;
}

bool copypermissions(const std::string& from, const std::string& to) {
    std::string a, b;
    if (!native(from, a) || !native(to, b)) return false;
    struct stat st {};
    if (::stat(a.c_str(), &st) != 0) return fail(errno);
    if (::chmod(b.c_str(), st.st_mode & 07777) != 0) return fail(errno);
    return true;
}

bool setexecutable(const std::string& path) {
    std::string n;
    if (!native(path, n)) return false;
    struct stat st {};
    if (::stat(n.c_str(), &st) != 0) return fail(errno);
    if (!S_ISREG(st.st_mode)) return fail(EISDIR);
    const mode_t m = st.st_mode & 07777;
    // Shifting a read bit right by 2 gives the execute bit of the same class: 0640 has the read
    // bits 0440, which give 0110, so the result is 0750.
    const mode_t want = m | ((m & (S_IRUSR | S_IRGRP | S_IROTH)) >> 2);
    if (want != m && ::chmod(n.c_str(), want) != 0) return fail(errno);
    return true;
}

} // namespace plat::sys
