// The page packer: a page saved with its images as override elements and opened again from
// disk, the packer menu and its options, packing a start folder within the limit, the
// save dialog's file types and the names of exported folders and saved images.
#include "tests/pageviewer/commands/commandfixture.h"
#include "tests/pageviewer/testfiles.h"
#include "tests/support/temproot.h"

#include "core/io/tio.h"
#include "core/services/filedialogs.h"
#include "imaging/formats/bitmapenhanced.h"
#include "net/web/virtualfiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <utility>
#include <vector>

namespace tolvex::testing {
namespace {

class PagePacker : public commandtest {
protected:
    // The folder on disk behind the test's "C:\" paths: what the viewer saves as C:\saved.html is
    // read back here as saved.html.
    testsupport::temporaryroot temp;
    std::string chosen; // what the save dialog answers; empty: cancelled
    std::string lastformats;

    void SetUp() override {
        commandtest::SetUp();
        // The answer reads chosen at the time of the call, so a test can change it between two
        // saves without installing a new one. It notes the offered formats before it looks at
        // chosen, so a cancelled dialog leaves them in lastformats too.
        setfiledialoganswer([this](bool, const std::string& formats, std::string& path) {
            lastformats = formats;
            if (chosen.empty()) return false;
            path = chosen;
            return true;
        });
    }
    void TearDown() override {
        // The dialog answer holds a pointer to this fixture and would dangle once the fixture is
        // gone, so both answers are taken out before the base class closes down.
        setfiledialoganswer(nullptr);
        setfolderdialoganswer(nullptr);
        commandtest::TearDown();
    }
    // Runs the viewer until no image item is left at status 0, the value of an image still
    // pending, and the page itself has stopped loading. A failed image has a status other than 0
    // and so ends the wait as well; callers check the statuses themselves.
    bool resourcesdone() {
        return rununtil([&] {
            for (size_t i = 0; i < viewer->items.count(); ++i)
                if (viewer->items.itemkind[i] == itemimagekind && viewer->items.itemstatus[i] == 0) return false;
            return !viewer->loading;
        });
    }
};

// The same picture by a relative and by a full address, then one that does not exist: one image
// for each form an override can take.
const char* const threeimages = "<html><body><img src=\"a.bmp\"> <img src=\"http://*/internalfolder/a.bmp\"> "
                                "<img src=\"gone.bmp\"></body></html> ";

TEST_F(PagePacker, APageSavedWithItsImagesOpensAgainFromDiskWithTheSamePixels) {
    viewer->openpacked(archiveof({{"index.html", threeimages}, {"a.bmp", bmp()}}), "index.html");
    ASSERT_TRUE(load("http://*/internalfolder/index.html"));
    ASSERT_TRUE(resourcesdone());
    std::string b64;
    getio()->base64encode(bmp(), 1000, b64);
    // The first use of a picture carries its bytes in base64. The second address leads to the same
    // file, so its override points to the first by name instead of repeating the data. The missing
    // picture gets an empty value, which keeps it missing when the page is opened again.
    const std::string expected = std::string(threeimages) + "\r\n<override name=\"a.bmp\" value=\"b64:" + b64 +
                                 "\">\r\n" +
                                 "\r\n<override name=\"http://*/internalfolder/a.bmp\" value=\"raw:ptr:a.bmp\">\r\n" +
                                 "\r\n<override name=\"gone.bmp\" value=\"raw:\">\r\n";
    EXPECT_EQ(viewer->packedmarkup(), expected);

    chosen = "C:\\saved.html";
    viewer->savepagedialog();
    EXPECT_EQ(lastformats, "Web Page And Images (html)\r\nWeb Page Only (htm)\r\nStandalone Document (exe)\r\n");
    EXPECT_EQ(temp.get("saved.html"), expected);
    EXPECT_EQ(tpageviewer::lastsavepath, "C:\\saved.html");
    EXPECT_EQ(effects(), "");

    // Opened from disk with the internal folder gone, the images come from the overrides.
    viewer->internalfiles->clear();
    ASSERT_TRUE(load("c/saved.html"));
    ASSERT_TRUE(resourcesdone());
    std::vector<int32_t> status;
    for (size_t i = 0; i < viewer->items.count(); ++i)
        if (viewer->items.itemkind[i] == itemimagekind) status.push_back(viewer->items.itemstatus[i]);
    // The first two images come back through the data and the pointer to it; the empty override
    // must not count as a loaded picture.
    ASSERT_EQ(status.size(), 3u);
    EXPECT_EQ(status[0], 200);
    EXPECT_EQ(status[1], 200);
    EXPECT_NE(status[2], 200);
    // Stops at the first image item, the one whose override holds the data itself.
    tbitmapenhanced* image = nullptr;
    for (size_t i = 0; i < viewer->items.count() && image == nullptr; ++i)
        if (viewer->items.itemkind[i] == itemimagekind) image = viewer->imageforaddress(viewer->items.itemsrc.at(i));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width(), 2);
    ASSERT_EQ(image->format(), plat::pixelformat::pf24bit);
    // Pixels of 24 bits are stored blue, green, red, so these six bytes are a red pixel and a
    // green one. The length is given because the text starts with a zero byte, at which a plain C
    // string would end.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image->row(0)), 6), std::string("\0\0\xFF\0\xFF\0", 6));

    // Cancelled: nothing written, nothing said.
    chosen.clear();
    viewer->savepagedialog();
    EXPECT_EQ(effects(), "");
}

TEST_F(PagePacker, AStandaloneCopyCarriesThePackInTheClearOrEnciphered) {
    viewer->openpacked(archiveof({{"index.html", "<title>T</title>x"}}), "index.html");
    ASSERT_TRUE(load("http://*/internalfolder/index.html"));
    viewer->programbytes = "PROGRAM";
    viewer->packtitle = "Doc";
    chosen = "C:\\doc.exe";
    viewer->savestandalone();
    EXPECT_EQ(lastformats, "Standalone Document (exe)");
    EXPECT_EQ(viewer->packfilename, "C:\\doc.exe");
    // Read before the second save, which writes to the same path.
    const std::string clear = temp.get("doc.exe");
    // The copy starts with the program's own bytes; the settings and the pack are looked for by
    // content, so their exact place behind the program is left open.
    ASSERT_EQ(clear.compare(0, 7, "PROGRAM"), 0);
    EXPECT_NE(clear.find("exestartfile: index.html\r\n"), std::string::npos);
    EXPECT_NE(clear.find("$system$.title: Doc\r\n"), std::string::npos);
    EXPECT_NE(clear.find("raw:KRB!"), std::string::npos);
    EXPECT_EQ(viewer->packstatus, "");
    EXPECT_EQ(effects(), "");

    viewer->packpassword = "secret";
    viewer->savestandalone();
    const std::string secret = temp.get("doc.exe");
    EXPECT_NE(secret, clear);
    // With a password the readable mark of the pack must be gone, not merely joined by an
    // enciphered copy.
    EXPECT_EQ(secret.find("raw:KRB!"), std::string::npos);
    EXPECT_NE(secret.find("sec:"), std::string::npos);
}

TEST_F(PagePacker, TheSaveDialogOffersTheFileTypesOfTheDocument) {
    // Web types come from the source or from the extension: "<html>" in the source brings both,
    // while an html extension over plain text brings the first alone. A txt extension adds its own
    // type after them. A program is offered as itself only, and the /phtml switch leaves one type
    // without a closing line break.
    const struct {
        const char* source;
        const char* extension;
        const char* sw;
        const char* types;
    } rows[] = {
        {"plain words", "txt", "", "TXT Document (TXT)\r\nStandalone Document (exe)\r\n"},
        {"<html>x", "txt", "",
         "Web Page And Images (html)\r\nWeb Page Only (htm)\r\nTXT Document (TXT)\r\nStandalone Document (exe)\r\n"},
        {"<html>x", "", "", "Web Page And Images (html)\r\nWeb Page Only (htm)\r\nStandalone Document (exe)\r\n"},
        {"plain", "html", "", "Web Page And Images (html)\r\nStandalone Document (exe)\r\n"},
        {"MZ", "exe", "", "EXE Document (EXE)\r\n"},
        {"<html>", "txt", "/phtml", "Standalone Document (exe)"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.source + std::string(" ") + r.extension);
        // Both copies of the source are set by hand, since no page is loaded here.
        viewer->resdata.assign(1, r.source);
        viewer->parsedsource = r.source;
        EXPECT_EQ(viewer->savefiletypes(r.sw, r.extension), r.types);
    }
}

TEST_F(PagePacker, ThePackerMenuShowsThePackAndItsOptionsFlip) {
    temp.put("site/index.html", "<html><TITLE>My: Site</TITLE>words</html>");
    temp.put("site/favicon.ico", "icon");
    temp.put("site/sub/page.html", "p");
    viewer->selectstartpage("C:\\site\\index.html");
    EXPECT_EQ(viewer->startfile, "index.html");
    // The title is found in an upper-case element, and its colon becomes a dash because a title
    // also serves as a folder name on export.
    EXPECT_EQ(viewer->packtitle, "My- Site");
    // These two options belong to the state that the golden page shows and must be set before the
    // menu is made.
    viewer->packpassword = "x";
    viewer->exeprint = 0;
    std::string page;
    viewer->resolve("http://*/pmenu.html", "", page);
    // Opened as binary so that line ends are compared byte for byte.
    std::ifstream in(std::string(TOLVEX_SOURCE_DIR) + "/tests/pageviewer/data/golden/pmenu.html", std::ios::binary);
    const std::string golden((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(page, golden);

    // A click on an option flips it and opens the menu again, which shows the new tick.
    ASSERT_TRUE(load("http://*/pmenu.html"));
    // Cleared first, so that the 1 checked below can come only from the click.
    form->fixedframe = 0;
    viewer->activatelink("http://*/uc.opts?exesize", false);
    EXPECT_EQ(viewer->exesize, 0);
    // The reopened menu may still be waiting as a request when the click returns, so both flags
    // must be down before the source is read.
    ASSERT_TRUE(rununtil([&] { return !viewer->loading && !viewer->loadrequested; }));
    EXPECT_NE(viewer->source.find("<a href=\"http://*/uc.opts?exesize\"><img src=\"http://*/unticked.tep\""),
              std::string::npos);
    EXPECT_EQ(form->fixedframe, 1);
    // Option names match whatever their case; an unknown one, as in the next click, leaves this
    // option alone.
    viewer->activatelink("http://*/uc.opts?EXESIZE", false);
    EXPECT_EQ(viewer->exesize, 1);
    viewer->activatelink("http://*/uc.opts?nothing", false);
    EXPECT_EQ(viewer->exesize, 1);
}

TEST_F(PagePacker, AStartFolderPacksWhatFitsAndAMissingStartPageEmptiesTheFolder) {
    // Root files are listed before the sub-folders.
    temp.put("big/index.html", std::string(10, 'i'));
    temp.put("big/sub/a.bin", std::string(100, 'a'));
    temp.put("big/sub/b.bin", std::string(100, 'b'));
    // The index takes 10 bytes and a.bin 100, together 110. Adding b.bin would make 210, over the
    // limit of 150, so two files are packed.
    viewer->packlimit = 150;
    viewer->selectstartpage("C:\\big\\index.html");
    EXPECT_EQ(viewer->internalfiles->filecount, 2);
    EXPECT_EQ(viewer->packtitle, "Untitled");
    EXPECT_EQ(effects(), "");

    // Nothing happens for a path that is no file.
    viewer->selectstartpage("C:\\big\\none.html");
    EXPECT_EQ(viewer->internalfiles->filecount, 2);

    // The start page is left out by the limit: reported, and the folder emptied.
    viewer->packlimit = 50;
    // The start folder is now big\sub, and a.bin with its 100 bytes is over the limit of 50.
    viewer->selectstartpage("C:\\big\\sub\\a.bin");
    EXPECT_EQ(viewer->internalfiles->filecount, 0);
    EXPECT_EQ(viewer->startfile, "");
    EXPECT_EQ(effects(), "error Start page \"a.bin\" not found; ");
}

TEST_F(PagePacker, ExportedFoldersAndSavedImagesGetDistinctFlatNames) {
    // Names that are empty or only dots are numbered as image1 and image2. Slashes of both kinds
    // become dashes, which keeps the result flat. X.gif clashes with x.gif because case does not
    // tell files apart on Windows, so it gets a number.
    EXPECT_EQ(tpageviewer::imagefilenames({"", "..", "a/b.gif", "x.gif", "X.gif", "c\\d.png"},
                                          {"gif", "gif", "gif", "gif", "gif", "png"}),
              (std::vector<std::string>{"image1.gif", "image2.gif", "a-b.gif", "x.gif", "X (2).gif", "c-d.png"}));

    viewer->openpacked(archiveof({{"index.html", "<title>Title</title>x"}, {"sub/a.txt", "a"}}), "index.html");
    viewer->packtitle = "Title";
    ASSERT_EQ(viewer->internalfiles->filecount, 2);
    temp.put("out/keep.txt", "k");
    setfolderdialoganswer([](bool, std::string& folder) {
        folder = "C:\\out";
        return true;
    });
    // The second export finds the folder "Title" taken and goes to "Title (2)" rather than writing
    // over the first.
    viewer->exportfiles();
    viewer->exportfiles();
    EXPECT_EQ(temp.get("out/Title/index.html"), "<title>Title</title>x");
    EXPECT_EQ(temp.get("out/Title (2)/sub/a.txt"), "a");
    EXPECT_EQ(effects(), "open C:\\out\\Title; open C:\\out\\Title (2); load */internalfolder/index.html; ");
}

TEST_F(PagePacker, TheMessageElementSplitsAndTheWrittenMessageStaysText) {
    std::string before, message, after;
    ASSERT_TRUE(tpageviewer::splitmessage("a<PMSG>one<BR>two</pmsg>b", before, message, after));
    // The element is found in any mix of case, and its line break elements become CR LF in the
    // message.
    EXPECT_EQ(before + "|" + message + "|" + after, "a|one\r\ntwo|b");
    EXPECT_FALSE(tpageviewer::splitmessage("no slot", before, message, after));
    // The way back turns CR LF into a line break element and angle brackets into round ones, so
    // that nothing typed in a message can become markup.
    EXPECT_EQ(tpageviewer::joinmessage("a", "<b>x</b>\r\ny", "b"), "a<pmsg>(b)x(/b)<br>y</pmsg>b");
    viewer->parsedsource = "x<pMsg>m</pmsg>";
    EXPECT_TRUE(viewer->hasmessageslot());
    viewer->parsedsource = "x";
    EXPECT_FALSE(viewer->hasmessageslot());
}

TEST_F(PagePacker, DefaultFileNamesComeFromTheAddress) {
    // The fragment is cut off and escapes such as %20 stay as written. Without a last path part
    // the name is made from the address itself, with slashes as underscores and .html added.
    const struct {
        const char* address;
        const char* name;
    } rows[] = {
        {"http://host/dir/page.html#top", "page.html"},
        {"http://host/a%20b.txt", "a%20b.txt"},
        // The ":" of the scheme cannot stand in a file name either.
        {"http://host/", "http-__host.html"},
        {"*/", "http-__.html"},
    };
    for (const auto& r : rows) {
        viewer->currentaddressvalue = r.address;
        EXPECT_EQ(viewer->defaultfilename(), r.name) << r.address;
    }
}

} // namespace
} // namespace tolvex::testing
