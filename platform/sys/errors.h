// Why the last file-system call of this thread failed. Calls of the layer answer their failure
// value (false, -1, empty) and leave the reason here, as the system's callers pick their error
// texts by it.
#pragma once

namespace plat::sys {

enum class syserror {
    none,
    notfound,     // no such file or folder, or a folder of the path is missing
    accessdenied, // no permission, read-only, or a folder where a file is expected
    inuse,        // held by another open with a share mode that excludes this one
    nospace,      // the disk is full or a write came out short
    exists,       // the target exists and may not be replaced
    badpath,      // refused by the path facade: no drive, "/" in a name, NUL, ".." above the root
    other,
};

syserror lasterror();
void setlasterror(syserror e);
// Maps an errno value onto the kinds above and stores it; answers the kind.
syserror seterrno(int err);

} // namespace plat::sys
