// Drives as the system sees them: C: is the fixed drive (the file-system root or TOLVEX_ROOT),
// D: onwards the removable media mounted below /media and /run/media.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::sys {

enum class drivekind { fixed, removable };

struct driveinfo {
    char letter = 0;
    drivekind kind = drivekind::fixed;
    std::string label; // "" when the drive has none (the system shows its own caption then)
    uint32_t serial = 0;
    std::string native; // the folder it stands for
};

std::vector<driveinfo> drives();
// The letters of the drives present, in order: "C" or "CDE".
std::string driveletters();
bool getdrive(char letter, driveinfo& out);
// A drive is ready when its folder can be read.
bool driveready(char letter);

} // namespace plat::sys
