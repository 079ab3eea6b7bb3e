#include <gtest/gtest.h>
#include <sys/utsname.h>

#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "tests/shell/pages/pagefixture.h"
#include "tests/toolkit/dialogs/dialogtest.h"

namespace tolvex {
namespace {

class AboutPage : public testing::dialogtest {
protected:
    void TearDown() override {
        activeswitch.clear();
        packedpayload.clear();
        testing::dialogtest::TearDown();
    }
    // The value of the row with the label.
    static std::string rowvalue(const std::string& markup, const std::string& label) {
        const size_t at = markup.find("<li>" + label + "<tabto width=45%>");
        if (at == std::string::npos) return "(none)";
        const size_t start = markup.find('>', markup.find("<tabto", at)) + 1;
        return markup.substr(start, markup.find("\r\n", start) - start);
    }
};

TEST_F(AboutPage, RowsFollowThePackedAndTheSwitchedProgram) {
    struct utsname names {};
    ASSERT_EQ(uname(&names), 0);
    tpg* pg = getpg();
    struct row {
        const char* name;
        std::string activeswitch, payload;
        bool thirdparty, background;
    } rows[] = {
        {"plain", "", "", false, false},
        {"packed", "", "raw:x", true, false},
        {"a switch", "/view", "", false, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        activeswitch = r.activeswitch;
        packedpayload = r.payload;
        const std::string markup = pg->aboutmarkup();
        EXPECT_EQ(markup.rfind("<html>\r\n<head>\r\n<title>About Software</title>\r\n</head>\r\n<body wordwrap=true "
                               "background=\"http://*/background.gif\" bgcolor=background text=font link=font "
                               "alink=alink>\r\n<h2><img src=http://*/world32.tep>About Software</h2><hr>\r\n",
                               0),
                  0u);
        EXPECT_EQ(rowvalue(markup, "Operating System"), std::string("Linux ") + names.release + ", X11");
        EXPECT_EQ(markup.find("Backward"), std::string::npos);
        EXPECT_EQ(rowvalue(markup, "Main Program"), "<img src=\"http://*/orgicon20.san\">Tolvex v3.00.24100");
        EXPECT_EQ(rowvalue(markup, "Disk Access"), maywrite ? "Read / Write" : "Read Only");
        EXPECT_NE(rowvalue(markup, "File Size").find(" MB"), std::string::npos); // the test program's size
        if (!r.payload.empty()) EXPECT_EQ(rowvalue(markup, "Command Line"), "-");
        EXPECT_EQ(markup.find("3rd Party Content") != std::string::npos, r.thirdparty);
        EXPECT_EQ(markup.find("<b><u>Background</u></b>") != std::string::npos, r.background);
        EXPECT_EQ(markup.substr(markup.size() - 18), "</body>\r\n</html>\r\n");
    }
}

TEST_F(AboutPage, ShowsInACentredPageWindowWithoutTitle) {
    std::string markup;
    int width = 0, height = 0;
    testing::answering({testing::look([&](tvirtualdlg& d) {
                            markup = testing::pagemarkup(d);
                            width = d.bounds().right - d.bounds().left;
                            height = d.bounds().bottom - d.bounds().top;
                        }),
                        testing::press(7)},
                       [] {
                           getpg()->showabout();
                           return 0;
                       });
    // The live object count differs while the window is up.
    const std::string now = getpg()->aboutmarkup();
    EXPECT_EQ(markup.substr(0, markup.find("QLN")), now.substr(0, now.find("QLN")));
    EXPECT_EQ(width, 620);
    EXPECT_EQ(height, 520);
}

} // namespace
} // namespace tolvex
