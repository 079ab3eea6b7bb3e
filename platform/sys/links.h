// Symbolic links and the removal of a whole folder tree, both without ever following a link:
// what a link names is never touched by a removal.
#pragma once

#include <functional>
#include <string>

namespace plat::sys {

// A symbolic link named linkname whose content is the native form of target; fails when the
// name is taken.
bool makesymboliclink(const std::string& target, const std::string& linkname);
// Where the link points, in the system's form ("" when it is no link or points off the drives).
std::string symboliclinktarget(const std::string& linkname);

// Deletes the folder with everything in it. A link goes as a link, a folder on another file
// system than the folder's is kept with what is in it, and so is a folder for which keep answers
// true (given its system path ending "\"); the folders above a kept one stay too. Answers
// the number of entries that could not be deleted; what was kept is no failure.
int deletetree(const std::string& folder, const std::function<bool(const std::string&)>& keep);

} // namespace plat::sys
