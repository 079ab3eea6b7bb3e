/*
 * Checks two converters that turn marked-up plain text into the viewer's HTML, and the functions
 * that wrap addresses in links. The small cases create a viewer on the fixture's form, hand
 * makehtml a string that it rewrites in place, free the viewer and compare the result. Switches
 * such as generated or heading are set between create and makehtml, because they steer the
 * conversion. The last case puts a help viewer in the window instead and lets it load its own
 * text, so that the generated anchors can be scrolled to.
 */
#include "pageviewer/help/helpviewers.h"

#include "core/general/textcodecs.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "tests/pageviewer/viewerfixture.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

class HelpViewers : public testing::viewertest {
protected:
    // makehtml overwrites its argument, so the text is copied into page first and that copy is
    // returned. The viewer is freed through a base-class pointer before the return, so repeated
    // calls do not pile up controls.
    std::string help(const std::string& text, const std::string& title = "Clock") {
        auto* v = tpageviewerhelp::create(form.get(), title, "", nullptr);
        std::string page = text;
        v->makehtml(v, page);
        tvirtualcontrol* c = v;
        tvirtualcontrol::freecontrol(c);
        return page;
    }
    std::string status(const std::string& text) {
        auto* v = tpageviewerstatus::create(form.get(), "", nullptr);
        std::string page = text;
        v->makehtml(v, page);
        tvirtualcontrol* c = v;
        tvirtualcontrol::freecontrol(c);
        return page;
    }
};

const char* const helptext = "Intro\r\nSome text.\r\n\r\n\r\nSecond\r\n*Item\r\n.bBold\r\n.BBold\r\n\r\n"
                              "[[b]]x[[/b]] <b>y</b>\r\n#begin\r\n<i>raw</i>\r\n#end\r\n"
                              "See http://a.b/c. and C:\\Temp\\file.txt";

// The first line and a line after two empty ones are topics: "Intro" and "Second" get anchors 1
// and 2 and matching index entries. Of the two empty lines before "Second" one break remains.
// Between #begin and #end markup passes unchanged and no breaks are added; elsewhere angle
// brackets are escaped and [[b]] becomes a real tag.
TEST_F(HelpViewers, TheHelpConverterMakesTopicsAnIndexCodesBlocksAndLinks) {
    EXPECT_EQ(help(helptext),
              "<html><head>\r\n<title>Clock Help</title>\r\n</head>\r\n"
              "<body wordwrap=true background=\"http://*/stored/background.img\" bgcolor=background text=font "
              "link=link alink=alink>\r\n"
              "<center>\r\n<h1>Clock Help</h1><br>\r\n</center>\r\n"
              "<b>Topics</b><br>\r\n<a href=\"#1\">Intro</a>\r\n &nbsp;~&nbsp; <a href=\"#2\">Second</a>\r\n<br>\r\n"
              "<center>\r\n<hr>\r\n<br><br>\r\n<h2><a name=\"1\">Intro</a></h2>\r\n<br>\r\n</center>\r\n\r\n"
              "Some text.<br>\r\n"
              "<br>\r\n"
              "<center>\r\n<hr>\r\n<br><br>\r\n<h2><a name=\"2\">Second</a></h2>\r\n<br>\r\n</center>\r\n\r\n"
              "<dot> Item<br>\r\n<b>Bold<br></b>\r\n<h3><b>Bold<br></b></h3>\r\n<br>\r\n"
              "<b>x</b> &lt;b&gt;y&lt;/b&gt;<br>\r\n"
              "<i>raw</i>\r\n"
              "See <a href=\"http://*/uc.view?http://a.b/c.\">http://a.b/c.</a> and "
              "<a href=\"http://*/uc.run?C:\\Temp\\file.txt\">C:\\Temp\\file.txt</a><br>\r\n"
              "</body>\r\n</html>\r\n");
}

// Here .t and #arrow come through as ordinary text, while .H and .I are converted. The line after
// two empty ones gets neither heading nor anchor.
TEST_F(HelpViewers, TheStatusConverterKnowsOnlyItsOwnCodes) {
    auto* v = tpageviewerstatus::create(form.get(), "", nullptr);
    std::string page = "Line\r\n.tTitle\r\n#arrow\r\n.HHead\r\n.IIt\r\n\r\n\r\nNo topic";
    v->heading = "*";
    v->makehtml(v, page);
    EXPECT_EQ(page, "<html><body wordwrap=false bgcolor=background text=font link=link alink=alink>\r\n"
                    "<center>\r\n<h1>Tolvex Help</h1><br>\r\n</center>\r\n<br>\r\n"
                    "Line<br>\r\n.tTitle<br>\r\n#arrow<br>\r\n"
                    "<center><hr><br><br><h2>Head<br></h2><br></center>\r\n\r\n<i>It<br></i>\r\n<br>\r\n"
                    "No topic<br>\r\n</body>\r\n</html>\r\n");
    tvirtualcontrol* c = v;
    tvirtualcontrol::freecontrol(c);
}

// Addresses inside a tag, between quotes or directly after a closing angle bracket stay plain. A
// link ends before a blank or a closing parenthesis, so "D:\a b" links just D:\a. The drive must
// be a letter, which leaves "1:\x" alone.
TEST_F(HelpViewers, LinksSkipTagsQuotesAndLineEnds) {
    const struct {
        const char* line;
        const char* linked;
    } cases[] = {
        {"http://x.y/z", "<a href=\"http://*/uc.view?http://x.y/z\">http://x.y/z</a>"},
        {"(HTTP://X.Y)", "(<a href=\"http://*/uc.view?HTTP://X.Y\">HTTP://X.Y</a>)"},
        {"go \"http://x.y\" now", "go \"http://x.y\" now"},
        {"<a href=http://x.y>t</a>", "<a href=http://x.y>t</a>"},
        {"ab>http://x.y", "ab>http://x.y"},
        {"D:\\a b", "<a href=\"http://*/uc.run?D:\\a\">D:\\a</a> b"},
        {"x \"C:\\a\"", "x \"C:\\a\""},
        {"two http://a http://b", "two <a href=\"http://*/uc.view?http://a\">http://a</a> "
                                  "<a href=\"http://*/uc.view?http://b\">http://b</a>"},
        {"ends with:", "ends with:"},
        {"1:\\x", "1:\\x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Both functions are held to the same answers, so a change to the linking rules has to
        // reach both.
        EXPECT_EQ(autolinktext(c.line), c.linked);
        EXPECT_EQ(autolinktext2(c.line), c.linked);
    }
}

TEST_F(HelpViewers, WithoutGeneratedTheTextPassesAndAnOpenBlockRunsToTheEnd) {
    auto* v = tpageviewerhelp::create(form.get(), "", "", nullptr);
    v->generated = false;
    std::string page = ".bx";
    v->makehtml(v, page);
    EXPECT_EQ(page, ".bx");
    tvirtualcontrol* c = v;
    tvirtualcontrol::freecontrol(c);
    // The block is never closed, so the rest is copied as it stands: the two empty lines stay and
    // "not a topic" gets no heading. With an empty title the page title is "Help" without a
    // leading blank.
    const std::string open = help("Top\r\n#begin\r\n<b>kept</b>\r\n\r\n\r\nnot a topic", "");
    EXPECT_NE(open.find("\r\n<b>kept</b>\r\n\r\n\r\nnot a topic\r\n</body>"), std::string::npos) << open;
    EXPECT_NE(open.find("<title>Help</title>"), std::string::npos);
}

TEST_F(HelpViewers, HostileTextsStayLinear) {
    // 10 MB without a line end, full of link starts, and a text of empty lines.
    std::string line;
    while (line.size() < 10 * 1024 * 1024) line += "http://a C:\\b [[x]] ";
    // The 20-character piece is repeated 524,288 times to reach 10 MB, which puts over a million
    // link starts on one line. Rescanning the line from each start would make the work quadratic.
    const std::string page = help(line);
    EXPECT_GT(page.size(), line.size());
    EXPECT_NE(status(line).find("uc.run?C:\\b"), std::string::npos);
    std::string empties;
    for (int i = 0; i < 200000; ++i) empties += "\r\n";
    EXPECT_NE(help(empties).find("<br>"), std::string::npos);
}

TEST_F(HelpViewers, AHelpPagesTopicsAreReachedByTheirAnchors) {
    std::string text = "First\r\n";
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\r\n";
    text += "\r\n\r\nSecond\r\nmore";
    // The fixture's plain viewer gives way to a help viewer.
    tvirtualcontrol* plain = viewer;
    tvirtualcontrol::freecontrol(plain);
    viewer = tpageviewerhelp::create(form.get(), "Clock", text, nullptr);
    showinwindow();
    // Loading moves on as the fixture's time advances, so the title and the anchors are checked
    // after these rounds.
    for (int i = 0; i < 5; ++i) advance(100);
    EXPECT_FALSE(viewer->loading);
    EXPECT_EQ(viewer->title, "Clock Help");
    int32_t y = 0;
    ASSERT_TRUE(viewer->anchorpos("2", y));
    EXPECT_GT(y, 0);
    viewer->follow("#2");
    for (int i = 0; i < 3; ++i) advance(100);
    // An anchor near the end can lie beyond the last scroll position, so the expected place is
    // capped at the bar's maximum.
    EXPECT_EQ(viewer->vscrollpos(), std::min(y, viewer->vscroll->maximum));
    EXPECT_GT(viewer->vscrollpos(), 0);
}

} // namespace
} // namespace tolvex
