/*
 * Sends requests to the web server through the fixture's get and checks status, header fields and
 * body, first on a shared folder and later on packed files. A reply holds its first block in the
 * body; while its file path is set, nextblock fetches the rest from the read position on, and
 * whole returns the joined bytes. Tests change fields of the shared server object, such as block
 * size or folder, before the request that depends on them, so the order of these lines matters.
 * One test calls the small path and listing routines directly, without the fixture.
 */
#include "tests/net/webserver/webserverfixture.h"

#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/startup/programvalues.h"
#include "imaging/codecs/gif.h"
#include "platform/gfx/bitmap.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <regex>
#include <tuple>

namespace tolvex::testing {
namespace {

// The entry names of a listing page, in the order the rows stand.
std::vector<std::string> rownames(const std::string& page) {
    std::vector<std::string> names;
    // The match is tied to the row markup: the end of the icon tag, a blank, then the shortest
    // text up to the closing tags. Names are returned as written in the page, so "&" still reads
    // "&amp;".
    const std::regex row("border=0> (.*?)</a></b>");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), row); it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1]);
    return names;
}

TEST_F(webservertest, RangesGiveTheirStatusAndBytes) {
    const std::string data = thousandbytes();
    // The last two numbers cut the expected bytes out of the file: "bytes=990-1009" is clipped to
    // the end and gives 10 bytes from 990. Of several ranges the first is answered, a suffix or
    // reversed range is ignored with a 200, and a start at or past 1000 gives 416.
    struct row {
        std::string range;
        int status;
        std::string contentrange, length;
        size_t from, count;
    } rows[] = {
        {"", 200, "<none>", "1000", 0, 1000},
        {"bytes=100-", 206, "bytes 100-999/1000", "900", 100, 900},
        {"bytes=0-9", 206, "bytes 0-9/1000", "10", 0, 10},
        {"bytes=990-1009", 206, "bytes 990-999/1000", "10", 990, 10},
        {"bytes=999-", 206, "bytes 999-999/1000", "1", 999, 1},
        {"bytes=0-9,20-29", 206, "bytes 0-9/1000", "10", 0, 10},
        {"bytes=-500", 200, "<none>", "1000", 0, 1000},
        {"bytes=9-0", 200, "<none>", "1000", 0, 1000},
        {"bytes=2000-", 416, "bytes */1000", "", 0, 0},
        {"bytes=1000-1005", 416, "bytes */1000", "", 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.range);
        const twebserver::treply reply = get("/a.bin", r.range.empty() ? "" : "Range: " + r.range + "\r\n");
        EXPECT_EQ(status(reply), r.status);
        EXPECT_EQ(field(reply, "content-range: "), r.contentrange);
        // A refused range is answered with an error page, so its length is that of the page and
        // the byte columns of the table do not apply.
        if (r.status == 416) {
            EXPECT_NE(reply.body.find("416 Requested Range Not Satisfiable"), std::string::npos);
            EXPECT_EQ(field(reply, "content-length: "), std::to_string(reply.body.size()));
            continue;
        }
        EXPECT_EQ(field(reply, "content-length: "), r.length);
        EXPECT_EQ(field(reply, "accept-ranges: "), "bytes");
        EXPECT_EQ(field(reply, "content-type: "), "application/octet-stream");
        // The header already states the length, so nobody may add it a second time.
        EXPECT_FALSE(reply.addcontentlength);
        EXPECT_EQ(whole(reply), data.substr(r.from, r.count));
    }
    // The 16 characters reach just past "OK" into the line break, which proves that nothing
    // follows the reason text.
    EXPECT_EQ(get("/a.bin").header.substr(0, 16), "HTTP/1.0 200 OK\r");
    EXPECT_EQ(get("/a.bin", "Range: bytes=0-9\r\n").header.substr(0, 30), "HTTP/1.0 206 Partial Content\r\n");
    // HTTP allows no blank after the colon.
    EXPECT_EQ(field(get("/a.bin", "Range:bytes=0-9\r\n"), "content-range: "), "bytes 0-9/1000");
    // The lines keep their order, and the header its one empty line at the end.
    auto names = [](const std::string& header) {
        std::string out;
        // The walk starts behind the status line and stops at the empty line. The digit added at
        // the end is 1 when the first empty line is also the end of the header, and 0 when
        // anything follows it.
        for (size_t at = header.find("\r\n") + 2; at < header.size() && header.compare(at, 2, "\r\n") != 0;) {
            out += header.substr(at, header.find(':', at) - at) + " ";
            at = header.find("\r\n", at) + 2;
        }
        return out + std::to_string(header.find("\r\n\r\n") + 4 == header.size());
    };
    const std::string common = "Date Last-Modified Server Content-Type Expires Cache-Control Pragma Connection ";
    EXPECT_EQ(names(get("/a.bin").header), common + "Accept-Ranges Content-Length 1");
    EXPECT_EQ(names(get("/a.bin", "Range: bytes=0-9\r\n").header),
              common + "Accept-Ranges Content-Range Content-Length 1");
}

// Last-Modified keeps a file's own hour in a zone with summer time, whatever today's offset.
TEST_F(webservertest, LastModifiedUsesTheOffsetOfTheFilesOwnDate) {
    const char* old = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer from getenv. The pointer
    // itself is afterwards just tested for null, to tell an unset variable from an empty one.
    const std::string kept = old != nullptr ? old : "";
    setenv("TZ", "Europe/Berlin", 1);
    // The C library takes over the new zone here; without the call local times could still follow
    // the old one.
    tzset();
    // Both moments are 12:00 UTC, but 13:00 in Berlin in winter and 14:00 in summer. Applying one
    // offset to both would put one of them an hour off.
    struct row {
        const char* name;
        time_t utc;
        const char* expected;
    } rows[] = {
        {"winter.txt", 1767268800, "Thu, 01 Jan 2026 12:00:00 GMT"},
        {"summer.txt", 1782907200, "Wed, 01 Jul 2026 12:00:00 GMT"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        write(std::string("share/") + r.name, "x");
        // The second entry is the modification time, the one Last-Modified reports; the first is
        // the access time.
        const struct timespec times[2] = {{r.utc, 0}, {r.utc, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (native + "/share/" + r.name).c_str(), times, 0), 0);
        EXPECT_EQ(field(get(std::string("/") + r.name), "last-modified: "), r.expected);
    }
    // A variable that was unset before is removed again, since an empty TZ does not mean the same
    // as none.
    if (old != nullptr)
        setenv("TZ", kept.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(webservertest, LongRepliesGoInBlocksUpToTheirLastByte) {
    const std::string data = thousandbytes();
    // With this block size the 400 bytes of the range need four blocks, the first of which comes
    // with the reply.
    server.blocksize = 100;
    twebserver::treply reply = get("/a.bin", "Range: bytes=50-449\r\n");
    EXPECT_EQ(status(reply), 206);
    EXPECT_EQ(field(reply, "content-range: "), "bytes 50-449/1000");
    EXPECT_EQ(field(reply, "content-length: "), "400");
    // A range longer than a block does not promise ranges.
    EXPECT_EQ(field(reply, "accept-ranges: "), "<none>");
    EXPECT_EQ(reply.body, data.substr(50, 100));
    // The position names the next byte to read: 50 + 100 = 150.
    EXPECT_EQ(reply.readposition, 150);
    EXPECT_EQ(whole(reply), data.substr(50, 400));

    reply = get("/a.bin");
    std::string body = reply.body, block;
    // Counting starts at one because the body of the reply is the first block. The server empties
    // the path after the last one, which ends the loop after nine more calls.
    int blocks = 1;
    while (!reply.filepath.empty()) {
        server.nextblock(reply.filepath, reply.readposition, reply.readend, block);
        EXPECT_LE(block.size(), 100u);
        body += block;
        ++blocks;
    }
    EXPECT_EQ(body, data);
    EXPECT_EQ(blocks, 10);

    // A file removed between two blocks ends the reply where the read failed.
    reply = get("/a.bin");
    std::filesystem::remove(native + "/share/a.bin");
    // The failed read must clear both the block and the path, as a caller looping on the path
    // would otherwise never finish.
    server.nextblock(reply.filepath, reply.readposition, reply.readend, block);
    EXPECT_EQ(block, "");
    EXPECT_EQ(reply.filepath, "");
}

TEST_F(webservertest, HeadRequestsGetTheFullHeaderWithoutABody) {
    // A HEAD request ignores the range and describes the whole file: 200 and 1000 bytes, not 206
    // and 10.
    twebserver::treply reply = get("/a.bin", "Range: bytes=0-9\r\n", "HEAD");
    EXPECT_EQ(status(reply), 200);
    EXPECT_EQ(field(reply, "content-length: "), "1000");
    EXPECT_EQ(field(reply, "content-range: "), "<none>");
    EXPECT_EQ(reply.body, "");
    EXPECT_EQ(reply.filepath, "");
    // The method is recognised in lower case too. The listing is still measured, so its length is
    // not 0 although no body is sent.
    reply = get("/docs/", "", "head");
    EXPECT_EQ(status(reply), 200);
    EXPECT_EQ(field(reply, "content-type: "), "text/html");
    EXPECT_NE(field(reply, "content-length: "), "0");
    EXPECT_EQ(reply.body, "");
    reply = get("/nothing.txt", "", "HEAD");
    EXPECT_EQ(status(reply), 404);
    EXPECT_EQ(reply.body, "");
    // Any other method is answered like GET.
    EXPECT_EQ(get("/site/", "", "POST").body, "<p>home</p>");
}

TEST_F(webservertest, FoldersServeTheirIndexOrAListing) {
    twebserver::treply reply = get("/site/");
    EXPECT_EQ(status(reply), 200);
    EXPECT_EQ(field(reply, "content-type: "), "text/html");
    EXPECT_EQ(reply.body, "<p>home</p>");
    // A folder named without its trailing "/" moves there, so that its page's relative links
    // resolve inside it.
    for (const auto& [target, location] : std::vector<std::pair<std::string, std::string>>{
             {"/site", "/site/"}, {"/docs/sub?x=1", "/docs/sub/?x=1"}, {"/sp%20ace", "<none>"}}) {
        // The query stays behind the added slash. The third target names no folder, so it gets no
        // Location line at all.
        reply = get(target);
        EXPECT_EQ(field(reply, "location: "), location) << target;
    }
    EXPECT_EQ(status(get("/site")), 301);
    // The listing says how its names are written.
    EXPECT_NE(get("/").body.find("charset=utf-8"), std::string::npos);

    reply = get("/");
    EXPECT_EQ(status(reply), 200);
    EXPECT_EQ(field(reply, "cache-control: "), "no-cache, must-revalidate");
    // Folders come before files, each group in order of name. The links "leak.txt" and "out" are
    // listed here even though a request for them is answered with 404.
    EXPECT_EQ(rownames(reply.body),
              (std::vector<std::string>{"docs", "out", "pics", "site", "&lt;i&gt;x&amp;&quot;y&quot;.txt", "a+b.txt",
                                        "a.bin", "leak.txt", "sp ace.txt"}));
    // A folder's link ends in a slash, which saves the browser the redirect.
    EXPECT_NE(reply.body.find("<a href=\"/docs/\"><img src=\"/~internal.folder/folder.gif\" width=16 height=16 "
                              "border=0> docs</a></b><font size=-1> - "),
              std::string::npos);
    EXPECT_NE(reply.body.find("<b><a href=\"/a.bin\"><img src=\"/~internal.folder/file.gif\" width=16 height=16 "
                              "border=0> a.bin</a></b><font size=-1> - 1.0 KB, "),
              std::string::npos);
    // Names become neither markup nor broken links.
    EXPECT_EQ(reply.body.find("<i>"), std::string::npos);
    EXPECT_NE(reply.body.find("href=\"/%3Ci%3Ex%26%22y%22.txt\""), std::string::npos);
    // A blank is written as "+" in links, so a real plus sign has to become "%2B" to stay
    // distinct. The three requests below send such links back and must reach the same files.
    EXPECT_NE(reply.body.find("href=\"/sp+ace.txt\""), std::string::npos);
    EXPECT_NE(reply.body.find("href=\"/a%2Bb.txt\""), std::string::npos);
    EXPECT_EQ(get("/a%2Bb.txt").body, "plus");
    EXPECT_EQ(get("/sp+ace.txt").body, "blank");
    EXPECT_EQ(get("/%3Ci%3Ex%26%22y%22.txt").body, "odd");

    reply = get("/docs/sub/");
    EXPECT_NE(reply.body.find("<title>" + htmlescaped(apptitle) + " - /docs/sub/</title>"), std::string::npos);
    // Each part of the path links to its own prefix, so every level above the current folder can
    // be reached.
    EXPECT_NE(reply.body.find("<a href=\"/\">Home Folder/</a><a href=\"/docs/\">docs/</a><a href=\"/docs/sub/\">sub/"
                              "</a><br>\r\n"),
              std::string::npos);
}

TEST_F(webservertest, AFolderThatCannotBeReadIsForbidden) {
    // The superuser is not held back by folder permissions, so the case cannot arise there.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    std::filesystem::create_directories(native + "/share/closed");
    std::filesystem::permissions(native + "/share/closed", std::filesystem::perms::none);
    const twebserver::treply reply = get("/closed/");
    // The rights are given back before the check, so the folder does not stay closed whatever the
    // outcome.
    std::filesystem::permissions(native + "/share/closed", std::filesystem::perms::owner_all);
    EXPECT_EQ(status(reply), 403);
}

TEST_F(webservertest, MasksListOnlyWhatTheyMatch) {
    twebserver::treply reply = get("/pics/*.gif");
    EXPECT_EQ(status(reply), 200);
    // The mask ignores letter case, so "*.gif" also finds "y.GIF". A mask in a missing folder
    // gives 404, not an empty listing.
    EXPECT_EQ(rownames(reply.body), (std::vector<std::string>{"x.gif", "y.GIF"}));
    EXPECT_EQ(status(get("/nothere/*.gif")), 404);
    EXPECT_EQ(status(get("/docs/*")), 200);
    EXPECT_EQ(rownames(get("/docs/*").body), (std::vector<std::string>{"sub", "d.txt"}));
}

TEST_F(webservertest, MissingFilesAndFoldersGetTheNotFoundPage) {
    // Besides missing names this covers a file addressed as a folder, with a slash behind it or a
    // further name below it.
    for (const std::string target : {"/nothing.txt", "/docs/none/", "/docs/d.txt/", "/pics/x.gif/y"}) {
        const twebserver::treply reply = get(target);
        EXPECT_EQ(status(reply), 404) << target;
        EXPECT_NE(reply.body.find("404 Not Found"), std::string::npos) << target;
    }
    // Without a shared folder nothing is served, not even the built-in images, which do not come
    // from it.
    server.sharedfolder.clear();
    EXPECT_EQ(status(get("/a.bin")), 404);
    EXPECT_EQ(status(get("/~internal.folder/nav.gif")), 404);
}

// Targets that try to leave the shared folder, sent as they stand.
const char* const escapes[] = {
    "/../secret.txt",
    "/%2e%2e/%2e%2e/secret.txt",
    "/%2e%2e/secret.txt",
    "/docs/..%2f..%2fsecret.txt",
    "/a/..%2f..%2fsecret.txt",
    "/x%00.html",
    "/a.bin%00.html",
    "/..%5csecret.txt",
    "/docs/%2e%2e%5c%2e%2e%5csecret.txt",
    "/%2e%2e/",
    "/docs/%2e%2e",
    "/%01/",
    "/..",
    "/docs/%2F..%2F..%2Fsecret.txt",
};

TEST_F(webservertest, TargetsThatLeaveTheFolderAreNotFound) {
    // Several targets become dangerous only once decoded: "%2e%2e" is "..", "%2f" a slash and
    // "%5c" a backslash. Thus "/docs/..%2f..%2fsecret.txt" reads "/docs/../../secret.txt", one
    // level above the share. Others carry a zero or control character.
    for (const char* target : escapes) {
        const twebserver::treply reply = get(target);
        EXPECT_EQ(status(reply), 404) << target;
        // The search runs over the joined blocks, so the marker would be noticed in a later block
        // as well.
        EXPECT_EQ(whole(reply).find(marker), std::string::npos) << target;
    }
    // Links inside the folder to a file or a folder outside.
    for (const std::string target : {"/leak.txt", "/out/secret.txt", "/out/", "/out", "/out/*.txt"}) {
        const twebserver::treply reply = get(target);
        EXPECT_EQ(status(reply), 404) << target;
        EXPECT_EQ(whole(reply).find(marker), std::string::npos) << target;
    }
}

TEST_F(webservertest, LinksThatStayInsideAreServed) {
    // The link texts are relative and resolve from the folder that holds the link, so both stay
    // within the share.
    std::filesystem::create_symlink("docs/d.txt", native + "/share/inner.txt");
    std::filesystem::create_symlink("docs", native + "/share/via");
    for (const auto& [target, code, body] :
         std::vector<std::tuple<std::string, int, std::string>>{{"/inner.txt", 200, "d"},
                                                                {"/via/d.txt", 200, "d"},
                                                                {"/via/sub/e.txt", 200, "e"},
                                                                {"/leak.txt", 404, ""}}) {
        const twebserver::treply reply = get(target);
        EXPECT_EQ(status(reply), code) << target;
        if (code == 200) {
            EXPECT_EQ(whole(reply), body) << target;
        }
    }
    EXPECT_EQ(status(get("/via/")), 200);

    // Shared through a link that is later pointed at another folder: the folder's real path
    // is looked up again rather than refusing the new folder's own links.
    write("other/o.txt", "o");
    std::filesystem::create_symlink("o.txt", native + "/other/inner.txt");
    std::filesystem::create_symlink("share", native + "/alias");
    // The alias still points at the first folder here. The requests that follow must come before
    // it is changed, so that the server has already worked with the old real path.
    server.sharedfolder = plat::sys::systempath(native + "/alias/");
    EXPECT_EQ(whole(get("/inner.txt")), "d");
    EXPECT_EQ(status(get("/leak.txt")), 404);
    std::filesystem::remove(native + "/alias");
    std::filesystem::create_symlink("other", native + "/alias");
    const twebserver::treply moved = get("/inner.txt");
    EXPECT_EQ(status(moved), 200);
    // The same request now gives "o" instead of "d", and a file that exists just in the first
    // folder is no longer found.
    EXPECT_EQ(whole(moved), "o");
    EXPECT_EQ(status(get("/docs/d.txt")), 404);
}

TEST_F(webservertest, APackedSiteAnswersTheSameWay) {
    packsite();
    const std::string data = thousandbytes();
    EXPECT_EQ(get("/site/").body, "<p>home</p>");
    EXPECT_EQ(get("/site").body, "");
    EXPECT_EQ(field(get("/site"), "location: "), "/site/");
    // The same rows as from the folder, but without "out" and "leak.txt", the two links that lead
    // outside.
    EXPECT_EQ(rownames(get("/").body),
              (std::vector<std::string>{"docs", "pics", "site", "&lt;i&gt;x&amp;&quot;y&quot;.txt", "a+b.txt", "a.bin",
                                        "sp ace.txt"}));
    EXPECT_EQ(rownames(get("/pics/*.gif").body), (std::vector<std::string>{"x.gif", "y.GIF"}));
    twebserver::treply reply = get("/a.bin", "Range: bytes=990-1009\r\n");
    EXPECT_EQ(status(reply), 206);
    EXPECT_EQ(field(reply, "content-range: "), "bytes 990-999/1000");
    EXPECT_EQ(whole(reply), data.substr(990));
    EXPECT_EQ(status(get("/a.bin", "Range: bytes=2000-\r\n")), 416);
    // The 1000 bytes now take four blocks, 300 three times and then 100, so reading in blocks is
    // covered for packed content too.
    server.blocksize = 300;
    EXPECT_EQ(whole(get("/a.bin")), data);
    EXPECT_EQ(status(get("/nothere/*.gif")), 404);
    for (const char* target : escapes)
        EXPECT_EQ(status(get(target)), 404) << target;
}

TEST_F(webservertest, TheInternalFolderServesTheBuiltInImages) {
    // The built-in images report this date as their Last-Modified, so it is set before they are
    // requested.
    server.startdate = "Thu, 17 Dec 2026 08:00:00 GMT";
    for (const auto& [name, icon] : std::vector<std::pair<std::string, std::string*>>{
             {"nav.gif", &server.navicon}, {"folder.gif", &server.foldericon}, {"file.gif", &server.fileicon}}) {
        SCOPED_TRACE(name);
        // The folder and the image name are both matched without regard to case.
        const twebserver::treply reply = get("/~INTERNAL.Folder/" + tolvex::uppercase(name));
        EXPECT_EQ(status(reply), 200);
        EXPECT_EQ(field(reply, "content-type: "), "image/gif");
        EXPECT_EQ(field(reply, "last-modified: "), server.startdate);
        EXPECT_EQ(reply.body, *icon);
        plat::bitmap picture;
        std::string error;
        ASSERT_TRUE(readgif(&picture, reply.body, error)) << error;
        EXPECT_EQ(picture.width(), 16);
        EXPECT_EQ(picture.height(), 16);
    }
    EXPECT_NE(server.navicon, server.fileicon);
    EXPECT_EQ(status(get("/~internal.folder/background.gif")), 200);
    EXPECT_EQ(field(get("/~internal.folder/background.gif"), "content-type: "), "image/gif");
    EXPECT_EQ(status(get("/~internal.folder/other.gif")), 404);
    EXPECT_EQ(status(get("/~internal.folder/")), 404);
    // The bytes must be a readable image: replaced by plain text, the same name gives 404.
    server.fileicon = "not an image";
    EXPECT_EQ(status(get("/~internal.folder/file.gif")), 404);
}

TEST(twebserver, SmallRoutinesFollowTheirRules) {
    // Slashes stay, a blank becomes "+", and plus, percent and the byte FC are written as hex
    // codes.
    EXPECT_EQ(twebserver::linkpath("/a b/c+d/%x/\xFC.txt"), "/a+b/c%2Bd/%25x/%FC.txt");
    EXPECT_TRUE(twebserver::hasmask("*.gif"));
    EXPECT_FALSE(twebserver::hasmask("a.gif"));
    // The folder bit is 16 and is tested on its own, so 17 still counts as a folder while 32 does
    // not.
    EXPECT_TRUE(twebserver::isfolderattr(16 | 1));
    EXPECT_FALSE(twebserver::isfolderattr(32));
    twebserver server;
    server.sharedfolder = "C:\\srv\\site\\";
    // In folder mode the path is appended with backslashes and its leading slash is not doubled;
    // otherwise it is returned as it stands.
    EXPECT_EQ(server.storagepath("/a/b.txt"), "C:\\srv\\site\\a\\b.txt");
    EXPECT_EQ(server.storagepath("/"), "C:\\srv\\site\\");
    server.foldermode = false;
    EXPECT_EQ(server.storagepath("/a/b.txt"), "/a/b.txt");
    // The four lists run in parallel: entry 0 is a file, entry 1 a folder, and a row is built from
    // the same index in each.
    twebentries entries;
    entries.names = {"big.iso", "sub"};
    entries.sizes = {5368709120LL, 0};
    entries.attributes = {32, 16};
    entries.dates = {46000.5, 46000.5};
    const std::string file = server.listingrow("/x/", entries, 0), folder = server.listingrow("/x/", entries, 1);
    // The size is counted in thousands and cut, not rounded: 5368709120 bytes are 5.3687 GB and
    // appear as 5.368.
    EXPECT_EQ(file.rfind("<b><a href=\"/x/big.iso\"><img src=\"/~internal.folder/file.gif\" width=16 height=16 "
                         "border=0> big.iso</a></b><font size=-1> - 5.368 GB, ",
                         0),
              0u);
    EXPECT_EQ(folder.find("href=\"/x/sub/\""), 6u);
    EXPECT_EQ(folder.find(" KB"), std::string::npos);
    EXPECT_EQ(file.find('-', file.find("GB, ")), std::string::npos); // the date lost its dashes
    EXPECT_EQ(file.substr(file.size() - 11), "</font><br>");
    // An index past the last entry gives an empty row.
    EXPECT_EQ(server.listingrow("/x/", entries, 2), "");
}

} // namespace
} // namespace tolvex::testing

namespace tolvex::testing {
namespace {

// Dot names are hidden here, and a user's .ssh and .git are private by convention.
TEST_F(webservertest, HiddenFilesAndFoldersAreNeitherServedNorListed) {
    write("share/.ssh/x", "key");
    write("share/.git/config", "repo");
    write("share/docs/.hidden", "h");
    // The dot files are tried twice, first from the folder and then from an archive with the same
    // names, because the two ways find their entries differently.
    for (const bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed" : "folder");
        if (packed) {
            std::string archive, error;
            int used = 0;
            for (const auto& [name, content] : std::vector<std::pair<std::string, std::string>>{
                     {".ssh/x", "key"}, {".git/config", "repo"}, {"docs/.hidden", "h"}, {"docs/d.txt", "d"}})
                ASSERT_TRUE(tmisc::archivestore(used, archive, name, content, error)) << error;
            // The call with an empty name has to follow the last entry. All calls share the used
            // length and the archive string.
            tmisc::archivestore(used, archive, "", "", error);
            server.files = new tvirtualfiles;
            // The archive is loaded between beginload and endload, and folder mode is switched off
            // afterwards so that requests are answered from it.
            server.files->beginload();
            ASSERT_TRUE(server.files->loadarchive(archive, error)) << error;
            server.files->endload();
            server.foldermode = false;
        }
        // "/%2Essh/x" is "/.ssh/x" after decoding, so the dot has to be looked for in the decoded
        // path. "/.ssh" must not be redirected, as that would reveal the folder.
        for (const char* target : {"/.ssh/x", "/.git/config", "/.git/", "/docs/.hidden", "/%2Essh/x", "/.ssh"})
            EXPECT_EQ(status(get(target)), 404) << target;
        const std::string root = get("/").body, docs = get("/docs/").body;
        EXPECT_EQ(root.find(".ssh"), std::string::npos);
        EXPECT_EQ(root.find(".git"), std::string::npos);
        EXPECT_EQ(docs.find(".hidden"), std::string::npos);
        // The visible neighbour must still be listed, otherwise an error page would pass the
        // checks above.
        EXPECT_NE(docs.find("d.txt"), std::string::npos);
    }
}

} // namespace
} // namespace tolvex::testing
