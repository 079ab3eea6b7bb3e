// The data I/O service's work on data held in strings: zlib packing behind "C!1"/"C!0", raw
// zlib with an optional length prefix, base64 and the "c64:" form, and peeling containers
// (packed strings, data pictures, record archives, lists, text blocks) into an archive.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/services/rootobject.h"
#include "platform/sys/files.h"

namespace plat {
class bitmap;
namespace sys {
class file;
}
} // namespace plat

namespace tolvex {

class tdualmask;
class tnamevalue;

class tio : public trootobject {
public:
    // What sniff recognises.
    enum : int { kindnone = 0, kindpacked = 1, kindpicture = 2, kindarchive = 3, kindlist = 4, kindtextblocks = 5 };

    tio();
    ~tio() override;

    // While set, long operations never let the application process window messages.
    bool quiet = false;

    // "C!1" and a level-1 zlib stream when shorter than the text, else "C!0" and the text.
    bool pack(std::string& text, std::string& error);
    bool unpack(std::string& text, std::string& error);
    bool deflateraw(std::string& text, std::string& error);
    bool inflateraw(std::string& text, std::string& error);

    // A 4-byte little-endian length (bit 31 clear) and the data.
    static void appendpart(std::string& text, const std::string& data);
    // Reads the part at the 1-based position and moves past it; false and empty when it
    // does not fit.
    static bool readpart(int32_t& position, const std::string& source, std::string& part);
    // Overwrites bytes from the 1-based start, never past the data's end; nothing for a start
    // outside the data.
    static void overwriteat(std::string& data, const std::string& replacement, int32_t start);

    // Standard base64; with a line length n > 0 a CR LF follows the group that brings the
    // line to n or more characters. An empty source gives false.
    bool base64encodeex(const std::string& source, std::string& text, int linelength, std::string& error);
    bool base64encode(std::string source, int linelength, std::string& text);
    std::string base64encode(const std::string& source, int linelength);
    // Skips bytes outside the alphabet and stops at "=". An empty source gives false.
    bool base64decodeex(const std::string& source, std::string& data, std::string& error);
    bool base64decode(std::string source, std::string& data);
    std::string base64decode(const std::string& source);
    // The "c64:" form without its prefix: base64 of a zlib stream. Empty data on failure.
    bool c64decode(const std::string& text, std::string& data);
    std::string c64decode(const std::string& text);
    // Letters "a".."p" two a byte, low nibble first; other bytes skipped.
    bool lettersdecode(std::string& text, std::string& error);

    static int sniff(const std::string& data);
    // Peels layers until an archive, list or text-block layer is read into the archive, or
    // a packed or picture layer of the target kind is reached. At most 10 passes.
    bool unwrap(std::string& data, tobjectex* archive, int targetkind, std::string& error);
    bool readarchive(tobjectex* archive, const std::string& data, std::string& error);
    bool readpack(tobjectex* archive, const std::string& signature, const std::string& data, std::string& error);
    bool readtextblocks(tobjectex* archive, const std::string& text, std::string& error);
    static bool hastextblock(const std::string& text);
    // Whether the object is an archive (a tnamevalue) that the readers can fill.
    static bool isarchive(const tobjectex* archive);

    // Data carried in the pixels of a square 24-bit picture, read from a BMP file or a bitmap.
    bool picturetodata(std::string& data, std::string& error);
    bool bitmaptodata(const plat::bitmap& picture, std::string& data, std::string& error);

    // Created on first use: include "*", no exclude.
    tdualmask* dualmask();

    // Whole files as byte strings, in 32 KB blocks (tiofiles.cpp). Each answers false with the
    // error text of the step that failed.
    bool loadfilepart(const std::string& filename, std::string& data, std::string& error, int64_t& size,
                      int64_t& position, int64_t count, double& datetime,
                      plat::sys::sharemode share = plat::sys::sharemode::denynone);
    // The same from a file already open for reading.
    bool loadfilepart(plat::sys::file& opened, std::string& data, std::string& error, int64_t& size, int64_t& position,
                      int64_t count, double& datetime);
    bool loadfile(const std::string& filename, std::string& data, std::string& error);
    bool loadfileretry(const std::string& filename, std::string& data, std::string& error, int retries);
    // Written to a temporary file beside the target and renamed over it: a failed save leaves
    // the old file as it was and no temporary file behind.
    bool savefile(const std::string& filename, std::string& data, std::string& error);
    bool savestring(const std::string& filename, std::string data, std::string& error);
    bool savefileretry(const std::string& filename, std::string& data, std::string& error, int retries);
    // Appends in place; what was written stays on failure.
    bool appendfile(const std::string& filename, std::string& data, std::string& error);
    // A new file, never replacing one: the data goes to a private temporary file beside the
    // first name, which takes the permission bits of the file "like" (when given) and then the
    // first free one of up to "attempts" names that "nextname" gives. "written" is the name it
    // took. A failure leaves no new or temporary file.
    bool savenewfile(const std::string& like, const std::function<std::string()>& nextname, int attempts,
                     const std::string& data, std::string& written, std::string& error);
    // Replaces the content and keeps the permission bits of an existing file.
    bool overwritefile(const std::string& filename, std::string& data, std::string& error);
    static void overwriteat(std::string& text, int position, const std::string& with);

    std::string snippetpath(const std::string& name);
    std::string sharedsnippetpath(const std::string& name);
    bool loadsnippet(const std::string& name, std::string& text);
    bool loadsharedsnippet(const std::string& name, std::string& text);
    bool savesnippet(const std::string& name, const std::string& text);
    bool savesharedsnippet(const std::string& name, const std::string& text);

    // Flags: 1 overwrite, 2 content folder by file type, 4 go on after a failure, 8 title case.
    // The lists, when given, receive one line per file written and per failure.
    bool extractarchive(std::string& data, const std::string& folder, int& written, int& entries, int flags,
                        std::vector<std::string>* writtenlist, std::vector<std::string>* failurelist,
                        std::string& error);
    // The entry name's last element (cut at "/", "\" and ":"); "" for names that are no file.
    static std::string entryfilename(const std::string& entryname, int flags);

    // The pause between retries (a random 50..199 ms); tests count the attempts with it.
    std::function<void(int ms)> retrypause;
    // Called before each block is written with its size; answering false makes that block
    // count as written short (tests inject disk-full failures with it).
    std::function<bool(int64_t blocksize)> writehook;
    // Called before a new file takes a name; answering false makes that attempt fail as a
    // refused rename would (tests inject those with it).
    std::function<bool(const std::string& name)> namehook;

private:
    bool writeblocks(plat::sys::file& file, const std::string& data, std::string& error);
    bool savereplacing(const std::string& filename, const std::string& data, std::string& error, bool keepmode);
    bool retry(int retries, const std::function<bool()>& attempt, std::string& error);
    bool zlib(std::string& text, std::string& error, bool compress);
    void pump(bool final);

    std::unique_ptr<tdualmask> dualmask_;
    int64_t lastpump_ = 0;
};

// Raw zlib, replaced by a length-prefixed part unless noprefix is set (and back).
bool zlibpack(std::string& text, std::string& error, bool noprefix);
bool zlibunpack(std::string& text, std::string& error, bool noprefix);

// A private service object, neither registered nor kept; nullptr when it cannot be made.
tio* newio();
// The shared service, made on first use.
tio* getio();

} // namespace tolvex
