/*
 * Turns one HTTP request into a header, a first piece of body and, for longer files, a path with
 * the position from which nextblock reads the rest. A target is decoded into a folder, mask and
 * file, looked up on disk or in the packed site, and then answered as a built-in image, redirect,
 * listing, file range or error page. Lookups made during one answer call are shared through
 * probes_, which may also hold the file already open. That state sits in members, so one request
 * must be finished before the next begins.
 */
#include "net/webserver/webserver.h"

#include "core/diag/swallowed.h"
#include "core/general/dates.h"
#include "core/general/folderscan.h"
#include "core/general/freeobj.h"
#include "core/general/generalroutines.h"
#include "core/general/httpresponse.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "imaging/loading/imageformats.h"
#include "net/http/httpmessage.h"
#include "net/web/html.h"
#include "net/web/virtualfiles.h"
#include "net/web/toolreply.h"
#include "net/web/wec.h"
#include "platform/sys/datetime.h"
#include "platform/sys/paths.h"
#include "toolkit/look/appearance.h"

#include <algorithm>
#include <numeric>

namespace tolvex {

// Drawn for this server: a house, a folder and a page, with colour 7 transparent.
const char* const webnavicon =
    "R0lGODlhEAAQAPIAAAAAAP///0BAQPDIQMiWIKCgoDBgyP8A/yH5BAEAAAcALAAAAAAQABAAAAOWeHd3h3d3d3h3d4d3dycod3eHd3d3eCdm"
    "gnd3d3h3d4JmZnJ4d3eHd2JmaGZyh3d3J2hmZoZmcnd4J2aGZmZmaHJ3giJmZmhmJoJydydoERGBYXJ3eHdigSESYSh3d4cnFiEoESaHd3cn"
    "aBEigWFyd3h3YoEhEmEod3eHJyIiKCIih3d3d3h3d4d3d3d4d3eHd3d3eHeXADs=";
const char* const webfoldericon =
    "R0lGODlhEAAQAPIAAAAAAP///0BAQPDIQMiWIKCgoDBgyP8A/yH5BAEAAAcALAAAAAAQABAAAAOWeHd3h3d3d3h3d4d3d3d4d3eHdyciKHJ3"
    "h3d3dygzM4Nyd3d4dyeDMzMjKCIignJCREhERIRERCQoNDODMzMzOEMihDMzMzgzM4MkQjM4MzODMzMkKDQzgzMzMzhDIoQzMzM4MzODJEIz"
    "ODMzgzMzJChERIRERERIRHKCIiIiKCIignJ3d3h3d4d3d3d4d3eHd3d3eHeXADs=";
const char* const webfileicon =
    "R0lGODlhEAAQAPIAAAAAAP///0BAQPDIQMiWIKCgoDBgyP8A/yH5BAEAAAcALAAAAAAQABAAAAOWeHcigiIicnh3d4cnEREYUXKHd3cnGBER"
    "gVVyd3h3EoERESIocneHJxERGBERgnd3JxhVVYUVIXd4dxKBERERGHJ3hydRVVhVFYJ3dycYERGBESF3eHcShVVVVRhyd4cnEREYERGCd3cn"
    "GFVVhVUhd3h3EoEREREYcneHJxERGBERgnd3JygiIoIiInd4d3eHd3d3eHeXADs=";

namespace {

// Scale of the 64-bit numbers exchanged with byterange64 and formatsize: a value of 1 travels as
// 10000. Byte counts inside this class are plain, so each crossing divides or multiplies by it.
constexpr int64_t fixed = 10000;
const std::string crlf = "\r\n";

// A file's local date as UTC with the offset in force on that date, so that a file written in
// summer keeps its hour when it is served in winter; today's offset only for a time the clock
// skipped.
double fileutc(tdates& dates, double localdate) {
    plat::sys::filetime ft = 0;
    return plat::sys::localtofiletime(localdate, ft) ? plat::sys::filetimetoutc(ft) : dates.toutc(localdate);
}

// One decoded name of a target: never ".", "..", empty, or holding a separator or a control byte.
bool decodename(const std::string& raw, std::string& name) {
    // Decoding comes before the tests, so that an encoded name is judged by what it becomes:
    // "%2e%2e" turns into ".." and "a%2Fb" into "a/b", and both are refused.
    name = urldecoded(raw);
    if (name.empty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 32 || c == '/' || c == '\\'; });
}

// The folder path decoded segment by segment; false when a segment is not a plain name.
bool decodepath(const std::string& path, std::string& decoded) {
    decoded = "/";
    // Skips the leading "/", which is already in the result. "/a%20b/c/" becomes "/a b/c/", and an
    // empty or bare "/" path gives "/". A doubled slash as in "/a//b" yields an empty segment,
    // which decodename refuses.
    size_t at = path.empty() || path[0] != '/' ? 0 : 1;
    while (at < path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        std::string name;
        if (!decodename(path.substr(at, slash - at), name)) return false;
        decoded += name + "/";
        at = slash + 1;
    }
    return true;
}

// Lines for a header responseheader has just built: it holds none of their names and ends in
// its one empty line, so they go before that line, where setheader would put them one by one
// after walking every line. A header that failed to build is empty: they are all there is.
void addtofreshheader(std::string& header, const std::string& lines) {
    // The last four bytes are the end of the final header line and the empty line. Inserting two
    // bytes before the end puts the new lines between them, so each added line must bring its own
    // line end.
    if (header.size() >= 4 && header.compare(header.size() - 4, 4, "\r\n\r\n") == 0)
        header.insert(header.size() - 2, lines);
    else
        header += lines;
}

// The extension of a path's last name.
std::string extensionof(const std::string& path) {
    // A dot counts only after the last separator: "/x/a.tar.gz" gives "gz", while "/v1.2/readme"
    // gives nothing because its dot belongs to a folder. The result comes without the dot.
    const size_t dot = path.rfind('.'), separator = lastof(path, "\\/");
    return dot == std::string::npos || (separator != std::string::npos && dot < separator) ? std::string()
                                                                                           : path.substr(dot + 1);
}

} // namespace

twebserver::twebserver() {
    try {
        // Taken once, so the built-in icons keep the same Last-Modified date for the life of the
        // object. It is set before the decoding, and so remains if that throws.
        startdate = httpnow();
        if (tio* io = getio()) {
            navicon = io->base64decode(std::string(webnavicon));
            foldericon = io->base64decode(std::string(webfoldericon));
            fileicon = io->base64decode(std::string(webfileicon));
        }
    } catch (...) {
        swallowed();
    }
}

twebserver::~twebserver() {
    // The packed site is owned here, so whoever sets files hands it over and must not free it.
    freeobj(files);
}

std::string twebserver::servername() const {
    std::string safe;
    // The name goes into a header line of each reply, so it passes through headersafe first; the
    // listing page escapes the same name for HTML instead.
    thttpmessage::headersafe(agentname, safe);
    return safe;
}

void twebserver::answer(const std::string& request, treply& reply) {
    // A buffer left in the body takes the file's bytes: its size spares a fill, its bytes go.
    std::string block = std::move(reply.body);
    reply = treply{};
    bool head = false;
    probes_.clear();
    // From here until the reply is ready, probe keeps what it finds and may leave files open. Both
    // ways out of the try block reach the reset at the end.
    answering_ = true;
    try {
        if (tpg* pg = runningpg()) pg->showactivity();
        std::string message = request, version, protocol, target, method;
        int length = static_cast<int>(message.size());
        const bool parsed = thttpmessage::splitrequestline(message, length, version, protocol, target, method, "g");
        // HEAD takes the same path as GET, so that its header describes the same resource; the
        // differences are that ranges are ignored, no file bytes are read and the body is dropped
        // at the end.
        head = sametext(method, "HEAD");
        // With nothing shared there is nothing to serve, not even the built-in images.
        const bool serving = foldermode ? !sharedfolder.empty() : files != nullptr;
        // The target is only a path, so a fixed host completes it for parseurl. The host plays no
        // further part: path, filename and query are what is used below.
        const tparseurl url = parseurl("http://localhost" + target, "", 0);
        if (!parsed || !serving) {
            notfoundreply(reply.header, reply.body);
        } else if (sametext(url.path, internalfolder)) {
            // Tested before any lookup, so a real folder at this address in the shared files is
            // hidden by the built-in images. The name is lowered because internalreply compares
            // with lower-case names.
            internalreply(lowercase(url.filename), reply.header, reply.body);
        } else {
            std::string folderpath, mask, storage, file;
            // The lookups in here fill probes_, which fileexists, inside and readrange then reuse.
            // With a mask the target is a listing request, so isfile stays false even when the
            // folder has an index.html.
            const bool folder = resolvetarget(url, folderpath, mask, storage, file);
            const bool isfile = !storage.empty() && mask.empty() && fileexists(file);
            // An empty storage path is how resolvetarget reports a refused name. The inside test
            // is for disk folders only, and runs just for what exists; a path that does not exist
            // falls through to the 404 below.
            if (storage.empty() || (foldermode && ((folder && !inside(storage)) || (isfile && !inside(file))))) {
                notfoundreply(reply.header, reply.body);
            } else if (folder && mask.empty() && !url.filename.empty()) {
                // The folder's own address ends in "/", so that its page's relative links work.
                movedreply(linkpath(folderpath) + url.query, reply.header, reply.body);
            } else if (!isfile && folder) {
                listingpage(folderpath, storage, mask, reply.header, reply.body);
            } else if (!isfile) {
                notfoundreply(reply.header, reply.body);
            } else {
                // One range at most: start and length (0 to the end); HEAD ignores it.
                int64_t start = 0, count = 0;
                const bool ranged = !head && thttpmessage::rangerequested(request, "") &&
                                    thttpmessage::byterange64(request, start, "", count);
                // byterange64 reports in ten-thousandths, so 5000000 means byte 500. A count of 0
                // still means up to the end of the file after the division.
                start /= fixed;
                count /= fixed;
                int64_t position = ranged ? start : 0;
                // HEAD asks for no bytes but still calls readrange, since the size and date for
                // the header come from it. A short range lowers the amount: for 100 bytes, 100 are
                // read rather than a whole block.
                int64_t amount = head ? 0 : blocksize;
                if (ranged && count > 0 && count < amount) amount = count;
                std::string data = std::move(block), error;
                double date = 0;
                int64_t size = 0;
                // position is passed by reference and comes back moved past the bytes read. A file
                // that cannot be read answers like a missing one.
                if (!readrange(file, data, date, amount, position, size, error)) {
                    notfoundreply(reply.header, reply.body);
                } else if (ranged && start >= size) {
                    reply.body.clear();
                    if (twec* wec = getwec()) wec->pagefor(416, reply.body);
                    httpresponseheader(reply.header, reply.body, true, 416, "", "html", httpnow(), servername());
                    tmisc::setheader(reply.header, "Content-Range: ", "bytes */" + std::to_string(size));
                } else {
                    // The last byte is inclusive and cut to the file: start 500 with count 1000 in
                    // a file of 1200 bytes gives 1199, and so a length of 700. For an empty file
                    // sent whole it is -1, which makes the length 0.
                    const int64_t last = ranged && count > 0 ? std::min(start + count, size) - 1 : size - 1;
                    const int64_t first = ranged ? start : 0;
                    // Keeps the first piece from exceeding the Content-Length announced below.
                    if (int64_t(data.size()) > last - first + 1) data.resize(size_t(last - first + 1));
                    tdates* dates = getdates();
                    const std::string modified = dates != nullptr ? dates->httpdate(false, fileutc(*dates, date)) : "";
                    std::string& header = reply.header;
                    // A folder gets here only through its index.html, hence the fixed "html"; for
                    // other files the extension selects the content type.
                    responseheader(header, "", false, true, ranged ? 206 : 200, "", folder ? "html" : extensionof(file),
                                   modified, servername());
                    std::string lines;
                    if (!ranged || last - first + 1 <= blocksize) lines = "Accept-Ranges: bytes\r\n";
                    if (ranged)
                        lines += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                 std::to_string(size) + "\r\n";
                    // The length covers the whole file or range, while the body holds only its
                    // first piece. A length counted from the body would cut a long file short, so
                    // addcontentlength is turned off.
                    lines += "Content-Length: " + std::to_string(last - first + 1) + "\r\n";
                    addtofreshheader(header, lines);
                    reply.addcontentlength = false;
                    if (!head) {
                        reply.body.swap(data);
                        // More bytes remain, so the path and position are left for nextblock. With
                        // a block of 262144 and a file of 600000, this piece ends at 262144 and
                        // readend is 600000; two more blocks of 262144 and 75712 bytes follow.
                        if (position <= last) {
                            reply.filepath = file;
                            reply.readposition = position;
                            reply.readend = last + 1;
                        }
                    }
                }
            }
        }
        // Error pages and listings were built in full so that their header could be made from
        // them; HEAD sends just that header.
        if (head) reply.body.clear();
    } catch (...) {
        swallowed();
        // Drops whatever was half built, including a file path, so no further block is read for a
        // failed reply.
        reply = treply{};
    }
    answering_ = false;
    // Destroying the entries closes the files they still hold open, such as an index.html that was
    // looked up but not sent.
    probes_.clear();
}

void twebserver::nextblock(std::string& filepath, int64_t& readposition, int64_t readend, std::string& body) {
    // body may come holding a spent block: its size serves the read, its bytes never go out.
    try {
        if (filepath.empty()) {
            body.clear();
            return;
        }
        // The last block is cut to what is left. A caller that knows no end passes 0, which makes
        // the amount zero or negative and ends the reply without a read.
        const int64_t amount = std::min(blocksize, readend - readposition);
        std::string error;
        double date = 0;
        int64_t size = 0;
        // A failed read, a file that shrank or the range's end all end the reply here.
        if (amount <= 0 || !readrange(filepath, body, date, amount, readposition, size, error)) body.clear();
        // The path is the sign that more follows, so it is cleared together with the last block
        // and not one call later. At position 600000 of 600000 the final bytes are still in body.
        if (body.empty() || readposition >= readend) filepath.clear();
    } catch (...) {
        swallowed();
        body.clear();
        filepath.clear();
    }
}

bool twebserver::resolvetarget(const tparseurl& url, std::string& folderpath, std::string& mask,
                               std::string& storagepath, std::string& file) {
    folderpath.clear();
    mask.clear();
    storagepath.clear();
    file.clear();
    try {
        std::string path, name;
        // Returning here leaves all four results empty, which answer takes as a refusal. This
        // differs from a false return further down, where the storage path is set and the file may
        // exist.
        if (!decodepath(url.path, path) || (!url.filename.empty() && !decodename(url.filename, name))) return false;
        // Hidden files and folders (".ssh", ".git") stay private: they answer as missing.
        if (hiddenname(name) || path.find("/.") != std::string::npos) return false;
        bool folder = false;
        if (hasmask(name)) {
            mask = name;
            folderpath = path;
            // The parameter storagepath hides the method of that name, so the method needs this->
            // throughout this function.
            folder = folderexists(this->storagepath(folderpath));
        } else {
            // The name is tried as a folder first: "/docs" is looked up as "/docs/". If that is no
            // folder, folderpath goes back to the parent and the name is taken as a file there.
            folderpath = name.empty() ? path : path + name + "/";
            folder = folderexists(this->storagepath(folderpath));
            if (!folder) folderpath = path;
        }
        storagepath = this->storagepath(folderpath);
        // A mask needs an existing folder. The file stays empty then, and answer gives a 404
        // because neither a folder nor a file was found.
        if (!folder && !mask.empty()) return false;
        // The file's existence is not checked here; for a folder, answer decides by it between the
        // index page and a listing.
        file = storagepath + (folder ? std::string("index.html") : name);
        return folder;
    } catch (...) {
        swallowed();
        folderpath.clear();
        mask.clear();
        storagepath.clear();
        file.clear();
        return false;
    }
}

bool twebserver::listingpage(const std::string& folderpath, const std::string& storagepath, const std::string& mask,
                             std::string& header, std::string& body) {
    header.clear();
    body.clear();
    try {
        twebentries entries;
        // An empty mask lists everything. A folder that is gone or cannot be read gives the 403
        // page with a false return, and header and body are then ready to send.
        if (!folderexists(storagepath) || !listfolder(storagepath + (mask.empty() ? "*" : mask), entries)) {
            if (twec* wec = getwec()) wec->pagefor(403, body);
            httpresponseheader(header, body, true, 403, "", "html", httpnow(), servername());
            return false;
        }
        // Sorting index lists leaves the parallel lists of entries untouched, so names, sizes,
        // attributes and dates stay matched.
        std::vector<int> folders, plainfiles;
        for (int i = 0; i < int(entries.names.size()); ++i) {
            const std::string& name = entries.names[size_t(i)];
            // hiddenname lets "." and ".." through, so the listing drops them here.
            if (!isfolderattr(entries.attributes[size_t(i)]))
                plainfiles.push_back(i);
            else if (name != "." && name != "..")
                folders.push_back(i);
        }
        auto byname = [&](int a, int b) {
            // Names are ordered without regard to case, and names equal that way by their exact
            // bytes. "Readme" and "readme" therefore keep a fixed order from one request to the
            // next.
            const std::string x = lowercase(entries.names[size_t(a)]), y = lowercase(entries.names[size_t(b)]);
            return x != y ? x < y : entries.names[size_t(a)] < entries.names[size_t(b)];
        };
        std::sort(folders.begin(), folders.end(), byname);
        std::sort(plainfiles.begin(), plainfiles.end(), byname);

        const std::string title = htmlescaped(apptitle);
        const colorset& c = standardcolors;
        std::string& page = body;
        page = "<html>" + crlf + "<head>" + crlf;
        page += "<title>" + title + (folderpath.size() > 1 ? " - " + htmlescaped(folderpath) : "") + "</title>" + crlf;
        page += "<link rel=\"shortcut icon\" href=\"" + internalfolder + "favicon.ico\">" + crlf;
        page += "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">" + crlf;
        page += "<meta name=\"generator\" content=\"" + attributeescaped(agentname) + " - Orvel Vavuzeruvuz\">" + crlf;
        page += c.styletext + crlf;
        page += "</head>" + crlf;
        page += "<body wordwrap=false background=\"" + internalfolder + "background.gif\" bgcolor=" + c.backgroundhex +
                " text=" + c.fonthex + " link=" + c.linkhex + " vlink=" + c.visitedhex + " alink=" + c.activehex + ">" +
                crlf;
        page += "<center>" + crlf;
        page += "<font size=+2><img src=\"" + internalfolder + "favicon.gif\" width=32 height=32> " + title +
                "</font>" + crlf;
        page += "<hr width=50%>" + crlf + "</center>" + crlf + "<br>" + crlf;
        page += "<img src=\"" + internalfolder + "nav.gif\" width=16 height=16> <a href=\"/\">" +
                captiontext("home folder") + "/</a>";
        // Builds one link per folder level, each reaching from the root to that level. For "/a/b/"
        // the first pass links "/a/" with the text "a", the second "/a/b/" with the text "b"; for
        // "/" the search finds nothing and no link is added.
        for (size_t slash = folderpath.find('/', 1), from = 1; slash != std::string::npos;
             from = slash + 1, slash = folderpath.find('/', slash + 1))
            page += "<a href=\"" + linkpath(folderpath.substr(0, slash + 1)) + "\">" +
                    htmlescaped(folderpath.substr(from, slash - from)) + "/</a>";
        page += "<br>" + crlf;
        for (int i : folders)
            page += listingrow(folderpath, entries, i) + crlf;
        for (int i : plainfiles)
            page += listingrow(folderpath, entries, i) + crlf;
        page += "<hr>" + crlf + webfooter;
        // The header is made last because it is built from the finished page.
        httpresponseheader(header, body, true, 200, "", "html", httpnow(), servername());
        return true;
    } catch (...) {
        swallowed();
        header.clear();
        body.clear();
        return false;
    }
}

std::string twebserver::listingrow(const std::string& folderpath, const twebentries& entries, int index) const {
    try {
        if (index < 0 || index >= int(entries.names.size())) return {};
        const size_t i = size_t(index);
        const std::string& name = entries.names[i];
        const bool folder = isfolderattr(entries.attributes[i]);
        // A folder's link ends in "/", which spares the client the redirect that answer gives to a
        // folder address without it. The name is percent-encoded in the address and HTML-escaped
        // in the text, as the two places need different rules.
        std::string row = "<b><a href=\"" + linkpath(folderpath + name + (folder ? "/" : "")) + "\"><img src=\"" +
                          internalfolder + (folder ? "folder.gif" : "file.gif") + "\" width=16 height=16 border=0> " +
                          htmlescaped(name) + "</a></b><font size=-1> - ";
        // formatsize takes ten-thousandths, so 1500 bytes go in as 15000000. Folders show no size.
        if (!folder) row += tmisc::formatsize(entries.sizes[i] * fixed, true) + ", ";
        tdates* dates = getdates();
        std::string when = dates != nullptr ? dates->datetimeshort(false, entries.dates[i]) : std::string();
        when.erase(std::remove(when.begin(), when.end(), '-'), when.end());
        return row + when + "</font><br>";
    } catch (...) {
        swallowed();
        return {};
    }
}

std::string twebserver::linkpath(const std::string& path) {
    return urlencodedkeep(path, true);
}

void twebserver::movedreply(const std::string& location, std::string& header, std::string& body) {
    header.clear();
    body.clear();
    try {
        // The header must exist before the Location line can be set in it.
        httpresponseheader(header, body, true, 301, "", "html", httpnow(), servername());
        tmisc::setheader(header, "Location: ", location);
    } catch (...) {
        swallowed();
        header.clear();
    }
}

void twebserver::notfoundreply(std::string& header, std::string& body) {
    header.clear();
    body.clear();
    try {
        // Without the page service the body stays empty, but the 404 header is still built.
        if (twec* wec = getwec()) wec->pagefor(404, body);
        httpresponseheader(header, body, true, 404, "", "html", httpnow(), servername());
    } catch (...) {
        swallowed();
        header.clear();
        body.clear();
    }
}

bool twebserver::hasmask(const std::string& name) {
    // Only "*" makes a mask; a decoded "?" is treated as part of an ordinary name.
    return name.find('*') != std::string::npos;
}

bool twebserver::isfolderattr(int32_t attributes) {
    // Tests one bit, since others may be set beside it: 17 counts as a folder, 1 does not.
    return (attributes & 16) != 0;
}

void twebserver::internalreply(const std::string& name, std::string& header, std::string& body) {
    header.clear();
    body.clear();
    thtml* html = gethtml();
    // These images come from the HTML service. When it is absent, their names match no icon below
    // and end in a 404.
    if (html != nullptr && (name == "favicon.ico" || name == "favicon.gif"))
        return html->iconreply(extensionof(name), header, body);
    if (html != nullptr && name == "background.gif") return html->backgroundreply(header, body);
    const std::string* icon = name == "nav.gif"      ? &navicon
                              : name == "folder.gif" ? &foldericon
                              : name == "file.gif"   ? &fileicon
                                                     : nullptr;
    std::string format;
    uint8_t binary = 1, picturea = 1, pictureb = 1;
    // The content type comes from the icon's own bytes, not from its name. An unknown name leaves
    // the pointer null, which must be tested before it is followed.
    if (icon == nullptr || !imageformatof(*icon, format, binary, picturea, pictureb))
        return notfoundreply(header, body);
    body = *icon;
    httpresponseheader(header, body, true, 200, "", format, startdate, servername());
}

std::string twebserver::storagepath(const std::string& path) const {
    if (!foldermode) return path;
    // The leading "/" is left out because the shared folder supplies the separator. "D:\site" with
    // "/docs/a/" gives "D:\site\docs\a\".
    const size_t skip = path.size() > 0 && path[0] == '/' ? 1 : 0;
    const bool slash = !sharedfolder.empty() && sharedfolder.back() != '\\';
    // Built in one buffer: every request asks for two of these.
    std::string storage;
    storage.reserve(sharedfolder.size() + 1 + path.size() - skip);
    storage.append(sharedfolder);
    if (slash) storage += '\\';
    // Only the part after this point has its slashes turned, so the shared folder stays as
    // configured.
    const size_t rest = storage.size();
    storage.append(path, skip, std::string::npos);
    std::replace(storage.begin() + ptrdiff_t(rest), storage.end(), '/', '\\');
    return storage;
}

bool twebserver::fileexists(const std::string& storage) const {
    if (!foldermode) return files != nullptr && files->fileexists(storage);
    return probe(storage).kind == plat::sys::pathkind::file;
}

bool twebserver::folderexists(const std::string& storage) const {
    if (!foldermode) return files != nullptr && files->folderexists(storage);
    return probe(storage).kind == plat::sys::pathkind::folder;
}

const twebserver::tprobe* twebserver::known(std::string_view path) const {
    // Outside a request nothing is reused, because the disk may have changed since. The comparison
    // is exact, so the path must come without a trailing backslash, as probe stores it.
    if (answering_)
        for (const tprobe& found : probes_)
            if (found.path == path) return &found;
    return nullptr;
}

const twebserver::tprobe& twebserver::probe(const std::string& storage) const {
    std::string_view trimmed = storage;
    // Folder and file spellings of a path share one entry this way: the look for folder "a.txt\"
    // also answers the later question about file "a.txt". Three characters are kept so that "D:\"
    // does not lose its backslash.
    while (trimmed.size() > 3 && trimmed.back() == '\\')
        trimmed.remove_suffix(1);
    if (const tprobe* found = known(trimmed)) return *found;
    std::string path(trimmed);
    // Clearing at eight entries limits the files held open. It also ends earlier results, as can
    // the push_back below, so a returned reference must be used before the next probe.
    if (!answering_ || probes_.size() >= 8) probes_.clear();
    tprobe found;
    // Only a request's own looks open files: they are closed when it is answered.
    if (answering_) found.opened = std::make_unique<plat::sys::file>();
    found.kind = plat::sys::kindbelow(sharedfolder, path, found.linked, found.opened.get());
    // Keeps the rule that a non-null opened is a file ready to read, which readrange relies on.
    if (found.opened != nullptr && !found.opened->isopen()) found.opened.reset();
    found.path = std::move(path);
    probes_.push_back(std::move(found));
    return probes_.back();
}

bool twebserver::readrange(const std::string& storage, std::string& data, double& date, int64_t maximum,
                           int64_t& position, int64_t& size, std::string& error) const {
    tio* io = getio();
    // In folder mode data keeps its old bytes on purpose, as a buffer for the read; in the other
    // cases it is emptied, so a spent block cannot be taken for file content.
    if (!foldermode || io == nullptr) data.clear();
    if (!foldermode) {
        if (files == nullptr) return false;
        return files->readrange(storage, data, date, maximum, position, size, error);
    }
    if (io == nullptr) return false;
    // A socket handler must not run the event loop from inside a file read.
    const bool quiet = io->quiet;
    io->quiet = true;
    // A reply's read leaves no share mark: one lock call per open, not two.
    const tprobe* found = known(storage);
    // The first piece can use the file opened by the lookup. Later blocks are read outside a
    // request, where known returns nothing, and so open the file by its path.
    const bool done =
        found != nullptr && found->opened != nullptr
            ? io->loadfilepart(*found->opened, data, error, size, position, maximum, date)
            : io->loadfilepart(storage, data, error, size, position, maximum, date, plat::sys::sharemode::unmarked);
    io->quiet = quiet;
    return done;
}

bool twebserver::listfolder(const std::string& storagewithmask, twebentries& entries) const {
    entries = twebentries{};
    try {
        if (!foldermode) {
            tvirtuallisting listing;
            if (files == nullptr || !files->listfolder(storagewithmask, listing)) return false;
            for (size_t i = 0; i < listing.names.size(); ++i) {
                // resolvetarget refuses hidden names, so listing them would give links that answer
                // 404.
                if (hiddenname(listing.names[i])) continue;
                entries.names.push_back(listing.names[i]);
                // A list shorter than names is filled with 0. All four must end up the same
                // length, because listingrow checks its index against names alone.
                entries.sizes.push_back(i < listing.sizes.size() ? int64_t(listing.sizes[i]) : 0);
                entries.attributes.push_back(i < listing.attributes.size() ? listing.attributes[i] : 0);
                entries.dates.push_back(i < listing.dates.size() ? listing.dates[i] : 0);
            }
            return true;
        }
        std::vector<std::string> names, paths;
        std::vector<int32_t> sizes, attributes;
        std::vector<double> dates;
        if (!scanfolder(storagewithmask, "", 1, &names, &paths, &sizes, nullptr, &attributes, &dates)) return false;
        for (size_t i = 0; i < names.size(); ++i) {
            if (hiddenname(names[i])) continue;
            entries.names.push_back(names[i]);
            entries.attributes.push_back(i < attributes.size() ? attributes[i] : 0);
            entries.dates.push_back(i < dates.size() ? dates[i] : 0);
            // The scan's sizes stop at 31 bits; larger files are asked again.
            entries.sizes.push_back(i >= sizes.size() ? 0 : sizes[i] == INT32_MAX ? sizeoffile(paths[i]) : sizes[i]);
        }
        return true;
    } catch (...) {
        swallowed();
        // Entries gathered before the failure are dropped, so a partial listing is not mistaken
        // for a full one.
        entries = twebentries{};
        return false;
    }
}

bool twebserver::inside(const std::string& storage) const {
    // Plain names below the shared folder with no link among them cannot lead out of it.
    if (!probe(storage).linked) return true;
    const std::string real = plat::sys::resolvedpath(storage);
    // A path whose links cannot be resolved counts as outside.
    if (real.empty()) return false;
    const std::string root = plat::sys::withbackslash(sharedfolder);
    for (int look = 0; look < 2; ++look) {
        // The folder may have moved since its real path was found: a refusal looks again.
        if (look > 0 || realrootof_ != root) {
            // Resolved again only when the shared folder setting changed or the first comparison
            // failed, so the usual linked request uses the stored result.
            realroot_ = plat::sys::resolvedpath(root);
            realrootof_ = root;
        }
        // An empty real root would match the start of any path, so it is ruled out before the
        // comparison.
        if (!realroot_.empty() && real.compare(0, realroot_.size(), realroot_) == 0) return true;
    }
    return false;
}

} // namespace tolvex
