// Folders, free space, the executable's own file and the special folders, all in the path
// facade's form; folders come back with a trailing "\".
#pragma once

#include <cstdint>
#include <string>

namespace plat::sys {

// Creates the folder and any missing parents; true when it exists afterwards.
bool createfolder(const std::string& path);
// Removes an empty folder.
bool removefolder(const std::string& path);

// Free (for this user) and total bytes of the file system holding path; false on failure.
bool diskspace(const std::string& path, int64_t& freebytes, int64_t& totalbytes);

// The process's working folder; "" when it lies on no drive.
std::string currentfolder();

// The running executable (/proc/self/exe) in the system's form ("" when it lies on no drive)
// and its size (-1 when unknown).
std::string exepath();
std::string exenativepath();
int64_t exesize();

enum class specialfolder {
    desktop,   // XDG desktop folder
    documents, // XDG documents folder
    pictures,
    music,
    appdata,   // $XDG_DATA_HOME, default ~/.local/share
    programs,  // the same place: where the system keeps its own folders
    startmenu, // ~/.local/share/applications
    startup,   // ~/.config/autostart
    temp,      // a private folder, mode 0700, created on demand
    fonts,     // the system's fonts folder (/usr/share/fonts)
    home,
};

// "" when the folder cannot be named on a drive. Only temp is created here.
std::string getspecialfolder(specialfolder which);
std::string tempfolder();

} // namespace plat::sys
