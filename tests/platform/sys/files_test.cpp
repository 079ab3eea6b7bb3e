/*
 * Exercises file access, attributes, sharing, searching and folder handling through C: paths,
 * against a temporary folder that stands as drive C:. Tests prepare and inspect files natively
 * with put, get and n, and call the tested functions with system paths, so the path mapping is
 * checked along the way. After a failure lasterror is read at once, as it holds the kind of the
 * latest error. Each fixture test makes the files it needs and relies on nothing left by another.
 */
#include "platform/sys/files.h"
#include "platform/sys/find.h"
#include "platform/sys/folders.h"

#include "support/temproot.h"

#include <sys/stat.h>

namespace {

using namespace plat::sys;

class files : public testsupport::temproottest {};

TEST_F(files, createWriteReadAndSize) {
    file f;
    // The test makes no "data" folder: ".." is resolved in the text of the path, so the file lands
    // directly in the root, as get shows below.
    ASSERT_TRUE(f.open("C:\\data\\..\\one.bin", openmode::create));
    EXPECT_TRUE(f.write("hello world", 11));
    EXPECT_EQ(f.size(), 11);
    char buf[16] = {};
    // Only 5 of the 11 bytes lie beyond offset 6, so a request for 16 returns the short count and
    // not a failure.
    EXPECT_EQ(f.readat(6, buf, 16), 5);
    EXPECT_EQ(std::string(buf, 5), "world");
    EXPECT_TRUE(f.setsize(5));
    EXPECT_EQ(f.size(), 5);
    // Writing moved the position forward, so it has to go back before the first byte can be read.
    EXPECT_TRUE(f.seek(0));
    EXPECT_EQ(f.read(buf, 16), 5);
    EXPECT_EQ(f.read(buf, 16), 0); // at the end
    EXPECT_GT(f.lastwrite(), 0);
    f.close();
    EXPECT_EQ(get("one.bin"), "hello");
    EXPECT_EQ(filesize("C:\\one.bin"), 5);

    // create empties an existing file
    ASSERT_TRUE(f.open("C:\\one.bin", openmode::create));
    EXPECT_EQ(f.size(), 0);
}

TEST_F(files, failuresCarryTheirKind) {
    put("folder/inside.txt", "x");
    file f;
    EXPECT_FALSE(f.open("C:\\missing.txt", openmode::read));
    EXPECT_EQ(lasterror(), syserror::notfound);
    EXPECT_FALSE(f.open("C:\\nofolder\\x.txt", openmode::create));
    EXPECT_EQ(lasterror(), syserror::notfound);
    // A folder exists but cannot be opened as a file, so the kind is accessdenied and not
    // notfound, with or without the closing backslash.
    EXPECT_FALSE(f.open("C:\\folder", openmode::read));
    EXPECT_EQ(lasterror(), syserror::accessdenied);
    EXPECT_FALSE(f.open("C:\\folder\\", openmode::read));
    EXPECT_EQ(lasterror(), syserror::accessdenied);
    // The ".." would climb above the root of the drive. It is refused as a bad path, before the
    // question whether such a file exists.
    EXPECT_FALSE(f.open("C:\\..\\etc\\passwd", openmode::read));
    EXPECT_EQ(lasterror(), syserror::badpath);
    EXPECT_FALSE(deletefile("C:\\missing.txt"));
    EXPECT_EQ(lasterror(), syserror::notfound);
    // The size is -1 because 0 is a valid size for an empty file.
    EXPECT_EQ(filesize("C:\\folder"), -1);
    EXPECT_EQ(fileattributes("C:\\missing"), noattributes);
}

TEST_F(files, readOnlyAttributeGuardsTheFile) {
    put("ro.txt", "keep");
    ASSERT_TRUE(setfileattributes("C:\\ro.txt", attrreadonly));
    EXPECT_TRUE(fileattributes("C:\\ro.txt") & attrreadonly);
    file f;
    EXPECT_FALSE(f.open("C:\\ro.txt", openmode::readwrite));
    EXPECT_EQ(lasterror(), syserror::accessdenied);
    // POSIX lets a file be unlinked when its folder is writable, whatever the file's own mode, so
    // this refusal has to come from deletefile itself.
    EXPECT_FALSE(deletefile("C:\\ro.txt"));
    EXPECT_TRUE(f.open("C:\\ro.txt", openmode::read));
    f.close();
    // Clearing the attribute must make the file deletable again.
    ASSERT_TRUE(setfileattributes("C:\\ro.txt", 0));
    EXPECT_FALSE(fileattributes("C:\\ro.txt") & attrreadonly);
    EXPECT_TRUE(deletefile("C:\\ro.txt"));
    EXPECT_FALSE(fileexists("C:\\ro.txt"));
}

TEST_F(files, attributes) {
    put(".hidden", "x");
    put("plain.txt", "x");
    std::filesystem::create_directory(n("dir"));
    EXPECT_EQ(fileattributes("C:\\plain.txt"), attrarchive);
    // Hidden is derived from the leading dot of the name and adds to the archive bit instead of
    // replacing it.
    EXPECT_EQ(fileattributes("C:\\.hidden"), attrarchive | attrhidden);
    EXPECT_EQ(fileattributes("C:\\dir\\"), attrfolder);
    EXPECT_TRUE(folderexists("C:\\dir\\"));
    EXPECT_FALSE(fileexists("C:\\dir"));
    EXPECT_TRUE(fileexists("C:\\plain.txt"));
    EXPECT_FALSE(folderexists("C:\\plain.txt"));
}

// Each class that may read gains execute: the read bits of 0640 are 0440, shifted right by two
// they are 0110, and together they make 0750. A mode of 0200 has no read bit, so the call succeeds
// and changes nothing.
TEST_F(files, executableBitFollowsEachReadBit) {
    const struct {
        mode_t before, after;
    } cases[] = {{0644, 0755}, {0600, 0700}, {0640, 0750}, {0755, 0755}, {0200, 0200}};
    for (const auto& c : cases) {
        put("run", "x");
        ASSERT_EQ(chmod(n("run").c_str(), c.before), 0);
        EXPECT_TRUE(setexecutable("C:\\run"));
        struct stat st {};
        // The mask drops the file type bits that st_mode also carries.
        ASSERT_EQ(stat(n("run").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << c.before;
        // Gives the owner plain read and write access again before the next row uses the same
        // name.
        chmod(n("run").c_str(), 0600);
    }
    EXPECT_FALSE(setexecutable("C:\\missing"));
    std::filesystem::create_directory(n("dir"));
    EXPECT_FALSE(setexecutable("C:\\dir"));
}

TEST_F(files, copyRenameDelete) {
    put("a.txt", "alpha");
    put("b.txt", "beta");
    // With the last argument false an existing target is kept and the copy fails; with true, as
    // further down, it is replaced.
    EXPECT_FALSE(copyfile("C:\\a.txt", "C:\\b.txt", false));
    EXPECT_EQ(lasterror(), syserror::exists);
    EXPECT_EQ(get("b.txt"), "beta");
    EXPECT_TRUE(copyfile("C:\\a.txt", "C:\\c.txt", false));
    EXPECT_EQ(get("c.txt"), "alpha");
    EXPECT_TRUE(copyfile("C:\\a.txt", "C:\\b.txt", true));
    EXPECT_EQ(get("b.txt"), "alpha");
    EXPECT_FALSE(copyfile("C:\\missing", "C:\\d.txt", true));
    EXPECT_EQ(lasterror(), syserror::notfound);

    // Both files hold "alpha" by now, so b.txt gets other text to show that the rename really
    // replaced a.txt.
    put("b.txt", "beta");
    EXPECT_TRUE(renamefile("C:\\b.txt", "C:\\a.txt")); // replaces
    EXPECT_EQ(get("a.txt"), "beta");
    EXPECT_FALSE(fileexists("C:\\b.txt"));
    EXPECT_TRUE(deletefile("C:\\a.txt"));
    EXPECT_FALSE(fileexists("C:\\a.txt"));
    // No temporary copies are left behind.
    int left = 0;
    // A search with rfind from position 0 can match only at the start, so this counts the names
    // that begin with the prefix.
    for (auto& e : std::filesystem::directory_iterator(root))
        left += e.path().filename().string().rfind(".tolvex", 0) == 0;
    EXPECT_EQ(left, 0);
}

// Two opens of the same file and whether the second may succeed while the first is still held.
struct sharecase {
    openmode firstmode;
    sharemode firstshare;
    openmode secondmode;
    sharemode secondshare;
    bool secondopens;
};

TEST_F(files, shareModesBetweenTwoOpens) {
    // The check works both ways: the second open must be allowed by what the first denies, and its
    // own denial must not hit access the first already has. So a denywrite open succeeds beside a
    // marked reader but fails beside a writer, and the order of two opens can change the result.
    const sharecase table[] = {
        {openmode::read, sharemode::denynone, openmode::read, sharemode::denynone, true},
        {openmode::read, sharemode::denynone, openmode::readwrite, sharemode::denynone, true},
        {openmode::readwrite, sharemode::denynone, openmode::readwrite, sharemode::denynone, true},
        {openmode::readwrite, sharemode::denywrite, openmode::read, sharemode::denynone, true},
        {openmode::readwrite, sharemode::denywrite, openmode::readwrite, sharemode::denynone, false},
        {openmode::readwrite, sharemode::denywrite, openmode::readwrite, sharemode::denywrite, false},
        {openmode::read, sharemode::denynone, openmode::readwrite, sharemode::denywrite, true},
        {openmode::readwrite, sharemode::denynone, openmode::read, sharemode::denywrite, false},
        {openmode::read, sharemode::exclusive, openmode::read, sharemode::denynone, false},
        {openmode::read, sharemode::denynone, openmode::read, sharemode::exclusive, false},
        {openmode::readwrite, sharemode::exclusive, openmode::create, sharemode::denynone, false},
        // An unmarked read honours a writer's denial but leaves no mark of its own.
        {openmode::readwrite, sharemode::exclusive, openmode::read, sharemode::unmarked, false},
        {openmode::readwrite, sharemode::denywrite, openmode::read, sharemode::unmarked, true},
        {openmode::read, sharemode::unmarked, openmode::read, sharemode::exclusive, true},
        {openmode::read, sharemode::unmarked, openmode::readwrite, sharemode::denywrite, true},
    };
    int i = 0;
    for (auto& c : table) {
        put("shared.txt", "content");
        // Each row starts with new handles and new content, since an open left from the row before
        // would change the outcome.
        file a, b;
        ASSERT_TRUE(a.open("C:\\shared.txt", c.firstmode, c.firstshare)) << "case " << i;
        EXPECT_EQ(b.open("C:\\shared.txt", c.secondmode, c.secondshare), c.secondopens) << "case " << i;
        if (!c.secondopens) {
            // A clash of sharing has its own kind, so callers can tell it from missing permission
            // and try again later.
            EXPECT_EQ(lasterror(), syserror::inuse) << "case " << i;
            EXPECT_EQ(get("shared.txt"), "content") << "a refused create must not empty the file, case " << i;
            a.close(); // once the first is gone the second gets in
            EXPECT_TRUE(b.open("C:\\shared.txt", c.secondmode, c.secondshare)) << "case " << i;
        }
        ++i;
    }
}

// Checks which entries a search returns, their order and their details. The requested attributes
// widen the result: plain files are listed in any case, hidden files and folders only when asked
// for.
TEST_F(files, findListsMatchesWithAttributesAndTimes) {
    put("a.txt", "12345");
    put("B.TXT", "1");
    put(".hidden.txt", "12");
    put("c.log", "");
    std::filesystem::create_directory(n("sub.txt"));
    const filetime stamp = 130000000000000000LL; // a fixed moment in 2012
    // The time is set after the content is written, because writing would move it again.
    ASSERT_TRUE(setfilelastwrite("C:\\a.txt", stamp));

    auto list = [](const std::string& mask, uint32_t attrs) {
        std::vector<findentry> out;
        finder f;
        findentry e;
        // The first call opens the search and fills the entry, and next carries on from there;
        // either one returns false when there is nothing more.
        for (bool ok = f.first(mask, attrs, e); ok; ok = f.next(e))
            out.push_back(e);
        return out;
    };
    // Joins the names in the order found, so one comparison checks both the set and the order.
    auto names = [](const std::vector<findentry>& v) {
        std::string s;
        for (auto& e : v)
            s += e.name + ";";
        return s;
    };

    auto plain = list("C:\\*.txt", 0);
    // The mask ignores case, but the order goes by bytes, so "B" comes before "a". The hidden file
    // and the folder are absent because neither was requested.
    EXPECT_EQ(names(plain), "B.TXT;a.txt;");
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[1].size, 5);
    EXPECT_EQ(plain[1].lastwrite, stamp);
    EXPECT_EQ(plain[1].attributes, attrarchive);

    EXPECT_EQ(names(list("C:\\*.txt", attrhidden)), ".hidden.txt;B.TXT;a.txt;");
    auto withfolders = list("C:\\*.txt", attrfolder);
    EXPECT_EQ(names(withfolders), "B.TXT;a.txt;sub.txt;");
    EXPECT_EQ(withfolders[2].attributes, attrfolder);
    EXPECT_EQ(names(list("C:\\*.*", 0)), "B.TXT;a.txt;c.log;");
    EXPECT_EQ(names(list("C:\\?.log", 0)), "c.log;");
    // Links list with their target's kind and are marked, so walkers can leave them alone.
    std::filesystem::create_symlink(n("a.txt"), n("link.txt"));
    // One link leads to a file and one to a folder, so both kinds of target are covered.
    std::filesystem::create_directory_symlink(n("sub.txt"), n("linkdir.txt"));
    auto links = list("C:\\*.txt", attrfolder);
    EXPECT_EQ(names(links), "B.TXT;a.txt;link.txt;linkdir.txt;sub.txt;");
    for (const auto& entry : links)
        EXPECT_EQ(entry.link, entry.name.rfind("link", 0) == 0) << entry.name;
    // Entry 2 is link.txt; its size of 5 is that of a.txt, not the length of the link's own text.
    EXPECT_EQ(links[2].size, 5);
    EXPECT_EQ(links[2].attributes, attrarchive | attrlink);
    EXPECT_EQ(links[3].attributes, attrfolder | attrlink);

    finder f;
    findentry e;
    EXPECT_FALSE(f.first("C:\\*.none", 0, e));
    // A missing folder fails the search with notfound, and a path above the root fails with
    // badpath.
    EXPECT_FALSE(f.first("C:\\missing\\*", 0, e));
    EXPECT_EQ(lasterror(), syserror::notfound);
    EXPECT_FALSE(f.first("C:\\..\\*", 0, e));
    EXPECT_EQ(lasterror(), syserror::badpath);
}

TEST(findmask, wildcards) {
    EXPECT_TRUE(matchesmask("photo.JPG", "*.jpg"));
    // By DOS custom "*.*" means every name, even one without a dot.
    EXPECT_TRUE(matchesmask("noext", "*.*"));
    EXPECT_TRUE(matchesmask("a.b.c", "*.c"));
    EXPECT_TRUE(matchesmask("abc", "a?c"));
    // A question mark stands for exactly one character, so "a?c" does not cover two.
    EXPECT_FALSE(matchesmask("abbc", "a?c"));
    EXPECT_TRUE(matchesmask("[x]", "[x]")); // brackets are plain characters
    EXPECT_FALSE(matchesmask("x", "[x]"));
    // Several stars need the matcher to go back and try longer stretches, here over "X" twice.
    EXPECT_TRUE(matchesmask("aXbXc", "a*b*c"));
    EXPECT_FALSE(matchesmask("abd", "a*c"));
}

TEST_F(files, foldersAndSpace) {
    EXPECT_TRUE(createfolder("C:\\x\\y\\z\\"));
    EXPECT_TRUE(std::filesystem::is_directory(n("x/y/z")));
    // A folder that is already there counts as success, so callers need not test for it first.
    EXPECT_TRUE(createfolder("C:\\x\\y")); // already there
    put("x/file", "1");
    // Missing parents are created, but a plain file in the middle of the path cannot become a
    // folder.
    EXPECT_FALSE(createfolder("C:\\x\\file\\sub"));
    EXPECT_FALSE(removefolder("C:\\x\\y")); // not empty
    EXPECT_TRUE(removefolder("C:\\x\\y\\z\\"));
    EXPECT_FALSE(folderexists("C:\\x\\y\\z"));
    // The start values of -1 would fail the checks below if diskspace returned true without
    // filling them in.
    int64_t freebytes = -1, total = -1;
    EXPECT_TRUE(diskspace("C:\\", freebytes, total));
    EXPECT_GT(total, 0);
    EXPECT_GE(freebytes, 0);
    EXPECT_LE(freebytes, total);
}

} // namespace
