/*
 * Starts real child programs through the platform's process calls and checks what they received,
 * how they ended and which starts are refused. The child is mostly this test binary itself: a
 * global object, built before main runs, looks at the process's own command line and ends the
 * process there when it finds one of two private switches. Results come back through the exit code
 * or through a file in the temporary root, which the parent reads only after waiting for the
 * child.
 */
#include "platform/sys/errors.h"
#include "platform/sys/process.h"

#include "support/temproot.h"

#include <fstream>
#include <iterator>

#include <unistd.h>

namespace {

// The test program doubles as the started program: with "--tolvex-echo-args FILE ..." as its
// first arguments it writes the rest, each followed by a NUL, into FILE and leaves at once;
// with "--tolvex-exit CODE" it exits with that code. Runs before the tests are even registered.
struct echoargs {
    echoargs() {
        // The kernel ends each argument here with a NUL, so splitting at the NULs keeps blanks,
        // line breaks and even empty arguments as they were passed.
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), {});
        std::vector<std::string> argv;
        size_t start = 0;
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == '\0') {
                argv.push_back(all.substr(start, i - start));
                start = i + 1;
            }
        if (argv.size() >= 3 && argv[1] == "--tolvex-echo-args") {
            std::ofstream out(argv[2], std::ios::binary);
            for (size_t i = 3; i < argv.size(); ++i)
                out << argv[i] << '\0';
            // Closing by hand writes out the buffer; _exit runs no destructors, so without this
            // the parent could find the file empty.
            out.close();
            _exit(0);
        }
        if (argv.size() >= 3 && argv[1] == "--tolvex-exit") _exit(std::atoi(argv[2].c_str()));
    }
} const echo;

using namespace plat::sys;

class processes : public testsupport::temproottest {};

TEST_F(processes, argumentsArriveUnchanged) {
    const std::vector<std::string> tricky = {
        "plain", "with blank", "\"quoted\"", "it's",        "a;b", "$(touch " + n("pwned") + ")",
        "`id`",  "*",          "&& exit 3",  "back\\slash", "",    "line\nbreak",
        "-dash", "$HOME",
    };
    std::vector<std::string> args = {"--tolvex-echo-args", n("args.out")};
    args.insert(args.end(), tricky.begin(), tricky.end());
    process p;
    ASSERT_TRUE(startself(args, &p));
    EXPECT_EQ(waitprocess(p), 0);
    std::string got = get("args.out"), want;
    for (auto& a : tricky)
        want += a + '\0';
    // The closing NULs keep the empty argument visible, as two NULs in a row.
    EXPECT_EQ(got, want);
    // Had a shell read the arguments, its touch command would have made this file.
    EXPECT_FALSE(std::filesystem::exists(n("pwned")));
}

TEST_F(processes, exitCodesAndFailuresAreReported) {
    process p;
    ASSERT_TRUE(startself({"--tolvex-exit", "7"}, &p));
    EXPECT_EQ(waitprocess(p), 7);

    EXPECT_FALSE(startprogram("C:\\no\\such\\program", {}, &p));
    EXPECT_EQ(lasterror(), syserror::notfound);
    EXPECT_FALSE(startprogram("C:\\..\\bin\\sh", {}, &p));
    EXPECT_EQ(lasterror(), syserror::badpath);
    EXPECT_FALSE(startcommand("/bin/sh", {}, &p));
    EXPECT_EQ(lasterror(), syserror::badpath);
    EXPECT_FALSE(startcommand("tolvex-no-such-command", {}, &p));
    // A C argument ends at its first NUL, so "a\0b" could only arrive cut to "a"; the start is
    // refused instead.
    EXPECT_FALSE(startself({std::string("a\0b", 3)}, &p));
}

TEST_F(processes, programGivenInTheSystemForm) {
    // Our own executable, reached through drive C: pointed at its folder.
    char buf[4096];
    ssize_t len = readlink("/proc/self/exe", buf, sizeof buf - 1);
    ASSERT_GT(len, 0);
    // readlink adds no terminating NUL, so the string is built from the returned length.
    std::string exe(buf, size_t(len));
    setenv("TOLVEX_ROOT", exe.substr(0, exe.rfind('/')).c_str(), 1);
    rootchanged();
    process p;
    ASSERT_TRUE(startprogram("C:\\" + exe.substr(exe.rfind('/') + 1), {"--tolvex-exit", "5"}, &p));
    EXPECT_EQ(waitprocess(p), 5);
}

TEST_F(processes, waitWithATimeLimitKeepsTheProgram) {
    process p;
    ASSERT_TRUE(startcommand("sleep", {"5"}, &p));
    EXPECT_EQ(waitprocess(p, 0), -2);
    // A wait that runs out of time leaves the pid in place, which the kill and the second wait
    // below need.
    EXPECT_GT(p.pid, 0);
    kill(p.pid, SIGKILL);
    EXPECT_EQ(waitprocess(p), -1); // killed, not exited
}

TEST(opener, refusesWhatThePathFacadeRefuses) {
    EXPECT_FALSE(openwithassociated("relative\\file.txt"));
    EXPECT_FALSE(openwithassociated("C:\\..\\x"));
    EXPECT_FALSE(openwithassociated("https://example.invalid/\nx"));
}

} // namespace
