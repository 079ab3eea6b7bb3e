/*
 * Checks the mapping between C: paths and native paths, the classification of entries below a
 * folder, and small helpers that take path text apart. Conversions work on text with the root
 * taken from TOLVEX_ROOT, so their tests need no real files; the tests of entry kinds build a real
 * tree with links. Refusals are checked as strictly as results: a failed conversion returns false
 * and leaves the output as it was. Several tests change the root midway to show that no result
 * depends on an earlier root.
 */
#include "platform/sys/errors.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "support/temproot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

namespace {

using namespace plat::sys;

// Holds the root variable at a fixed folder while a test runs. The closing slash is deliberate
// input: the results must not contain a doubled one.
class pathfacade : public ::testing::Test {
protected:
    const testsupport::scopedenv root{"TOLVEX_ROOT", "/srv/tolvex/"};
};

// A pair of matching paths. Each direction has its own table because several spellings map to one
// result, such as "C:" and "C:\".
struct both {
    const char* sys;
    const char* native;
};

TEST_F(pathfacade, systemToNativeWithARoot) {
    // Dot elements and doubled backslashes are resolved, while a closing backslash is kept as a
    // closing slash. In the fifth row "b" is entered and left again, giving a/c.txt. UTF-8 bytes
    // and characters special to a shell pass unchanged.
    const both table[] = {
        {"C:\\", "/srv/tolvex/"},
        {"C:", "/srv/tolvex/"},
        {"c:\\a\\b.txt", "/srv/tolvex/a/b.txt"},
        {"C:\\a\\b\\", "/srv/tolvex/a/b/"},
        {"C:\\a\\.\\b\\..\\c.txt", "/srv/tolvex/a/c.txt"},
        {"C:\\a\\\\b", "/srv/tolvex/a/b"},
        {"C:\\a\\..\\", "/srv/tolvex/"},
        {"C:\\M\xC3\xBCller\\f\xC3\xBCr.txt", "/srv/tolvex/M\xC3\xBCller/f\xC3\xBCr.txt"},
        {"C:\\with blank\\x;y$(z)", "/srv/tolvex/with blank/x;y$(z)"},
    };
    for (auto& c : table) {
        std::string out;
        EXPECT_TRUE(tonative(c.sys, out)) << c.sys;
        EXPECT_EQ(out, c.native) << c.sys;
    }
    // A root that changes between conversions is followed at once, and ".." stops at it.
    {
        const testsupport::scopedenv moved{"TOLVEX_ROOT", "//opt/./other/"};
        // The root itself is tidied too: "//opt/./other/" acts as /opt/other.
        EXPECT_EQ(nativepath("C:\\a\\b.txt"), "/opt/other/a/b.txt");
        // The first ".." returns from "a" to the root and the second would leave it, so the
        // conversion fails and nativepath gives empty text.
        EXPECT_EQ(nativepath("C:\\a\\..\\..\\b.txt"), "");
    }
    // The inner scope has ended and put the earlier root back, which the next conversion must
    // notice.
    EXPECT_EQ(nativepath("C:\\a\\b.txt"), "/srv/tolvex/a/b.txt");
}

TEST_F(pathfacade, nativeToSystemWithARoot) {
    const both table[] = {
        {"C:\\", "/srv/tolvex"},
        {"C:\\", "/srv/tolvex/"},
        {"C:\\a\\b.txt", "/srv/tolvex/a/b.txt"},
        {"C:\\a\\b\\", "/srv/tolvex/a/b/"},
        {"C:\\b", "/srv/tolvex/a/../b"},
        {"C:\\a\\b", "//srv//tolvex/a/./b"},
    };
    for (auto& c : table) {
        std::string out;
        EXPECT_TRUE(fromnative(c.native, out)) << c.native;
        EXPECT_EQ(out, c.sys) << c.native;
    }
}

TEST_F(pathfacade, refusesWhatItCannotMapWithoutTouchingTheResult) {
    // Refused are relative paths, network shares, forward slashes, climbs above the root, and
    // drives that are no letter or not present. The last entry needs its explicit length of 6, or
    // the text would end at the zero byte.
    const std::string tosystem[] = {
        "",
        "a.txt",
        "\\a\\b",
        "\\\\server\\share\\x",
        "C:a.txt",
        "C:\\a/b",
        "C:\\..\\x",
        "C:\\a\\..\\..\\x",
        "1:\\x",
        "Z:\\x",
        std::string("C:\\a\0b", 6),
    };
    for (auto& p : tosystem) {
        std::string out = "untouched";
        // The error is cleared first, so that badpath can only come from this call and not from
        // the row before.
        setlasterror(syserror::none);
        EXPECT_FALSE(tonative(p, out)) << p;
        EXPECT_EQ(out, "untouched") << p;
        EXPECT_EQ(lasterror(), syserror::badpath) << p;
        EXPECT_EQ(nativepath(p), "") << p;
    }
    // /srv/tolvexx/a begins with the same characters as the root but is another folder, so the
    // match must end at a separator. A backslash inside a native name is refused because it would
    // read as a separator in a C: path.
    const std::string tonativeform[] = {"",
                                        "relative/x",
                                        "/etc/passwd",
                                        "/srv/tolvexx/a",
                                        "/srv/tolvex/a\\b",
                                        "/srv/tolvex/../x",
                                        std::string("/srv/tolvex/a\0b", 15)};
    for (auto& p : tonativeform) {
        std::string out = "untouched";
        EXPECT_FALSE(fromnative(p, out)) << p;
        EXPECT_EQ(out, "untouched") << p;
    }
}

TEST(pathfacadenoroot, driveCIsTheFileSystemRoot) {
    // An empty optional removes the variable, which is different from setting it to empty text.
    const testsupport::scopedenv noroot("TOLVEX_ROOT", std::nullopt);
    EXPECT_EQ(nativepath("C:\\etc\\passwd"), "/etc/passwd");
    EXPECT_EQ(nativepath("C:\\"), "/");
    EXPECT_EQ(systempath("/"), "C:\\");
    EXPECT_EQ(systempath("/usr/share/"), "C:\\usr\\share\\");
    EXPECT_EQ(nativepath("C:\\..\\etc"), "");
}

// The mount table is read once and kept until the kernel marks it changed, not once for each
// conversion that looks at the media letters.
TEST(pathfacadenoroot, theMountTableIsReadOnceForManyConversions) {
    const testsupport::scopedenv noroot("TOLVEX_ROOT", std::nullopt);
    // This call makes sure the table has been read before the count is taken, so the loop below
    // has no first read of its own to add.
    const auto roots = mediaroots();
    const int reads = mounttablereads();
    EXPECT_GE(reads, 1);
    for (int i = 0; i < 50; ++i) {
        // Both directions are used, since each has to look at the media letters for a path like
        // this.
        nativepath("E:\\x");
        systempath("/media/x/y");
        EXPECT_EQ(mediaroots().size(), roots.size());
    }
    EXPECT_EQ(mounttablereads(), reads);
}

class pathkinds : public testsupport::temproottest {};

// Builds a folder with inner, outward and dangling links and a pipe, then checks for each path the
// kind, the link flag and whether a file may be opened. Callers can use the flag to keep to what
// really lies in the folder.
TEST_F(pathkinds, kindBelowAFolderTellsWhetherALinkIsOnTheWay) {
    put("share/a.txt", "a");
    put("share/docs/b.txt", "b");
    put("outside.txt", "o");
    std::filesystem::create_symlink("docs", n("share/via"));
    std::filesystem::create_symlink("../outside.txt", n("share/leak.txt"));
    std::filesystem::create_symlink("missing", n("share/dangling"));
    // A plain open of a pipe for reading waits until a writer appears, so the calls below must
    // settle its kind without hanging.
    ASSERT_EQ(mkfifo(n("share/pipe").c_str(), 0600), 0);
    struct kindcase {
        const char* path;
        pathkind kind;
        bool linked;
    };
    // The flag is also true for paths that are not below the folder at all: outside.txt, and
    // sharex, which only begins with the same letters. A dangling link is missing but still
    // flagged, whereas an absent name is missing without the flag.
    const kindcase table[] = {
        {"C:\\share\\a.txt", pathkind::file, false},
        {"C:\\share\\docs", pathkind::folder, false},
        {"C:\\share\\docs\\", pathkind::folder, false},
        {"C:\\share\\docs\\b.txt", pathkind::file, false},
        {"C:\\share\\", pathkind::folder, false},
        {"C:\\share", pathkind::folder, false},
        {"C:\\share\\none.txt", pathkind::missing, false},
        {"C:\\share\\a.txt\\b.txt", pathkind::missing, false},
        {"C:\\share\\none\\b.txt", pathkind::missing, false},
        {"C:\\share\\via\\b.txt", pathkind::file, true},
        {"C:\\share\\via", pathkind::folder, true},
        {"C:\\share\\leak.txt", pathkind::file, true},
        {"C:\\share\\dangling", pathkind::missing, true},
        {"C:\\outside.txt", pathkind::file, true},
        {"C:\\sharex\\a.txt", pathkind::missing, true},
        {"C:\\share\\pipe", pathkind::other, false},
    };
    for (const kindcase& c : table) {
        // Starting from the opposite value makes the check fail if the call leaves the flag unset.
        bool linked = !c.linked;
        EXPECT_EQ(kindbelow("C:\\share", c.path, linked), c.kind) << c.path;
        EXPECT_EQ(linked, c.linked) << c.path;
        // Asked to open: only a plain file with no link on the way is opened.
        file opened;
        linked = !c.linked;
        EXPECT_EQ(kindbelow("C:\\share", c.path, linked, &opened), c.kind) << c.path;
        EXPECT_EQ(linked, c.linked) << c.path;
        EXPECT_EQ(opened.isopen(), c.kind == pathkind::file && !c.linked) << c.path;
    }
    file opened;
    bool linked = true;
    ASSERT_EQ(kindbelow("C:\\share", "C:\\share\\docs\\b.txt", linked, &opened), pathkind::file);
    char byte = 0;
    // The file holds the single byte "b", so size and content together show that the handle
    // belongs to the right file.
    EXPECT_EQ(opened.openedsize(), 1);
    EXPECT_EQ(opened.read(&byte, 1), 1);
    EXPECT_EQ(byte, 'b');
    // A file whose open denies reading is found but not opened.
    file denying;
    ASSERT_TRUE(denying.open("C:\\share\\a.txt", openmode::read, sharemode::exclusive));
    EXPECT_EQ(kindbelow("C:\\share", "C:\\share\\a.txt", linked, &opened), pathkind::file);
    // The handle was still open on b.txt from the call above, so this also shows that a refused
    // open does not leave the earlier file in it.
    EXPECT_FALSE(opened.isopen());
    // The same folder's text under a moved root is the moved folder.
    put("moved/share/docs/b.txt", "m");
    const testsupport::scopedenv moved{"TOLVEX_ROOT", n("moved")};
    // The file a.txt exists only under the first root, so finding it here would mean that the old
    // folder was still in use.
    EXPECT_EQ(kindbelow("C:\\share", "C:\\share\\a.txt", linked), pathkind::missing);
    EXPECT_EQ(kindbelow("C:\\share", "C:\\share\\docs\\b.txt", linked), pathkind::file);
    EXPECT_FALSE(linked);
}

TEST(pathtext, elementsAndBackslashes) {
    EXPECT_EQ(withbackslash("C:\\a"), "C:\\a\\");
    EXPECT_EQ(withbackslash("C:\\a\\"), "C:\\a\\");
    // Empty text stays empty, as a lone backslash would turn "no folder" into a path.
    EXPECT_EQ(withbackslash(""), "");
    EXPECT_EQ(lastelement("C:\\a\\b.txt"), "b.txt");
    // The colon ends the drive part and so separates an element just as a backslash does.
    EXPECT_EQ(lastelement("C:b"), "b");
    EXPECT_EQ(lastelement("name"), "name");
    // The parent keeps its closing backslash, so a name can be appended directly; text without a
    // separator has an empty parent.
    EXPECT_EQ(parentfolder("C:\\a\\b.txt"), "C:\\a\\");
    EXPECT_EQ(parentfolder("name"), "");
}

} // namespace
