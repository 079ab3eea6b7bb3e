/*
 * Opens the message, report and plain page windows of tmisc and checks how they look while they
 * run and what they return. Each test gives answering a list of steps and a function that opens a
 * window; the steps act on that window, and the function's result comes back once it has closed.
 * record() copies the window's state into shown, which outlives the window, and press(7) closes
 * it. The last test takes the font maps away, so that the text goes to message boxes instead.
 */
#include "core/services/messagepages.h"

#include <gtest/gtest.h>

#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "platform/win/headless.h"
#include "tests/shell/pages/pagefixture.h"
#include "tests/toolkit/dialogs/dialogtest.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpage.h"

namespace tolvex {
namespace {

using testing::answering;
using testing::look;
using testing::press;

// What one page window looked like while it ran.
struct shownpage {
    std::string markup, caption, closecaption;
    int width = 0, height = 0, countdown = 0, viewerheight = 0;
    bool head = false;
};

class MessagePages : public testing::dialogtest {
protected:
    tmisc& misc = *getmisc();
    shownpage shown;
    // Makes a step that fills shown from the open window. The viewer height, close caption and
    // countdown are written only when the window has a viewer or a button 7; otherwise they keep
    // the values of the previous window.
    testing::dialogstep record() {
        return look([this](tvirtualdlg& d) {
            shown.markup = testing::pagemarkup(d);
            shown.caption = d.caption();
            shown.width = d.bounds().right - d.bounds().left;
            shown.height = d.bounds().bottom - d.bounds().top;
            if (tpageviewer* v = testing::pageviewerof(d))
                shown.viewerheight = v->visiblerect.bottom - v->visiblerect.top;
            // A header can exist without a head, and a head can be hidden, so all three conditions
            // are needed.
            shown.head = d.header != nullptr && d.header->head != nullptr && d.header->head->visible != 0;
            if (tvirtualcontrol* close = testing::barbutton(d, 7)) {
                shown.closecaption = close->caption();
                shown.countdown = close->countdown;
            }
        });
    }
};

// The message of an error page is taken as markup, so <b> stays, while a title is escaped to
// &lt;b&gt;. The addition " 5" is joined straight onto "Error". In errorpage the height comes
// before the width: 100, 200 gives a window 200 wide and 100 high.
TEST_F(MessagePages, PagesShowTheirGoldenMarkupAtTheirSizes) {
    struct row {
        const char* name;
        // Held as a function because the page must be opened inside answering, once the steps are
        // in place.
        std::function<bool()> open;
        std::string markup, closecaption;
        int width, height;
    } rows[] = {
        {"error page", [&] { return misc.showerrorpage(nullptr, "Disk <b>full</b>", true); },
         "<html>\r\n<body wordwrap=true background=background.gif bgcolor=background text=font link=link "
         "alink=alink>\r\n<h2><img src=http://*/error32.tep>Error</h2><hr>\r\nDisk <b>full</b></body>\r\n</html>\r\n",
         "&Close", 350, 220},
        {"error page with an addition, no wrap", [&] { return misc.errorpage(nullptr, " 5", 100, 200, false, "m"); },
         "<html>\r\n<body wordwrap=false background=background.gif bgcolor=background text=font link=link "
         "alink=alink>\r\n<h2><img src=http://*/error32.tep>Error 5</h2><hr>\r\nm</body>\r\n</html>\r\n",
         "&Close", 200, 100},
        {"information page titled <b>",
         [&] {
             std::string link;
             return misc.showinfopagelink(nullptr, "text", link, true, "", "<b>");
         },
         "<html>\r\n<body wordwrap=true background=background.gif bgcolor=background text=font link=link "
         "alink=alink>\r\n<h2><img src=http://*/world32.tep>&lt;b&gt;</h2><hr>\r\ntext</body>\r\n</html>\r\n",
         "&Cancel", 350, 220},
        {"information page, default title and own icon",
         [&] { return misc.showinfopage(nullptr, "t", false, "http://*/folder32.tep"); },
         "<html>\r\n<body wordwrap=false background=background.gif bgcolor=background text=font link=link "
         "alink=alink>\r\n<h2><img src=http://*/folder32.tep>Information</h2><hr>\r\nt</body>\r\n</html>\r\n",
         "&Cancel", 350, 220},
        {"files not copied", [&] { return misc.notcopiedpage(nullptr, "", "C:\\a.txt\r\nC:\\b.txt"); },
         "<html>\r\n<body wordwrap=false bgcolor=background text=font link=font alink=alink><h2><img "
         "src=http://*/folder32.tep>Files Not Copied</h2><hr>\r\nC:\\a.txt<br>C:\\b.txt<br></body>\r\n</html>\r\n",
         "&Close", 450, 320},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Cleared so that values from the row before cannot satisfy the checks of this one.
        shown = {};
        // Closing with button 7 counts as no answer, so each of these pages returns false, whether
        // its button says Close or Cancel.
        EXPECT_FALSE(answering({record(), press(7)}, r.open));
        EXPECT_EQ(shown.markup, r.markup);
        EXPECT_EQ(shown.closecaption, r.closecaption);
        EXPECT_EQ(shown.countdown, 120);
        EXPECT_EQ(shown.width, r.width);
        EXPECT_EQ(shown.height, r.height);
        EXPECT_FALSE(shown.head); // message pages have no title
    }
}

TEST_F(MessagePages, AnErrorPageLeftAloneClosesAfterTwoMinutesWithFalse) {
    bool open119 = false;
    // No button is pressed. The window must still be there after 119 seconds and be gone after one
    // more, which makes the 120 of the countdown. open119 starts false, so it also shows that the
    // middle step ran.
    EXPECT_FALSE(
        answering({seconds(119), look([&](tvirtualdlg& d) { open119 = d.isvisible() && !d.dying; }), seconds(1)},
                  [&] { return misc.showerrorpage(nullptr, "late", true); }));
    EXPECT_TRUE(open119);
    EXPECT_EQ(testing::runningdialog(), nullptr);
}

TEST_F(MessagePages, APageWindowDefaultsItsSizeAndShowsItsHeadOnlyWithATitle) {
    // Starts with a value, so that the check for an empty link shows that the call clears it.
    std::string link = "old";
    EXPECT_FALSE(answering({record(), press(7)}, [&] { return misc.pagewindow(nullptr, 0, link, "", "", "x", 0); }));
    EXPECT_EQ(link, "");
    // No size was asked for, so 600 by 500 is the default.
    EXPECT_EQ(shown.width, 600);
    EXPECT_EQ(shown.height, 500);
    EXPECT_FALSE(shown.head);
    EXPECT_EQ(shown.countdown, 0);
    EXPECT_EQ(shown.closecaption, "&Close");
    EXPECT_GT(shown.viewerheight, 400); // the page fills the body above the button bar
    // Height comes before width here too: 300, 400 gives a window 400 wide and 300 high.
    EXPECT_FALSE(answering({record(), press(7)}, [&] { return misc.showpagewindow("Title", "", 300, 400, "y"); }));
    EXPECT_TRUE(shown.head);
    EXPECT_EQ(shown.caption, "Title");
    EXPECT_EQ(shown.width, 400);
    EXPECT_EQ(shown.height, 300);
}

TEST_F(MessagePages, CommandTextsCloseTheWindowWithTheirResult) {
    struct row {
        // The first character of a command says whether to close and the second whether to accept;
        // the rest is the text. "11C:\Pictures\" loses its two digits and hands the address back
        // as the link. A command shorter than two characters is left as it is and closes without a
        // result.
        std::string command, text;
        bool closes, accepted;
        std::string link;
    } rows[] = {
        {"11C:\\Pictures\\", "C:\\Pictures\\", true, true, "C:\\Pictures\\"}, // accepted with the address
        {"10[unknown]", "[unknown]", true, false, ""},                        // closed without a result
        {"01C:\\x", "C:\\x", false, false, ""},                               // close digit 0: stays open
        {"1", "1", true, false, ""},                                          // one character: unchanged
        {"", "", true, false, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.command);
        std::string text, link = "old";
        bool stillopen = false;
        // pagecommand works on its text argument in place, so the command is copied in first and
        // the outcome read after the window has closed.
        std::vector<testing::dialogstep> steps = {look([&](tvirtualdlg& d) {
            text = r.command;
            misc.pagecommand(testing::pageviewerof(d), text);
        })};
        // When the command leaves the window open, a second step must confirm that and then press
        // the button, or the window would have nothing to end it. Rows that close get no such
        // step, so the command alone has to do it.
        if (!r.closes)
            steps.push_back(look([&](tvirtualdlg& d) {
                stillopen = !d.dying && d.modalresult == 0;
                press(7)(d);
            }));
        EXPECT_EQ(answering(steps, [&] { return misc.pagewindow(nullptr, 0, link, "", "", "x", 0); }), r.accepted);
        EXPECT_EQ(text, r.text);
        EXPECT_EQ(link, r.link);
        EXPECT_EQ(stillopen, !r.closes);
    }
}

TEST_F(MessagePages, TheReportShowsItsEscapedLinesUnderItsTitle) {
    // The false comes from the function itself, so this expectation says nothing about showreport;
    // the check is on the markup below.
    EXPECT_FALSE(answering({record(), press(7)}, [&] {
        misc.showreport(nullptr, "Files Not Copied", "a<b>.txt - C:\\Out\\a.txt\r\nc.txt\r\n");
        return false;
    }));
    // Report lines have < and > turned into braces, unlike titles, which use &lt; and &gt;. The
    // line break at the end of the input adds no empty line. Only the end of the page is compared.
    EXPECT_NE(shown.markup.find("<img src=http://*/folder32.tep>Files Not Copied</h2><hr>\r\n"
                                "a{b}.txt - C:\\Out\\a.txt<br>\r\nc.txt<br>\r\n</body>"),
              std::string::npos)
        << shown.markup;
}

// Where no window can show, the text goes where the plain box writes, and the page answers false.
TEST_F(MessagePages, WithoutAWindowTheTextGoesToThePlainBox) {
    // Without font maps no page window can show, which forces the message box path. They are
    // created again at the end for the tests that follow.
    freefontmaps();
    // Boxes left by earlier tests would upset the count and the indexes below.
    plat::win::headless::clearmessageboxes();
    EXPECT_FALSE(showerrorpage("Disk &amp; <b>card</b> full"));
    std::string link;
    EXPECT_FALSE(misc.infopage(nullptr, "note", link, 0, 0, true, "", "T"));
    EXPECT_FALSE(misc.notcopiedpage(nullptr, "", "a\r\nb"));
    const auto& boxes = plat::win::headless::messageboxes();
    // Stops the test when the count is wrong, because the lines below index the list.
    ASSERT_EQ(boxes.size(), 3u);
    // The title becomes the first line, tags are dropped and &amp; turns into a plain &. In the
    // last box the \r\n between file names becomes \n.
    EXPECT_EQ(boxes[0].text, "Error\nDisk & card full");
    EXPECT_EQ(boxes[1].text, "T\nnote");
    EXPECT_EQ(boxes[2].text, "Files Not Copied\na\nb");
    createfontmaps();
}

} // namespace
} // namespace tolvex
