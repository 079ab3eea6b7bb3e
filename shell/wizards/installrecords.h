// The installation records below an install folder: where they lie, the list of installed
// program files, the manifest of what setup wrote, and the checks that keep setup's writes and
// removal's deletions inside the places they belong to. Paths are compared as they really lie
// (links followed up to the last element, which is never followed) and with their case.
#pragma once

#include <string>
#include <vector>

namespace tolvex {

extern const char* const recordssubfolder; // "Orvel Vavuzeruvuz\System\Critical\Installed\"
extern const char* const manifestname;     // "installed.manifest"
// The menu and desktop entries' file name for a program file: "Tolvex - Orvel Vavuzeruvuz.desktop".
std::string entryfilename(const std::string& programfile);
// "~/.local/bin/tolvex", the command name a user types.
std::string commandlinkfile();

// The lines of a text file (CR LF or LF), empty lines left out; none when it cannot be read.
std::vector<std::string> readrecordlines(const std::string& filename);
// The lines written back with CR LF each; false with the error on failure.
bool writerecordlines(const std::string& filename, const std::vector<std::string>& lines, std::string& error);
// "installed.lst" with the path first and no duplicate (the first one kept).
bool putfirstinlist(const std::string& listfile, const std::string& path, std::string& error);
// Appends one path (a folder ends in "\") to the manifest.
void addtomanifest(const std::string& recordsfolder, const std::string& path);

// The path as it really lies: its folder resolved, its last element as written; "" when the
// folder does not exist. A folder path keeps its trailing "\".
std::string reallocation(const std::string& path);
// Whether the path lies inside the folder (or is the folder itself, when allowed), by where
// both really lie.
bool liesinside(const std::string& path, const std::string& folder, bool orself = false);
// Below the scratch folder "c:\123orvel\" (any case): never touched.
bool inscratchfolder(const std::string& path);
// A program file: a name ending ".exe" (any case) directly in the folder.
bool isprogramfilein(const std::string& path, const std::string& folder);

} // namespace tolvex
