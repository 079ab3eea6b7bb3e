/*
 * Checks that the test helpers really shut a test off from the user's machine: special folders
 * resolve inside the temporary root, environment variables return to their former state, and
 * scratch files vanish. The helpers work by scope, so each clean-up check puts the helper in an
 * inner block, copies its path out and looks again after the block has ended.
 */
#include "support/temproot.h"

#include "platform/sys/folders.h"
#include "platform/sys/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace {

using namespace plat::sys;

std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Whatever the user's own folders are, the program inside the root sees only the root's.
TEST(TemporaryRoot, TheProgramsFoldersLieInsideTheRoot) {
    // Declared before the root, these are destroyed after it, so the root gives back the made-up
    // values before the real ones return.
    const testsupport::scopedenv home("HOME", "/home/elsewhere"), config("XDG_CONFIG_HOME", "/home/elsewhere/.config"),
        runtime("XDG_RUNTIME_DIR", "/run/user/elsewhere");
    const testsupport::temporaryroot root;
    EXPECT_EQ(driveroot('C'), root.path());
    EXPECT_EQ(getspecialfolder(specialfolder::home), "C:\\home\\");
    EXPECT_EQ(getspecialfolder(specialfolder::startup), "C:\\home\\.config\\autostart\\");
    EXPECT_EQ(getspecialfolder(specialfolder::appdata), "C:\\home\\.local\\share\\");
    EXPECT_EQ(tempfolder(), "C:\\run\\tolvex\\");
}

TEST(TemporaryRoot, TheEnvironmentComesBackAsItWas) {
    const testsupport::scopedenv home("HOME", "/home/elsewhere"), cache("XDG_CACHE_HOME", std::nullopt);
    std::string made;
    {
        const testsupport::temporaryroot root;
        made = root.path();
        // A variable that was unset outside still gets a value inside, so a program cannot fall
        // back to the user's own cache.
        EXPECT_EQ(env("XDG_CACHE_HOME"), root.n("home/.cache"));
    }
    EXPECT_EQ(env("HOME"), "/home/elsewhere");
    EXPECT_EQ(env("XDG_CACHE_HOME"), std::nullopt); // unset before, unset again
    EXPECT_FALSE(std::filesystem::exists(made));
}

// A test that leaves files behind, read-only ones and folders included, leaves no folder.
TEST(ScratchFolder, GoesWithEverythingWrittenInIt) {
    std::string made;
    {
        const testsupport::scratchfolder folder;
        made = folder.path();
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(made.rfind("/tmp/tolvex-test-", 0), 0u);
        folder.put("deep/inside/file.txt", "x");
        EXPECT_EQ(folder.get("deep/inside/file.txt"), "x");
        ASSERT_EQ(::chmod(folder.n("deep/inside/file.txt").c_str(), 0400), 0);
        EXPECT_TRUE(folder.run("test -f deep/inside/file.txt"));
        EXPECT_FALSE(folder.run("test -f missing.txt"));
    }
    EXPECT_FALSE(std::filesystem::exists(made));
}

} // namespace
