// The data I/O service's file operations: whole files in 32 KB blocks, saves through a
// temporary file beside the target, appending, snippets and writing out record archives.
#include <algorithm>
#include <chrono>

#include "core/containers/tnamevalue.h"
#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/randomsource.h"
#include "core/general/textcodecs.h"
#include "core/general/textsplit.h"
#include "core/io/tio.h"
#include "core/native/systemhelpers.h"
#include "core/services/misc.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/time.h"

namespace tolvex {

namespace {

// Size of one write in writeblocks, and of one read in loadfilepart unless quiet is set; pump runs
// after each block. 70000 bytes go as 32768, 32768 and 4464.
constexpr int64_t blocksize = 32768;
// This text also steers control: retry repeats an attempt only while the error equals it. That is
// why the functions below set the error before a step, to the text that step's failure should
// carry.
const std::string inuse = "File in use / access denied";
const std::string nospace = "Out of disk space";
const std::string outofmemory = "Out of memory";
const std::string notfound = "File not found";

// A file's write time as a local date. The zone's rules are read once a second at most: a
// server asks for the same file's date on every request.
double localdateof(plat::sys::filetime ft) {
    struct kept {
        plat::sys::filetime ft = 0;
        int64_t second = -1;
        double local = 0;
    };
    // One entry per thread, so no lock is needed. The caller passes only nonzero times, so the
    // initial 0 cannot pass for a hit.
    thread_local kept last;
    const int64_t second =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (last.ft != ft || last.second != second) last = {ft, second, plat::sys::filetimetolocal(ft)};
    return last.local;
}

// A name beside the target that no other file has: hidden, and recognisable as ours.
std::string tempnamebeside(const std::string& target) {
    static const char digits[] = "0123456789abcdef";
    // The folder is joined straight to the dot below, so it has to come with its separator.
    // Staying in the target's folder lets the later rename work within one volume.
    const std::string folder = plat::sys::parentfolder(target), name = plat::sys::lastelement(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix;
        for (int i = 0; i < 8; ++i)
            suffix += digits[randomint(16)];
        // For a target named a.txt this gives a name such as ".a.txt.~3f09c2ab.tmp".
        const std::string candidate = folder + "." + name + ".~" + suffix + ".tmp";
        if (!plat::sys::pathexists(candidate)) return candidate;
    }
    // All 100 candidates were taken. Both callers treat the empty name as a failure, with the
    // error still saying the file is in use.
    return "";
}

} // namespace

bool tio::writeblocks(plat::sys::file& file, const std::string& data, std::string& error) {
    // Set before the loop and left there on success too, so callers must go by the result and not
    // by the text. Empty data skips the loop and succeeds.
    error = nospace;
    for (int64_t at = 0; at < int64_t(data.size()); at += blocksize) {
        const int64_t n = std::min<int64_t>(blocksize, int64_t(data.size()) - at);
        if (writehook && !writehook(n)) return false;
        if (!file.write(data.data() + at, n)) return false;
        pump(false);
    }
    pump(true);
    return true;
}

bool tio::loadfilepart(const std::string& filename, std::string& data, std::string& error, int64_t& size,
                       int64_t& position, int64_t count, double& datetime, plat::sys::sharemode share) {
    // The date, size and error get values before the open, so the caller has them even when the
    // file cannot be opened.
    datetime = plat::sys::localnow();
    size = 0;
    error = notfound;
    try {
        plat::sys::file f;
        // Whether it exists is asked only when the open fails, to tell the two errors apart.
        if (!f.open(filename, plat::sys::openmode::read, share)) {
            data.clear();
            if (tmisc::fileexists(filename)) error = inuse;
            return false;
        }
        return loadfilepart(f, data, error, size, position, count, datetime);
    } catch (...) {
        swallowed();
        data.clear();
        return false;
    }
}

// The position is both input and output, so a caller can read a file in pieces by calling again
// with the same variable. With a size of 100000 and a count of 40000 it goes to 40000, 80000 and
// 100000; a fourth call answers true with empty data.
bool tio::loadfilepart(plat::sys::file& f, std::string& data, std::string& error, int64_t& size, int64_t& position,
                       int64_t count, double& datetime) {
    // The present time stands in for a file time that cannot be had: read the clock only then.
    // What data holds is never kept, but its size is: a buffer passed in again (a reply's next
    // block) takes the read without first being filled with zeros.
    datetime = 0;
    size = 0;
    error = inuse;
    try {
        const plat::sys::filetime ft = f.isopen() ? f.openedwrite() : 0;
        datetime = ft != 0 ? localdateof(ft) : plat::sys::localnow();
        if (!f.isopen()) {
            data.clear();
            return false;
        }
        size = f.openedsize();
        if (position < 0) position = 0;
        // An empty file, a position at or past the end and a count of zero are successes with no
        // data, not errors.
        if (position >= size || count == 0) {
            data.clear();
            return true;
        }
        // A negative count means everything from the position on. With size 100, position 90 and
        // count -1 the count becomes 100, and the minimum below cuts it to the 10 bytes that
        // remain.
        if (count < 0 || count > size) count = size;
        // The resize can throw; the handler leaves this text in place, and retry does not repeat
        // on it.
        error = outofmemory;
        data.resize(size_t(std::min(count, size - position)));
        if (!f.seek(position)) {
            data.clear();
            return false;
        }
        int64_t got = 0;
        // Blocks only give the event loop its turns; without those one read does.
        const int64_t step = quiet ? int64_t(data.size()) : blocksize;
        while (got < int64_t(data.size())) {
            const int64_t n = f.read(&data[size_t(got)], std::min<int64_t>(step, int64_t(data.size()) - got));
            if (n <= 0) break;
            got += n;
            pump(false);
        }
        pump(true);
        // The file may have become shorter since its size was asked. The buffer is cut to the
        // bytes that arrived, and the position moves by that number so the next call continues at
        // the right place.
        data.resize(size_t(got));
        position += got;
        return got > 0;
    } catch (...) {
        swallowed();
        // Still 0 means the exception came before the date was set.
        if (datetime == 0) datetime = plat::sys::localnow();
        data.clear();
        return false;
    }
}

bool tio::loadfile(const std::string& filename, std::string& data, std::string& error) {
    int64_t size = 0, position = 0;
    double datetime = 0;
    return loadfilepart(filename, data, error, size, position, -1, datetime);
}

// The count is of repeats after the first attempt: 0 gives one call, 3 up to four, and a negative
// value becomes 5, so up to six. The error must be the same variable that the attempt writes,
// because it is read after each call.
bool tio::retry(int retries, const std::function<bool()>& attempt, std::string& error) {
    if (retries < 0) retries = 5;
    for (int tries = 0;; ++tries) {
        if (attempt()) return true;
        if (error != inuse || tries >= retries) return false;
        // Gives 50 to 199 ms; the random part keeps programs waiting for the same file from
        // retrying in step.
        const int ms = 50 + randomint(150);
        if (retrypause)
            retrypause(ms);
        else
            sleepms(ms);
    }
}

// A missing file returns at once, since only the in-use error is repeated.
bool tio::loadfileretry(const std::string& filename, std::string& data, std::string& error, int retries) {
    return retry(
        retries, [&] { return loadfile(filename, data, error); }, error);
}

// Checks that the target can be written, fills a temporary file beside it, then renames that over
// the target. Until the rename the old content is untouched. With keepmode an existing file is
// probed exclusively and its permissions are copied to the new one.
bool tio::savereplacing(const std::string& filename, const std::string& data, std::string& error, bool keepmode) {
    error = outofmemory;
    std::string temp;
    uint32_t oldattributes = plat::sys::noattributes;
    plat::sys::file probe, out;
    // Undoes whatever has been done so far and keeps the error of the failing step. Both files are
    // closed first, because Windows can refuse to delete or change a file that is still held open.
    auto fail = [&] {
        out.close();
        probe.close();
        if (!temp.empty()) plat::sys::deletefile(temp);
        if (oldattributes != plat::sys::noattributes) plat::sys::setfileattributes(filename, oldattributes);
        return false;
    };
    try {
        error = inuse;
        const bool exists = plat::sys::fileexists(filename);
        if (!exists && plat::sys::pathexists(filename)) return false; // a folder in the way
        if (exists) {
            const uint32_t a = plat::sys::fileattributes(filename);
            // A read-only target would make the write probe below fail. The old attributes are
            // remembered only once the change has worked, so the cleanup restores nothing that was
            // not changed.
            if (a != plat::sys::noattributes && (a & plat::sys::attrreadonly)) {
                if (!plat::sys::setfileattributes(filename, plat::sys::attrnormal)) return false;
                oldattributes = a;
            }
            // Another holder that denies writing keeps the file: the retries wait for it.
            const auto share = keepmode ? plat::sys::sharemode::exclusive : plat::sys::sharemode::denynone;
            // Finds a locked target before any data is written; the error is still the in-use
            // text, so a retrying caller tries again.
            if (!probe.open(filename, plat::sys::openmode::readwrite, share)) return fail();
        }
        temp = tempnamebeside(filename);
        if (temp.empty()) return fail();
        if (!out.open(temp, plat::sys::openmode::create, plat::sys::sharemode::exclusive)) {
            temp.clear(); // nothing was made
            return fail();
        }
        error = nospace;
        // Growing the file to its full size first lets a refusal for lack of room show before the
        // first block.
        if (!out.setsize(int64_t(data.size()))) return fail();
        if (!writeblocks(out, data, error)) return fail();
        // The temporary file was opened exclusively, so it has to be closed before it can be
        // renamed.
        out.close();
        // Has to come before the rename, while the old file still stands under its name to be
        // copied from.
        if (keepmode && exists) plat::sys::copypermissions(filename, temp);
        // Writing is over, so a failure from here on is a refused rename, which is worth a retry.
        error = inuse;
        // Our own handle on the target could otherwise block its replacement on Windows.
        probe.close();
        if (!plat::sys::renamefile(temp, filename)) return fail();
        return true;
    } catch (...) {
        swallowed();
        return fail();
    }
}

bool tio::savefile(const std::string& filename, std::string& data, std::string& error) {
    return savereplacing(filename, data, error, false);
}

// Takes a copy because savefile wants a modifiable string; this lets callers pass constants and
// temporaries.
bool tio::savestring(const std::string& filename, std::string data, std::string& error) {
    return savefile(filename, data, error);
}

bool tio::savefileretry(const std::string& filename, std::string& data, std::string& error, int retries) {
    return retry(
        retries, [&] { return savefile(filename, data, error); }, error);
}

bool tio::appendfile(const std::string& filename, std::string& data, std::string& error) {
    try {
        plat::sys::file f;
        if (!plat::sys::fileexists(filename)) {
            error = nospace;
            if (!f.open(filename, plat::sys::openmode::create, plat::sys::sharemode::denywrite)) return false;
        } else {
            error = inuse;
            // A read-only file would refuse the open for writing that follows.
            plat::sys::setfileattributes(filename, plat::sys::attrnormal);
            if (!f.open(filename, plat::sys::openmode::readwrite, plat::sys::sharemode::denywrite)) return false;
            // A negative size means it could not be had. Without the seek the blocks would land on
            // the start of the existing content.
            const int64_t end = f.size();
            if (end < 0 || !f.seek(end)) return false;
        }
        return writeblocks(f, data, error);
    } catch (...) {
        swallowed();
        return false;
    }
}

// The first name serves twice: its folder decides where the temporary file lies, and it is the
// first name tried. With 3 attempts nextname is therefore called at most three times.
bool tio::savenewfile(const std::string& like, const std::function<std::string()>& nextname, int attempts,
                      const std::string& data, std::string& written, std::string& error) {
    written.clear();
    error = outofmemory;
    std::string temp;
    plat::sys::file out;
    auto fail = [&] {
        out.close();
        if (!temp.empty()) plat::sys::deletefile(temp);
        return false;
    };
    try {
        error = inuse;
        std::string name = nextname();
        if (name.empty()) return false;
        temp = tempnamebeside(name);
        // Private from the start: the content may be a file just deciphered.
        if (temp.empty() || !out.openprivate(temp, plat::sys::sharemode::exclusive)) {
            temp.clear(); // nothing was made
            return fail();
        }
        error = nospace;
        if (!out.setsize(int64_t(data.size())) || !writeblocks(out, data, error)) return fail();
        out.close();
        error = inuse;
        // Done before the rename, so the file already has its final permissions when it appears
        // under its name. If they cannot be copied, no name is taken.
        if (!like.empty() && !plat::sys::copypermissions(like, temp)) return fail();
        for (int attempt = 0; attempt < attempts; ++attempt) {
            if (attempt > 0) name = nextname();
            // An empty name from nextname ends the search early, as a failure.
            if (name.empty()) break;
            if (namehook && !namehook(name)) continue;
            // A false result counts as a taken name and moves on to the next one; the finished
            // temporary file is reused, so nothing is written again.
            if (plat::sys::renamenoreplace(temp, name)) {
                written = name;
                return true;
            }
        }
        return fail();
    } catch (...) {
        swallowed();
        return fail();
    }
}

// Without an existing file there are no permissions to keep, so the ordinary save does.
bool tio::overwritefile(const std::string& filename, std::string& data, std::string& error) {
    if (!tmisc::fileexists(filename)) return savefile(filename, data, error);
    return savereplacing(filename, data, error, true);
}

// The text never grows: "XY" at position 3 turns "abcdef" into "abXYef", and at position 6 into
// "abcdeX". A position below 1 does nothing.
void tio::overwriteat(std::string& text, int position, const std::string& with) {
    if (position < 1) return;
    for (size_t i = 0; i < with.size() && size_t(position) - 1 + i < text.size(); ++i)
        text[size_t(position) - 1 + i] = with[i];
}

std::string tio::snippetpath(const std::string& name) {
    // The product in the name keeps the snippets of different programs apart; the shared path
    // leaves it out, so they all arrive at the same file.
    const std::string product = productname.empty() ? "Tolvex" : productname;
    return makerfolder("System\\Critical\\Snippet\\") + product + "-" + name + ".snippet";
}

std::string tio::sharedsnippetpath(const std::string& name) {
    return makerwindowstempfolder() + "zr.global." + name + ".snippet";
}

// The error text is dropped, but the result still tells a missing snippet (false) from an empty
// one (true).
bool tio::loadsnippet(const std::string& name, std::string& text) {
    std::string error;
    return loadfile(snippetpath(name), text, error);
}

bool tio::loadsharedsnippet(const std::string& name, std::string& text) {
    std::string error;
    return loadfile(sharedsnippetpath(name), text, error);
}

bool tio::savesnippet(const std::string& name, const std::string& text) {
    std::string error;
    return savestring(snippetpath(name), text, error);
}

bool tio::savesharedsnippet(const std::string& name, const std::string& text) {
    const std::string path = sharedsnippetpath(name);
    // Saving empty text removes the shared snippet. Success is judged by the file being gone, so
    // it is also true when there was none.
    if (text.empty()) {
        erasefilewait(path, 1000);
        return !tmisc::fileexists(path);
    }
    std::string error;
    return savestring(path, text, error);
}

std::string tio::entryfilename(const std::string& entryname, int flags) {
    // Archives come from outside: only the last element of the name may become a file name.
    const size_t cut = entryname.find_last_of("/\\:");
    const std::string name = cut == std::string::npos ? entryname : entryname.substr(cut + 1);
    if (name.empty() || name == "." || name == "..") return "";
    return (flags & 8) ? titlecase(name) : lowerascii(name);
}

bool tio::extractarchive(std::string& data, const std::string& folder, int& written, int& entries, int flags,
                         std::vector<std::string>* writtenlist, std::vector<std::string>* failurelist,
                         std::string& error) {
    written = 0;
    entries = 0;
    error = "Unexpected error";
    try {
        if (data.empty()) return false;
        tnamevalue archive;
        if (!unwrap(data, &archive, kindarchive, error)) return false;
        const std::string target = addbackslash(folder);
        for (int i = 0; i < archive.count(); ++i) {
            const std::string name = archive.nameat(i);
            // Entries without a name or with a leading "|" are not files; they are left out of the
            // count, so they do not affect the final comparison.
            if (name.empty() || name[0] == '|') continue;
            ++entries;
            const std::string filename = entryfilename(name, flags);
            std::string path;
            if (filename.empty()) {
                error = "Bad file name";
                if (failurelist) failurelist->push_back(error + " - " + escapemarkup(name));
                // The entry has been counted but not written, so the final result will be false
                // even though the loop goes on.
                if (flags & 4) continue;
                return false;
            }
            if (flags & 2) {
                if (!filetypefolder(filename, path)) return false;
                path += filename;
            } else {
                if (!ensurefolder(target, true)) {
                    error = nospace;
                    return false;
                }
                path = target + filename;
            }
            // A copy, because unpack changes its argument and the archive's own data should stay
            // as it is.
            std::string content = *archive.dataref(i);
            if (!unpack(content, error)) return false;
            // Without flag 1 an existing file is kept and the entry still counts as done, so a
            // second run into the same folder can succeed.
            if ((flags & 1) || !plat::sys::pathexists(path)) {
                if (!savefile(path, content, error)) {
                    if (failurelist) failurelist->push_back(escapemarkup(error) + " - " + path);
                    if (flags & 4) continue;
                    return false;
                }
            }
            ++written;
            if (writtenlist) writtenlist->push_back(path);
        }
        // False when flag 4 passed over a failure, for example 4 written of 5 entries. An archive
        // with no file entries gives 0 and 0, which is true.
        return written == entries;
    } catch (...) {
        swallowed();
        error = "Unexpected error";
        return false;
    }
}

} // namespace tolvex
