// The folders the program keeps its files in, the content folder of each file type, the
// file and folder helpers that create, delete and carry paths between drives, the sibling
// programs of the maker, the pack appended to the executable and the switch queries.
// Folders come back ending in "\"; every routine swallows its failures.
#pragma once

#include <string>

namespace tolvex {

extern const std::string makername; // "Orvel Vavuzeruvuz"

// There is no Windows folder here: these name per-user folders of the platform.
std::string windowsfolder();
std::string windowsdrive();
std::string systemfolder();
std::string tempfolder(); // the private temporary folder, created
std::string windowstempfolder();
std::string makertempfolder();
std::string makerwindowstempfolder();
// The folder every instance of the program shares: the user's own, like the temporary folder.
std::string sharedmakerfolder();
std::string settingsfolder();

// Special folders by their designed numbers (0 desktop, 2 programs, 7 start-up, 11 start menu ...).
bool shellfolder(int csidl, std::string& path);
bool getshellfolder(int csidl, std::string& path);
std::string startupfolder();
std::string programsfolder();
std::string programfilesfolder();
bool specialsubfolder(int csidl, const std::string& subpath, std::string& path, bool create);
bool startmenumakerfolder(const std::string& subpath, bool create, std::string& path);
bool makerfoldercreate(const std::string& subpath, bool create, std::string& path);
std::string makerfolder(const std::string& subpath);
std::string accessoriesfolder();
bool filetypefoldercreate(const std::string& filename, std::string& folder, bool create);
bool filetypefolder(const std::string& filename, std::string& folder);
std::string clipboardobjectfile(const std::string& type);

std::string addbackslash(const std::string& path);
bool folderexists(const std::string& path);
void createfolders(const std::string& path);
bool ensurefolder(const std::string& path, bool create);
bool ensurefolderifwritable(const std::string& path);

// True when the file is gone afterwards (also when it never existed).
bool erasefile(const std::string& filename);
void erasefilewait(const std::string& filename, int timeoutms);

// Drive letters of the executable's own drive are stored in lower case, so stored paths
// follow a portable copy from one drive letter to another.
std::string toportablepath(const std::string& path);
std::string fromportablepath(const std::string& path);

bool findsiblingexe(const std::string& programname, std::string& file, bool searchstartmenu);
void runsiblingprogram(const std::string& programname, const std::string& file, bool searchstartmenu);

// The marker in front of an appended pack; built from pieces so the program's own bytes
// never hold it whole.
std::string packmarker();
// Empty data reads the running program file.
void splitatpackmarker(const std::string& data, std::string& before, std::string& after);
void splitownexe(std::string& before, std::string& after);
bool readappendedpack(const std::string& data, std::string& settings, std::string& payload);
bool readpackedoptions(std::string& switchtext, std::string& title, bool& fullscreen);
// The same over the given program bytes (empty: the running program file).
bool readpackedoptionsfrom(const std::string& data, std::string& switchtext, std::string& title, bool& fullscreen);

// Gives the page variables their folders (base, maker, Windows drive, common temporary,
// Windows and system folders); start-up calls it once the program modes are set.
void fillpagefolders();

bool isplainrun();
std::string switchfilesuffix();
bool hasprogramoptions();
bool canautostart();

// The argument after "temp:" or "host:" may only name a plain file in the private
// temporary folder: no folder separators, no drive, not "." or "..".
bool isplaintempname(const std::string& name);

} // namespace tolvex
