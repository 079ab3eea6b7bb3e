// Data only this user can read back: the password cipher under a random key of 32 bytes kept
// in a file of the settings folder that only the user may read. The key is made at the first
// protect and is never logged, shown or packed; a key file that is not a private plain file
// of the right size is not used.
#pragma once

#include <string>

namespace tolvex {

// The key file's name in the settings folder.
extern const char* const protectkeyname;

// False (and empty data) when no key could be made or kept.
bool protectdata(const std::string& plain, std::string& protecteddata);
// False (and empty data) when there is no usable key or the data was not protected under it.
bool unprotectdata(const std::string& protecteddata, std::string& plain);

// Whether the data has the form protectdata gives (whatever key it was made under).
bool isprotecteddata(const std::string& data);

} // namespace tolvex
