// Files in the system's path form ("C:\folder\file.txt"), with share modes and the designed
// attributes. Every call answers its failure value and leaves the reason in lasterror().
//
// Share modes are advisory: opens made through this layer honour each other (another program
// that ignores them is not stopped). Each open announces what it does (read, write) and what
// it denies others; an open whose access another open denies, or that denies what another open
// already does, fails with syserror::inuse.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sys/datetime.h"
#include "platform/sys/errors.h"

struct stat;

namespace plat::sys {

// The designed attribute bits.
enum : uint32_t {
    attrreadonly = 0x01,
    attrhidden = 0x02, // a name starting with "."
    attrsystem = 0x04, // never set here
    attrfolder = 0x10,
    attrarchive = 0x20, // every plain file
    attrnormal = 0x80,
    attrlink = 0x400, // a symbolic link (finder entries only)
};

enum class openmode {
    read,      // an existing file, reading
    readwrite, // an existing file, reading and writing
    create,    // created or emptied, reading and writing
};

enum class sharemode {
    denynone,  // others may read and write
    denywrite, // others may read only
    exclusive, // no other open at all
    // Reading only, as denynone, but leaving no mark: an open that denies reading is still
    // refused to it, while one made later does not see it. One lock call instead of two for
    // a server's many short reads.
    unmarked,
};

class file {
public:
    file() = default;
    ~file();
    file(file&& other) noexcept;
    file& operator=(file&& other) noexcept;
    file(const file&) = delete;
    file& operator=(const file&) = delete;

    bool open(const std::string& path, openmode mode, sharemode share = sharemode::denynone);
    // Creates or empties a file that only this user may read and write, never through a
    // symbolic link (one in its place fails the open).
    bool openprivate(const std::string& path, sharemode share);
    // As open, but never through a symbolic link and never waiting on a pipe: only a plain
    // file under the name itself opens.
    bool opennofollow(const std::string& path, openmode mode, sharemode share = sharemode::denynone);
    // Takes over a descriptor opened for reading whose status the caller found: a plain file
    // is kept (share mode unmarked); anything else, or a denial of reading, closes it.
    bool adoptread(int fd, const struct stat& status);
    // Whether the name still refers to the file this stream holds (not deleted or replaced).
    bool isnamed(const std::string& path) const;
    void close();
    bool isopen() const { return fd_ >= 0; }

    int64_t size() const; // -1 on failure
    bool setsize(int64_t size);
    int64_t position() const { return pos_; }
    bool seek(int64_t position); // no negative positions
    // Reads up to count bytes at the position and advances; answers the bytes read, 0 at the
    // end, -1 on failure.
    int64_t read(void* buffer, int64_t count);
    // Writes all count bytes at the position and advances; a short write is a failure (nospace).
    bool write(const void* buffer, int64_t count);
    int64_t readat(int64_t position, void* buffer, int64_t count) const;
    bool writeat(int64_t position, const void* buffer, int64_t count);
    filetime lastwrite() const; // 0 on failure
    // The size and last write as the open found them.
    int64_t openedsize() const { return openedsize_; }
    filetime openedwrite() const { return openedwrite_; }
    int handle() const { return fd_; }

private:
    int fd_ = -1;
    bool openflags(const std::string& path, openmode mode, sharemode share, int extraflags, int permissions);
    int64_t pos_ = 0;
    int64_t openedsize_ = 0;
    filetime openedwrite_ = 0;
};

// Path-level operations. Paths are in the system's form.
bool fileexists(const std::string& path);        // a plain file (not a folder)
bool issymboliclink(const std::string& path);    // the name itself is a symbolic link
// A second name for an existing file; fails (syserror::exists or another) when the new name
// is taken, so of two callers only one wins it.
bool linkfile(const std::string& existing, const std::string& newname);
// Whether both names refer to one file.
bool samefile(const std::string& first, const std::string& second);
bool folderexists(const std::string& path);      // a folder; a trailing "\" is welcome
bool pathexists(const std::string& path);        // either
int64_t filesize(const std::string& path);       // -1 when not a file
filetime filelastwrite(const std::string& path); // 0 on failure
bool setfilelastwrite(const std::string& path, filetime ft);

// Answers the attribute bits, or -1 (as uint32_t: 0xFFFFFFFF) when the path does not exist.
constexpr uint32_t noattributes = 0xFFFFFFFFu;
uint32_t fileattributes(const std::string& path);
// Only the read-only bit can be changed: it clears or restores the owner's write permission.
bool setfileattributes(const std::string& path, uint32_t attributes);

bool deletefile(const std::string& path); // a missing file is a failure (notfound)
// Renames or moves, replacing an existing target file.
bool renamefile(const std::string& from, const std::string& to);
// Renames within one file system, failing (syserror::exists or another) when the target name is
// taken, so a file that appeared meanwhile is never replaced.
bool renamenoreplace(const std::string& from, const std::string& to);
// Copies content and permissions; with overwrite false an existing target fails (exists).
// Written to a temporary name beside the target first, so a failed copy leaves the old target.
bool copyfile(const std::string& from, const std::string& to, bool overwrite);
// Gives the target the permission bits of the source (both files).
bool copypermissions(const std::string& from, const std::string& to);
// Lets whoever may read the file run it as a program (adds the execute bit to each read bit).
bool setexecutable(const std::string& path);

} // namespace plat::sys
