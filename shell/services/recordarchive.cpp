// Record archives and virtual paths: the "KRB!" container that packed websites, standalone
// documents and animation packages travel in, read record by record without copying it.
#include "core/services/shellservices.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/diag/swallowed.h"
#include "core/general/buffers.h"
#include "core/general/littleendian.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/io/tzof.h"
#include "core/native/counted.h"
#include "core/services/getters.h"
#include "platform/sys/files.h"
#include "platform/sys/find.h"

namespace tolvex {

namespace {

constexpr int headerbytes = 6; // 2-byte name length, 4-byte tag-plus-data length
// The largest value the 2-byte length field can hold.
constexpr size_t longestname = 65535;

// Positions count from 1, so position 1 with length 0 means no data; archivedata refuses such a
// range because it can't even hold a tag.
void resetoutputs(std::string& name, std::string& tag, int& dataposition, int& datalength) {
    name.clear();
    tag.clear();
    dataposition = 1;
    datalength = 0;
}

} // namespace

// Appends one record: name length, tag-plus-data length, name, tag, data. The caller keeps used
// and buffer between calls and starts with used at 0, which writes the signature first. Storing
// "a.txt" with the data "hi" gives lengths 5 and 5 and a record of 6 + 5 + 5 = 16 bytes after the
// 4 of the signature.
bool tmisc::archiveadd(int& used, std::string& buffer, const std::string& name, const std::string& data,
                       std::string& error, bool compress) {
    error = "Out of memory";
    try {
        // Either sign of a fresh start resets both, so a stale count can't be paired with an empty
        // buffer.
        if (used == 0 || buffer.empty()) {
            used = 0;
            buffer.clear();
            if (!bufferappend(used, buffer, "KRB!")) return false;
        }
        // An empty name adds no record. It serves to begin an archive, signature included, or to
        // end one, as archivefolderex does with its first and last calls.
        if (name.empty()) {
            bufferappend(used, buffer, std::string());
            error.clear();
            return true;
        }
        std::string tag = "C!0";
        std::string packed;
        if (compress) {
            tio* io = getio();
            // pack works in place, so it gets a copy and the caller's data stays as it is.
            packed = data;
            if (io == nullptr || !io->pack(packed, error)) return false;
            tag.clear(); // the packed text begins with its own tag
        }
        const std::string& payload = compress ? packed : data;
        const size_t n = std::min(name.size(), longestname);
        // Summed in 64 bits because the stored length and the reader's positions are 32 bit
        // signed; the test must come before the narrowing casts below, or a large sum would wrap.
        const int64_t d = int64_t(tag.size()) + int64_t(payload.size());
        if (d > INT32_MAX || int64_t(used) + headerbytes + int64_t(n) + d > INT32_MAX) {
            error = "Capacity reached";
            return false;
        }
        std::string header;
        // These lengths must describe exactly what follows: n is the name after cutting it to
        // 65535 bytes, and d includes the 3 tag bytes.
        putle(header, static_cast<uint16_t>(n));
        putle(header, static_cast<int32_t>(d));
        header.append(name, 0, n);
        header += tag;
        if (!bufferappend(used, buffer, header) || !bufferappendref(used, buffer, payload)) return false;
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

bool tmisc::archivestore(int& used, std::string& buffer, const std::string& name, const std::string& data,
                         std::string& error) {
    return archiveadd(used, buffer, name, data, error, false);
}

// Takes its strings by value, so the caller may pass text that changes or lives inside the buffer
// being extended.
bool tmisc::archivestorecopy(int& used, std::string& buffer, std::string name, std::string data, std::string& error) {
    return archiveadd(used, buffer, name, data, error, false);
}

// Steps to the next record without copying its data. Start with position and total at 0 and pass
// both back unchanged on each call. False with an empty error means the end, false with a text
// means a failure. For the 20-byte archive holding "a.txt" and "hi", the first call gives
// dataposition 16, datalength 5 and position 21; the second finds 21 = 20 + 1 and ends.
bool tmisc::archivenextraw(int& position, int& total, const std::string& archive, std::string& name, std::string& tag,
                           int& dataposition, int& datalength, std::string& error) {
    error = "Data corrupt";
    resetoutputs(name, tag, dataposition, datalength);
    try {
        // Only the first call comes through here to check the signature. A position above 1 with
        // total 0 lets an archive start further inside the string.
        if (position < 1 || total < 1) {
            total = static_cast<int>(std::min<size_t>(archive.size(), INT32_MAX));
            position = std::max(position, 1);
            if (total < 4 || !sametext(copy(archive, position, 4), "KRB!")) {
                error = "Unknown format";
                return false;
            }
            position += 4;
        }
        // The total comes from the caller, so it is held to the real size; 64 bits keep the sums
        // below from overflowing.
        const int64_t p = position, size = std::min<int64_t>(total, int64_t(archive.size()));
        if (p == size + 1) { // the end of the archive
            error.clear();
            return false;
        }
        // Stray bytes and lengths come from outside: the whole record must lie in the archive
        // before anything is taken from it, or the archive was cut or damaged.
        if (p < 1 || p + 5 > size) return false;
        const uint32_t n = getle<uint16_t>(archive, static_cast<size_t>(p - 1));
        const int32_t d = getle<int32_t>(archive, static_cast<size_t>(p - 1) + 2);
        // A length below 3 can't hold the tag, and this also turns away negative values. The last
        // byte of the record is p + 6 + n + d - 1, which may equal size but not pass it.
        if (d < 3 || p + headerbytes + int64_t(n) + int64_t(d) - 1 > size) return false;
        error = "Out of memory";
        const size_t at = static_cast<size_t>(p - 1) + headerbytes;
        name.assign(archive, at, n);
        tag.assign(archive, at + n, 3);
        // A record with another tag still succeeds, with datalength left at 0, so readers can step
        // over kinds they don't know.
        if (tag == "C!0" || tag == "C!1") {
            // The range begins at the tag, not behind it, because archivedata needs the tag to
            // choose how to read the data.
            dataposition = static_cast<int>(p + headerbytes + n);
            datalength = d;
        }
        // Moved only once the record has passed its checks; a failed call leaves the position on
        // the bad record.
        position = static_cast<int>(p + headerbytes + n + d);
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        resetoutputs(name, tag, dataposition, datalength);
        return false;
    }
}

// Like archivenextraw, but with the data unpacked. An unknown tag gives true with empty data. When
// the unpacking fails, position is already past the record.
bool tmisc::archivenext(int& position, int& total, const std::string& archive, std::string& name, std::string& data,
                        std::string& error) {
    data.clear();
    std::string tag;
    int dataposition = 1, datalength = 0;
    if (!archivenextraw(position, total, archive, name, tag, dataposition, datalength, error)) return false;
    if (tag != "C!0" && tag != "C!1") return true;
    return archivedata(archive, dataposition, datalength, data, error);
}

// Takes the range archivenextraw reported, tag included. A limit applies to packed data only:
// negative means maxinflated, other values are also held to inflationcap.
bool tmisc::archivedata(const std::string& archive, int dataposition, int datalength, std::string& data,
                        std::string& error, int64_t limit) {
    data.clear();
    error = "Data corrupt";
    try {
        // The range is checked again here because callers may pass positions of their own.
        if (dataposition < 1 || datalength < 3 || int64_t(dataposition) - 1 + datalength > int64_t(archive.size()))
            return false;
        const std::string_view record(archive.data() + dataposition - 1, static_cast<size_t>(datalength));
        if (record.substr(0, 3) == "C!0") {
            error = "Out of memory";
            data.assign(record.substr(3));
            error.clear();
            return true;
        }
        if (record.substr(0, 3) != "C!1") return false;
        // As the I/O service unpacks, but telling damaged data from data past the cap.
        bool overlimit = false;
        const int64_t cap = limit < 0 ? maxinflated : std::min<int64_t>(limit, inflationcap());
        if (!zlibrun(record.substr(3), data, false, nullptr, "", cap, &overlimit)) {
            error = overlimit ? "Out of memory" : "Data corrupt";
            return false;
        }
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        data.clear();
        error = "Out of memory";
        return false;
    }
}

// Gives a folder that begins and ends with "/" and the name after the last separator.
// "c:\web\a.htm" yields "/web/" and "a.htm"; a bare "a.htm" yields "/" and "a.htm".
bool tmisc::splitvirtualpath(const std::string& path, std::string& name, std::string& folder) {
    try {
        const size_t cut = path.find_last_of("/\\");
        name = cut == std::string::npos ? path : path.substr(cut + 1);
        folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
        std::replace(folder.begin(), folder.end(), '\\', '/');
        if (folder.size() >= 2 && folder[1] == ':') folder.erase(0, 2);
        // Must be worked out before the slashes are added, since after that the folder is never
        // empty.
        const bool any = !name.empty() || !folder.empty();
        if (folder.empty() || folder.front() != '/') folder.insert(0, "/");
        if (folder.back() != '/') folder += '/';
        return any;
    } catch (...) {
        swallowed();
        name.clear();
        folder = "/";
        return false;
    }
}

// A single "/" passes as well, being both first and last character. Backslashes don't count, so
// paths should go through splitvirtualpath first.
bool tmisc::isfolderpath(const std::string& path) {
    return !path.empty() && path.front() == '/' && path.back() == '/';
}

// The result of the split can be ignored: after a failure the name is empty, which gives false
// here.
bool tmisc::virtualfilename(const std::string& path, std::string& name) {
    std::string folder;
    splitvirtualpath(path, name, folder);
    return !name.empty();
}

} // namespace tolvex

namespace tolvex {

bool tmisc::archivefolder(const std::string& path, bool subfolders, int64_t limit, std::string& archive,
                          std::string& error) {
    return archivefolderex(path, subfolders, limit, archive, error, false);
}

// The path is a folder and a mask, as in "C:\web\*.htm". Records get names relative to that
// folder. Any failure after the listing clears the archive, so a half-built one is never handed
// out.
bool tmisc::archivefolderex(const std::string& path, bool subfolders, int64_t limit, std::string& archive,
                            std::string& error, bool compress) {
    error = "Out of memory";
    archive.clear();
    try {
        int used = 0;
        // Writes the signature at once, so a folder without matching files still gives a valid,
        // empty archive.
        if (!archivestore(used, archive, "", "", error)) return false;
        const size_t cut = path.rfind('\\');
        if (cut == std::string::npos) {
            archive.clear();
            error = "Path not found";
            return false;
        }
        const std::string folder = path.substr(0, cut + 1);
        tstringlist names;
        int64_t folders = 0, files = 0, bytes = 0;
        // Reaching the limit isn't a failure here: the files listed up to that point are packed.
        if (!listfiles(path, false, error, limit, folders, files, bytes, &names, true, false, subfolders) &&
            error != "Capacity reached") {
            archive.clear();
            return false;
        }
        tio* io = getio();
        for (const std::string& name : names.items) {
            std::string data;
            if (io == nullptr || !io->loadfile(folder + name, data, error) ||
                !archiveadd(used, archive, name, data, error, compress)) {
                archive.clear();
                return false;
            }
        }
        if (!archivestore(used, archive, "", "", error)) {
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

// Splits the path at its last backslash, checks the folder and lets listfolder do the walk. The
// counts and limit are in units of 10000 per file, folder or byte.
bool tmisc::listfiles(const std::string& path, bool fullpaths, std::string& error, int64_t limit, int64_t& folders,
                      int64_t& files, int64_t& bytes, tstringlist* list, bool includefiles, bool includefolders,
                      bool recurse) {
    error = "Unexpected error";
    if (list == nullptr) return false;
    try {
        error = "Out of memory";
        list->items.clear();
        folders = files = bytes = 0;
        error = "Path not found";
        const size_t cut = path.rfind('\\');
        const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
        std::string mask = cut == std::string::npos ? path : path.substr(cut + 1);
        // A path ending in a backslash lists everything in that folder.
        if (mask.empty()) mask.assign(1, '*');
        const uint32_t attributes = folder.empty() ? plat::sys::noattributes : plat::sys::fileattributes(folder);
        if (attributes == plat::sys::noattributes || !(attributes & plat::sys::attrfolder)) return false;
        listing state{fullpaths, includefiles, includefolders, recurse, limit, folders, files, bytes, *list};
        return listfolder(folder, mask, "", state, error);
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

// Lists the files of one folder, then goes into its subfolders. The folder is the real place on
// disk and prefix the same place relative to the start: with folder "C:\web\img\" and prefix
// "img\", "a.gif" is listed as "img\a.gif".
bool tmisc::listfolder(const std::string& folder, const std::string& mask, const std::string& prefix, listing& state,
                       std::string& error) {
    error = "Unexpected error";
    try {
        constexpr int64_t onebyte = 10000;
        std::vector<std::string> subfolders;
        plat::sys::finder finder;
        plat::sys::findentry entry;
        const uint32_t all = plat::sys::attrfolder | plat::sys::attrhidden | plat::sys::attrsystem;
        for (bool found = finder.first(folder + mask, all, entry); found; found = finder.next(entry)) {
            // A link is never followed: a link to a folder could loop or leave the folder, and
            // a link to a file would put a file from elsewhere into the pack.
            if (entry.link) continue;
            if (entry.attributes & plat::sys::attrfolder) {
                // The trailing backslash lets the name be joined straight onto folder and prefix
                // below, and marks it as a folder in the list.
                if (state.recurse) subfolders.push_back(entry.name + "\\");
                continue;
            }
            if (!state.includefiles) continue;
            const int64_t size = entry.size * onebyte;
            // A limit below 10000 means none. Otherwise 50000 allows 5 bytes in all: a total of
            // exactly 5 passes, and the first file beyond it stops the whole walk.
            if (state.limit >= onebyte && state.bytes + size > state.limit) {
                error = "Capacity reached";
                return false;
            }
            state.list.items.push_back(state.fullpaths ? folder + entry.name : prefix + entry.name);
            state.files += onebyte;
            state.bytes += size;
        }
        // Folder names are listed only when recursing, whatever includefolders says.
        if (!state.recurse) {
            error.clear();
            return true;
        }
        if (state.includefolders)
            for (const std::string& sub : subfolders) {
                state.list.items.push_back(state.fullpaths ? folder + sub : prefix + sub);
                state.folders += onebyte;
            }
        for (const std::string& sub : subfolders)
            if (!listfolder(folder + sub, mask, prefix + sub, state, error)) return false;
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

} // namespace tolvex
