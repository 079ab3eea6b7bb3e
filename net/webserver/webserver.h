// The request side of the web server: answers each request of its HTTP server with a built-in
// image, a file (whole or one byte range, sent in blocks), a folder's index page, a generated
// folder listing or an error page. Files come from a shared disk folder (folder mode) or from
// the in-memory file store of a packed site; a few storage operations hide the difference.
#pragma once

#include "core/general/parseurl.h"
#include "core/services/objectex.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tolvex {

class tclientremote;
class tserverbasic;
class tvirtualfiles;

// The entries of one listed folder, in parallel lists.
struct twebentries {
    std::vector<std::string> names;
    std::vector<int64_t> sizes; // bytes
    std::vector<int32_t> attributes;
    std::vector<double> dates; // local date-times
};

class twebserver : public tobjectex {
public:
    static constexpr int64_t leastblock = 300032;
    // A connection's block is held while it is sent: this bounds what each one takes.
    static constexpr int64_t largestblock = 262144;

    // What answers one request: the reply, and the file whose further blocks follow it.
    struct treply {
        std::string header, body;
        std::string filepath;     // empty when nothing follows the first piece
        int64_t readposition = 0; // of the next block
        int64_t readend = 0;      // the byte after the last one to send
        bool addcontentlength = true;
    };

    bool foldermode = true;
    std::string sharedfolder;       // a disk folder with its trailing "\"; empty serves nothing
    tvirtualfiles* files = nullptr; // the packed site in packed mode; owned
    int64_t blocksize = leastblock; // bytes read per reply piece
    std::string internalfolder = "/~internal.folder/";
    std::string navicon, foldericon, fileicon; // GIF data
    std::string startdate;                     // HTTP date; Last-Modified of the built-in icons

    twebserver();
    ~twebserver() override;

    // Takes over the server's request, more-data and closed hooks and sizes the blocks from its
    // listening slot.
    void install(tserverbasic& server);
    // The block size from the server's listening slot (its rate may change while it runs).
    void sizeblocks(const tserverbasic& server);
    void onrequest(tclientremote& connection, std::string& header, bool& pending, std::string& body);
    void onmoredata(tclientremote& connection, std::string& body);
    // The closed notice: nothing is held per connection that needs releasing (the end of a
    // connection's reply is kept by its object, which the server reuses).
    void onclosed(tobjectex* sender = nullptr);

    // The reply to a whole request message (the hooks' work without a connection). What
    // reply.body holds on entry only lends its buffer to the file's bytes.
    void answer(const std::string& request, treply& reply);
    // The next block of a reply into body (empty at its end or when the read fails), the
    // position advanced; the path is cleared once nothing follows. As in answer, what body
    // holds on entry is not kept.
    void nextblock(std::string& filepath, int64_t& readposition, int64_t readend, std::string& body);

    // True when the target names a folder. The folder path comes decoded, the storage path is
    // the folder's, the file the storage path of the file to serve. A target that would leave
    // the shared folder gives false and all four empty.
    bool resolvetarget(const tparseurl& url, std::string& folderpath, std::string& mask, std::string& storagepath,
                       std::string& file);
    // The listing of an existing folder (true), else the 403 page.
    bool listingpage(const std::string& folderpath, const std::string& storagepath, const std::string& mask,
                     std::string& header, std::string& body);
    std::string listingrow(const std::string& folderpath, const twebentries& entries, int index) const;
    // The path percent-encoded for a link, "/" kept.
    static std::string linkpath(const std::string& path);
    void notfoundreply(std::string& header, std::string& body);
    // 301 to the location (already encoded for a link).
    void movedreply(const std::string& location, std::string& header, std::string& body);
    static bool hasmask(const std::string& name);
    // A dot name is hidden on this platform; "." and ".." are no names of their own.
    static bool hiddenname(const std::string& name) { return name.size() > 1 && name[0] == '.' && name != ".."; }
    static bool isfolderattr(int32_t attributes);

    // Packed mode: the virtual path itself; folder mode: the shared folder joined with it.
    std::string storagepath(const std::string& path) const;
    bool fileexists(const std::string& storage) const;
    bool folderexists(const std::string& storage) const;
    bool readrange(const std::string& storage, std::string& data, double& date, int64_t maximum, int64_t& position,
                   int64_t& size, std::string& error) const;
    bool listfolder(const std::string& storagewithmask, twebentries& entries) const;

private:
    // What a path below the shared folder names, as one request found it.
    struct tprobe {
        std::string path; // without a trailing "\"
        plat::sys::pathkind kind = plat::sys::pathkind::missing;
        bool linked = false;
        // A plain file reached without links, open from the look itself: the reply's first
        // read takes it instead of opening the path again.
        std::unique_ptr<plat::sys::file> opened;
    };

    std::unordered_map<const tclientremote*, int64_t> readends_;
    // A request asks about the same few paths more than once; what it found is kept until
    // it is answered, never longer.
    mutable std::vector<tprobe> probes_;
    bool answering_ = false;
    // The shared folder's real path, and the shared folder it was found for.
    mutable std::string realroot_, realrootof_;

    const tprobe& probe(const std::string& storage) const;
    // What this request found for the path already, or nothing.
    const tprobe* known(std::string_view path) const;
    // Folder mode: the real path (links followed) lies inside the shared folder's.
    bool inside(const std::string& storage) const;
    void internalreply(const std::string& name, std::string& header, std::string& body);
    std::string servername() const;
};

// The three built-in 16 x 16 icons as base64 GIF data.
extern const char* const webnavicon;
extern const char* const webfoldericon;
extern const char* const webfileicon;

} // namespace tolvex
