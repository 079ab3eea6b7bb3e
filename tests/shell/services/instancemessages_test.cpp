// Two instances meet through files: requests handed to a host, the single-instance marker and
// the presence file. Other instances are forked children of the test.
#include "core/containers/tdynamictext.h"
#include "core/services/getters.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/time.h"
#include "core/services/shellservices.h"
#include "support/processstate.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace tolvex {
namespace {

namespace fs = std::filesystem;

// Fixture for one instance that acts as host under the fixed handle 4242. Time comes from the
// clock member instead of the system, so idle periods and five-minute gaps take no real time.
// Tests change process-wide globals such as hostlink and activeswitch, and a forked child works on
// its own copy of them, so what it sets does not reach the parent.
class Instances : public frameworkroottest {
protected:
    uint32_t clock = 1000;
    void SetUp() override {
        // The source reads the member at each call, so adding to clock is what moves time forward.
        plat::sys::settickSource([this] { return clock; });
        resettickclock();
        // The handle is part of the file names the tests spell out, as in host.4242.tmp, and of
        // the id line in the presence file.
        apphandle = 4242;
        programname = "tolvex";
        exename = "C:\\prog\\tolvex";
        activeswitch.clear();
        hostlink.clear();
        datawritable = true;
        maywrite = true;
    }
    static std::string native(const std::string& path) {
        std::string n;
        plat::sys::tonative(path, n);
        return n;
    }
    static std::string readall(const std::string& path) {
        std::ifstream in(native(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Runs fn in a child process; its exit status.
    static int inchild(const std::function<int()>& fn) {
        const pid_t pid = fork();
        // The child leaves through _exit, so it neither returns into the test runner nor runs exit
        // handlers inherited from the parent. A child ended by a signal is reported as -1, which
        // no expected status equals.
        if (pid == 0) _exit(fn());
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A sender in another process, linked to this instance; it exits 0 when its request was taken.
    pid_t startsender(const std::string& text) {
        // Returns without waiting, because the parent must go on polling as the host while the
        // child is blocked in sendtohost. Each pid has to be passed to finished() later, which
        // reaps the child and gives its verdict.
        const pid_t pid = fork();
        if (pid == 0) {
            hostlink = "host.4242.tmp";
            tpg sender;
            _exit(sender.sendtohost(text, false) ? 0 : 1);
        }
        return pid;
    }
    static int finished(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(Instances, AnIdleHostTakesARequestAtItsNextPollAndThenPollsQuickly) {
    tpg* host = getpg();
    std::vector<std::string> got;
    host->sethostreceiver([&](tobjectex* sender, const std::string& text) {
        EXPECT_EQ(sender, nullptr);
        got.push_back(text);
    });
    clock += 20000; // the last message is more than 10 s old
    const pid_t sender = startsender("open: C:\\a b.txt");
    // This wait is in real time, since the child runs on its own: up to 10000 sleeps of 1 ms,
    // ended as soon as the request file shows up.
    for (int i = 0; i < 10000 && !host->hasmessage(); ++i) usleep(1000);
    EXPECT_TRUE(host->receivemessage());
    // Reaped only after receivemessage, because the sender exits 0 once its request was taken;
    // waiting earlier would block until it gave up.
    EXPECT_EQ(finished(sender), 0);
    EXPECT_EQ(got, std::vector<std::string>{"open: C:\\a b.txt"});
    EXPECT_FALSE(host->hasmessage());
    // Right after a request the next poll comes in 200 ms; idle again after 10 s, in 1 s.
    EXPECT_EQ(host->nextpolltime, tickms() + 200 * msfixed);
    // One millisecond past the 10 s limit, so the interval changes from 200 ms to 1000 ms even
    // though this poll finds nothing.
    clock += 10001;
    EXPECT_FALSE(host->receivemessage());
    EXPECT_EQ(host->nextpolltime, tickms() + 1000 * msfixed);
}

TEST_F(Instances, TwoSendersToOneHostBothArriveOnce) {
    tpg* host = getpg();
    std::vector<std::string> got;
    host->sethostreceiver([&](tobjectex*, const std::string& text) { got.push_back(text); });
    const pid_t a = startsender("open: a"), b = startsender("open: b");
    // Both children write to the same host address, so one may have to wait until the other's
    // request is taken. The host therefore polls repeatedly, for roughly 10 s at most.
    for (int i = 0; i < 2000 && got.size() < 2; ++i) {
        host->receivemessage();
        usleep(5000);
    }
    EXPECT_EQ(finished(a), 0);
    EXPECT_EQ(finished(b), 0);
    // Arrival order depends on how the children are scheduled. Sorting removes that, while a
    // request delivered twice would still fail the comparison.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"open: a", "open: b"}));
}

TEST_F(Instances, WithoutAHostTheSenderGivesUpAfter120WaitsAndWithdrawsOnlyItsOwn) {
    hostlink = "host.4242.tmp";
    tpg sender;
    int waits = 0;
    // The replaced sleeper only counts, so the full wait of 120 times 250 ms, 30 s in real use,
    // passes at once.
    sender.setsleeper([&](int ms) {
        EXPECT_EQ(ms, 250);
        ++waits;
    });
    EXPECT_FALSE(sender.sendtohost("open: x", false));
    EXPECT_EQ(waits, 120);
    EXPECT_FALSE(plat::sys::fileexists(tempfolder() + "host.4242.tmp"));
    EXPECT_TRUE(fs::is_empty(native(tempfolder()))); // its own file went too

    // Another request already waits there: ours is never published, and theirs stays.
    std::ofstream(native(tempfolder() + "host.4242.tmp")) << "theirs";
    waits = 0;
    EXPECT_FALSE(sender.sendtohost("open: mine", false));
    // An occupied address uses up the same 120 waits as an absent host, and the file of the other
    // sender keeps its content.
    EXPECT_EQ(waits, 120);
    EXPECT_EQ(readall(tempfolder() + "host.4242.tmp"), "theirs");
}

TEST_F(Instances, OnlyAPlainHostAddressIsEverWritten) {
    tpg sender;
    int waits = 0;
    sender.setsleeper([&](int) { ++waits; });
    EXPECT_FALSE(sender.sendtohost("x", false)); // not linked
    // In turn: a path out of the folder, a letter among the digits, no digits, digits without the
    // host prefix, and a valid name followed by more path. Zero waits at the end shows that each
    // is refused before the sender starts waiting.
    for (const std::string& address :
         std::vector<std::string>{"../x", "host.12a.tmp", "host..tmp", std::string(300, '1'), "host.1.tmp/../y"}) {
        SCOPED_TRACE(address);
        hostlink = address;
        EXPECT_FALSE(sender.sendtohost("x", false));
    }
    EXPECT_EQ(waits, 0);
    EXPECT_TRUE(fs::is_empty(native(tempfolder())));
}

TEST_F(Instances, TheHostReadsAtMostOneMegabyteAndDeletesTheFile) {
    tpg* host = getpg();
    size_t size = 0;
    host->sethostreceiver([&](tobjectex*, const std::string& text) { size = text.size(); });
    {
        // The inner scope closes the stream, so all 3 MB are on disk before the host reads.
        std::ofstream out(native(host->messagefilename()), std::ios::binary);
        out << std::string(3 * 1024 * 1024, 'x');
    }
    EXPECT_TRUE(host->receivemessage());
    // Of 3145728 bytes the receiver gets the first 1048576. The rest is dropped with the file and
    // does not come back as a second message.
    EXPECT_EQ(size, 1024u * 1024u);
    EXPECT_FALSE(host->hasmessage());
}

TEST_F(Instances, TheMarkerIsHeldByOneInstanceAtATime) {
    activeswitch = "/pserver";
    tpg* first = getpg();
    EXPECT_EQ(first->activemarkername(),
              makerfolder("System\\Critical\\Active\\") + "tolvex.switch-pserver");
    // A result of false means the marker is now ours, and true means another instance holds it;
    // the children pass this on as exit status 0 or 1.
    ASSERT_FALSE(first->takeactivemarker());
    EXPECT_EQ(inchild([] { return tpg().takeactivemarker() ? 1 : 0; }), 1); // held
    first->releaseactivemarker();
    EXPECT_FALSE(plat::sys::fileexists(first->activemarkername()));
    EXPECT_EQ(inchild([] { return tpg().takeactivemarker() ? 1 : 0; }), 0);
    // A child that took it and died without releasing leaves the name to the next start.
    EXPECT_EQ(inchild([] {
                  tpg* kept = new tpg; // never freed: the process ends holding it
                  return kept->takeactivemarker() ? 1 : 0;
              }),
              0);
    EXPECT_FALSE(first->takeactivemarker());
}

TEST_F(Instances, AMarkerNamePointingElsewhereIsReplacedNeverFollowed) {
    datawritable = false; // the marker then lives in the maker's temporary folder
    tpg* pg = getpg();
    const std::string name = pg->activemarkername();
    // Without a writable data folder the name is made from the program's path, with the colon and
    // the backslashes each turned into a hyphen.
    EXPECT_EQ(name, makertempfolder() + "C--prog-tolvex.active");
    fs::create_directories(fs::path(native(name)).parent_path());
    const std::string victim = native(tempfolder()) + "victim";
    std::ofstream(victim) << "keep";
    fs::create_symlink(victim, native(name));
    // Taking the marker succeeds although a link occupies its name: the link is replaced by a
    // regular file, and the file it pointed to keeps its text.
    EXPECT_FALSE(pg->takeactivemarker());
    EXPECT_FALSE(fs::is_symlink(native(name)));
    EXPECT_EQ(readall(tempfolder() + "victim"), "keep");
    // Exactly read and write for the owner; any further permission bit would fail the comparison.
    EXPECT_EQ(fs::status(native(name)).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Instances, ThePresenceFileIsRewrittenAt60SecondsThenEveryFiveMinutesAndGoesAtTheEnd) {
    presencefile = makertempfolder() + "zr-presence.Tolvex.4242.txt";
    tpg* pg = getpg();
    pg->writeinfover();
    tdynamictext info;
    info.settext(readall(presencefile));
    std::string keys;
    for (const char* line : {"infover", "namehard", "name", "title", "description", "exename", "mode",
                                    "modestate", "version", "category", "basefolder", "rootfolder", "filesfolder",
                                    "webpage", "publisher", "webname", "codename", "switch", "switchval", "readwrite",
                                    "canwrite", "filesize", "id", "app.id", "form.id", "form2.id"})
        keys += line + std::string("|");
    std::string order;
    std::istringstream lines(readall(presencefile));
    // Only the text before the first colon of each line is kept, so values may hold colons
    // themselves. Comparing the joined keys checks their order as well as their presence.
    for (std::string line; std::getline(lines, line);) order += line.substr(0, line.find(':')) + "|";
    EXPECT_EQ(order, keys);
    EXPECT_NE(readall(presencefile).find("id: 4242\r\n"), std::string::npos);

    auto rewritten = [&](uint32_t advance) {
        // The file is removed first, so finding it after the tick proves that this tick wrote it.
        // The advances add up: 59000 and then 1000 reach the 60 s mark, 299000 and then 1000 the
        // next 300 s.
        fs::remove(native(presencefile));
        clock += advance;
        pg->tick(nullptr);
        return fs::exists(native(presencefile));
    };
    EXPECT_FALSE(rewritten(59000));
    EXPECT_TRUE(rewritten(1000));           // 60 s after the controller was made
    EXPECT_FALSE(rewritten(299000));
    EXPECT_TRUE(rewritten(1000));           // then every 5 minutes
    // Destroying the controller is what removes the presence file, and pg must not be used after
    // this.
    delete pg;
    EXPECT_FALSE(fs::exists(native(presencefile)));
}

} // namespace
} // namespace tolvex
