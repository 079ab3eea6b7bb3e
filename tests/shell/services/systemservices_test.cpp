/*
 * Checks the file, address and printer helpers of tmisc against a temporary folder that stands in
 * for drive C:. Files made with put and folders made with createfolder land under that root, so Q:
 * serves as a drive that doesn't exist. Most helpers are static and are run through tables of
 * inputs and results; those that rewrite a path get a fresh copy for each row. The printer test
 * instead steers the answer through environment variables and depends on the order of its calls.
 */
#include "core/diag/frameworkstatistics.h"
#include "core/services/shellservices.h"
#include "platform/sys/folders.h"
#include "platform/sys/paths.h"
#include "tests/support/commandoutput.h"
#include "tests/support/processstate.h"
#include "tests/support/temproot.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/statvfs.h>

namespace tolvex {
namespace {

using testsupport::scopedenv;

// The member is needed only for the printer query, which keeps its answer in the object; the other
// helpers are called without one.
class SystemServices : public frameworkroottest {
protected:
    tmisc misc;
};

TEST_F(SystemServices, BaseNameDropsTheFolderAndTheLastExtension) {
    // Only a dot after the last separator starts an extension, so the one in a.b is left alone. A
    // colon ends the folder part too, which makes D:x.y give x.
    const struct {
        const char* path;
        const char* name;
    } cases[] = {{"C:\\a\\clock.png", "clock"},
                 {"C:\\a\\b.tar.gz", "b.tar"},
                 {"C:\\a.b\\plain", "plain"},
                 {"clock.png", "clock"},
                 {"C:\\a\\", ""},
                 {"D:x.y", "x"}};
    for (const auto& c : cases)
        EXPECT_EQ(tmisc::basename(c.path), c.name) << c.path;
}

TEST_F(SystemServices, DiskFreeIsTheSpaceStatvfsGivesThisUser) {
    const std::string native = root + "/home";
    ASSERT_TRUE(plat::sys::createfolder("C:\\home\\"));
    // Other programs write to the same disk while this runs: the figure must lie within a band
    // of what statvfs says around the call. On a disk with blocks kept for the system, counting
    // those too (f_bfree) falls outside it.
    constexpr int64_t band = int64_t(256) << 20;
    // A missing file, folders not made yet and an empty path must all give the figure of the disk
    // that holds the root.
    for (const char* path : {"C:\\home\\file.txt", "C:\\home\\not\\made\\yet\\file.txt", ""}) {
        SCOPED_TRACE(path);
        struct statvfs before {
        }, after{};
        ASSERT_EQ(statvfs(native.c_str(), &before), 0);
        // diskfree returns bytes times 10,000, so the figure is scaled back before it is compared.
        const int64_t free = tmisc::diskfree(path) / 10000;
        ASSERT_EQ(statvfs(native.c_str(), &after), 0);
        // f_bavail counts blocks open to ordinary users, in units of f_frsize. The lower of the
        // two readings sets the floor and the higher one the ceiling, as the space may move either
        // way during the call.
        const int64_t low = int64_t(std::min(before.f_bavail, after.f_bavail)) * int64_t(before.f_frsize);
        const int64_t high = int64_t(std::max(before.f_bavail, after.f_bavail)) * int64_t(before.f_frsize);
        EXPECT_GE(free, low - band);
        EXPECT_LE(free, high + band);
        // The scaled value must stand for whole bytes, with nothing left in its last four digits.
        EXPECT_EQ(tmisc::diskfree(path) % 10000, 0);
    }
    EXPECT_EQ(tmisc::diskfree("Q:\\nothing\\here"), 0);
}

TEST_F(SystemServices, UniqueFolderNumbersTakenNames) {
    std::string result, error;
    // A bare drive has no folder name to number, so Untitled is used.
    EXPECT_TRUE(tmisc::uniquefolder("C:\\", result, error));
    EXPECT_EQ(result, "C:\\Untitled\\");
    ASSERT_TRUE(plat::sys::createfolder("C:\\Untitled\\"));
    // The missing backslash makes no difference, and numbering begins at 2 because the plain name
    // counts as the first.
    EXPECT_TRUE(tmisc::uniquefolder("C:", result, error));
    EXPECT_EQ(result, "C:\\Untitled (2)\\");
    ASSERT_TRUE(plat::sys::createfolder("C:\\work\\new\\"));
    ASSERT_TRUE(plat::sys::createfolder("C:\\work\\new (2)\\"));
    EXPECT_TRUE(tmisc::uniquefolder("C:\\work\\new", result, error));
    EXPECT_EQ(result, "C:\\work\\new (3)\\");
    // A free name comes back without a number.
    EXPECT_TRUE(tmisc::uniquefolder("C:\\work\\other\\", result, error));
    EXPECT_EQ(result, "C:\\work\\other\\");
    EXPECT_EQ(error, "");
    // A path without a drive is turned down before a name is tried.
    EXPECT_FALSE(tmisc::uniquefolder("abc\\", result, error));
    EXPECT_EQ(error, "Path not found");
}

TEST_F(SystemServices, UniqueFolderFailsWhenEveryNumberIsTaken) {
    ASSERT_TRUE(plat::sys::createfolder("C:\\full\\x\\"));
    // Together with the plain name this takes all 9,999 candidates.
    for (int number = 2; number <= 9999; ++number)
        ASSERT_TRUE(plat::sys::createfolder("C:\\full\\x (" + std::to_string(number) + ")\\"));
    std::string result, error;
    EXPECT_FALSE(tmisc::uniquefolder("C:\\full\\x\\", result, error));
    EXPECT_EQ(error, "Task failed");
    // Freeing just the last number proves that 9999 itself is still tried and that the search
    // doesn't stop one short.
    ASSERT_TRUE(plat::sys::removefolder("C:\\full\\x (9999)\\"));
    EXPECT_TRUE(tmisc::uniquefolder("C:\\full\\x\\", result, error));
    EXPECT_EQ(result, "C:\\full\\x (9999)\\");
}

TEST_F(SystemServices, InternetShortcutFilesGiveTheirAddress) {
    // Two address lines in different letter case: the first one wins, and the key matches in
    // either case.
    put("links/site.url", "[InternetShortcut]\r\nIconIndex=0\r\nurl=http://127.0.0.1/a\r\nURL=http://b/\r\n");
    // Neither a section header nor a line end is required, and the extension may be in capitals.
    put("links/upper.URL", "URL=http://c/");
    put("links/none.url", "[InternetShortcut]\r\nIconFile=x\r\n");
    put("links/site.txt", "URL=http://d/\r\n");
    // Puts the address more than 1,024,000 bytes into the file, where it is no longer found.
    std::string late(1024000, 'x');
    put("links/late.url", "\n" + late + "\nURL=http://late/\n");
    const struct {
        const char* path;
        const char* after;
        bool replaced;
    } cases[] = {
        {"C:\\links\\site.url", "http://127.0.0.1/a", true},
        {"C:\\links\\upper.URL", "http://c/", true},
        {"C:\\links\\none.url", "C:\\links\\none.url", false},
        {"C:\\links\\site.txt", "C:\\links\\site.txt", false},
        {"C:\\links\\late.url", "C:\\links\\late.url", false},
        {"C:\\links\\gone.url", "C:\\links\\gone.url", false},
        {"C:\\a.url", "C:\\a.url", false},
        {"links\\site.url", "links\\site.url", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The path is both input and output; when the answer is false it must come back unchanged.
        std::string path = c.path;
        EXPECT_EQ(tmisc::resolveurlfile(path), c.replaced);
        EXPECT_EQ(path, c.after);
    }
}

TEST_F(SystemServices, IniValueSearchesEveryLineWhateverTheSection) {
    // Name stands in both sections so that a search limited to [Wanted] would give second. The
    // value of Key holds an equals sign of its own, to show that only the given key is cut off.
    const std::vector<std::string> lines = {"[Other]", "Name=first", "[Wanted]", "name=second", "Key=v=w"};
    std::string value;
    EXPECT_TRUE(tmisc::inivalue(lines, "Wanted", value, "NAME="));
    EXPECT_EQ(value, "first");
    EXPECT_TRUE(tmisc::inivalue(lines, "[Wanted]", value, "key="));
    EXPECT_EQ(value, "v=w");
    EXPECT_FALSE(tmisc::inivalue(lines, "Wanted", value, "Missing="));
    EXPECT_FALSE(tmisc::inivalue({}, "Wanted", value, "Name="));
}

TEST_F(SystemServices, RelocatePathMovesToTheCurrentDrive) {
    put("data/sound.wav", "RIFF");
    // The counter is shared by the whole program, so its value is put back at the end.
    const int remaps = frameworkcounters.fileremaps;
    // Only a path on another drive is moved, and only if the same path exists on C:. A missing
    // file on C: itself is not looked for elsewhere, and a failed move leaves the drive letter as
    // it was. Folders count as well as files.
    const struct {
        const char* path;
        bool found;
        const char* after;
        int remapped;
    } cases[] = {
        {"C:\\data\\sound.wav", true, "C:\\data\\sound.wav", 0},
        {"C:\\data\\gone.wav", false, "C:\\data\\gone.wav", 0},
        {"C:\\nowhere\\sound.wav", false, "C:\\nowhere\\sound.wav", 0},
        {"Q:\\data\\sound.wav", true, "C:\\data\\sound.wav", 1},
        {"q:\\data\\", true, "C:\\data\\", 1},
        {"Q:\\data\\gone.wav", false, "Q:\\data\\gone.wav", 0},
        {"Q:\\nowhere\\", false, "Q:\\nowhere\\", 0},
        {"data\\sound.wav", false, "data\\sound.wav", 0},
    };
    // The test process works outside the temporary root: its current folder lies on no drive.
    ASSERT_EQ(plat::sys::currentfolder(), "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string path = c.path;
        // Measured for each row, so that a successful move must add exactly one and the other rows
        // nothing.
        const int before = frameworkcounters.fileremaps;
        EXPECT_EQ(tmisc::relocatepathref(path), c.found);
        EXPECT_EQ(path, c.after);
        EXPECT_EQ(frameworkcounters.fileremaps - before, c.remapped);
    }
    frameworkcounters.fileremaps = remaps;
}

TEST_F(SystemServices, HostIpIsTheAddressOfADottedOrLocalHost) {
    const struct {
        const char* address;
        uint32_t ip;
    } cases[] = {
        {"http://127.0.0.1:8080/x", 0x0100007F}, {"http://localhost/", 0x0100007F}, {"ftp://10.1.2.3", 0x0302010A},
        {"https://192.168.0.9/a?b", 0x0900A8C0}, {"http://example.invalid/", 0},    {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tmisc::hostip(c.address), c.ip) << c.address;
}

TEST_F(SystemServices, ThumbnailCacheFoldersAreRecognisedInAnyCase) {
    // The answer is negative: false means the folder is a cache. The closing backslash is
    // optional, but the name must match whole, so one extra letter makes it an ordinary folder.
    const struct {
        const char* folder;
        bool notcache;
    } cases[] = {{"C:\\pics\\ZEDEROVU.ZR$\\", false},
                 {"C:\\pics\\zederovu.zr$", false},
                 {"C:\\pics\\", true},
                 {"C:\\ZEDEROVU.ZR$x\\", true}};
    for (const auto& c : cases)
        EXPECT_EQ(tmisc::isnotthumbcache(c.folder), c.notcache) << c.folder;
}

TEST_F(SystemServices, FileExistsOnlyOnAReadyDrive) {
    put("here.txt", "x");
    EXPECT_TRUE(tmisc::fileexists("C:\\here.txt"));
    // The root of a drive exists but is no file.
    EXPECT_FALSE(tmisc::fileexists("C:\\"));
    EXPECT_FALSE(tmisc::fileexists("Q:\\here.txt"));
    EXPECT_FALSE(tmisc::fileexists(""));
}

TEST_F(SystemServices, TheDefaultPrinterIsReadAtTheFirstQuestion) {
    // No scheduler listens on a port nothing uses, and the options file lives in the empty home.
    const scopedenv server("CUPS_SERVER", "127.0.0.1:" + std::to_string(freeport()));
    const scopedenv backend("TOLVEX_PRINT", "cups");
    // CUPS asks LPDEST before PRINTER, so a value from the user's environment would hide the names
    // set below.
    const scopedenv lpdest("LPDEST", std::nullopt);
    {
        const scopedenv printer("PRINTER", "testqueue");
        tmisc named;
        named.create();
        EXPECT_EQ(named.defaultprintername, "") << "asked at creation";
        // The first question reads the environment and keeps the name, which is why the later
        // change to otherqueue goes unnoticed.
        EXPECT_TRUE(named.hasprinter());
        EXPECT_EQ(named.defaultprintername, "testqueue");
        const scopedenv other("PRINTER", "otherqueue");
        EXPECT_TRUE(named.hasprinter());
        EXPECT_EQ(named.defaultprintername, "testqueue") << "asked twice";
    }
    {
        // The name is cut to 79 characters, so 100 go in and 79 come out.
        const scopedenv printer("PRINTER", std::string(100, 'p'));
        EXPECT_TRUE(misc.defaultprinter());
        EXPECT_EQ(misc.defaultprintername, std::string(79, 'p'));
    }
    const scopedenv printer("PRINTER", std::nullopt);
    // A new object is needed, since one that has already answered would keep its earlier name.
    tmisc none;
    none.create();
    EXPECT_FALSE(none.hasprinter());
    EXPECT_EQ(none.defaultprintername, "");
}

} // namespace
} // namespace tolvex
