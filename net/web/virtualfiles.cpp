/*
 * Keeps a tree of folders in a flat vector, where a folder's ownindex is its position and
 * parentindex names its parent. A load runs beginload, one or more loadarchive calls, then
 * endload; record names are checked, folders are made on the way down and the data lands in a
 * folder's entry. Reads go from path to folder to entry through two hash multimaps, whose hits are
 * confirmed by comparing texts. packall and savetofolder walk the same folders to write everything
 * out.
 */
#include "net/web/virtualfiles.h"

#include "core/diag/swallowed.h"
#include "core/general/buffers.h"
#include "core/general/dates.h"
#include "core/general/namehash.h"
#include "core/general/numbertexts.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/general/textsplit.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"

#include <algorithm>
#include <cctype>

namespace tolvex {

namespace {

// FNV-1a over the upper-cased bytes of the whole path.
uint64_t pathkey(const std::string& path) {
    uint64_t hash = 14695981039346656037ull;
    for (const char c : path) {
        // Folding case here puts /Pics/ and /pics/ under one key; otherwise findfolder would miss
        // a folder spelled differently before its sametext test could match it.
        hash ^= static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
        hash *= 1099511628211ull;
    }
    return hash;
}

constexpr int64_t fixedunit = 10000;

double timenow() {
    tdates* dates = getdates();
    return dates != nullptr ? dates->now(0) : 0.0;
}

// A text that stands for a disk file rather than archive bytes: "X:" and a plain path.
bool isdiskpath(const std::string& text) {
    // Bytes that begin with "KRB!" have R in second place, so they fail the colon test and are not
    // taken for a path.
    if (text.size() <= 2 || text.size() > 4096 || text[1] != ':') return false;
    return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
}

// The last part of a folder path: b for /a/b/, empty for the root.
std::string lastpart(const std::string& folderpath) {
    if (folderpath.size() < 2) return {};
    // The search starts before the closing slash. For /a/b/ (size 5) it starts at 3 and finds the
    // slash at 2, so substr(3, 1) gives b.
    const size_t start = folderpath.rfind('/', folderpath.size() - 2);
    return folderpath.substr(start + 1, folderpath.size() - start - 2);
}

} // namespace

// Checks a copy, so the caller's name keeps its backslashes and drive letter. An empty name
// passes, which is why loadarchive tests for that separately.
bool isplainvirtualname(const std::string& name) {
    std::string p = name;
    std::replace(p.begin(), p.end(), '\\', '/');
    // Only a drive letter before a "/" is a drive; any other ":" is refused below.
    if (p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' && p[2] == '/') p.erase(0, 2);
    size_t start = 0;
    // The bound includes p.size(), so the empty part after a trailing slash is visited too and
    // accepted as an outer one.
    while (start <= p.size()) {
        size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        const std::string part = p.substr(start, end - start);
        const bool outer = start == 0 || end == p.size(); // a leading or trailing "/" is no fault
        // In /a//b the empty part between the two slashes starts at 3 and ends at 3, touches
        // neither end of the name, and is refused.
        if (part.empty() && !outer) return false;
        if (part == "." || part == "..") return false;
        for (char c : part)
            if (static_cast<unsigned char>(c) < 32 || c == ':') return false;
        start = end + 1;
    }
    return true;
}

// tvirtualfolder

tvirtualfolder::tvirtualfolder() {
    reset();
}

tvirtualfolder::~tvirtualfolder() = default;

std::string tvirtualfolder::filename(int index) const {
    return inuse(index) ? entries_[static_cast<size_t>(index)].name : std::string();
}

const std::string* tvirtualfolder::content(int index) const {
    return inuse(index) ? &entries_[static_cast<size_t>(index)].content : nullptr;
}

int32_t tvirtualfolder::size(int index) const {
    return inuse(index) ? entries_[static_cast<size_t>(index)].size : 0;
}

int32_t tvirtualfolder::flags(int index) const {
    return inuse(index) ? entries_[static_cast<size_t>(index)].flags : 0;
}

int32_t tvirtualfolder::attributes(int index) const {
    return inuse(index) ? entries_[static_cast<size_t>(index)].attributes : 0;
}

double tvirtualfolder::date(int index) const {
    return inuse(index) ? entries_[static_cast<size_t>(index)].date : timenow();
}

void tvirtualfolder::setsize(int index, int32_t size) {
    // Changes the recorded length only, not the content, so the two can differ; readrange
    // therefore checks its start against both.
    if (isvalidindex(index)) entries_[static_cast<size_t>(index)].size = std::max(size, 0);
}

void tvirtualfolder::setcontent(int index, const std::string& content) {
    if (!inuse(index)) return;
    entry& e = entries_[static_cast<size_t>(index)];
    e.content = content;
    // The recorded size is 32-bit, so longer content is recorded as INT32_MAX.
    e.size = static_cast<int32_t>(std::min<size_t>(content.size(), INT32_MAX));
}

bool tvirtualfolder::setpath(const std::string& folderpath) {
    // A refused path leaves path, pathhash and name as they were; the three change only together.
    if (!tmisc::isfolderpath(folderpath)) return false;
    path = folderpath;
    pathhash = namehash(folderpath);
    name = lastpart(folderpath);
    return true;
}

void tvirtualfolder::reset() {
    path = "/";
    pathhash = namehash(path);
    name.clear();
    bytetotal = 0;
    folderflags = 0;
    folderdate = timenow();
    ownindex = 0;
    initialised = false;
    entries_.clear();
    byhash_.clear();
}

bool tvirtualfolder::init(const std::string& folderpath, int32_t own, int32_t parent, double when) {
    // Works once per folder: a second call fails until reset clears initialised. The path is
    // checked before reset, so a bad one changes nothing.
    if (initialised || !tmisc::isfolderpath(folderpath)) return false;
    reset();
    // Must follow reset, which puts the path back to "/".
    setpath(folderpath);
    folderattributes = directoryattribute;
    folderflags = 0;
    // The root ignores the given date and takes the current time.
    folderdate = folderpath == "/" ? timenow() : when;
    bytetotal = 0;
    ownindex = own;
    // -1 stands for no parent. It equals no folder's position, so the root is never listed as a
    // sub-folder.
    parentindex = std::max(parent, -1);
    initialised = true;
    return true;
}

// The hash only narrows the candidates and sametext decides. Should several entries match, the
// lowest index wins, whatever order the multimap returns them in.
int tvirtualfolder::lookup(const std::string& filename) const {
    auto [first, last] = byhash_.equal_range(namehash(filename));
    int found = -1;
    for (auto it = first; it != last; ++it)
        if (sametext(entries_[static_cast<size_t>(it->second)].name, filename) && (found < 0 || it->second < found))
            found = it->second;
    return found;
}

bool tvirtualfolder::findfile(const std::string& filepath, int& index) const {
    index = -1;
    std::string file;
    // Only the file name is used; the folder part is not compared with this folder's path, so the
    // caller must have picked the right folder first.
    if (!tmisc::virtualfilename(filepath, file)) return false;
    index = lookup(file);
    return index >= 0;
}

bool tvirtualfolder::addfile(const std::string& filename, const std::string& archive, int dataposition,
                             int datalength, double when, int32_t attributes, int32_t flags, std::string& error,
                             bool& isnew) {
    isnew = false;
    // Set in advance for the catch below, which leaves error alone.
    error = "Out of memory";
    try {
        // A record with another tag comes without data (length 0) and is stored empty.
        std::string data;
        // The data goes into a local first, so a record that fails to decode leaves an existing
        // entry untouched.
        if (datalength > 0 && !tmisc::archivedata(archive, dataposition, datalength, data, error)) return false;
        if (data.size() > INT32_MAX) {
            error = "Capacity reached";
            return false;
        }
        int index = lookup(filename);
        if (index < 0) {
            // Taken before the entry is appended, so it is the position the new entry will have.
            index = count();
            entries_.emplace_back();
            byhash_.emplace(namehash(filename), index);
            isnew = true;
        }
        // For a replaced entry byhash_ needs no change, because lookup found it under this same
        // hash. The name does take the new spelling.
        entry& e = entries_[static_cast<size_t>(index)];
        e.inuse = true;
        e.name = filename;
        e.content.swap(data);
        e.hash = namehash(filename);
        e.size = static_cast<int32_t>(e.content.size());
        e.flags = flags;
        e.attributes = attributes;
        e.date = when;
        // Widened before multiplying: from 214,749 bytes on, the product would no longer fit in 32
        // bits.
        bytetotal += int64_t(datalength) * fixedunit;
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

// tvirtualfiles

tvirtualfiles::tvirtualfiles() {
    clear();
}

tvirtualfiles::~tvirtualfiles() = default;

void tvirtualfiles::clear() {
    folders_.clear();
    folderbyhash_.clear();
    bytetotal = 0;
    foldercounter = 0;
    filecount = 0;
    // Folder 0 must exist at all times, as beginload and makefolders use it without a check. It is
    // not yet initialised or indexed, so findfolder finds nothing in a cleared store.
    folders_.push_back(std::make_unique<tvirtualfolder>());
}

void tvirtualfiles::addfolderindex(int index) {
    // Call only after init has set the path, since the key is made from it.
    folderbyhash_.emplace(pathkey(folders_[static_cast<size_t>(index)]->path), index);
}

void tvirtualfiles::beginload() {
    // A repeated call during an open fill changes nothing, so what is already loaded stays.
    // Otherwise the whole store is emptied first.
    if (filling) return;
    clear();
    folders_[0]->init("/", 0, -1, timenow());
    addfolderindex(0);
    foldercounter = 1;
    filling = true;
}

tvirtualfolder* tvirtualfiles::folder(int index) const {
    // The store keeps ownership. The pointer survives the making of more folders, because the
    // vector holds unique_ptrs, but not a clear or beginload.
    return index >= 0 && index < foldercount() ? folders_[static_cast<size_t>(index)].get() : nullptr;
}

int tvirtualfiles::findfolder(const std::string& path) const {
    std::string name, folderpath;
    // The file name is split off and dropped, so a file's path leads to the folder that holds it.
    tmisc::splitvirtualpath(path, name, folderpath);
    auto [first, last] = folderbyhash_.equal_range(pathkey(folderpath));
    int found = -1;
    for (auto it = first; it != last; ++it)
        if (sametext(folders_[static_cast<size_t>(it->second)]->path, folderpath) && (found < 0 || it->second < found))
            found = it->second;
    return found;
}

// Returns the index of the deepest folder, making missing ones from the top down so that a parent
// exists before its child. For "/" the loop does not run and the result is 0.
int tvirtualfiles::makefolders(const std::string& path) {
    try {
        std::string name, folderpath;
        tmisc::splitvirtualpath(path, name, folderpath);
        // Lets folders be made after a clear without beginload.
        if (!folders_[0]->initialised) {
            folders_[0]->init("/", 0, -1, timenow());
            addfolderindex(0);
            foldercounter = std::max(foldercounter, 1);
        }
        int previous = 0;
        // Starting at 1 skips the root slash. For /a/b/ the hits are 2 and 4, which give the parts
        // /a/ and /a/b/.
        for (size_t at = folderpath.find('/', 1); at != std::string::npos; at = folderpath.find('/', at + 1)) {
            const std::string part = folderpath.substr(0, at + 1);
            int index = findfolder(part);
            if (index < 0) {
                // The next free position becomes the folder's ownindex. Its children store that
                // number as parentindex, and listfolder matches on it, so folders must not be
                // moved within the vector.
                index = foldercount();
                folders_.push_back(std::make_unique<tvirtualfolder>());
                if (!folders_.back()->init(part, index, previous, timenow())) {
                    // Takes the unusable folder out again, so positions and ownindex stay in step.
                    folders_.pop_back();
                    return -1;
                }
                addfolderindex(index);
                ++foldercounter;
            }
            previous = index;
        }
        return previous;
    } catch (...) {
        swallowed();
        return -1;
    }
}

bool tvirtualfiles::loadarchive(const std::string& archive, std::string& error) {
    error = "Unexpected error";
    // Outside beginload and endload nothing is read and the caller gets "Unexpected error".
    if (!filling) return false;
    try {
        std::string fromdisk;
        if (isdiskpath(archive)) {
            tio* io = getio();
            if (io == nullptr || !io->loadfile(archive, fromdisk, error)) return false;
        }
        // A reference, so a large archive passed as bytes is not copied.
        const std::string& bytes = isdiskpath(archive) ? fromdisk : archive;
        bool badname = false, toodeep = false;
        int position = 0, total = 0, dataposition = 0, datalength = 0;
        std::string name, tag, file, folderpath;
        for (;;) {
            // False with an empty error is the normal end of the archive.
            if (!tmisc::archivenextraw(position, total, bytes, name, tag, dataposition, datalength, error)) {
                if (!error.empty()) return false; // no magic, or a record cut short
                break;
            }
            // Records with these names are passed over without counting as a fault.
            if (name.empty() || name[0] == '|') continue;
            if (!isplainvirtualname(name)) {
                // A bad name does not stop the load. With a.txt, ../b.txt and c.txt, the first and
                // last are stored, and the call still returns false with "Bad file name".
                badname = true;
                continue;
            }
            tmisc::splitvirtualpath(name, file, folderpath);
            // A name that ends in a slash has no file part, so it creates no folder either.
            if (file.empty()) continue;
            // A path has one slash more than it has folders: /a/b/ has 3 for 2. So 64 levels give
            // 65 slashes and pass, while 66 are refused.
            if (std::count(folderpath.begin(), folderpath.end(), '/') > maxdepth + 1) {
                toodeep = true;
                continue;
            }
            const int index = makefolders(folderpath);
            if (index < 0) {
                error = "Out of memory";
                return false;
            }
            bool isnew = false;
            // A failure here ends the load at once; files stored by earlier records remain.
            if (!folders_[static_cast<size_t>(index)]->addfile(file, bytes, dataposition, datalength, timenow(), 0, 0,
                                                              error, isnew))
                return false;
            // A name loaded again replaces its file and is not counted twice, while bytetotal
            // grows with each record: a 100-byte file loaded twice gives filecount 1 and bytetotal
            // 2,000,000.
            if (isnew) ++filecount;
            bytetotal += int64_t(datalength) * fixedunit;
        }
        // Records nested past the cap are skipped, as a cut archive's rest is.
        error = toodeep ? "Data corrupt" : badname ? "Bad file name" : "";
        // When both faults occur, error names only the depth.
        return !badname && !toodeep;
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

// When the folder exists but the file does not, the result is false with folderindex still set.
bool tvirtualfiles::locate(const std::string& path, int& folderindex, int& fileindex) const {
    fileindex = -1;
    folderindex = findfolder(path);
    if (folderindex < 0) return false;
    // A path ending in a slash means the folder itself: true with fileindex -1. Callers that need
    // a file must therefore test the index as well.
    if (!path.empty() && (path.back() == '/' || path.back() == '\\')) return true;
    return folders_[static_cast<size_t>(folderindex)]->findfile(path, fileindex);
}

bool tvirtualfiles::fileexists(const std::string& path) const {
    int folderindex = -1, index = -1;
    return locate(path, folderindex, index) && index >= 0;
}

bool tvirtualfiles::folderexists(const std::string& path) const {
    return findfolder(path) >= 0;
}

// The error text is set ahead of each stage, so an early return reports the stage it failed in.
bool tvirtualfiles::readrange(const std::string& path, std::string& content, double& date, int64_t maximum,
                              int64_t& position, int64_t& size, std::string& error) const {
    content.clear();
    error = "File not found";
    try {
        int folderindex = -1, index = -1;
        if (!locate(path, folderindex, index) || index < 0) return false;
        const tvirtualfolder& f = *folders_[static_cast<size_t>(folderindex)];
        const std::string& data = *f.content(index);
        date = f.date(index);
        size = f.size(index);
        error = "File in use / access denied";
        if (position < 0) position = 0;
        // Reading at or past the end, or asking for 0 bytes, succeeds with empty content. Date and
        // size are already set, so a maximum of 0 serves to query them.
        if (position >= size || maximum == 0) {
            error.clear();
            return true;
        }
        // A negative maximum means the whole file. The sum with position needs no check, as assign
        // stops at the end: with size 10, position 8 and maximum 5 it yields 2 bytes and position
        // 10, and the next call returns true with nothing.
        if (maximum < 0 || maximum > size) maximum = size;
        const size_t start = static_cast<size_t>(position);
        // Reached when setsize recorded more than the content holds: 10 bytes recorded as 20 and
        // read from 12 fail with the access error.
        if (start >= data.size()) return false;
        content.assign(data, start, static_cast<size_t>(maximum));
        position += static_cast<int64_t>(content.size());
        if (content.empty()) return false;
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        content.clear();
        error = "Out of memory";
        return false;
    }
}

bool tvirtualfiles::readfile(const std::string& path, std::string& content, std::string& error) const {
    int64_t position = 0, size = 0;
    double date = 0;
    return readrange(path, content, date, -1, position, size, error);
}

std::string tvirtualfiles::filecontent(const std::string& path) const {
    int folderindex = -1, index = -1;
    // A missing file and an empty one look the same to the caller; fileexists tells them apart.
    if (!locate(path, folderindex, index) || index < 0) return {};
    return *folders_[static_cast<size_t>(folderindex)]->content(index);
}

void tvirtualfiles::replacefile(const std::string& path, const std::string& content) {
    try {
        int folderindex = -1, index = -1;
        // Only a file that is already there is replaced; for any other path nothing happens and
        // nothing is reported.
        if (locate(path, folderindex, index) && index >= 0)
            folders_[static_cast<size_t>(folderindex)]->setcontent(index, content);
    } catch (...) {
        swallowed();
    }
}

bool tvirtualfiles::listfolder(const std::string& pathwithmask, tvirtuallisting& listing) const {
    listing = {};
    try {
        const size_t slash = pathwithmask.rfind('/');
        const std::string folderpath = slash == std::string::npos ? "/" : pathwithmask.substr(0, slash + 1);
        std::string mask = slash == std::string::npos ? pathwithmask : pathwithmask.substr(slash + 1);
        if (trim(mask).empty()) mask = "*";
        const int here = findfolder(folderpath);
        if (here < 0) return false;
        const tvirtualfolder& f = *folders_[static_cast<size_t>(here)];
        for (const auto& sub : folders_) {
            if (sub.get() == &f || !sub->initialised || sub->parentindex != f.ownindex) continue;
            listing.names.push_back(sub->name);
            listing.paths.push_back(f.path + sub->name + "/");
            listing.sizes.push_back(0);
            listing.flags.push_back(sub->folderflags);
            listing.attributes.push_back(sub->folderattributes);
            listing.dates.push_back(sub->folderdate);
        }
        for (int i = 0; i < f.count(); ++i) {
            // From here on rows are files. A row adds one value to each of the listing's vectors,
            // so that one index reads across them all.
            if (!f.inuse(i) || !matchmasks(f.filename(i), mask)) continue;
            listing.names.push_back(f.filename(i));
            listing.paths.push_back(f.path + f.filename(i));
            listing.sizes.push_back(f.size(i));
            listing.flags.push_back(f.flags(i));
            listing.attributes.push_back(f.attributes(i));
            listing.dates.push_back(f.date(i));
        }
        return true;
    } catch (...) {
        swallowed();
        // Drops a half-added row, which would leave the vectors with different lengths.
        listing = {};
        return false;
    }
}

bool tvirtualfiles::packall(std::string& archive, std::string& error) const {
    error = "Out of memory";
    archive.clear();
    try {
        int used = 0;
        for (const auto& f : folders_) {
            for (int i = 0; i < f->count(); ++i) {
                if (!f->inuse(i)) continue;
                // Stored under the full path, from which loadarchive can rebuild the folders. A
                // folder without files leaves no record.
                if (!tmisc::archivestore(used, archive, f->path + f->filename(i), *f->content(i), error)) {
                    archive.clear();
                    return false;
                }
            }
        }
        // The closing call uses the same running values as the files. If it fails the archive is
        // emptied, so the caller does not get a partial one.
        if (!tmisc::archivestore(used, archive, "", "", error)) {
            archive.clear();
            return false;
        }
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        archive.clear();
        error = "Out of memory";
        return false;
    }
}

bool tvirtualfiles::savetofolder(const std::string& diskfolder, std::string& error) const {
    error = "Unexpected error";
    try {
        std::string target = diskfolder;
        // The relative path is appended directly later on, so the separator must be there.
        if (target.empty() || target.back() != '\\') target += '\\';
        if (!ensurefolder(target, true)) {
            error = "Path not found";
            return false;
        }
        // Without this service every file counts as failed; a store with no files still succeeds.
        tio* io = getio();
        int all = 0, failed = 0;
        for (const auto& f : folders_) {
            for (int i = 0; i < f->count(); ++i) {
                if (!f->inuse(i)) continue;
                // Counted before the checks, so refused names are part of the total in the
                // message.
                ++all;
                const std::string relative = f->path + f->filename(i);
                // Names came from another computer: every part is checked again, so nothing is
                // written outside the target folder.
                if (io == nullptr || !isplainvirtualname(relative)) {
                    ++failed;
                    continue;
                }
                std::string path = relative;
                std::replace(path.begin(), path.end(), '/', '\\');
                // With the leading backslash gone, /a/b.gif becomes a\b.gif and, under D:\out\,
                // ends up as D:\out\a\b.gif.
                while (!path.empty() && path.front() == '\\')
                    path.erase(0, 1);
                path = target + path;
                const size_t cut = path.rfind('\\');
                std::string content = *f->content(i), saveerror;
                // The sub-folder must exist before the file is written, so the save is not tried
                // without it. One failure does not stop the rest; its own error text is dropped
                // and only the count is reported.
                if (!ensurefolder(path.substr(0, cut + 1), true) || !io->savefile(path, content, saveerror)) ++failed;
            }
        }
        if (failed == 0) {
            error.clear();
            return true;
        }
        error = escapemarkup(thousands(failed) + " out of " + thousands(all) + " files could not be written to disk");
        return false;
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

} // namespace tolvex
