// Folder listings on disk: the entries of one folder that match a mask list, into parallel
// lists (one index per entry taken).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolvex {

// The lists a scan fills; only names is required, any other may be left out.
struct tfolderlists {
    std::vector<std::string>* names = nullptr;
    std::vector<std::string>* fullpaths = nullptr;
    std::vector<int32_t>* sizes = nullptr; // sizes beyond 32 bits read 2,147,483,647
    std::vector<int32_t>* dostimes = nullptr;
    std::vector<int32_t>* attributes = nullptr;
    std::vector<double>* dates = nullptr; // last write as a local date-time
    // File times (100 ns since 1601, UTC). The file system keeps one time per entry here, so
    // creation and last access repeat the last write.
    std::vector<int64_t>* creation = nullptr;
    std::vector<int64_t>* access = nullptr;
    std::vector<int64_t>* write = nullptr;
};

// pathmask is a folder and a ";"-separated mask list ("C:\sounds\*.wav;*.mid"). Mode 0 takes
// matching files, mode 1 matching files and every sub-folder; other modes find nothing. A limit
// of 1 or more stops after that many entries. False without names list, without a separator
// in the mask, or when the folder cannot be searched.
bool scanfolderex(const std::string& pathmask, const std::string& excludemask, int limit, int mode,
                  const tfolderlists& lists);
bool scanfolder(const std::string& pathmask, const std::string& excludemask, int mode, std::vector<std::string>* names,
                std::vector<std::string>* fullpaths = nullptr, std::vector<int32_t>* sizes = nullptr,
                std::vector<int32_t>* dostimes = nullptr, std::vector<int32_t>* attributes = nullptr,
                std::vector<double>* dates = nullptr);
// The matching files' names (or full paths), each followed by CR LF, sorted without regard to
// case when asked.
std::string foldertext(const std::string& pathmask, bool fullpaths, bool sort);
std::string foldertextsorted(const std::string& pathmask, bool fullpaths);
// A link's attribute value as an address: outer blanks and one pair of quotes removed, the
// host in front of a value that begins with "/" or "\".
std::string linktarget(const std::string& value, const std::string& hostaddress);

int64_t sizeoffile(const std::string& filename);

} // namespace tolvex
