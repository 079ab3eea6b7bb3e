#include "core/general/shellopen.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "platform/app/app.h"
#include "platform/sys/folders.h"
#include "platform/sys/paths.h"
#include "support/processstate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace tolvex;

namespace {

// Records what runinstance would start instead of starting it.
class ShellOpenTest : public frameworktest {
protected:
    void SetUp() override {
        getmisc()->setstarter([this](const std::vector<std::string>& args) {
            started.push_back(args);
            return true;
        });
    }
    void TearDown() override {
        getmisc()->setstarter(nullptr);
        setdesktopopener(nullptr);
        standardinstance = true;
    }
    // Lets posted work run until something was started (bounded, never a timing assertion).
    void waitforstart() {
        for (int i = 0; i < 500 && started.empty(); ++i) {
            plat::app::processmessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::vector<std::vector<std::string>> started;
};

} // namespace

TEST_F(ShellOpenTest, UnhandledDocumentsOpenInASecondInstance) {
    std::atomic<int> calls{0};
    setdesktopopener([&](const std::string&) {
        ++calls;
        return 3;
    });
    ASSERT_TRUE(shellopen("C:\\docs\\plan.xyz", ""));
    waitforstart();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (std::vector<std::string>{"/view:C:\\docs\\plan.xyz"}));
    EXPECT_EQ(calls, 1);
}

TEST_F(ShellOpenTest, HandledDocumentsStartNothingElse) {
    std::atomic<bool> done{false};
    setdesktopopener([&](const std::string&) {
        done = true;
        return 0;
    });
    ASSERT_TRUE(shellopen("https://127.0.0.1/", ""));
    for (int i = 0; i < 500 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    plat::app::processmessages();
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(shellopen("", ""));
}

TEST_F(ShellOpenTest, RuninstanceMarksQuotesAndLongArguments) {
    tmisc* misc = getmisc();
    misc->runinstance("/help", "say \"hi\"");
    standardinstance = false;
    misc->runinstance("/setup", "");
    misc->runinstance("/*menu", "");
    misc->runinstance("", "");
    standardinstance = true;
    const std::string longargument(150, 'x');
    misc->runinstance("/view", longargument);
    ASSERT_EQ(started.size(), 5u);
    EXPECT_EQ(started[0][0], "/help:say \x01hi\x01");
    EXPECT_EQ(started[1][0], "/*setup");
    EXPECT_EQ(started[2][0], "/*menu");
    EXPECT_EQ(started[3][0], "/*restricted"); // no launcher marker
    const std::string& viewed = started[4][0];
    ASSERT_EQ(viewed.rfind("/view:TEMP:", 0), 0u);
    const std::string name = viewed.substr(11);
    EXPECT_EQ(name.find_first_of("\\/:"), std::string::npos);
    const std::string native = plat::sys::nativepath(plat::sys::tempfolder() + name);
    std::ifstream in(native, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, longargument);
    std::filesystem::remove(native);
    EXPECT_EQ(misc->escapeangles("<a>"), "&lt;a&gt;");
}
