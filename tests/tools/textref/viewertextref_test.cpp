// The text reference library in one process on the headless back end inside a temporary root:
// the link walk, headings in the three formats, page counts, the home page and page frame, the
// command handler with hostile names, history moves, new, delete and backup.
#include "tools/textref/viewertextref.h"
#include "tools/textviewer/viewertext.h"

#include "core/diag/debug.h"
#include "core/diag/messages.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/general/shellopen.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/app/app.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/pages/virtualpages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <set>

namespace tolvex {
namespace {

// Indent markup expected before a line under a heading and before each entry of the home page. The
// expected pages are compared character by character, so a change to this markup in the library
// has to be repeated here.
const std::string bullet = "<tabto width=30><img src=\"http://*/bullet.tep\" height=20>";

// Tests write files through root as "lib/..." and the page reads the same folder as C:\lib\. They
// then set a pending flag or send a command, call settle(), and look at the page's fields or at
// the markup the viewer holds.
class ViewerTextRef : public testing::pagetest {
protected:
    testsupport::temporaryroot root;
    tviewertextref* page = nullptr;
    std::vector<std::string> opened; // what shellopen was asked to open or run

    void SetUp() override {
        pagetest::SetUp();
        // The recorder takes the place of the real launch, so a test can show that nothing was run
        // by finding opened empty. Returning true tells the caller that the launch succeeded.
        setshellopener([this](const std::string& target, const std::string& parameters) {
            opened.push_back(target + "|" + parameters);
            return true;
        });
        form->addcontrol(nullptr, "pages", "", 3);
        page = tviewertextref::create(form.get(), 500, "Text Reference", "");
        ASSERT_NE(page, nullptr);
        page->homefolder = "C:\\lib\\";
        std::filesystem::create_directories(root.n("lib"));
    }
    // The form goes first, while the recorder is still installed. The recorder captures this
    // fixture, so it has to be removed before the fixture is destroyed.
    void TearDown() override {
        form.reset();
        setshellopener(nullptr);
        pagetest::TearDown();
    }
    // The tick's work, then the viewer's load.
    void settle() {
        // The order matters: the page's tick turns a pending refresh or history move into a page
        // for the viewer, and the viewer's ticks then load it. Tests that check a pending flag do
        // so before calling this.
        page->tick();
        page->viewer->tick();
        page->viewer->tick();
    }
    // The link targets of the page the viewer holds, parsed as it does, in order.
    std::vector<std::string> links() {
        // The document is cleared and the parser reset first, so that items left from an earlier
        // parse are not counted again. Afterwards the viewer's items describe the current markup,
        // which the picture check in the hostile names test relies on.
        page->viewer->cleardocument();
        page->viewer->resetparser();
        page->viewer->parsepage(page->viewer->internalmarkup);
        std::vector<std::string> out;
        // Several items can carry the same link, so a target is added at its first appearance and
        // skipped after that. The result has one entry per target, in page order.
        for (size_t i = 0; i < page->viewer->items.count(); ++i)
            if (page->viewer->items.itemislink[i] &&
                std::find(out.begin(), out.end(), page->viewer->items.itemlink.at(i)) == out.end())
                out.push_back(page->viewer->items.itemlink.at(i));
        return out;
    }
    // The lines between the header and the footer of a document page without information lines.
    std::string body(const std::string& raw) {
        // Both information lines stay switched off on the page after this returns, so a test that
        // needs them has to switch them on again.
        page->showheader = page->showfooter = false;
        const std::string markup = page->documentpage(raw);
        const std::string start = "<font size=3>\r\n", end = "</font></p>";
        // The start marker's length is added so the slice begins at the first document line. The
        // end is searched from the back, because headings within the lines also contain closing
        // font tags.
        const size_t from = markup.find(start) + start.size();
        return markup.substr(from, markup.rfind(end) - from);
    }
};

// Builds the lists by hand, so the link walk can be tested without files. Each stem has the same
// index as its document and drops the last four characters: "car park.txt" gives "car park". Names
// passed in must therefore end in a three-letter extension.
tviewertextref::library names(std::vector<std::string> documents, std::vector<std::string> pictures) {
    tviewertextref::library lists;
    lists.documents = documents;
    for (const std::string& d : documents)
        lists.stems.push_back(d.substr(0, d.size() - 4));
    lists.pictures = pictures;
    return lists;
}

TEST_F(ViewerTextRef, TheLinkWalkTakesTheLongestNameBetweenSeparators) {
    const auto lib = names({"car park.txt", "car.txt"}, {"logo.gif"});
    // A document is matched in the text by its stem but linked by its full name, while a picture
    // is matched with its extension and becomes an image whose source is the folder plus the name.
    const std::string car = "<a href=\"http://*/uc.cmd?show=car.txt\">";
    const std::string park = "<a href=\"http://*/uc.cmd?show=car park.txt\">";
    const std::string logo = "<img src=\"C:\\lib\\logo.gif\">";
    // LINKPARK, LINKCAR and LOGO stand for the long tags above and are expanded in the loop. The
    // byte strings are split before "car" because a hex escape takes in every hex digit that
    // follows: \xA0car would read the c and the a as part of the number.
    const struct {
        const char *line, *linked;
    } rows[] = {
        {"the car park is full", "the LINKPARKcar park</a> is full"}, // the longer name first
        {"carpark", "carpark"},                                         // no separator after
        {"a scar", "a scar"},                                           // no separator before
        {"logo.gif.", "LOGO."},                                         // the full stop is a separator
        {"car", "LINKCARcar</a>"},                                      // start and end of the line
        {"CAR!", "CAR!"},                                               // "!" is no separator
        {"(Car)", "(LINKCARCar</a>)"},                                  // case kept as written
        {"x\xC2\xA0" "car\xC2\xA0y", "x\xC2\xA0LINKCARcar</a>\xC2\xA0y"}, // UTF-8 no-break space
        {"x\xA0" "car\xA0y", "x\xA0LINKCARcar</a>\xA0y"},                 // Windows-1252 no-break space
        {"\xC3\xA0" "car \xC3\xA0", "\xC3\xA0" "car \xC3\xA0"},         // "à" ends in A0 but is a letter
        {"car,car", "LINKCARcar</a>,LINKCARcar</a>"},
        {"@logo.gif car", "@LOGO LINKCARcar</a>"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        std::string expected = r.linked;
        // The search resumes behind the inserted tag, so "LINKCARcar</a>,LINKCARcar</a>" has both
        // markers replaced without scanning the new text. The tags contain no capital marker
        // words, so one replacement cannot set off another.
        for (auto [from, to] : {std::pair{"LINKPARK", park}, {"LINKCAR", car}, {"LOGO", logo}})
            for (size_t at = expected.find(from); at != std::string::npos; at = expected.find(from, at + to.size()))
                expected.replace(at, std::string(from).size(), to);
        EXPECT_EQ(tviewertextref::linkline(r.line, lib, "C:\\lib\\"), expected);
    }
}

TEST_F(ViewerTextRef, HeadingsAndBulletsInTheThreeFormats) {
    // The third line holds a single space and still counts as blank: it comes out as a bare break
    // and, in format 2, the line after it becomes a heading. In this text format 1 makes a heading
    // of the first line alone, format 2 of the first line of each block. The "<" is escaped in
    // headings as well as in plain lines.
    const std::string raw = "Tools\r\nhammer\r\n \r\nNote: tools\r\nsaw\r\n\r\na<b\r\nc";
    const std::string heading = "<font size=4 color=blue><b>";
    const struct {
        uint8_t format;
        std::string lines;
    } rows[] = {
        {0, "Tools<br>\r\nhammer<br>\r\n<br>\r\nNote: tools<br>\r\nsaw<br>\r\n<br>\r\na&lt;b<br>\r\nc<br>"},
        {1, heading + "Tools</b></font><br>\r\n" + bullet + "hammer<br>\r\n<br>\r\nNote: tools<br>\r\nsaw<br>\r\n"
                                                             "<br>\r\na&lt;b<br>\r\nc<br>"},
        {2, heading + "Tools</b></font><br>\r\n" + bullet + "hammer<br>\r\n<br>\r\n" + heading +
                "Note: tools</b></font><br>\r\n" + bullet + "saw<br>\r\n<br>\r\n" + heading + "a&lt;b</b></font><br>\r\n" +
                bullet + "c<br>"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.format));
        page->format = r.format;
        EXPECT_EQ(body(raw), r.lines);
    }
}

TEST_F(ViewerTextRef, PageCountsAreCutToOneDecimal) {
    // The rows fit 362 words to a page. 361 / 362 is 0.997 and shows as 0.9, where rounding would
    // give 1.0; 1000 / 362 is 2.76 and shows as 2.7. The last row also checks the thousands
    // separator.
    const struct {
        int words;
        const char* pages;
    } rows[] = {{0, "0.0"}, {361, "0.9"}, {362, "1.0"}, {724, "2.0"}, {1000, "2.7"}, {3620000, "10,000.0"}};
    for (const auto& r : rows)
        EXPECT_EQ(tviewertextref::pagestext(r.words), r.pages) << r.words;
}

TEST_F(ViewerTextRef, TheDocumentPageFrameWithAndWithoutBackground) {
    root.put("lib/a.txt", "one two three");
    page->file = "a.txt";
    page->format = 0;
    // "one two three" is 3 words and 13 bytes, and 3 words are less than a tenth of a page, hence
    // 0.0.
    const std::string info = "<font size=2>Document: C:\\lib\\a.txt &nbsp;|&nbsp; Word Count: 3 &nbsp;|&nbsp; "
                             "Pages: 0.0 &nbsp;|&nbsp; size: 13 b</font>\r\n";
    const std::string lines = "one two three<br>";
    // The spaces around the background attribute are part of the comparison: with no background
    // the body tag has two spaces before bgcolor, and the attribute brings its own trailing space.
    const auto frame = [&](const std::string& background) {
        return "<html>\r\n<head>\r\n<title>Text Reference</title>\r\n</head>\r\n<body " + background +
               " bgcolor=background text=font link=link alink=alink>\r\n<p wordwrap=true><font size=3>\r\n" + info +
               "<hr>\r\n" + lines + "<br>\r\n" + info + "</font></p>\r\n</body>\r\n</html>\r\n";
    };
    EXPECT_EQ(page->documentpage("one two three"), frame(""));
    // The same call now gives a different page, so the picture is looked for each time a page is
    // built. Two bytes are enough because the page just names the file.
    root.put("lib/background.bmp", "BM");
    EXPECT_EQ(page->documentpage("one two three"), frame("background=\"C:\\lib\\background.bmp\" "));
    // Only the header, only the footer.
    page->showfooter = false;
    // This sequence occurs where the footer follows the text. The header comes right after the
    // size 3 font tag, so it cannot match and hide a footer that is still there.
    EXPECT_EQ(page->documentpage("x").find("<br>\r\n<font size=2>"), std::string::npos);
    page->showfooter = true;
    page->showheader = false;
    EXPECT_EQ(page->documentpage("x").find("<hr>"), std::string::npos);
}

TEST_F(ViewerTextRef, TheHomePageListsTheDocumentsByName) {
    const std::string head = "<font size=4 color=blue><b>Documents</b></font><br>";
    const auto frame = [](const std::string& lines) {
        return "<html>\r\n<head>\r\n<title>Text Reference</title>\r\n</head>\r\n<body  bgcolor=background "
               "text=font link=link alink=alink>\r\n<p wordwrap=true><font size=3>\r\n" +
               lines + "</font></p>\r\n</body>\r\n</html>\r\n";
    };
    EXPECT_EQ(page->homepage(),
              frame(head + "\r\n" + bullet + "Currently there are no documents within the Home folder"));
    // The mixed-case extensions must still count as documents, with the link keeping the exact
    // spelling. The picture and the html file are left out of the list, and skip.txt falls to the
    // mask, so the numbering runs 1 to 3 without a gap.
    for (const char* name : {"b.txt", "A long one.TXT", "c.gif", "skip.txt", "page.html", "d.TxT"})
        root.put(std::string("lib/") + name, "x");
    page->excludemask = "skip*";
    EXPECT_EQ(page->homepage(), frame(head + "\r\n" + bullet +
                                      "1. <a href=\"http://*/uc.cmd?show=A long one.TXT\">A long one</a><br>\r\n" +
                                      bullet + "2. <a href=\"http://*/uc.cmd?show=b.txt\">b</a><br>\r\n" + bullet +
                                      "3. <a href=\"http://*/uc.cmd?show=d.TxT\">d</a><br>"));
    const tviewertextref::library lib = page->librarylists();
    EXPECT_EQ(lib.pictures, std::vector<std::string>{"c.gif"});
}

// Hostile names are listed and shown under their exact names; a link followed reaches the
// handler with that name, and nothing runs.
TEST_F(ViewerTextRef, HostileNamesAreLinkedShownAndRunNothing) {
    // The names try to close the quoted link, open a tag, start an entity and add a redirect to a
    // run command. Windows file systems refuse quotes and angle brackets in names, so this test
    // needs a host that accepts them.
    const std::vector<std::string> hostile = {"a\"b", "<x>", "R&D", "x\"><meta name=goto content=\"uc.run?probe\">"};
    for (const std::string& name : hostile)
        root.put("lib/" + name + ".txt", "text of " + name + " with 100%.gif inside");
    root.put("lib/100%.gif", "GIF89a");
    page->refreshpending = true;
    settle();
    const std::vector<std::string> targets = links();
    ASSERT_EQ(targets.size(), hostile.size()) << ::testing::PrintToString(targets);
    std::set<std::string> reached;
    for (const std::string& target : targets) {
        page->viewer->follow(target);
        // The flag and the file are read before settle(), because they show what the command
        // handler did with the link; the tick then uses up the flag.
        EXPECT_TRUE(page->refreshpending) << target;
        reached.insert(page->file);
        settle();
        // The document is the one named, its text escaped, its picture inline.
        EXPECT_NE(page->viewer->internalmarkup.find("<img src=\"C:\\lib\\100%.gif\">"), std::string::npos);
        // The fourth document repeats its own name in its text, so an unescaped "<meta" would show
        // up here.
        EXPECT_EQ(page->viewer->internalmarkup.find("<meta"), std::string::npos);
        // The viewer asks for the exact picture.
        links();
        // The links() call above is made for its parse, not its result: it refills the items
        // searched here. The resolved address has a lower-case drive letter, unlike the source in
        // the markup, and its percent sign must survive unchanged.
        bool picture = false;
        for (size_t i = 0; i < page->viewer->items.count(); ++i)
            if (page->viewer->items.itemkind[i] == itemimagekind) {
                std::string full;
                page->viewer->fulladdress(page->viewer->items.itemsrc.at(i), full);
                if (full == "c:\\lib\\100%.gif") picture = true;
            }
        EXPECT_TRUE(picture);
        // An empty file name leads back to the home page. The refresh has to finish before the
        // next link is followed, as the handler ignores a show command while one is pending.
        page->file.clear();
        page->refreshpending = true;
        settle();
    }
    std::set<std::string> expected;
    for (const std::string& name : hostile)
        expected.insert(name + ".txt");
    EXPECT_EQ(reached, expected);
    // Extra rounds give anything delayed, such as a redirect, time to run before the recorder is
    // checked. The front() in the message is evaluated just when the check fails, so an empty list
    // does no harm.
    for (int i = 0; i < 20; ++i)
        settle();
    EXPECT_TRUE(opened.empty()) << opened.front();
}

TEST_F(ViewerTextRef, AMissingFolderOrAnOversizedDocumentShowsLittle) {
    // A missing home folder shows the home page without documents.
    page->homefolder = "C:\\missing\\";
    page->file = "a.txt";
    page->refreshpending = true;
    settle();
    EXPECT_EQ(page->file, "");
    EXPECT_NE(page->viewer->internalmarkup.find("Currently there are no documents"), std::string::npos);
    // A document over the text viewer's cap is not read: it shows empty.
    page->homefolder = "C:\\lib\\";
    // Resizing makes the file one byte over the cap without writing its content. The document
    // stays selected, but the information line shows 0 b, so the size comes from the text that was
    // read and not from the disk.
    root.put("lib/big.txt", "");
    std::filesystem::resize_file(root.n("lib/big.txt"), uintmax_t(tviewertext::maxdocument) + 1);
    page->oncommand("show=big.txt");
    settle();
    EXPECT_EQ(page->file, "big.txt");
    EXPECT_NE(page->viewer->internalmarkup.find("Word Count: 0 "), std::string::npos);
    EXPECT_NE(page->viewer->internalmarkup.find("size: 0 b"), std::string::npos);
}

TEST_F(ViewerTextRef, ShowOpensOnlyDocumentsOfTheLibrary) {
    root.put("lib/a.txt", "a");
    // This file really exists one level above the library, so the "..\\" and "../" rows would find
    // it if the name were simply joined to the folder. Names are compared without case, and file
    // takes the spelling found in the folder: A.TXT gives a.txt.
    root.put("secret.txt", "s");
    const struct {
        const char *command, *file;
    } rows[] = {
        {"show=a.txt", "a.txt"},     {"SHOW=A.TXT", "a.txt"}, {"show=..\\secret.txt", ""},
        {"show=C:\\etc\\passwd", ""}, {"show=nope.txt", ""},   {"show=../secret.txt", ""},
        {"open=a.txt", ""},          {"show", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.command);
        page->file.clear();
        page->refreshpending = page->historypending = false;
        page->oncommand(r.command);
        EXPECT_EQ(page->file, r.file);
        // An empty expected name means the command was refused, and a refusal must not start a
        // refresh either.
        EXPECT_EQ(page->refreshpending, *r.file != 0);
    }
    // Ignored while a refresh is pending.
    page->refreshpending = true;
    page->file.clear();
    page->oncommand("show=a.txt");
    EXPECT_EQ(page->file, "");
}

TEST_F(ViewerTextRef, PreviousReturnsHomeWithoutANewHistoryEntry) {
    root.put("lib/a.txt", "alpha");
    // The home page has to be loaded first so that it becomes the first history entry; a.txt is
    // then the second, which gives Previous somewhere to go.
    page->refreshpending = true;
    settle();
    page->oncommand("show=a.txt");
    settle();
    ASSERT_EQ(page->viewer->history.size(), 2u);
    EXPECT_NE(page->viewer->internalmarkup.find("alpha"), std::string::npos);
    EXPECT_TRUE(page->previouslink->isenabled());
    page->onbutton(page->previouslink);
    EXPECT_TRUE(page->historypending);
    EXPECT_FALSE(page->editlink->isenabled()); // disabled while the move is pending
    settle();
    EXPECT_EQ(page->file, "");
    // Moving back and forth walks the two existing entries. A move that loaded its page like a
    // newly shown one would make this 3.
    EXPECT_EQ(page->viewer->history.size(), 2u);
    EXPECT_NE(page->viewer->internalmarkup.find("<b>Documents</b>"), std::string::npos);
    EXPECT_TRUE(page->nextlink->isenabled());
    EXPECT_FALSE(page->editlink->isenabled());
    page->onbutton(page->nextlink);
    settle();
    EXPECT_EQ(page->file, "a.txt");
    EXPECT_EQ(page->viewer->history.size(), 2u);
    EXPECT_TRUE(page->editlink->isenabled());
}

TEST_F(ViewerTextRef, TheStateTextAndTheArgumentFolder) {
    const std::string stored = toportablepath("C:\\stored\\");
    // 500 is the number the page was created with, and its state is stored under it. Format 9 is
    // out of range and is read as 2, the highest. No line is given for the footer, so it keeps its
    // default of shown.
    store->settext(500, "folder: " + stored + "\r\nfile: a.txt\r\nemask: k*\r\ninfo.top: 0\r\nformat: 9\r\n");
    page->readstate();
    EXPECT_EQ(page->homefolder, "C:\\stored\\");
    EXPECT_EQ(page->file, "a.txt");
    EXPECT_EQ(page->excludemask, "k*");
    EXPECT_FALSE(page->showheader);
    EXPECT_TRUE(page->showfooter);
    EXPECT_EQ(page->format, 2);
    EXPECT_TRUE(page->refreshpending);
    // The argument rules; the stored folder is written back as it was.
    page->argumentfolder = "C:\\lib\\";
    // While an argument folder is set it replaces the stored one for use, but the stored one is
    // still remembered. Otherwise starting once with an argument would change the saved setting
    // for good.
    page->readstate();
    EXPECT_EQ(page->homefolder, "C:\\lib\\");
    page->writestate();
    EXPECT_NE(store->gettext(500).find("folder: " + stored + "\r\n"), std::string::npos) << store->gettext(500);
}

TEST_F(ViewerTextRef, DeleteAsksTwiceAndDeletesOnlyAfterTwoYes) {
    using namespace testing;
    root.put("lib/a.txt", "a");
    // The row that deletes comes last because the earlier rows need the file to be there still.
    const struct {
        std::vector<dialogstep> steps;
        bool deleted;
    } rows[] = {
        {{press(answercancel)}, false},
        {{press(answeryes), press(answercancel)}, false},
        {{press(answeryes), press(answeryes)}, true},
    };
    for (const auto& r : rows) {
        page->file = "a.txt";
        std::vector<std::string> questions;
        std::vector<dialogstep> steps;
        // Each step is wrapped so the question's text is recorded before the button press closes
        // the dialog. The step is copied into the wrapper, while questions is shared by reference
        // and outlives the call to answering.
        for (const dialogstep& step : r.steps)
            steps.push_back([&questions, step](tvirtualdlg& d) {
                questions.push_back(messagetext(d));
                step(d);
            });
        answering(steps, [&] {
            page->deletedocument();
            return 0;
        });
        EXPECT_EQ(std::filesystem::exists(root.n("lib/a.txt")), !r.deleted);
        ASSERT_FALSE(questions.empty());
        EXPECT_NE(questions[0].find("Delete document \"a.txt\" ?"), std::string::npos) << questions[0];
        // The first question's text is contained in the second's, so the "Confirm:" prefix is what
        // tells them apart. A row cancelled at the first question has no second one to check.
        if (questions.size() > 1) {
            EXPECT_NE(questions[1].find("Confirm: Delete document \"a.txt\" ?"), std::string::npos) << questions[1];
        }
        EXPECT_EQ(page->file, r.deleted ? "" : "a.txt");
    }
}

TEST_F(ViewerTextRef, BackupCopiesEveryFileAndACancelKeepsWhatWasCopied) {
    // Each file holds its own name as content, so a copy filed under the wrong name would be
    // noticed.
    for (const char* name : {"a.txt", "b.gif", "c.txt", "d.dat"})
        root.put(std::string("lib/") + name, name);
    page->backup();
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(root.n("lib")))
        if (entry.is_directory()) folders.push_back(entry.path());
    // The backup folder is made inside the home folder and is the one directory there, which is
    // how the test finds it. Just the start of its name is checked.
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].filename().string().find(apptitle + "__Backup__"), 0u) << folders[0];
    for (const char* name : {"a.txt", "b.gif", "c.txt", "d.dat"})
        EXPECT_EQ(root.get("lib/" + folders[0].filename().string() + "/" + name), name);
    std::filesystem::remove_all(folders[0]);
    // A cancel while the third file shows in the busy window.
    tdebug* debug = getdebug();
    // The watcher posts itself again until the busy text names c.txt. It keeps a weak pointer to
    // itself, as a strong one stored inside the function would form a cycle and never be freed;
    // each posted call holds a strong one until it has run.
    auto watch = std::make_shared<std::function<void()>>();
    *watch = [debug, weak = std::weak_ptr<std::function<void()>>(watch)] {
        if (debug->lastbusy.find("c.txt") != std::string::npos) {
            debug->cancelrequested = 1;
            return;
        }
        if (auto again = weak.lock()) plat::app::post([again] { (*again)(); });
    };
    // Posted before the backup starts, because backup() does not return until it is done or
    // cancelled; the watcher gets its turns while the copying goes on.
    plat::app::post([watch] { (*watch)(); });
    page->backup();
    folders.clear();
    for (const auto& entry : std::filesystem::directory_iterator(root.n("lib")))
        if (entry.is_directory()) folders.push_back(entry.path());
    ASSERT_EQ(folders.size(), 1u);
    std::set<std::string> copied;
    for (const auto& entry : std::filesystem::directory_iterator(folders[0]))
        copied.insert(entry.path().filename().string());
    // The busy text names a file before it is copied, so a cancel at c.txt leaves c.txt out, does
    // not reach d.dat, and keeps the two finished copies.
    EXPECT_EQ(copied, (std::set<std::string>{"a.txt", "b.gif"}));
}

} // namespace
} // namespace tolvex
