// The built-in pictures of the drive kinds and the drive facts shown beside them.
#pragma once

#include <string>

namespace tolvex {

enum class drivepicture { floppy, removable, local, network, cddvd, ram };

// The 20 x 20 text picture of a drive kind.
const std::string& driveicon(drivepicture kind);

// The drive of a path as an upper-case letter, its description and the picture of its kind.
void driveinfo(const std::string& path, std::string& letter, std::string& description, std::string& icon);

} // namespace tolvex
