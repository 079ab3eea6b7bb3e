// The path facade: the system names files as "C:\folder\file.txt" and folders with a trailing
// "\". Drive C: is the file-system root, or the folder named by TOLVEX_ROOT; D: onwards are the
// removable media mounted below /media and /run/media, in the order of their mount points.
// Conversion between the two forms happens here and nowhere else.
//
// Strict on purpose: a path with no drive, a drive that maps to nothing, a "/" inside a name,
// a NUL byte or ".." above the drive's root is refused, never guessed. "." and ".." are
// resolved lexically. Names pass through as bytes.
#pragma once

#include <string>
#include <vector>

namespace plat::sys {

// The native folder a drive letter stands for (no trailing "/" except for "/" itself);
// empty when the letter maps to nothing. Either case of the letter is accepted.
std::string driveroot(char letter);
// TOLVEX_ROOT is read once per thread, not per conversion: who changes it calls this after.
void rootchanged();

// A removable medium: its letter and the native folder it is mounted on.
struct mediaroot {
    char letter;
    std::string root;
};
// The removable media, lettered from D: in the order of their mount points.
std::vector<mediaroot> mediaroots();
// How often the mount table was read: once, and again after each change of the mounts.
int mounttablereads();

// "C:\a\b.txt" to "/a/b.txt" (with TOLVEX_ROOT=/r: "/r/a/b.txt"). A trailing "\" gives a
// trailing "/". False (and native untouched) when refused; lasterror() is badpath then.
bool tonative(const std::string& syspath, std::string& native);
// The same answering "" on refusal.
std::string nativepath(const std::string& syspath);

// An absolute native path back into the system's form, on the drive whose root holds it
// (the deepest one). Refused when it is relative, lies on no drive or has a "\" in a name.
// A trailing "/" gives a trailing "\"; a drive's root itself gives "C:\".
bool fromnative(const std::string& native, std::string& syspath);
std::string systempath(const std::string& native);

// The path with every link followed, in the system's form (a folder with its trailing "\");
// "" when it does not exist or where it really lies is on no drive.
std::string resolvedpath(const std::string& syspath);

// What a path inside a folder names, found by looking at each of its elements below that
// folder without following links (the folder's own elements are not looked at). When one of
// them is a link, linked is set and the kind is that of where the links lead; only the
// resolved path can then tell where that is. A path outside the folder counts as linked.
// With opened given, a plain file with no link on its way is also opened for reading there
// (share mode unmarked), so that serving it takes one look at it instead of two; opened
// stays closed for anything else, or when the share mode refuses the read.
enum class pathkind { missing, file, folder, other };
class file;
pathkind kindbelow(const std::string& folder, const std::string& syspath, bool& linked, file* opened = nullptr);

// Adds a trailing "\" unless there is one already (the empty text stays empty).
std::string withbackslash(const std::string& path);
// The part after the last "\" or ":" (the whole text without either).
std::string lastelement(const std::string& path);
// The part up to and including the last "\" or ":" ("" without either).
std::string parentfolder(const std::string& path);

} // namespace plat::sys
