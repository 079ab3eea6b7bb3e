// The file search engine over trees the tests make in a temporary root, with idle time and the
// clock injected: throttle and per-call bounds, breadth-first order, masks and sizes, links,
// kernel pseudo file systems, the result cap, its two files, and `find` as an oracle.
#include "tools/filefind/filefinder.h"

#include "core/io/tio.h"
#include "core/startup/programvalues.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

namespace tolvex {
namespace {

// Runs the search engine without its page over real files in a temporary root. A test makes its
// tree, takes an engine from the helper, calls the timer until the search ends, and compares the
// results as a list in the order they were found. The helper injects the idle time, which sets the
// throttle, and the clock, which limits a timer call. Two tests give the engine a storage folder,
// where it keeps its settings and its results between instances. The last test compares the result
// set with that of the system's find command.
class tfilefindertest : public frameworkroottest {
protected:
    void SetUp() override {
        frameworkroottest::SetUp();
        datawritable = true;
        maywrite = true;
        // The name goes into the names of the two stored files, tolvex__file-find__500.txt and
        // .ini.
        programname = "tolvex";
        getio();
    }
    // An engine that scans at full throttle with a frozen clock and records its message.
    std::unique_ptr<tfilefinder> engine(const std::string& start, int64_t idle = 30000) {
        // The 500 given here is the number at the end of the stored files' names, so two engines
        // with the same storage folder share those files.
        auto e = std::make_unique<tfilefinder>(500);
        e->idlesource = [idle] { return idle; };
        e->clocksource = [] { return int64_t(0); };
        e->onmessage = [this](const std::string& text) { messages.push_back(text); };
        e->setfolder(start);
        return e;
    }
    // Timer calls until the search ends; their number.
    int runtoend(tfilefinder& e) {
        // Starting drops the results of an earlier search, so one engine can be run several times
        // with other settings. At least one timer call is made, and the limit keeps a search that
        // never ends from hanging the test.
        e.start();
        int calls = 0;
        do {
            e.ontimer(nullptr);
            ++calls;
        } while (e.isrunning() && calls < 100000);
        return calls;
    }
    std::vector<std::string> list(const tfilefinder& e) {
        std::vector<std::string> out;
        for (int i = 0; i < e.resultcount(); ++i)
            out.push_back(e.results.item(i));
        return out;
    }
    void sized(const std::string& rel, size_t bytes) { put(rel, std::string(bytes, 'x')); }
    // The target is stored as given, so ".." stays relative to the folder that holds the link;
    // only the link's own name is mapped into the root.
    void link(const std::string& target, const std::string& rel) {
        std::filesystem::create_directory_symlink(target, n(rel));
    }
    std::vector<std::string> messages;
};

TEST_F(tfilefindertest, ThrottleFollowsIdleTime) {
    // The throttle grows evenly from 10 to 100 percent over 30 seconds of idle time: 15000 ms is
    // half way and gives 10 + 45 = 55. Longer idle times stay at 100, and a negative one counts as
    // none.
    const struct {
        int64_t idle;
        int throttle;
    } cases[] = {{0, 10}, {1, 10}, {15000, 55}, {30000, 100}, {60000, 100}, {-5, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.idle);
        auto e = engine("C:\\", c.idle);
        EXPECT_EQ(e->throttle(), c.throttle);
    }
}

TEST_F(tfilefindertest, EachCallIsBoundedByEntriesFoldersAndTime) {
    for (int i = 0; i < 600; ++i)
        put("many/f" + std::to_string(i), "");
    for (int i = 0; i < 60; ++i)
        std::filesystem::create_directories(n("empty/d" + std::to_string(i)));
    // A user at work: 500 entries of a large folder a call.
    auto busy = engine("C:\\many\\", 0);
    busy->start();
    busy->ontimer(nullptr);
    // At a throttle of 10 percent a call gets a tenth of the 5,000 entries of a fully idle one.
    EXPECT_EQ(busy->lastentries, 500);
    EXPECT_EQ(busy->resultcount(), 500);
    // ... and 50 closed folders: the start folder and 49 empty ones.
    auto folders = engine("C:\\empty\\", 0);
    folders->start();
    folders->ontimer(nullptr);
    EXPECT_EQ(folders->lastfolders, 50);
    // The start folder puts 60 folders in the queue; 49 of them are closed in the same call, which
    // leaves 11.
    EXPECT_EQ(folders->queuecount(), 11);
    EXPECT_TRUE(folders->isrunning());
    // Idle for 30 s: 5,000 entries would be allowed, but a slow medium ends the step after 20 ms.
    auto slow = engine("C:\\many\\");
    int64_t now = 0;
    // Each reading moves the clock on by 10 ms, so time passes only when the engine looks at it.
    slow->clocksource = [&now] { return now += 10; };
    slow->start();
    slow->ontimer(nullptr);
    // Had the clock been read for each entry, the 20 ms would have been over after two or three of
    // them; 31 shows that it is read only now and then.
    EXPECT_EQ(slow->lastentries, 31);
    EXPECT_EQ(runtoend(*slow) > 1, true);
    // The search was started afresh, so the total is 600 and the entries from the first, partial
    // step are not counted twice.
    EXPECT_EQ(slow->resultcount(), 600);
}

TEST_F(tfilefindertest, BreadthFirstWithMasksSizesAndSubfolders) {
    put("t/0.txt", "");
    put("t/a/1.txt", "");
    put("t/a/b/2.txt", "");
    put("t/c/3.TXT", "");
    put("t/c/4.jpg", "");
    put("t/c/skip.txt", "");
    auto e = engine("C:\\t");
    e->setmask("*.txt;*.jpg");
    e->emask = "skip*";
    runtoend(*e);
    // The start folder comes first, then both of its subfolders, and the deeper a\b last of all.
    // 3.TXT matches "*.txt" because case does not count, and skip.txt falls to the exclusion mask.
    EXPECT_EQ(list(*e), (std::vector<std::string>{"C:\\t\\0.txt", "C:\\t\\a\\1.txt", "C:\\t\\c\\3.TXT",
                                                  "C:\\t\\c\\4.jpg", "C:\\t\\a\\b\\2.txt"}));
    // Both counters are kept multiplied by 10000. The folders are a, b and c, without the start
    // folder; the files are all six, including the one the masks leave out.
    EXPECT_EQ(e->foldersfound, 3 * 10000);
    EXPECT_EQ(e->filesexamined, 6 * 10000);
    EXPECT_EQ(e->progress(), 100);
    e->subfolders = false;
    runtoend(*e);
    EXPECT_EQ(list(*e), std::vector<std::string>{"C:\\t\\0.txt"});

    // With a size of 1000 and the default leeway of 500 both ends, 500 and 1500, are inside. The
    // files one byte beyond them are not.
    for (size_t bytes : {499, 500, 1000, 1500, 1501})
        sized("s/" + std::to_string(bytes), bytes);
    auto s = engine("C:\\s\\");
    s->setsize(1000);
    runtoend(*s);
    // The order is that of text, not of numbers: "1500" comes before "500".
    EXPECT_EQ(list(*s), (std::vector<std::string>{"C:\\s\\1000", "C:\\s\\1500", "C:\\s\\500"}));
    // A reference file gives its size; an empty mask means every name.
    s->setdragfile("C:\\s\\499");
    s->setmask("");
    EXPECT_EQ(s->size, 499);
    EXPECT_EQ(s->mask, "*");
    runtoend(*s);
    // Around 499 the range ends at 999, so the file of 1000 bytes is just outside.
    EXPECT_EQ(list(*s), (std::vector<std::string>{"C:\\s\\499", "C:\\s\\500"}));
}

TEST_F(tfilefindertest, AMissingStartFolderEndsAtTheFirstCall) {
    auto e = engine("C:\\nothere\\");
    EXPECT_EQ(runtoend(*e), 1);
    EXPECT_EQ(e->resultcount(), 0);
    EXPECT_FALSE(e->isrunning());
}

TEST_F(tfilefindertest, LinksToFoldersAreNeverFollowedLinksToFilesAreResults) {
    put("t/a/f.txt", "");
    // This link and the next both lead back to "t" from inside it, so following either would never
    // end.
    link(n("t"), "t/a/root");
    link("..", "t/a/up");
    link(n("t/a/f.txt"), "t/flink.txt");
    std::filesystem::create_symlink("missing", n("t/dangling.txt"));
    auto e = engine("C:\\t\\");
    runtoend(*e);
    // The dangling link names no file and is no result.
    EXPECT_EQ(list(*e), (std::vector<std::string>{"C:\\t\\flink.txt", "C:\\t\\a\\f.txt"}));
    // Only "a" is counted; the two links to folders are not.
    EXPECT_EQ(e->foldersfound, 1 * 10000);
}

TEST_F(tfilefindertest, KernelPseudoFileSystemsAreNotEntered) {
    if (!std::filesystem::exists("/proc/self")) GTEST_SKIP() << "no /proc here";
    testsupport::scopedenv whole("TOLVEX_ROOT", "/");
    EXPECT_TRUE(plat::sys::onpseudofilesystem("C:\\proc\\"));
    EXPECT_FALSE(plat::sys::onpseudofilesystem("C:\\tmp\\"));
    auto e = engine("C:\\proc\\");
    EXPECT_EQ(runtoend(*e), 1);
    EXPECT_EQ(e->filesexamined, 0);
}

TEST_F(tfilefindertest, HostileNamesAreResultsExceptLineBreaks) {
    put("h/a\"b>c<&.txt", "");
    put("h/line\nbreak.txt", "");
    put("h/cr\rname.txt", "");
    std::filesystem::create_directories(n("h/dir\nname"));
    put("h/dir\nname/inner.txt", "");
    auto e = engine("C:\\h\\");
    runtoend(*e);
    // The results file holds one path a line, so a name with a line break could not be read back
    // from it.
    EXPECT_EQ(list(*e), std::vector<std::string>{"C:\\h\\a\"b>c<&.txt"});
    // The three files directly in "h" were examined. inner.txt was not, so the folder with a line
    // break in its name was not entered.
    EXPECT_EQ(e->filesexamined, 3 * 10000);
}

TEST_F(tfilefindertest, TheFiftyThousandthResultStopsTheSearch) {
    std::filesystem::create_directories(n("big"));
    // One file more than the limit, so the search has to stop with a file left over.
    for (int i = 0; i <= tfilefinder::maxresults; ++i) {
        const int fd = ::open(n("big/" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    auto e = engine("C:\\big\\");
    e->storagefolder = "C:\\store\\";
    // Marks the storage folder as already seen, so the engine saves into it without first loading
    // from it.
    e->seenstoragefolder = e->storagefolder;
    runtoend(*e);
    EXPECT_EQ(e->resultcount(), tfilefinder::maxresults);
    EXPECT_EQ(messages, std::vector<std::string>{"Found too many results"});
    const std::string saved = get("store/tolvex__file-find__500.txt");
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), tfilefinder::maxresults);
}

TEST_F(tfilefindertest, SettingsAndResultsSurviveInTheirTwoFiles) {
    put("t/one.txt", "");
    put("t/two.txt", "");
    put("t/ref", std::string(77, 'r'));
    {
        // The inner scope ends this engine before the next one is made, so that "back" can know
        // its settings only from the files.
        auto e = engine("C:\\");
        // The first call loads from the storage folder; the settings are given after it.
        e->storagefolder = "C:\\store\\";
        e->ontimer(nullptr);
        e->setfolder("C:\\t");
        e->setmask("*.txt");
        e->emask = "two*";
        e->setsizescope(9);
        runtoend(*e);
        EXPECT_EQ(get("store/tolvex__file-find__500.txt"), "C:\\t\\one.txt\r\n");
        EXPECT_EQ(get("store/tolvex__file-find__500.ini"),
                  "dragfile: \r\nfolder: C:\\t\\\r\nsize: 0\r\nsizescope: 9\r\nmask: *.txt\r\nemask: two*\r\n"
                  "subfolders: 1\r\n");
        e->setdragfile("C:\\t\\ref");
        e->subfolders = false;
        // subfolders was set directly, without a method of the engine. After touch, the next timer
        // call brings the new state into the file, as "back" shows.
        e->touch();
        e->ontimer(nullptr);
    }
    auto back = engine("C:\\");
    back->storagefolder = "C:\\store\\";
    back->ontimer(nullptr);
    EXPECT_EQ(list(*back), std::vector<std::string>{"C:\\t\\one.txt"});
    EXPECT_EQ(back->folder, "C:\\t\\");
    EXPECT_EQ(back->mask, "*.txt");
    EXPECT_EQ(back->emask, "two*");
    EXPECT_EQ(back->sizescope, 9);
    // The size that came with the reference file, not one that was typed.
    EXPECT_EQ(back->size, 77);
    EXPECT_FALSE(back->subfolders);

    // Garbage lines are ignored, a negative size is 0, an empty mask "*"; a switch argument
    // replaces the folder.
    put("store/tolvex__file-find__500.ini", "junk\r\nsize: -5\r\nmask: \r\n: x\r\nsizescope: -1\r\n");
    // The folder is to come from here: the file written above has no folder line.
    switchargument = "C:\\t";
    auto third = engine("C:\\");
    third->storagefolder = "C:\\store\\";
    third->ontimer(nullptr);
    EXPECT_EQ(third->size, 0);
    EXPECT_EQ(third->sizescope, 0);
    EXPECT_EQ(third->mask, "*");
    EXPECT_EQ(third->folder, "C:\\t\\");
    // The file has no line for this setting, so it keeps its default.
    EXPECT_TRUE(third->subfolders);
}

TEST_F(tfilefindertest, ResultsFileIsReadUpToTheCap) {
    std::string lines;
    for (int i = 0; i < 60000; ++i)
        lines += "C:\\x\\" + std::to_string(i) + "\r\n";
    put("store/tolvex__file-find__500.txt", lines);
    auto e = engine("C:\\");
    e->storagefolder = "C:\\store\\";
    e->ontimer(nullptr);
    EXPECT_EQ(e->resultcount(), tfilefinder::maxresults);
    // The lines are kept from the top: the last one held, number 49999 counted from 0, is the
    // fifty thousandth of the file.
    EXPECT_EQ(e->results.item(49999), "C:\\x\\49999");
}

// Our results against find's over the same tree: the same set, links to files listed, links to
// folders not followed.
TEST_F(tfilefindertest, ResultsEqualFindsAsSets) {
    // Forty files over twelve folders, with sizes from 0 to 2340 in steps of 60. Those from f9
    // with 540 bytes to f25 with 1500 lie in the range of 500 to 1500. The extension changes its
    // case with each file, so both sides must ignore case.
    for (int i = 0; i < 40; ++i)
        sized("o/d" + std::to_string(i % 4) + "/e" + std::to_string(i % 3) + "/f" + std::to_string(i) +
                  (i % 2 ? ".txt" : ".TxT"),
              size_t(i * 60));
    sized("o/odd \"<&>.txt", 700);
    link(n("o"), "o/d1/loop");
    // The first link leads to an empty file and is out of range; the next leads to f9 with its 540
    // bytes and is in.
    std::filesystem::create_symlink(n("o/d0/e0/f0.TxT"), n("o/d2/tolink.txt"));
    std::filesystem::create_symlink(n("o/d1/e0/f9.txt"), n("o/d2/bigger.txt"));
    auto e = engine("C:\\o\\");
    e->setmask("*.txt");
    e->setsize(1000);
    runtoend(*e);
    // Sets, because find lists in an order of its own.
    std::set<std::string> ours;
    for (const std::string& r : list(*e))
        ours.insert(r);

    // find's -size looks at a link itself, so the size of what a link names is taken here.
    const std::string command = "find '" + n("o") + "' \\( -type f -o -xtype f \\) -iname '*.txt' -print0";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    // A block can end in the middle of a name, so everything is gathered before it is split.
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, got);
    ASSERT_EQ(pclose(pipe), 0);
    std::set<std::string> theirs;
    for (size_t at = 0, end; (end = out.find('\0', at)) != std::string::npos; at = end + 1) {
        const std::string native = out.substr(at, end - at);
        // Follows a link and gives the size of the file behind it, as the engine does.
        const auto bytes = std::filesystem::file_size(native);
        if (bytes < 500 || bytes > 1500) continue;
        // Cutting off the root leaves a path that begins with "/", and "C:" in front of it gives
        // the form of the engine's own results once the slashes are turned.
        std::string path = "C:" + native.substr(root.size());
        std::replace(path.begin(), path.end(), '/', '\\');
        theirs.insert(path);
    }
    // Without this, two empty sets would compare as equal and the test would prove nothing.
    EXPECT_GT(theirs.size(), 5u);
    EXPECT_TRUE(theirs.count("C:\\o\\d2\\bigger.txt"));
    EXPECT_EQ(ours, theirs);
}

} // namespace
} // namespace tolvex
