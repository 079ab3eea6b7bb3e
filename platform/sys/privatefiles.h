// Files that only this user may read: key material and protected settings. Paths are in the
// system's form.
#pragma once

#include <string>

namespace plat::sys {

// Bytes from the kernel's secure random source; false when it cannot give them all.
bool securerandom(std::string& bytes, int count);
// A plain file (never a symbolic link) of exactly the size, owned by this user, that nobody
// else may read or write (mode 0600).
bool isprivatefile(const std::string& path, long long size);
// Reads and writes for the owner only (mode 0600).
bool makeprivate(const std::string& path);
// Writes data to a new private file beside the path and renames it over the path.
bool saveprivatefile(const std::string& path, const std::string& data);

} // namespace plat::sys
