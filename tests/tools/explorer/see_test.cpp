// The document explorer in one process on the headless back end inside a temporary root: the
// enhanced page of a small folder, the "index.txt" list, the masks of phase 3 and its reopen
// rule, document mode, and the standalone program the save menu writes.
#include "tools/explorer/see.h"

#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "net/web/virtualfiles.h"
#include "core/settings/storage.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/sys/files.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/pages/virtualpages.h"
#include "toolkit/pages/virtualpagevsplit.h"
#include "tools/explorer/documentpayload.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace tolvex {
namespace {

// Runs the explorer page over a small "lib" folder and compares its markup, its settings and the
// programs it writes. Page text goes through enhancedpage, which looks at the folder's files to
// turn words into links and pictures. Settings go into the store first and reach the navigation
// only when applysettings is called. Document mode takes its start name and archive from the
// process-wide payload variables, so readownpayload has to come before setdocumentmode. Saving
// goes the other way: writestandalone makes a program file, which is split and checked again with
// the payload functions.
const std::string bullet = "<tabto width=30><img src=\"http://*/bullet.tep\" height=20>";
// Ends inside the open body tag, so that a test can add either a plain ">" or a background
// attribute.
const std::string pagehead = "<html>\r\n<head>\r\n<title>Explore</title>\r\n</head>\r\n<body ";
// Stops before the address, which each expected page adds together with the closing font tag.
const std::string bar = "<p wordwrap=true><font face=\"arial\" size=3>\r\n<font size=2>&nbsp;<a "
                        "href=\"index.txt\">Index</a>&nbsp;<a href=\"http://*/uc.back\">&lt;&lt;Back</a>&nbsp;<a "
                        "href=\"http://*/uc.forward\">Forward&gt;&gt;</a>&nbsp;Viewing: ";

// The fixture holds the page as a plain pointer and never deletes it; it must not be used once the
// form has been reset.
class See : public testing::pagetest {
protected:
    testsupport::temporaryroot root;
    tsee* page = nullptr;

    void SetUp() override {
        pagetest::SetUp();
        form->addcontrol(nullptr, "pages", "", 3);
        // 500 is the base of the page's stored settings: the tests reach each one as 500 plus its
        // slot.
        page = tsee::create(form.get(), 500, "Explore", "");
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->navigation, nullptr);
        ASSERT_NE(page->document, nullptr);
        // The contents do not matter here, only the names: two documents to link, a picture, an
        // index and a .dat file that the index leaves out.
        for (const char* name : {"lib/a.txt", "lib/b.htm", "lib/logo.gif", "lib/index.txt", "lib/notes.dat"})
            root.put(name, "x");
    }
    void TearDown() override {
        // The form goes first, before the payload variables and the base fixture's state are taken
        // down.
        form.reset();
        payloadstartname.clear();
        payloadcontent.clear();
        payloadlookedfor = false;
        pagetest::TearDown();
    }
};

TEST_F(See, EnhanceMakesHeadingsBulletsLinksAndPictures) {
    // The first line and the line after a blank one become headings, and a line holding just a
    // space counts as blank. The line "see a and logo.gif." gets a bullet; the line that is only a
    // picture gets none. The word "a" links to a.txt and "b" to b.htm, because the folder has
    // files of those names, while the typed "<b>" is escaped.
    const std::string page_ = tsee::enhancedpage("Intro, with punctuation!\r\nsee a and logo.gif.\r\n \r\nb <b>\r\n"
                                                 "logo.gif",
                                                 "C:\\lib\\a.txt", "*", "");
    EXPECT_EQ(page_, pagehead + ">\r\n" + bar + "C:\\lib\\a.txt</font>" +
                         "<hr><font size=4 color=blue><b>Intro, with punctuation!</b></font><br>\r\n" + bullet +
                         "see <a href=\"a.txt\">a</a> and <img src=\"logo.gif\">.<br>\r\n\r\n" +
                         "<hr><font size=4 color=blue><b><a href=\"b.htm\">b</a> &lt;b&gt;</b></font><br>\r\n" +
                         "<img src=\"logo.gif\"><br></font></p>");
    // With a background picture in the folder.
    root.put("lib/background.bmp", "BM");
    // The 29 characters after the head are the background attribute, 27 with its quotes, then a
    // space and ">". Without such a picture the head is followed by ">" alone.
    EXPECT_EQ(tsee::enhancedpage("x", "C:\\lib\\a.txt", "*", "").substr(0, pagehead.size() + 29),
              pagehead + "background=\"background.bmp\" >");
}

TEST_F(See, IndexListsTheDocumentsInOrder) {
    // The capital shows that the order ignores case: by byte value "C" would come before "a", but
    // it is listed third, after b.
    root.put("lib/C.txt", "c");
    // For index.txt the given text is dropped and the list takes its place, so "anything" does not
    // appear in the expected page.
    const std::string list = tsee::enhancedpage("anything", "C:\\lib\\index.txt", "*", "");
    EXPECT_EQ(list, pagehead + ">\r\n" + bar + "C:\\lib\\index.txt</font><hr>\r\n<font size=4 color=blue><b>Files</b>"
                                                "</font><br>\r\n" +
                        bullet + "1. <a href=\"a.txt\">a</a><br>\r\n" + bullet + "2. <a href=\"b.htm\">b</a><br>\r\n" +
                        bullet + "3. <a href=\"C.txt\">C</a><br>\r\n" + bullet +
                        "4. <a href=\"index.txt\">index</a><br></font></p>");
    // The navigation's masks choose the documents.
    const std::string only = tsee::enhancedpage("", "C:\\lib\\index.txt", "*.htm", "");
    EXPECT_EQ(only.find("a.txt"), std::string::npos);
    EXPECT_NE(only.find("b.htm"), std::string::npos);
    // Left out are a.txt and index.txt, and the numbers count what remains, so b.htm moves from 2
    // to 1. The bar still links to index.txt, so its absence from the list is not tested by name.
    const std::string without = tsee::enhancedpage("", "C:\\lib\\index.txt", "*", "a*;index*");
    EXPECT_EQ(without.find("\"a.txt\""), std::string::npos);
    EXPECT_NE(without.find("1. <a href=\"b.htm\">"), std::string::npos);
}

TEST_F(See, PhaseThreeTakesTheMasksAndReopensOnlyOnAChange) {
    // The mask texts are stored even where their switch is off, to show that the switch decides:
    // "*.txt" with include off still gives every name.
    const struct {
        const char* what;
        bool include;
        const char* includetext;
        bool exclude;
        const char* excludetext;
        const char *includemasks, *excludemasks;
    } rows[] = {
        {"both off", false, "*.txt", false, "k*", "*", ""},
        {"include on", true, "*.txt", false, "k*", "*.txt", ""},
        {"exclude off ignores its text", false, "", false, "k*", "*", ""},
        {"exclude on", false, "", true, "k*", "*", "k*"},
    };
    // Gives the navigation a folder, so that there is a listing to reopen later in the test.
    page->navigation->currentaddressvalue = "c/lib/";
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        store->setbool(500 + tsee::slotinclude, r.include);
        store->settext(500 + tsee::slotincludemask, r.includetext);
        store->setbool(500 + tsee::slotexclude, r.exclude);
        store->settext(500 + tsee::slotexcludemask, r.excludetext);
        page->applysettings();
        // An empty inclusion mask counts as "*" here, since both take every name.
        EXPECT_EQ(page->navigation->includemasks.empty() ? std::string("*") : page->navigation->includemasks,
                  r.includemasks);
        EXPECT_EQ(page->navigation->excludemasks, r.excludemasks);
    }
    // A change reopens the listing; no change, or document mode, leaves it.
    page->navigation->loadrequested = false;
    // The last row has already been applied and the store has not changed since, so this second
    // call has nothing to do.
    EXPECT_FALSE(page->applysettings());
    EXPECT_FALSE(page->navigation->loadrequested);
    store->setbool(500 + tsee::slotsizes, true);
    EXPECT_TRUE(page->applysettings());
    EXPECT_TRUE(page->navigation->loadrequested);
    page->navigation->loadrequested = false;
    page->documentmode = true;
    // The switch is turned on in the store, yet the page keeps it off: document mode wins over the
    // stored value and also holds back the reopening.
    store->setbool(500 + tsee::slotenhance, true);
    page->applysettings();
    EXPECT_FALSE(page->navigation->loadrequested);
    EXPECT_FALSE(page->enhance); // off in document mode
}

TEST_F(See, DocumentModeShowsThePayloadAndHidesTheTools) {
    std::string archive, error;
    ASSERT_TRUE(tmisc::archivefolder("C:\\lib\\*", true, 0, archive, error)) << error;
    // A string stands in for the bytes of the running program. The call leaves the start name and
    // the archive in the variables that setdocumentmode reads.
    readownpayload("PROGRAM" + buildpayloadmarker() + "a.txt" + std::string(1, '\0') + archive);
    ASSERT_TRUE(checkpayload(payloadstartname, payloadcontent, error)) << error;
    page->setdocumentmode(true);
    EXPECT_TRUE(page->homefolderlink->visible);
    for (tvirtuallink* hidden : {page->navlink, page->editlink, page->savelink})
        EXPECT_FALSE(hidden->visible);
    EXPECT_EQ(page->split->splitpercent, 0);
    EXPECT_TRUE(page->document->tempmarkings);
    // The start name from the payload is put behind the internal folder, so the document comes
    // from the archive and not from the disk.
    EXPECT_EQ(page->document->requestaddress, "*/internalfolder/a.txt");
    // Five is the number of files the fixture put into "lib".
    EXPECT_GE(page->document->internalfiles->filecount, 5);
    // Out of document mode the tools come back; save only where it is offered.
    page->setdocumentmode(false);
    EXPECT_FALSE(page->homefolderlink->visible);
    EXPECT_TRUE(page->savelink->visible);
    page->saveoffered = false;
    // The flag alone changes nothing on screen; setdocumentmode has to run again for the link to
    // follow it.
    page->setdocumentmode(false);
    EXPECT_FALSE(page->savelink->visible);
    // A hostile payload opens nothing.
    page->document->requestaddress.clear();
    // The archive is the sound one from above and only the start name leads out of the folder. The
    // test does not call checkpayload this time, so the refusal has to come from setdocumentmode
    // itself.
    readownpayload("PROGRAM" + buildpayloadmarker() + "..\\a.txt" + std::string(1, '\0') + archive);
    std::vector<testing::messagerecord> shown;
    // The refusal shows a message box, which needs an answer before the call can return. The
    // single prepared answer also records the text.
    testing::answering({testing::acknowledge(shown)}, [&] {
        page->setdocumentmode(true);
        return 0;
    });
    // The address was cleared before the call, so an empty one shows that no document was asked
    // for.
    EXPECT_EQ(page->document->requestaddress, "");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Invalid file name");
}

TEST_F(See, TheSaveMenuWritesAnExecutableStandaloneProgram) {
    page->navigation->currentaddressvalue = "c/lib/";
    page->document->currentaddressvalue = "c/lib/a.txt";
    std::string folder, document;
    page->saveplaces(folder, document);
    EXPECT_EQ(folder, "c:\\lib\\");
    EXPECT_EQ(document, "c:\\lib\\a.txt");
    // Working out the places must not look for a payload; the menu is the first to do that.
    EXPECT_FALSE(payloadlookedfor);
    const std::string menu = page->savemenu();
    EXPECT_TRUE(payloadlookedfor); // looked for as the menu opens
    EXPECT_FALSE(menu.empty());
    // Stands for the program part of the written file, whose first 13 bytes are compared with it
    // below.
    page->programbytes = "PROGRAM BYTES";
    const std::string marker = buildpayloadmarker();
    // The tag decides two things: whether a start name is written, and whether files in subfolders
    // go into the archive. With folders only, the start name is empty.
    const struct {
        int32_t tag;
        const char* start;
        bool sub;
    } rows[] = {{tsee::tagdocumentonly, "a.txt", false},
                {tsee::tagdocumentandfolders, "a.txt", true},
                {tsee::tagfolders, "", true}};
    // Lies one level down, so its name is found in the archive only for the two tags that take
    // subfolders. The output folder stands beside "lib", which keeps the written programs out of
    // the later archives.
    root.put("lib/sub/deep.txt", "deep");
    std::filesystem::create_directories(root.n("out"));
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tag);
        std::string error;
        // Each row writes to the same name, so the second and third also replace an existing
        // program.
        ASSERT_TRUE(page->writestandalone("C:\\out\\docs.exe", r.tag, error)) << error;
        const std::string data = root.get("out/docs.exe");
        EXPECT_NE(std::filesystem::status(root.n("out/docs.exe")).permissions() & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
        const size_t at = data.find(marker);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(data.find(marker, at + 1), std::string::npos); // exactly once
        EXPECT_EQ(data.compare(0, 13, "PROGRAM BYTES"), 0);      // after the program part
        std::string start, content;
        ASSERT_TRUE(splitpayload(data, start, content));
        EXPECT_EQ(start, r.start);
        // The name is searched for in the raw archive bytes, without unpacking.
        EXPECT_EQ(content.find("deep.txt") != std::string::npos, r.sub);
        EXPECT_TRUE(checkpayload(start, content, error)) << error;
    }
    // Nothing is written into a folder that cannot be written, and no temporary file stays.
    std::filesystem::create_directories(root.n("locked"));
    std::filesystem::permissions(root.n("locked"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::string error;
    // Permission bits do not stop the superuser from writing, so under that account the refusal
    // could not be seen.
    if (::geteuid() != 0) {
        EXPECT_FALSE(page->writestandalone("C:\\locked\\docs.exe", tsee::tagfolders, error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(std::filesystem::is_empty(root.n("locked")));
    }
    // Gives the write permission back, so that nothing after the test meets a locked folder in the
    // root.
    std::filesystem::permissions(root.n("locked"), std::filesystem::perms::owner_all);
}

} // namespace
} // namespace tolvex
