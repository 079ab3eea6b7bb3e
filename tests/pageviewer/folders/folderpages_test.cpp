// The folder pages: the listing of a test tree with hostile names, the home page, the internal
// folder's pages, and that parsing a listing gives links to exactly the listed entries.
#include "tests/pageviewer/viewerfixture.h"
#include "tests/support/temproot.h"

#include "net/web/virtualfiles.h"
#include "platform/sys/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace tolvex::testing {
namespace {

// Lets the listing code work on real files below a temporary root that the viewer sees as drive c.
// The folder tree/ holds two folders and six files, but skip.tmp falls to the exclude mask, so the
// tests count five. Adding a file here changes the summaries and the full page text expected
// below.
class FolderPages : public viewertest {
protected:
    testsupport::temporaryroot temp;

    void SetUp() override {
        viewertest::SetUp();
        viewer->setpreset(1);
        for (const char* name : {"tree/sub/inner.txt", "tree/<x>/y.txt"})
            temp.put(name, "1");
        // The odd names choose the quoting cases. A double quote in a name makes the href use
        // single quotes, a name with both kinds of quote is listed without a link, and < > & are
        // escaped in the caption but stay as they are inside the quoted href.
        temp.put("tree/a\"b.txt", "abc");
        temp.put("tree/t&t", "");
        temp.put("tree/q'\"q", "q");
        // 1234 bytes is just over 1024, so the size column shows 1.2 KB; the shorter files show
        // plain bytes, down to "0 b" for the empty t&t.
        temp.put("tree/plain.txt", std::string(1234, 'p'));
        temp.put("tree/skip.tmp", "s");
        temp.put("tree/picture.bmp", "BM");
        viewer->excludemasks = "*.tmp";
    }
    // Calls resolve directly instead of loading the page through a tick. The address is also
    // stored as the current one because the page holds relative links such as sub/, and links()
    // later makes them full without passing a base.
    std::string listing(const std::string& address) {
        viewer->currentaddressvalue = address;
        std::string out;
        viewer->resolve(address, "", out);
        return out;
    }
    // The distinct link targets of a parsed page, in full form.
    std::set<std::string> links(const std::string& page) {
        // Parsing fills viewer->items, where the icon, caption and size of one entry are separate
        // items inside the same anchor. The set folds their repeated targets into one, so the
        // result can be compared with a plain list of entries.
        parse(page);
        std::set<std::string> out;
        for (size_t i = 0; i < viewer->items.count(); ++i)
            if (viewer->items.itemislink[i]) {
                std::string full;
                viewer->fulladdress(viewer->items.itemlink.at(i), full);
                out.insert(full);
            }
        return out;
    }
};

const std::string pagestart = "<head>\r\n <title>File Browser - c:\\tree\\</title>\r\n <link rel=\"shortcut icon\" "
                              "href=\"http://*/$1.tep\">\r\n</head>\r\n<body wordwrap=false bgcolor=background "
                              "text=font link=font alink=alink>\r\n";

TEST_F(FolderPages, ListingOfTheTestTreeQuotesAndEscapesEveryName) {
    // The address uses the form c/tree/ while the title shows c:\tree\. After the summary comes
    // the chain from home through the drive to the folder itself, each level below home indented 8
    // further (8, then 16), then the folders, then the files in name order.
    const std::string page = listing("c/tree/");
    EXPECT_EQ(page,
              pagestart +
                  "<br>\r\n<tabto width=35><b>2 Folders, 5 Files</b><br>\r\n"
                  "<a href=\"http://*/uc.home\"><tabto width=10><img src=\"http://*/$0.tep\" height=20>Home</a><br>\r\n"
                  "<tabto width=8><a href=\"http://c/\"><tabto width=18><img src=\"http://*/$3.tep\" height=20>Local "
                  "Disk (C:)</a><br>\r\n"
                  "<tabto width=16><a href=\"http://c/tree/\"><tabto width=26><img src=\"http://*/$1.tep\" "
                  "height=20>tree</a><br>\r\n"
                  "<a href=\"<x>/\"><tabto width=10><img src=\"http://*/$1.tep\" height=20><tabto "
                  "width=35>&lt;x&gt;</a><br>\r\n"
                  "<a href=\"sub/\"><tabto width=10><img src=\"http://*/$1.tep\" height=20><tabto "
                  "width=35>sub</a><br>\r\n"
                  "<a href='a\"b.txt'><tabto width=10><img src=\"http://*/filetxt.tep\" height=20><tabto "
                  "width=35>a&quot;b.txt<tabto width=80%>3 b</a><br>\r\n"
                  "<a href=\"picture.bmp\"><tabto width=10><img src=\"http://*/filebmp.tep\" height=20><tabto "
                  "width=35>picture.bmp<tabto width=80%>2 b</a><br>\r\n"
                  "<a href=\"plain.txt\"><tabto width=10><img src=\"http://*/filetxt.tep\" height=20><tabto "
                  "width=35>plain.txt<tabto width=80%>1.2 KB</a><br>\r\n"
                  "<tabto width=10><img src=\"http://*/file.tep\" height=20><tabto width=35>q'&quot;q<tabto "
                  "width=80%>1 b<br>\r\n"
                  "<a href=\"t&t\"><tabto width=10><img src=\"http://*/file.tep\" height=20><tabto "
                  "width=35>t&amp;t<tabto width=80%>0 b</a><br>\r\n");
    // Parsed, the page links to exactly the listed entries and to nothing else.
    const std::set<std::string> expected = {"http://*/uc.home",
                                            "c:\\",
                                            "c:\\tree\\",
                                            "c:\\tree\\<x>\\",
                                            "c:\\tree\\sub\\",
                                            "c:\\tree\\a\"b.txt",
                                            "c:\\tree\\picture.bmp",
                                            "c:\\tree\\plain.txt",
                                            "c:\\tree\\t&t"};
    // The file q'"q is on the page but missing from the expected set, since its row has no anchor.
    const std::set<std::string> found = links(page);
    EXPECT_EQ(found, expected);
    for (const std::string& link : found) {
        // Of the expected targets only the home link starts with h; the others start with the
        // drive letter and must exist on the disk.
        if (link[0] == 'h') continue;
        EXPECT_TRUE(plat::sys::fileexists(link) || plat::sys::folderexists(link)) << link;
    }
    // The captions are text: no item of the page is an image but the icons.
    for (size_t i = 0; i < viewer->items.count(); ++i)
        if (viewer->items.itemkind[i] == itemimagekind) {
            EXPECT_EQ(viewer->items.itemsrc.at(i).substr(0, 2), "*/") << viewer->items.itemsrc.at(i);
        }
}

TEST_F(FolderPages, MasksListingFlagsAndAFolderThatCannotBeScanned) {
    struct row {
        const char* what;
        int preset;
        const char* formats;
        const char* summary;
        const char* files; // the listed file names, in order
    };
    // In the save dialog the first format, Text (txt), acts as the file mask and leaves the two
    // .txt names, while both folders are still counted. The folder dialog lists no files and drops
    // the file count from its summary altogether.
    const row rows[] = {
        {"browser", 1, "", "2 Folders, 5 Files", "a\"b.txt picture.bmp plain.txt q'\"q t&t "},
        {"save dialog with txt", 6, "Text (txt)\nAll (*)", "2 Folders, 2 Files", "a\"b.txt plain.txt "},
        {"folder dialog", 8, "", "2 Folders", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        viewer->setpreset(r.preset);
        viewer->setformatlist(r.formats);
        const std::string page = listing("c/tree/");
        EXPECT_NE(page.find("<b>" + std::string(r.summary) + "</b>"), std::string::npos) << page;
        std::string files;
        // skip.tmp is among the names tried so that an excluded file reaching the page would show
        // up in the result. The expected strings follow the order of this array, with a space
        // after each name.
        for (const char* name : {"a\"b.txt", "picture.bmp", "plain.txt", "q'\"q", "t&t", "skip.tmp"}) {
            // Escapes the name as the page does. The ampersand has to go first, or the & of a
            // fresh &quot; would be escaped again. The search resumes 5 characters on, the length
            // of &amp;, so t&t becomes t&amp;t and the inserted & is not found a second time.
            std::string caption = name;
            for (auto [from, to] : {std::pair{"&", "&amp;"}, {"\"", "&quot;"}})
                for (size_t at = caption.find(from); at != std::string::npos; at = caption.find(from, at + 5))
                    caption.replace(at, 1, to);
            // The closing < makes the whole caption match, not just the start of a longer name.
            if (page.find("<tabto width=35>" + caption + "<") != std::string::npos) files += std::string(name) + " ";
        }
        EXPECT_EQ(files, r.files);
    }
    // Folders are never masked, and a folder that is not there gives the head alone.
    viewer->setpreset(1);
    // No file matches this mask, yet the summary still says "0 Files", unlike the folder dialog,
    // which leaves that part out.
    viewer->includemasks = "*.none";
    EXPECT_NE(listing("c/tree/").find("2 Folders, 0 Files"), std::string::npos);
    const std::string missing = listing("c/nothere/");
    EXPECT_EQ(missing.find("<a "), std::string::npos);
    EXPECT_NE(missing.find("<body"), std::string::npos);
}

TEST_F(FolderPages, HomePageListsTheDriveAndTheSpecialFoldersThatExist) {
    // Made before the page is asked for, so that a special folder exists when the listing is
    // built.
    std::filesystem::create_directories(temp.n("home/Desktop"));
    const std::string page = listing("*/");
    EXPECT_NE(page.find("<tabto width=35><b>Local Drives</b>"), std::string::npos);
    // The text searched for ends right after the $, which leaves the number of the drive's icon
    // open.
    EXPECT_NE(page.find("<a href=\"C:\\\"><tabto width=10><img src=\"http://*/$"), std::string::npos) << page;
    EXPECT_NE(page.find("Local Disk (C:)</a><br>\r\n"), std::string::npos);
    EXPECT_NE(page.find("<b>Special Folders</b>"), std::string::npos);
    EXPECT_NE(page.find("<a href=\"http://*/internalfolder/\">"), std::string::npos);
    viewer->listdrives = false;
    viewer->openall = false;
    const std::string folders = listing("*/");
    EXPECT_EQ(folders.find("Local Drives"), std::string::npos);
    EXPECT_EQ(folders.find("internalfolder"), std::string::npos);
}

// One record of the internal folder's archive: name length, data length, name, marker, data.
std::string record(const std::string& name, const std::string& data) {
    std::string r;
    const std::string marker = "C!0";
    // The data length counts the three marker bytes too, and both lengths are stored low byte
    // first. For top.gif with data "z" the record is 7 0, then 4 0 0 0, then the name, C!0 and z.
    const uint32_t length = static_cast<uint32_t>(marker.size() + data.size());
    r += static_cast<char>(name.size() & 255);
    r += static_cast<char>(name.size() >> 8);
    for (int i = 0; i < 4; ++i)
        r += static_cast<char>((length >> (8 * i)) & 255);
    return r + name + marker + data;
}

TEST_F(FolderPages, InternalFolderPagesStartWithTheHomeLink) {
    std::string error;
    // The archive is loaded between beginload and endload, and its records follow directly after
    // the four-byte head.
    viewer->internalfiles->beginload();
    ASSERT_TRUE(viewer->internalfiles->loadarchive(
        "KRB!" + record("docs\\a<b>.htm", "x") + record("docs\\run.exe", "y") + record("top.gif", "z"), error));
    viewer->internalfiles->endload();
    // The archive has no record for a folder: docs comes from the backslash in two of the names.
    // The root therefore shows one folder and one file, top.gif.
    const std::string root = listing("*/internalfolder/");
    EXPECT_NE(root.find("<b>1 Folders, 1 Files</b><br>\r\n<a href=\"http://*/\"><tabto width=10><img "
                        "src=\"http://*/home.tep\" height=20>Home</a><br>\r\n<tabto width=8><a "
                        "href=\"http://*/internalfolder/\"><tabto width=18><img src=\"http://*/folder.tep\" "
                        "height=20>internalfolder</a><br>\r\n"),
              std::string::npos)
        << root;
    EXPECT_NE(root.find("<a href=\"docs/\"><tabto width=10><img src=\"http://*/folder.tep\""), std::string::npos);
    // A gif shares the bitmap icon. Icon names here carry the extension in capitals, where the
    // pages of disk folders use small letters.
    EXPECT_NE(root.find("src=\"http://*/fileBMP.tep\" height=20><tabto width=35>top.gif"), std::string::npos);
    const std::string docs = listing("*/internalfolder/docs/");
    EXPECT_NE(docs.find("<a href=\"a<b>.htm\"><tabto width=10><img src=\"http://*/fileHTM.tep\" height=20><tabto "
                        "width=35>a&lt;b&gt;.htm"),
              std::string::npos)
        << docs;
    EXPECT_NE(docs.find("fileEXE.tep"), std::string::npos);
}

} // namespace
} // namespace tolvex::testing
