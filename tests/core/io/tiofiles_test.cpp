/*
 * Runs tio's disk calls on real files below a test root, where "C:\\" paths given to tio and
 * native paths from n() lead to the same place. The tests lay out files with put(), call tio, and
 * then check the result, the error text and often the list of names, which would betray a leftover
 * temporary file. The hooks of tio let them cut a write short or count retries without waiting. A
 * second fixture builds archives in memory and extracts them to see which names reach the disk.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "core/containers/tnv.h"
#include "core/io/tio.h"
#include "core/startup/programvalues.h"
#include "platform/sys/files.h"
#include "tests/support/processstate.h"

namespace tolvex {
namespace {

namespace fs = std::filesystem;

class tiofiles : public frameworkroottest {
protected:
    tio io;
    std::string error;

    void SetUp() override {
        // This override hides the base version, so the root is set up through an explicit call
        // before a test touches a file.
        frameworkroottest::SetUp();
        io.quiet = true;
        // An empty pause lets a call that runs out of retries fail at once instead of sleeping
        // between attempts.
        io.retrypause = [](int) {};
    }
    // Every name in the native folder (temporary files included).
    std::vector<std::string> names(const std::string& rel = "") const {
        // A directory iterator promises no order, so the names are sorted before they are compared
        // with fixed lists.
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(n(rel)))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(tiofiles, loadsWholeFilesAndReportsMissingOnes) {
    // The old content shows that a failed load clears the buffer and does not leave stale data
    // behind.
    std::string data = "junk";
    EXPECT_FALSE(io.loadfile("C:\\missing.txt", data, error));
    EXPECT_EQ(error, "File not found");
    EXPECT_EQ(data, "");
    put("empty.bin", "");
    EXPECT_TRUE(io.loadfile("C:\\empty.bin", data, error));
    EXPECT_EQ(data, "");
    // The count keeps the zero byte inside the string. Together with the line break it shows that
    // loading is binary and translates nothing.
    put("a.bin", std::string("a\0b\r\n", 5));
    EXPECT_TRUE(io.loadfile("C:\\a.bin", data, error));
    EXPECT_EQ(data, std::string("a\0b\r\n", 5));
    // A folder is no file; a file that another open keeps to itself is in use.
    fs::create_directories(n("folder"));
    EXPECT_FALSE(io.loadfile("C:\\folder", data, error));
    EXPECT_EQ(error, "File not found");
    plat::sys::file holder;
    ASSERT_TRUE(holder.open("C:\\a.bin", plat::sys::openmode::read, plat::sys::sharemode::exclusive));
    EXPECT_FALSE(io.loadfile("C:\\a.bin", data, error));
    EXPECT_EQ(error, "File in use / access denied");
}

TEST_F(tiofiles, loadsPartsByPositionAndCount) {
    std::string content;
    for (int i = 0; i < 100; ++i)
        content += char('A' + i % 26);
    put("h.bin", content);
    // Positions count from 0. A negative one is moved to the start, so -5 with three bytes ends at
    // 3, and a count of -1 reads to the end. Starting at or past the end is no error: the data is
    // empty and the position stays as given.
    struct row {
        int64_t position, count;
        bool ok;
        std::string data;
        int64_t after;
    } rows[] = {
        {95, 10, true, content.substr(95), 100}, // limited to the size, not to what follows
        {100, 10, true, "", 100},
        {150, 1, true, "", 150},
        {10, 0, true, "", 10},
        {-5, 3, true, "ABC", 3},
        {98, -1, true, content.substr(98), 100},
    };
    for (const auto& r : rows) {
        // A buffer passed in lends its size; none of its bytes may stay.
        std::string data(300, '?');
        int64_t size = 0, position = r.position;
        double when = 0;
        EXPECT_EQ(io.loadfilepart("C:\\h.bin", data, error, size, position, r.count, when), r.ok) << r.position;
        EXPECT_EQ(data, r.data) << r.position;
        EXPECT_EQ(position, r.after) << r.position;
        EXPECT_EQ(size, 100);
        EXPECT_GT(when, 36526.0);
    }
    std::string data(300, '?');
    int64_t size = 0, position = 0;
    double when = 0;
    // With a missing file the borrowed buffer is emptied too, so its 300 question marks cannot
    // pass for data.
    EXPECT_FALSE(io.loadfilepart("C:\\none.bin", data, error, size, position, 10, when));
    EXPECT_TRUE(data.empty());
}

TEST_F(tiofiles, savesInBlocksThroughATemporaryFile) {
    // The size gives two full blocks of 32768 and a rest of 4464. Marked first and last bytes
    // would reveal blocks that are lost or out of order.
    std::string data(70000, 'x');
    data[0] = 'a';
    data[69999] = 'z';
    std::vector<int64_t> blocks;
    // The hook runs for each block and lets the save go on by returning true. The two names it
    // expects are the old target and the temporary file, so it depends on s.bin existing before
    // the save starts.
    io.writehook = [&](int64_t size) {
        blocks.push_back(size);
        EXPECT_EQ(names().size(), 2u); // the target is not touched while the new copy is written
        return true;
    };
    put("s.bin", "old");
    ASSERT_TRUE(io.savefile("C:\\s.bin", data, error)) << error;
    EXPECT_EQ(blocks, (std::vector<int64_t>{32768, 32768, 4464}));
    EXPECT_EQ(get("s.bin"), data);
    EXPECT_EQ(names(), std::vector<std::string>{"s.bin"});
    std::string empty;
    EXPECT_TRUE(io.savefile("C:\\s.bin", empty, error));
    EXPECT_EQ(get("s.bin"), "");
}

TEST_F(tiofiles, aFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
    put("keep.cfg", "precious settings");
    std::string data(70000, 'n');
    int calls = 0;
    io.writehook = [&](int64_t) { return ++calls < 2; }; // the second block comes out short
    EXPECT_FALSE(io.savefile("C:\\keep.cfg", data, error));
    // A block that is not fully written is reported as lack of space, whatever made it short.
    EXPECT_EQ(error, "Out of disk space");
    EXPECT_EQ(get("keep.cfg"), "precious settings");
    EXPECT_EQ(names(), std::vector<std::string>{"keep.cfg"});

    // The hook is removed so that the next failure can come just from the missing folder, which
    // savefile does not create.
    io.writehook = nullptr;
    std::string small = "x";
    EXPECT_FALSE(io.savefile("C:\\nofolder\\a.cfg", small, error));
    EXPECT_EQ(error, "File in use / access denied");
    EXPECT_EQ(names(), std::vector<std::string>{"keep.cfg"});
}

TEST_F(tiofiles, saveIntoAnUnwritableFolderFailsCleanly) {
    // Root may write despite the mode bits, so the save would succeed and the test would prove
    // nothing.
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    put("ro/k.cfg", "old");
    ::chmod(n("ro").c_str(), 0555);
    std::string data = "new";
    // The old file itself is writable, but the new copy needs a temporary file beside it, and mode
    // 0555 forbids creating one. The mode is restored right after the call, since files in such a
    // folder could not be deleted either.
    EXPECT_FALSE(io.savefile("C:\\ro\\k.cfg", data, error));
    ::chmod(n("ro").c_str(), 0755);
    EXPECT_EQ(error, "File in use / access denied");
    EXPECT_EQ(get("ro/k.cfg"), "old");
    EXPECT_EQ(names("ro"), std::vector<std::string>{"k.cfg"});
}

TEST_F(tiofiles, savesOverReadOnlyFiles) {
    put("r.txt", "old");
    ASSERT_TRUE(plat::sys::setfileattributes("C:\\r.txt", plat::sys::attrreadonly));
    std::string data = "new";
    // The attribute on the old file does not stop a save from replacing it.
    EXPECT_TRUE(io.savefile("C:\\r.txt", data, error)) << error;
    EXPECT_EQ(get("r.txt"), "new");
}

TEST_F(tiofiles, retriesWhileAnotherHolderLocksTheFile) {
    put("l.txt", "old");
    plat::sys::file holder;
    // This holder lets others read but not write, so each attempt to save fails for as long as it
    // is open.
    ASSERT_TRUE(holder.open("C:\\l.txt", plat::sys::openmode::read, plat::sys::sharemode::denywrite));
    int pauses = 0;
    io.retrypause = [&](int ms) {
        ++pauses;
        EXPECT_GE(ms, 50);
        EXPECT_LE(ms, 199);
    };
    std::string data = "new";
    EXPECT_FALSE(io.savefileretry("C:\\l.txt", data, error, 5));
    EXPECT_EQ(error, "File in use / access denied");
    EXPECT_EQ(pauses, 5); // six attempts
    EXPECT_EQ(get("l.txt"), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"l.txt"});

    plat::sys::file exclusive;
    // The first handle must go before the second one opens, because exclusive access is refused
    // while any other handle is open.
    holder.close();
    ASSERT_TRUE(exclusive.open("C:\\l.txt", plat::sys::openmode::readwrite, plat::sys::sharemode::exclusive));
    pauses = 0;
    std::string read;
    // A retry count of -1 gives the same five pauses as an explicit 5.
    EXPECT_FALSE(io.loadfileretry("C:\\l.txt", read, error, -1));
    EXPECT_EQ(error, "File in use / access denied");
    EXPECT_EQ(pauses, 5);
    exclusive.close();
    EXPECT_TRUE(io.savefileretry("C:\\l.txt", data, error, 5));
    EXPECT_EQ(get("l.txt"), "new");
}

TEST_F(tiofiles, appendsInPlaceAndOverwritesKeepingPermissions) {
    std::string a = "one", b = "two";
    // The first append creates the file and the second continues at its end.
    EXPECT_TRUE(io.appendfile("C:\\log.txt", a, error));
    EXPECT_TRUE(io.appendfile("C:\\log.txt", b, error));
    EXPECT_EQ(get("log.txt"), "onetwo");

    put("o.txt", "a longer old text");
    ::chmod(n("o.txt").c_str(), 0640);
    std::string data = "short";
    // The new text is shorter than the old one, so a file that was not cut would keep a tail of
    // it. The mode 0640 has to survive as well, and a freshly created replacement would not have
    // it by itself.
    EXPECT_TRUE(io.overwritefile("C:\\o.txt", data, error)) << error;
    EXPECT_EQ(get("o.txt"), "short");
    struct stat st {};
    ASSERT_EQ(::stat(n("o.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(io.overwritefile("C:\\fresh.txt", data, error));
    EXPECT_EQ(get("fresh.txt"), "short");
}

TEST(tiooverwriteat, neverChangesTheLength) {
    // This overload takes the position before the new text. Positions count from 1: at 5 in six
    // characters there is room for "XY", and the 'Z' is dropped.
    struct row {
        int position;
        std::string with, result;
    } rows[] = {{5, "XYZ", "abcdXY"}, {1, "XY", "XYcdef"}, {0, "XY", "abcdef"}, {7, "XY", "abcdef"}, {6, "", "abcdef"}};
    for (const auto& r : rows) {
        std::string text = "abcdef";
        tio::overwriteat(text, r.position, r.with);
        EXPECT_EQ(text, r.result) << r.position;
    }
}

TEST_F(tiofiles, sharedSnippetsAreSavedReadAndDeleted) {
    const std::string path = io.sharedsnippetpath("probe");
    EXPECT_NE(path.find("zr.global.probe.snippet"), std::string::npos);
    EXPECT_TRUE(io.savesharedsnippet("probe", "state"));
    std::string text;
    EXPECT_TRUE(io.loadsharedsnippet("probe", text));
    EXPECT_EQ(text, "state");
    // Saving an empty text deletes the snippet's file. A later load then fails and clears its
    // output.
    EXPECT_TRUE(io.savesharedsnippet("probe", ""));
    EXPECT_FALSE(plat::sys::fileexists(path));
    EXPECT_FALSE(io.loadsharedsnippet("probe", text));
    EXPECT_EQ(text, "");
}

TEST(tioentryfilename, keepsOnlyTheLastElement) {
    // Both kinds of slash separate elements. If nothing usable is left, as with "..", "." or a
    // trailing slash, the result is empty, which extraction reports as a bad name. Names come out
    // in lower case; with flag 8 the words begin with a capital and the extension stays small.
    struct row {
        std::string entry, file;
        int flags;
    } rows[] = {{"../x", "x", 0},
                {"a/../../y", "y", 0},
                {"C:\\z", "z", 0},
                {"dir/", "", 0},
                {".", "", 0},
                {"..", "", 0},
                {"", "", 0},
                {"Sub\\Read Me.TXT", "read me.txt", 0},
                {"read me.txt", "Read Me.txt", 8}};
    for (const auto& r : rows)
        EXPECT_EQ(tio::entryfilename(r.entry, r.flags), r.file) << r.entry;
}

class tioextract : public tiofiles {
protected:
    // Writes an archive the way extraction expects it: signature, entries whose contents are
    // packed one by one, then the empty closing record.
    std::string archive(const std::vector<std::pair<std::string, std::string>>& entries) {
        std::string data, e;
        tnv nv;
        nv.target = &data;
        EXPECT_TRUE(nv.beginwrite("KRB!", e));
        // The pair is taken by value because pack replaces the content in place and the caller's
        // list is const.
        for (auto [name, content] : entries) {
            EXPECT_TRUE(io.pack(content, e));
            EXPECT_TRUE(nv.add(name, content));
        }
        nv.addref("", "", e);
        return data;
    }
};

TEST_F(tioextract, writesNothingOutsideTheFolder) {
    // Path parts are cut off rather than refused, so "../b.txt" is written as b.txt inside the
    // folder. Just ".." has no name left, which makes three files out of four entries and turns
    // the overall result to false.
    std::string data = archive({{"a.txt", "A"}, {"../b.txt", "B"}, {"sub/../c.txt", "C"}, {"..", "D"}});
    int written = 0, entries = 0;
    std::vector<std::string> done, failed;
    EXPECT_FALSE(io.extractarchive(data, "C:\\out", written, entries, 0, &done, &failed, error));
    EXPECT_EQ(entries, 4);
    EXPECT_EQ(written, 3);
    EXPECT_EQ(error, "Bad file name");
    EXPECT_EQ(failed, std::vector<std::string>{"Bad file name - .."});
    EXPECT_EQ(done, (std::vector<std::string>{"C:\\out\\a.txt", "C:\\out\\b.txt", "C:\\out\\c.txt"}));
    // A file that had escaped would stand here beside the folder.
    EXPECT_EQ(names(), std::vector<std::string>{"out"});
    EXPECT_EQ(names("out"), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(get("out/b.txt"), "B");
}

TEST_F(tioextract, goesOnWithFlag4AndKeepsExistingFilesWithoutFlag1) {
    put("out/a.txt", "mine");
    // The bad entry comes first, so b.txt can be written only if flag 4 keeps the loop going.
    // "A.TXT" maps to the existing a.txt, which is kept because flag 1 is not set.
    std::string data = archive({{"dir/", "X"}, {"A.TXT", "theirs"}, {"b.txt", "B"}});
    int written = 0, entries = 0;
    std::vector<std::string> failed;
    EXPECT_FALSE(io.extractarchive(data, "C:\\out\\", written, entries, 4, nullptr, &failed, error));
    EXPECT_EQ(failed, std::vector<std::string>{"Bad file name - dir/"});
    EXPECT_EQ(get("out/a.txt"), "mine");
    EXPECT_EQ(get("out/b.txt"), "B");

    data = archive({{"A.TXT", "theirs"}, {"b.txt", "B2"}});
    EXPECT_TRUE(io.extractarchive(data, "C:\\out\\", written, entries, 0, nullptr, nullptr, error));
    // Both files were already there and kept their content, yet they count as written: the number
    // tells how many entries were handled without an error, not how many files changed.
    EXPECT_EQ(written, 2);
    EXPECT_EQ(get("out/a.txt"), "mine");
    EXPECT_EQ(get("out/b.txt"), "B");
    data = archive({{"A.TXT", "theirs"}});
    EXPECT_TRUE(io.extractarchive(data, "C:\\out\\", written, entries, 1, nullptr, nullptr, error));
    EXPECT_EQ(get("out/a.txt"), "theirs");
}

TEST_F(tioextract, refusesEmptyAndForeignData) {
    int written = 0, entries = 0;
    std::string data;
    EXPECT_FALSE(io.extractarchive(data, "C:\\out", written, entries, 0, nullptr, nullptr, error));
    EXPECT_EQ(error, "Unexpected error");
    data = "no archive here";
    EXPECT_FALSE(io.extractarchive(data, "C:\\out", written, entries, 0, nullptr, nullptr, error));
    // Foreign data is turned down before anything touches the disk, so not even the target folder
    // is created.
    EXPECT_EQ(entries, 0);
    EXPECT_FALSE(fs::exists(n("out")));
}

} // namespace
} // namespace tolvex
