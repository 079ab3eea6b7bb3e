/*
 * Checks folder scans and the small file queries beside them on a real scratch folder. The fixture
 * writes the tree by native path and then converts that path to the system form that the scans
 * take, ending in a separator so that masks can be appended directly. A scan fills whichever lists
 * the caller supplies, with the same index meaning the same entry in each.
 */
#include "core/general/folderscan.h"
#include "core/general/generalroutines.h"
#include "platform/sys/paths.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace tolvex;
namespace fs = std::filesystem;

namespace {

// A fresh folder tree: b.TXT (3 bytes), a.txt (1 byte), c.bmp (empty) and the folder sub.dir.
class FolderScanTest : public frameworktest {
protected:
    void SetUp() override {
        write("b.TXT", "abc");
        write("a.txt", "x");
        write("c.bmp", "");
        fs::create_directory(native + "/sub.dir");
        folder = plat::sys::systempath(native + "/");
        ASSERT_FALSE(folder.empty());
    }
    void write(const std::string& name, const std::string& content) {
        std::ofstream(native + "/" + name, std::ios::binary) << content;
    }
    // Declared before the path taken from it, since members are initialised in this order.
    const testsupport::scratchfolder scratch;
    const std::string native = scratch.path();
    std::string folder;
};

// Lets the tests compare names without relying on the order in which a scan finds them.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

TEST_F(FolderScanTest, ModeZeroTakesMatchingFiles) {
    std::vector<std::string> names, paths;
    std::vector<int32_t> sizes;
    // Case does not matter to the mask, so b.TXT matches; sub.dir matches too but is a folder,
    // which mode 0 leaves out.
    ASSERT_TRUE(scanfolder(folder + "*.txt;*.dir", "", 0, &names, &paths, &sizes));
    ASSERT_EQ(sorted(names), (std::vector<std::string>{"a.txt", "b.TXT"}));
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(paths[i], folder + names[i]);
        EXPECT_EQ(sizes[i], names[i] == "a.txt" ? 1 : 3);
    }
    names.clear();
    // The second mask excludes: b* removes b.TXT from everything found.
    ASSERT_TRUE(scanfolder(folder + "*", "b*", 0, &names));
    EXPECT_EQ(sorted(names), (std::vector<std::string>{"a.txt", "c.bmp"}));
}

TEST_F(FolderScanTest, ModeOneAddsSubFoldersButNeverDots) {
    std::vector<std::string> names;
    std::vector<int32_t> attributes;
    // In mode 1 folders are added whether or not they fit the mask, so sub.dir appears beside the
    // one bitmap.
    ASSERT_TRUE(scanfolder(folder + "*.bmp", "", 1, &names, nullptr, nullptr, nullptr, &attributes));
    EXPECT_EQ(sorted(names), (std::vector<std::string>{"c.bmp", "sub.dir"}));
    // 0x10 is the directory bit of Windows file attributes.
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ((attributes[i] & 0x10) != 0, names[i] == "sub.dir") << names[i];
}

TEST_F(FolderScanTest, LimitAndFailures) {
    std::vector<std::string> names;
    tfolderlists lists;
    lists.names = &names;
    // The 1 is the limit: three files would match, and the scan stops after one and still
    // succeeds.
    ASSERT_TRUE(scanfolderex(folder + "", "", 1, 0, lists)); // a blank mask takes everything
    EXPECT_EQ(names.size(), 1u);
    // A mask without a folder part is refused, as is a call with no list to fill.
    EXPECT_FALSE(scanfolderex("nofolder*.txt", "", 0, 0, lists));
    EXPECT_FALSE(scanfolderex(folder + "*", "", 0, 0, tfolderlists{}));
    EXPECT_FALSE(scanfolderex(folder + "missing\\*", "", 0, 0, lists));
    names.clear();
    EXPECT_TRUE(scanfolderex(folder + "*", "", 0, 7, lists)); // another mode finds nothing
    EXPECT_TRUE(names.empty());
}

TEST_F(FolderScanTest, FolderText) {
    EXPECT_EQ(foldertextsorted(folder + "*", false), "a.txt\r\nb.TXT\r\nc.bmp\r\n");
    EXPECT_EQ(foldertext(folder + "a*", true, false), folder + "a.txt\r\n");
    EXPECT_EQ(foldertext("nothing", false, true), "");
}

TEST_F(FolderScanTest, FileTests) {
    EXPECT_EQ(filesize(folder + "b.TXT"), 3);
    EXPECT_EQ(sizeoffile(folder + "missing"), -1);
    EXPECT_EQ(filesize(folder + "sub.dir"), -1);
    EXPECT_TRUE(isfile(folder + "a.txt"));
    EXPECT_FALSE(isfile(folder + "sub.dir"));
    EXPECT_EQ(filedatetime(folder + "sub.dir"), -1);
    const int dos = filedatetime(folder + "a.txt");
    EXPECT_NE(dos, -1);
    // A DOS date holds the year in seven bits from bit 25, counted from 1980.
    EXPECT_GE(((static_cast<uint32_t>(dos) >> 25) & 127) + 1980, 2020u); // the year, in the high bits
}

TEST(LinkTarget, QuotesAndHost) {
    EXPECT_EQ(linktarget("  \"/files/a.zip\" ", "http://host:8080"), "http://host:8080/files/a.zip");
    EXPECT_EQ(linktarget("b.zip", "http://host"), "b.zip");
    // A lone quote has no partner to strip, so it stays.
    EXPECT_EQ(linktarget("\"", "http://host"), "\"");
}
