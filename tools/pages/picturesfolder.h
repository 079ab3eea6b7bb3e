// Where the picture programs start and save when nothing else is known.
#pragma once

#include <string>

namespace tolvex {

// The user's pictures folder, else the home folder, else the drive root; with a backslash.
std::string picturesfolder();

} // namespace tolvex
