// The program guide over a test catalogue: its page as golden markup, the tab, and which of
// its commands start a program.
#include "tools/programguide/programguide.h"

#include "core/io/tio.h"
#include "core/services/catalogue.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "pageviewer/commands/commandrule.h"
#include "pageviewer/viewer/pageviewer.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/pages/virtualpages.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

// A one-frame text picture, long enough for the base64 to break its line.
const std::string picture = "T1#" + std::string(90, 'A') + "#";

class ProgramGuide : public testing::pagetest {
protected:
    std::vector<std::vector<std::string>> started;

    void SetUp() override {
        pagetest::SetUp();
        form->addcontrol(nullptr, "pages", "", 3);
        tcatalogueentry text, hidden, pix, plain;
        text.programswitch = "/text";
        text.title = "Text <Viewer>";
        text.version = "1.00.168";
        text.date = "01FEB2012";
        text.description = "Reads <b>plain</b> text";
        text.largeicon = picture;
        text.help = "help text";
        text.flags = builtinprogram | startable;
        hidden.programswitch = "/hidden";
        hidden.title = "Hidden";
        hidden.flags = startable; // not listed among the available programs
        pix.programswitch = "/pix";
        pix.title = "Pictures";
        pix.version = "2.0";
        pix.description = "Views pictures";
        pix.largeicon = "ico";
        pix.flags = builtinprogram;
        settestcatalogue({text, hidden, pix});
        getmisc()->setstarter([this](const std::vector<std::string>& args) {
            started.push_back(args);
            return true;
        });
    }
    void TearDown() override {
        getmisc()->setstarter(nullptr);
        settestcatalogue({});
        form.reset();
        pagetest::TearDown();
    }
};

TEST_F(ProgramGuide, ItsPageListsTheAvailableProgramsNumberedWithoutGaps) {
    const std::string icon = getio()->base64encode("anm:t1#" + picture, 100);
    ASSERT_NE(icon.find("\r\n"), std::string::npos); // broken after 100 characters
    const std::string t = "<tabto width=30%>";
    const std::string expected =
        "<html>\r\n"
        "<body wordwrap=true background=background.gif bgcolor=background text=font link=link alink=alink>\r\n"
        // Entry 0: number 1, with its help line; angles escaped; the date in its shown form.
        "<a href=\"http://*/uc.cmd?switch=/text\"><img src=\"http://*/stored/0.img\" width=32 height=32>"
        "<store name=\"0.img\" value=\"b64:" +
        icon +
        "\"><font size=+2><b>1. Text &lt;Viewer&gt;</b></font></a><br>\r\n"
        "<b>Version</b>" +
        t +
        "1.00.168<br>\r\n"
        "<b>Release Date</b>" +
        t +
        "01-Feb-2012<br>\r\n"
        "<b>Command Line</b>" +
        t +
        "/text<br>\r\n"
        "<b>Integrated Help</b>" +
        t +
        "<a href=\"http://*/uc.cmd?help=/text\">View Help</a><br>\r\n"
        "<b>Description</b>" +
        t +
        "Reads &lt;b&gt;plain&lt;/b&gt; text<br>\r\n"
        "<br>\r\n"
        // Entry 1 is not listed and takes no number; entry 2 is number 2 and keeps its index.
        "<a href=\"http://*/uc.cmd?switch=/pix\"><img src=\"http://*/stored/2.img\" width=32 height=32>"
        "<store name=\"2.img\" value=\"b64:" +
        getio()->base64encode("ico", 100) +
        "\"><font size=+2><b>2. Pictures</b></font></a><br>\r\n"
        "<b>Version</b>" +
        t +
        "2.0<br>\r\n"
        "<b>Release Date</b>" +
        t +
        "-<br>\r\n"
        "<b>Command Line</b>" +
        t +
        "/pix<br>\r\n"
        "<b>Description</b>" +
        t +
        "Views pictures<br>\r\n"
        "<br>\r\n"
        "\r\n</body>\r\n</html>\r\n";
    EXPECT_EQ(tprogramguide::guidemarkup(), expected);
}

TEST_F(ProgramGuide, ReleaseDatesShowWithTheMonthInTitleCase) {
    const struct {
        const char* date;
        const char* shown;
    } rows[] = {{"01FEB2012", "01-Feb-2012"}, {"", "-"}, {"17dec2026", "17-Dec-2026"}, {"1", "1--"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.date);
        EXPECT_EQ(tprogramguide::guidedate(r.date), r.shown);
    }
}

TEST_F(ProgramGuide, ItIsATabPageWhoseViewerShowsTheGuide) {
    form->esccancels = form->enteraccepts = 1;
    tprogramguide* guide = tprogramguide::create(form.get(), "", "");
    ASSERT_NE(guide, nullptr);
    ASSERT_NE(guide->tabbutton, nullptr);
    EXPECT_EQ(guide->tabbutton->caption(), "&Program Guide");
    EXPECT_EQ(guide->tabbutton->hinttext, "Program Guide");
    EXPECT_EQ(form->esccancels, 0);
    EXPECT_EQ(form->enteraccepts, 0);
    ASSERT_NE(guide->viewer, nullptr);
    EXPECT_EQ(guide->viewer->preset, 13);
    EXPECT_EQ(guide->viewer->internalmarkup, tprogramguide::guidemarkup());
}

TEST_F(ProgramGuide, OnlyAListedSwitchStartsAProgram) {
    tprogramguide* guide = tprogramguide::create(form.get(), "", "");
    const struct {
        const char* command;
        const char* starts; // the one argument of the new instance; empty: nothing starts
    } rows[] = {
        {"switch=/text", "/text"},
        {"SWITCH=/text", "/text"},      // the name in any case
        {"switch=/TEXT", "/text"},      // the catalogue's own switch starts
        {"switch=/bogus", ""},          // not in the catalogue
        {"switch=/hidden", ""},         // not listed as available
        {"switch=/text /x", ""},        // one switch, nothing after it
        {"switch=", ""},                // no switch
        {"help=/text", "/help:~/text"}, // its help
        {"help=", "/help:~/program"},   // the product's help
        {"help=/bogus", ""},            // not in the catalogue
        {"run=/text", ""},              // another command
        {"switch", ""},                 // no value at all
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.command);
        started.clear();
        guide->oncommand(r.command);
        if (*r.starts == 0) {
            EXPECT_TRUE(started.empty());
        } else {
            ASSERT_EQ(started.size(), 1u);
            EXPECT_EQ(started[0], std::vector<std::string>{r.starts});
        }
    }
    // A click on an entry's link reaches the guide through its viewer.
    started.clear();
    std::string out;
    {
        triggerscope click(guide->viewer->runtrigger, triggerclick);
        guide->viewer->runcommand("http://*/uc.cmd?switch=/pix", out);
    }
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], std::vector<std::string>{"/pix"});
}

} // namespace
} // namespace tolvex
