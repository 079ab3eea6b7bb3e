#include "core/general/pagevariables.h"
#include "core/startup/programvalues.h"
#include "support/processstate.h"

#include <gtest/gtest.h>

using namespace tolvex;

namespace {

// Sets the start-up flags for one test and puts them back afterwards.
class PageVariablesTest : public frameworktest {
protected:
    void SetUp() override {
        saved = {isinstalled, isportable, restricted};
        isinstalled = isportable = restricted = false;
    }
    void TearDown() override {
        isinstalled = saved[0];
        isportable = saved[1];
        restricted = saved[2];
        setcommandlineargument("");
    }
    std::array<bool, 3> saved{};
};

} // namespace

TEST_F(PageVariablesTest, ConditionalLines) {
    EXPECT_EQ(expandvariables("#ifnot.installed:Install me"), "Install me\r\n");
    isinstalled = true;
    EXPECT_EQ(expandvariables("#ifnot.installed:Install me"), "");
    EXPECT_EQ(expandvariables("a\r\n#IF.Installed: yes\nb\rc\r\n"), "a\r\n yes\r\nb\r\nc\r\n");
    EXPECT_EQ(expandvariables("#if.normal:n\n#if.duplicate:d\n#ifnot.duplicate:nd"), "nd\r\n");
    restricted = true;
    EXPECT_EQ(expandvariables("#if.restricted:r"), "r\r\n");
    std::string line = "#other.x:y";
    EXPECT_TRUE(ifline(line));
    EXPECT_EQ(line, "#other.x:y");
    line = "#if.nosuch:z";
    EXPECT_FALSE(ifline(line));
}

TEST_F(PageVariablesTest, TextAndImageVariables) {
    EXPECT_EQ(expandvariables("$version$ $NameHard$"), "3.00.24100 Tolvex\r\n");
    EXPECT_EQ(expandvariables("$$x$"), "$***[var_not_found]***\r\n");
    EXPECT_EQ(expandvariables("$ab cd$"), "$ab cd$\r\n");
    EXPECT_EQ(expandvariables("$nosuch$"), "***[var_not_found]***\r\n");
    EXPECT_EQ(expandvariables("!nosuch!"), "[var_not_found]\r\n");
    EXPECT_EQ(expandvariables("$start!"), "<img src=\"http://*/start.tep\" align=bottom>\r\n");
    EXPECT_EQ(expandvariables("!Stored.Pic.GIF!"), "<img src=\"http://*/stored/pic.gif\" align=bottom>\r\n");
    EXPECT_EQ(expandvariables("$modestate$ $webpanel$ $showvolumes$."), "N - .\r\n");
    EXPECT_EQ(expandvariables("50$ and 20!"), "50$ and 20!\r\n");
    // The inserted value is not scanned again.
    setcommandlineargument("$version$<b>");
    EXPECT_EQ(expandvariables("$commandline$"), "$version$&lt;b&gt;\r\n");
    setcommandlineargument("");
    EXPECT_EQ(expandvariables("$commandline$"), "-\r\n");
}

TEST_F(PageVariablesTest, ModeWords) {
    isinstalled = isportable = true;
    EXPECT_EQ(expandvariables("$modestate$|$mode$"), "IP|Installed + Portable\r\n");
    isinstalled = isportable = false;
    EXPECT_EQ(expandvariables("$mode$"), "Normal\r\n");
}

TEST(FolderLink, Forms) {
    EXPECT_EQ(folderlink("", "C:\\a \"b\"\\", true), "<a href=\"http://*/uc.run?C:\\a b\\\">C:\\a b\\</a>");
    EXPECT_EQ(folderlink("Go", "C:\\x\\", false), "<a href=\"C:\\x\\\">Go</a>");
}
