/*
 * Checks how the program builds, translates and creates folder paths, how it reads settings and a
 * payload appended to a program file, and how the active switch sorts a run. The results depend on
 * process-wide values such as dataroot, exename and activeswitch, so what a test changes is put
 * back, by the fixture or by hand. Packs are assembled here from the marker and raw length fields,
 * which ties the reader to the byte layout and not to a writer.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/general/pagevariables.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "support/processstate.h"

namespace tolvex {
namespace {

namespace fs = std::filesystem;

// Keeps the program values a test changes.
class folders : public frameworkroottest {
protected:
    void SetUp() override {
        frameworkroottest::SetUp();
        // TearDown restores these by position, so the order here and the indexes there must change
        // together.
        saved = {dataroot, exename, activeswitch};
        savedwrite = maywrite;
        // With writing off, asking for a folder gives its path without creating it; a test that
        // wants it on disk turns this on.
        maywrite = false;
    }
    void TearDown() override {
        dataroot = saved[0];
        exename = saved[1];
        activeswitch = saved[2];
        maywrite = savedwrite;
        frameworkroottest::TearDown();
    }
    std::vector<std::string> saved;
    bool savedwrite = false;
};

// Writes the lowest byte first, as the pack's length fields need it: 50 becomes 32 00 00 00 in
// hex.
std::string le32(uint32_t n) {
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += char((n >> (8 * i)) & 0xFF);
    return s;
}

TEST_F(folders, makerAndContentFoldersLieBelowTheDataRoot) {
    dataroot = "C:\\Apps\\";
    EXPECT_EQ(makerfolder("Files\\Music\\"), "C:\\Apps\\Orvel Vavuzeruvuz\\Files\\Music\\");
    EXPECT_EQ(makerfolder(""), "C:\\Apps\\Orvel Vavuzeruvuz\\");
    EXPECT_FALSE(fs::exists(n("Apps"))); // created only when the program may write
    // The extension decides the folder, whatever its case. A name without one goes to Unknown,
    // while .sch and .scheme belong to different trees.
    struct row {
        std::string file, folder;
    } rows[] = {{"x.Jpeg", "Files\\Pictures\\"},  {"a.mid", "Files\\Music\\"},   {"s.sch", "System\\Schemes\\"},
                {"s.scheme", "Files\\Schemes\\"}, {"noext", "Files\\Unknown\\"}, {"z.zip", "Files\\Miscellaneous\\"}};
    for (const auto& r : rows) {
        std::string folder;
        EXPECT_TRUE(filetypefolder(r.file, folder));
        EXPECT_EQ(folder, "C:\\Apps\\Orvel Vavuzeruvuz\\" + r.folder) << r.file;
    }
    maywrite = true;
    std::string folder;
    EXPECT_TRUE(filetypefolder("p.bmp", folder));
    EXPECT_TRUE(fs::is_directory(n("Apps/Orvel Vavuzeruvuz/Files/Pictures")));
}

TEST_F(folders, withoutADataRootKrbFilesAreUnknown) {
    dataroot.clear();
    std::string folder;
    EXPECT_TRUE(filetypefolder("a.krb", folder));
    const std::string tail = "Orvel Vavuzeruvuz\\Files\\Unknown\\";
    // The base folder is not fixed without a data root, so the known tail is checked first and the
    // rest is compared with makerfolder. The length check keeps the subtraction below from
    // wrapping.
    ASSERT_GE(folder.size(), tail.size());
    EXPECT_EQ(folder.substr(folder.size() - tail.size()), tail);
    EXPECT_EQ(makerfolder("").substr(0, folder.size() - tail.size()), folder.substr(0, folder.size() - tail.size()));
}

TEST_F(folders, portablePathsFollowTheExecutablesDrive) {
    exename = "C:\\data\\tolvex.exe";
    // The case of the drive letter carries the meaning: lower case stands for the drive the
    // program runs from, upper case for a fixed drive. Network paths and paths without a drive
    // pass unchanged.
    EXPECT_EQ(toportablepath("C:\\data\\a.txt"), "c:\\data\\a.txt");
    EXPECT_EQ(toportablepath("e:\\data\\a.txt"), "E:\\data\\a.txt");
    EXPECT_EQ(toportablepath("\\\\server\\a"), "\\\\server\\a");
    EXPECT_EQ(toportablepath("/x"), "/x");
    exename = "F:\\tolvex.exe";
    // With the program now on F:, the lower-case e: turns into F:, while the upper-case E: stays.
    EXPECT_EQ(fromportablepath("e:\\data\\a.txt"), "F:\\data\\a.txt");
    EXPECT_EQ(fromportablepath("E:\\data\\a.txt"), "E:\\data\\a.txt");
}

// A native path typed on the command line reaches the pages in the system's form; other
// arguments stay as they are.
TEST_F(folders, switchArgumentPathsTakeTheSystemsForm) {
    // The fixture does not keep switchargument, so the test restores it itself.
    const std::string kept = switchargument;
    const std::string inside = plat::sys::systempath(root + "/site");
    ASSERT_EQ(inside, "C:\\site");
    struct row {
        std::string argument, expected;
    } rows[] = {
        {"", ""},
        {"C:\\site", "C:\\site"},
        {"http://127.0.0.1/a.html", "http://127.0.0.1/a.html"},
        {"~/program", "~/program"},
        {root + "/site", inside},
        {"/not/below/the/root", "/not/below/the/root"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.argument);
        switchargument = r.argument;
        EXPECT_EQ(switchargumentpath(), r.expected);
    }
    switchargument = kept;
}

TEST_F(folders, createsFoldersWithTheirParentsAndErasesFiles) {
    createfolders("C:\\a\\b\\c\\");
    EXPECT_TRUE(fs::is_directory(n("a/b/c")));
    EXPECT_TRUE(ensurefolder("C:\\a\\b", false));
    // With false the call only reports whether the folder exists; with true it creates it, parents
    // included.
    EXPECT_FALSE(ensurefolder("C:\\x\\y", false));
    EXPECT_TRUE(ensurefolder("C:\\x\\y", true));
    EXPECT_EQ(addbackslash("C:\\a"), "C:\\a\\");
    EXPECT_EQ(addbackslash("C:\\a\\"), "C:\\a\\");

    put("ro.txt", "x");
    // A read-only file must be erased as well, and a file that never existed counts as erased.
    ASSERT_TRUE(plat::sys::setfileattributes("C:\\ro.txt", plat::sys::attrreadonly));
    EXPECT_TRUE(erasefile("C:\\ro.txt"));
    EXPECT_FALSE(fs::exists(n("ro.txt")));
    EXPECT_TRUE(erasefile("C:\\never.txt"));
}

TEST_F(folders, pageVariablesLinkTheFolders) {
    dataroot = "C:\\Apps\\";
    fillpagefolders();
    struct row {
        std::string variable, folder;
    } rows[] = {{"$rootfolder$", "C:\\Apps\\Orvel Vavuzeruvuz\\"},
                {"$winroot$", windowsfolder()},
                {"$winsystem$", systemfolder()},
                {"$windrive$", windowsdrive()},
                {"$wincommontemp$", windowstempfolder()}};
    for (const auto& r : rows) {
        const std::string page = expandvariables(r.variable);
        // The variable expands to a link, so the folder is looked for together with the quote and
        // bracket that close its tag.
        EXPECT_NE(page.find(r.folder + "\">"), std::string::npos) << r.variable << " " << page;
    }
    EXPECT_EQ(systemfolder(), windowsfolder() + "SYSTEM32\\");
    // The table is shared by the process and was filled from this test's data root, so it is
    // emptied again.
    pagefolders() = {};
}

class appendedpack : public frameworktest {};

TEST_F(appendedpack, readsAPackBuiltByteByByte) {
    const std::string settings = "$system$.title: Demo\r\n$system$.fullscreen: 1", payload = "content";
    // The layout is the program's bytes, the marker, the settings' length and text, then the
    // payload's length and bytes.
    const std::string data = "PROGRAM" + packmarker() + le32(uint32_t(settings.size())) + settings +
                             le32(uint32_t(payload.size())) + payload;
    std::string s, p, before, after;
    EXPECT_TRUE(readappendedpack(data, s, p));
    EXPECT_EQ(s, settings);
    EXPECT_EQ(p, payload);
    splitatpackmarker(data, before, after);
    EXPECT_EQ(before, "PROGRAM");

    std::string sw, title;
    bool full = false;
    const std::string saved = packedpayload;
    ASSERT_TRUE(readpackedoptionsfrom(data, sw, title, full));
    EXPECT_EQ(sw, "/view"); // no switch in the settings
    EXPECT_EQ(title, "Demo");
    EXPECT_TRUE(full);
    EXPECT_EQ(packedpayload, "content");
    // readpackedoptionsfrom leaves its findings in process-wide values, which are put back for the
    // tests that follow.
    packedpayload = saved;
    packedsettings.clear();
    standardinstance = true;

    // The settings are empty and the length 8 matches "pay:abcd", so this is a well-formed pack:
    // readappendedpack accepts it, and only readpackedoptionsfrom turns it down.
    const std::string own = "x" + packmarker() + le32(0) + le32(8) + "pay:abcd";
    EXPECT_TRUE(readappendedpack(own, s, p));
    EXPECT_FALSE(readpackedoptionsfrom(own, sw, title, full)); // the product's own data
}

TEST_F(appendedpack, refusesLengthsThatDoNotFit) {
    const std::string m = packmarker();
    // The lengths claim more than there is: 50 over five bytes, 2 over one. 80000001 and FFFFFFFF
    // hex would be negative as signed 32-bit numbers, and the last row has one byte where the
    // payload's length needs four.
    struct row {
        std::string name, data;
    } rows[] = {
        {"no marker", "PROGRAM" + le32(1) + "s" + le32(1) + "p"},
        {"settings past the end", m + le32(50) + "short"},
        {"payload past the end", m + le32(1) + "s" + le32(2) + "p"},
        {"bit 31", m + le32(0x80000001u) + "s" + le32(0)},
        {"negative", m + le32(0xFFFFFFFFu) + le32(0)},
        {"no payload length", m + le32(1) + "s" + "\x01"},
    };
    for (const auto& r : rows) {
        // The strings start filled, so a refusal has to empty them and cannot just leave them
        // alone.
        std::string s = "junk", p = "junk";
        EXPECT_FALSE(readappendedpack(r.data, s, p)) << r.name;
        EXPECT_EQ(s, "") << r.name;
        EXPECT_EQ(p, "") << r.name;
    }
    std::string before, after;
    splitatpackmarker("PROGRAM", before, after);
    EXPECT_EQ(before, "PROGRAM");
    EXPECT_EQ(after, "");
}

TEST_F(appendedpack, theExecutableHoldsNoWholeMarker) {
    std::string before, after;
    splitownexe(before, after); // the running program file: this test's executable
    // The size check shows that the program file was really read; an empty result would pass the
    // search below for nothing. A whole marker inside the program's own bytes would make the split
    // cut it there.
    ASSERT_GT(before.size(), 1000u);
    EXPECT_GT(packmarker().size(), 20u);
    EXPECT_EQ(before.find(packmarker()), std::string::npos);
    EXPECT_EQ(after, "");
}

class switchqueries : public frameworktest {};

TEST_F(switchqueries, plainRunsAndSuffixes) {
    const std::string saved = activeswitch;
    // Plainness and suffix are separate answers: /setup and /program are not plain runs, yet only
    // /clock adds a suffix to file names. /restricted still counts as plain.
    struct row {
        std::string sw;
        bool plain;
        std::string suffix;
    } rows[] = {{"", true, ""},
                {"/restricted", true, ""},
                {"/setup", false, ""},
                {"/clock", false, ".switch-clock"},
                {"/program", false, ""}};
    for (const auto& r : rows) {
        activeswitch = r.sw;
        EXPECT_EQ(isplainrun(), r.plain) << r.sw;
        EXPECT_EQ(switchfilesuffix(), r.suffix) << r.sw;
    }
    activeswitch = saved;
}

TEST(plaintempname, onlyaplainnameinthetemporaryfolderpasses) {
    // Separators of either kind and a colon are refused anywhere in the name, but dots only when
    // the whole name is "." or "..", so "..x" passes.
    const struct {
        const char* name;
        bool plain;
    } cases[] = {{"x", true},     {"a.b.txt", true}, {"..x", true},   {"", false},    {".", false},     {"..", false},
                 {"../x", false}, {"a/b", false},    {"a\\b", false}, {"C:x", false}, {"/etc/x", false}};
    for (const auto& c : cases)
        EXPECT_EQ(isplaintempname(c.name), c.plain) << c.name;
}

} // namespace
} // namespace tolvex
