// The in-memory file store: a tree of folders and files addressed by virtual paths such as
// /pictures/logo.gif, filled from "KRB!" record archives and read back file by file, folder
// by folder or whole. Names compare without regard to case everywhere.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/services/objectex.h"

namespace tolvex {

// One folder and its file entries.
class tvirtualfolder : public tobjectex {
public:
    static constexpr int32_t directoryattribute = 16;

    bool initialised = false;
    std::string path = "/"; // "/" for the root, else "/a/b/"
    std::string name;       // b for /a/b/, empty for the root
    int32_t folderattributes = 0;
    int64_t pathhash = 0;
    int32_t parentindex = -1;
    int32_t folderflags = 0;
    int32_t ownindex = 0;
    int64_t bytetotal = 0; // fixed point (bytes x 10,000) of the files stored here
    double folderdate = 0;

    tvirtualfolder();
    ~tvirtualfolder() override;

    int count() const { return static_cast<int>(entries_.size()); }
    bool isvalidindex(int index) const { return index >= 0 && index < count(); }
    bool inuse(int index) const { return isvalidindex(index) && entries_[static_cast<size_t>(index)].inuse; }
    // An entry's fields; empty, nil, 0 or the current time for an entry not in use.
    std::string filename(int index) const;
    const std::string* content(int index) const;
    int32_t size(int index) const;
    int32_t flags(int index) const;
    int32_t attributes(int index) const;
    double date(int index) const;
    void setsize(int index, int32_t size);
    // Replaces an entry's content and size, keeping its date.
    void setcontent(int index, const std::string& content);

    // Accepts only a folder path; stores it, its hash and its last part as the name.
    bool setpath(const std::string& folderpath);
    void reset();
    bool init(const std::string& folderpath, int32_t own, int32_t parent, double when);
    // The entry named by the path's file name; false and -1 when there is none.
    bool findfile(const std::string& filepath, int& index) const;
    // Adds or replaces the entry from the archive record whose tag lies at dataposition; a
    // record without data (length 0: another tag) gets empty content.
    bool addfile(const std::string& filename, const std::string& archive, int dataposition, int datalength,
                 double when, int32_t attributes, int32_t flags, std::string& error, bool& isnew);

private:
    struct entry {
        bool inuse = false;
        std::string name, content;
        int64_t hash = 0;
        int32_t size = 0, flags = 0, attributes = 0;
        double date = 0;
    };
    std::vector<entry> entries_;
    // The name hash is weak (one-byte names all hash alike), so lookups compare texts too.
    std::unordered_multimap<int64_t, int> byhash_;

    int lookup(const std::string& filename) const;
};

// A listing of one folder, sub-folders first.
struct tvirtuallisting {
    std::vector<std::string> names, paths;
    std::vector<double> dates;
    std::vector<int32_t> attributes, flags, sizes;
};

class tvirtualfiles : public tobjectex {
public:
    // Folders an archive path may nest; deeper records are skipped as corrupt.
    static constexpr int maxdepth = 64;

    int64_t bytetotal = 0; // fixed point (bytes x 10,000) of every file stored since the last clear
    int32_t foldercounter = 0;
    int32_t filecount = 0;
    bool filling = false;

    tvirtualfiles();
    ~tvirtualfiles() override;

    void clear();
    void beginload();
    // Adds every record of the archive (its bytes, or a disk file named by a path "X:...");
    // only while a fill is open. True when the archive was read to its end without fault.
    bool loadarchive(const std::string& archive, std::string& error);
    void endload() { filling = false; }

    int foldercount() const { return static_cast<int>(folders_.size()); }
    tvirtualfolder* folder(int index) const;
    int findfolder(const std::string& path) const;
    int makefolders(const std::string& path);
    bool locate(const std::string& path, int& folderindex, int& fileindex) const;
    bool fileindex(const std::string& path) const { return fileexists(path); }
    bool fileexists(const std::string& path) const;
    bool folderexists(const std::string& path) const;
    bool readfile(const std::string& path, std::string& content, std::string& error) const;
    // Up to maximum bytes from the 0-based position, which advances; see the store's rules.
    bool readrange(const std::string& path, std::string& content, double& date, int64_t maximum,
                   int64_t& position, int64_t& size, std::string& error) const;
    std::string filecontent(const std::string& path) const;
    void replacefile(const std::string& path, const std::string& content);
    bool listfolder(const std::string& pathwithmask, tvirtuallisting& listing) const;
    bool packall(std::string& archive, std::string& error) const;
    bool packarchive(std::string& archive, std::string& error) const { return packall(archive, error); }
    bool savetofolder(const std::string& diskfolder, std::string& error) const;

private:
    std::vector<std::unique_ptr<tvirtualfolder>> folders_;
    // Keyed by a hash of the whole path: the folders' own hash looks at the first 256 bytes only,
    // so deep folders would all share one key.
    std::unordered_multimap<uint64_t, int> folderbyhash_;

    void addfolderindex(int index);
};

// A record name from outside is stored only when each of its parts is a plain name: no "." or
// "..", no empty inner part, no byte below 32 and no ":" once the drive letter is dropped.
bool isplainvirtualname(const std::string& name);

} // namespace tolvex
