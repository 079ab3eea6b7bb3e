/*
 * Checks how a web folder page becomes parallel lists of names, addresses and sizes, first through
 * the parser alone and then through a full scan of a scripted server. The parser tests hand over
 * page text, an address to resolve links against and a mask. The fetch test waits for the scan's
 * done hook and compares the result code and the number of entries.
 */
#include "net/client/webfolderscan.h"

#include "tests/net/client/scriptserver.h"
#include "tests/net/netfixture.h"

namespace tolvex {
namespace {

using testing::scriptreply;
using testing::scriptserver;

class WebFolderScan : public frameworktest {};

TEST_F(WebFolderScan, TakesTheMatchingHttpLinksWithTheSizesAfterThem) {
    const std::string page = "<html><body>\n"
                             "<a href=\"song.as44\">song</a>   1,234,567\n"  // relative, size with commas
                             "<A HREF='/other/b.wav'>b</A> 12-Jan-2020 88\n" // rooted; the date is no size
                             "<a href=http://h2:81/x/c.au8?x=1#t>c</a>\n"    // absolute, unquoted, no size
                             "<a href=\"ftp://h/d.as44\">ftp</a> 5\n"        // another scheme: skipped
                             "<a href=\"notes.txt\">notes</a> 7\n"           // outside the mask
                             "<abbr>x.wav</abbr> <a name=\"top\">no link</a>\n"
                             "<a href=\"../up/e.au44\">e</a>size 9mb\n";
    std::vector<std::string> names, urls;
    std::vector<int64_t> sizes;
    twebfolderscan::parse(page, "http://host:8/music/list.html", "*.au*;*.as*;*.wav*", names, urls, sizes);
    // The name is the last part of the path without query and fragment, c.au8 for the third link,
    // while its address keeps both.
    EXPECT_EQ(names, (std::vector<std::string>{"song.as44", "b.wav", "c.au8", "e.au44"}));
    EXPECT_EQ(urls, (std::vector<std::string>{"http://host:8/music/song.as44", "http://host:8/other/b.wav",
                                              "http://h2:81/x/c.au8?x=1#t", "http://host:8/music/../up/e.au44"}));
    // A size of 0 means that none was found: "9mb" is not a plain number, whereas the commas in
    // 1,234,567 are skipped.
    EXPECT_EQ(sizes, (std::vector<int64_t>{1234567, 88, 0, 0}));
}

TEST_F(WebFolderScan, KeepsAtMostTenThousandEntries) {
    std::string page;
    for (int i = 0; i < 50000; ++i)
        page += "<a href=\"f" + std::to_string(i) + ".wav\">x</a>\n";
    std::vector<std::string> names, urls;
    std::vector<int64_t> sizes;
    twebfolderscan::parse(page, "http://h/", "*.wav", names, urls, sizes);
    ASSERT_EQ(names.size(), twebfolderscan::maxentries);
    // Entries are kept in page order from the start, so numbers 0 to 9999 remain of the 50,000.
    EXPECT_EQ(names.back(), "f9999.wav");
}

class WebFolderScanFetch : public testing::nettest {};

TEST_F(WebFolderScanFetch, FetchesThePageAndRefusesOneOverTheCap) {
    const std::string small = "<a href=\"a.wav\">a</a> 10";
    // The link stands before the 2 MiB of blanks, so the expected 0 entries show that a page over
    // the cap yields nothing, not a partial list.
    const std::string big = "<a href=\"b.wav\">b</a>" + std::string(2 * 1024 * 1024, ' ');
    scriptserver server([&](const std::string& request) {
        const std::string target = scriptserver::targetof(request);
        return scriptreply{"HTTP/1.0 200 OK\r\n\r\n" + (target == "/big/" ? big : small)};
    });
    const struct {
        const char* folder;
        bool ok;
        size_t entries;
        int code;
    } rows[] = {{"/small/", true, 1, 200}, {"/big/", false, 0, 919}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.folder);
        twebfolderscan scan;
        int calls = 0;
        // Starts as the opposite of the expected value, so the check passes only if the hook has
        // set it.
        bool ok = !r.ok;
        scan.ondone = [&](bool done) {
            ++calls;
            ok = done;
        };
        // The mask is the last part of the address and is not sent: the server is asked for
        // "/big/".
        ASSERT_TRUE(scan.scanwebfolder(server.base() + r.folder + "*.wav"));
        ASSERT_TRUE(rununtil([&] { return calls > 0; }));
        EXPECT_EQ(ok, r.ok);
        EXPECT_EQ(scan.resultcode, r.code);
        EXPECT_EQ(scan.names.size(), r.entries);
    }
}

} // namespace
} // namespace tolvex
