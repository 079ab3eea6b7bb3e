// Where the sound pages look when no folder was given: the user's music folder, else the home
// folder, else the drive root.
#pragma once

#include <string>

namespace tolvex {

std::string musicfolder();

} // namespace tolvex
