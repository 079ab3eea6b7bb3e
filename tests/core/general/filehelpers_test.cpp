/*
 * Checks the helpers that copy, delete and grow files, edit short texts and describe drives and
 * folders. The file tests work through paths on drive C: and then look at the same files by their
 * native path, so results are confirmed without the helpers under test. Failures are expected as a
 * false result, with an error text where the helper gives one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "core/general/filehelpers.h"
#include "platform/sys/files.h"
#include "tests/support/processstate.h"

namespace tolvex {
namespace {

namespace fs = std::filesystem;
using filehelpers = frameworkroottest;

TEST_F(filehelpers, copiesThroughTheirSteps) {
    std::string error;
    EXPECT_FALSE(copyfileex("C:\\missing.txt", "C:\\t.txt", error));
    EXPECT_EQ(error, "File not found");

    put("Src.txt", "source");
    EXPECT_TRUE(copyfileex("C:\\Src.txt", "C:\\SRC.TXT", error)); // itself in other case
    // The file system may tell case apart; a real copy would have left a second file under this
    // name.
    EXPECT_FALSE(fs::exists(n("SRC.TXT")));

    put("ro.txt", "old");
    ASSERT_TRUE(plat::sys::setfileattributes("C:\\ro.txt", plat::sys::attrreadonly));
    // A read-only target must not stop the copy, and the new content must replace the old.
    EXPECT_TRUE(copyfileex("C:\\Src.txt", "C:\\ro.txt", error)) << error;
    EXPECT_EQ(get("ro.txt"), "source");

    EXPECT_TRUE(copyfile("C:\\Src.txt", "C:\\deep\\er\\copy.txt"));
    EXPECT_EQ(get("deep/er/copy.txt"), "source");

    put("file", "a file where a folder should be");
    // The missing folder cannot be made because a file already has the name of its parent.
    EXPECT_FALSE(copyfileex("C:\\Src.txt", "C:\\file\\sub\\t.txt", error));
    EXPECT_EQ(error, "Path not found");
}

TEST_F(filehelpers, deletesFilesOutsideTheToleranceOnly) {
    using namespace std::chrono_literals;
    put("old.pre", "");
    put("ahead.pre", "");
    put("fresh.pre", "");
    put("other.txt", "");
    fs::create_directories(n("sub.pre"));
    const auto now = fs::file_time_type::clock::now();
    // Times are set after all the files exist, two hours to either side of now, so both fall
    // outside the one-hour tolerance; 30 minutes is inside.
    fs::last_write_time(n("old.pre"), now - 2h);
    fs::last_write_time(n("ahead.pre"), now + 2h);
    fs::last_write_time(n("fresh.pre"), now - 30min);
    fs::last_write_time(n("other.txt"), now - 5h);
    // Matches the mask and is old enough, so only being a folder keeps it.
    fs::last_write_time(n("sub.pre"), now - 5h);
    deleteoldfiles("C:\\*.pre", 0); // counts as one hour
    EXPECT_FALSE(fs::exists(n("old.pre")));
    EXPECT_FALSE(fs::exists(n("ahead.pre")));
    EXPECT_TRUE(fs::exists(n("fresh.pre")));
    EXPECT_TRUE(fs::exists(n("other.txt")));
    EXPECT_TRUE(fs::exists(n("sub.pre")));
    deleteoldfiles("C:\\nowhere\\*.pre", 1);
}

TEST_F(filehelpers, ensuresASizeWithoutShortening) {
    EXPECT_TRUE(ensurefilesize("C:\\new.bin", 5));
    EXPECT_EQ(fs::file_size(n("new.bin")), 5u);
    put("big.bin", "0123456789");
    EXPECT_TRUE(ensurefilesize("C:\\big.bin", 3));
    EXPECT_EQ(get("big.bin"), "0123456789");
    EXPECT_TRUE(ensurefilesize("C:\\big.bin", 12));
    EXPECT_EQ(fs::file_size(n("big.bin")), 12u);
    // A negative size counts as done and creates no file.
    EXPECT_TRUE(ensurefilesize("C:\\none.bin", -1));
    EXPECT_FALSE(fs::exists(n("none.bin")));
    EXPECT_FALSE(ensurefilesize("C:\\no\\folder.bin", 1));
}

TEST(filetexts, overwriteDashAndSpan) {
    struct row {
        int position;
        // Positions start at 1. At 6 the text runs past the end and the result grows to seven
        // characters; 7 and 0 lie outside and change nothing.
        std::string result;
    } rows[] = {{3, "--ab--"}, {6, "-----ab"}, {7, "------"}, {0, "------"}};
    for (const auto& r : rows)
        EXPECT_EQ(overwritetext("ab", "------", r.position), r.result) << r.position;
    EXPECT_EQ(dashfilename("a:b\\c?d\"e|f"), "a-b-c-d-e-f");
    EXPECT_EQ(ifempty("", "x"), "x");
    std::string text = "abcdef";
    int change = 0;
    EXPECT_TRUE(replacespan("XYZ", text, 2, 1, change));
    EXPECT_EQ(text, "aXYZcdef");
    // The change is the growth in length: three characters replace one, so 2.
    EXPECT_EQ(change, 2);
    EXPECT_FALSE(replacespan("X", text, 9, 1, change));
}

TEST(drivesandfolders, captionsAndSpecialFolders) {
    const std::string caption = drivecaption("");
    EXPECT_GE(caption.size(), 5u);
    EXPECT_EQ(caption.substr(caption.size() - 5), " (C:)");
    EXPECT_NE(drivelist().find('C'), std::string::npos);
    EXPECT_FALSE(driveready('1'));
    EXPECT_FALSE(pathdriveready(""));
    // Filled beforehand to show that an unknown folder number clears both.
    std::string path = "x", text = "x";
    EXPECT_FALSE(specialfolder(10, path, text));
    EXPECT_EQ(path, "");
    EXPECT_EQ(text, "");
    EXPECT_TRUE(specialfolder(3, path, text));
    EXPECT_EQ(text, "Temp");
    EXPECT_EQ(path.back(), '\\');
}

} // namespace
} // namespace tolvex
