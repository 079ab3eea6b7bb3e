// Starts the built program in a folder of its own and reads back what its start-up fixed.
#include <gtest/gtest.h>

#include "core/general/tbt.h"
#include "core/startup/builtinkeys.h"
#include "core/startup/folders.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string readall(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void writeall(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
}

std::string le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = char((v >> (8 * i)) & 0xFF);
    return s;
}

// SIGTERM only once the program has its session signals blocked (from then on it is queued
// for the event loop rather than ending the process).
bool termblocked(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("SigBlk:", 0) == 0) {
            unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (SIGTERM - 1)) & 1;
        }
    return false;
}

class programstart : public ::testing::Test {
protected:
    fs::path root, state;
    pid_t lastpid = 0;

    void SetUp() override {
        char pattern[] = "/tmp/tolvex-start-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        state = root / "state.txt";
        fs::create_directories(root / "tmp");
        fs::create_directories(root / "home");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    fs::path temp() const { return root / "tmp" / ("tolvex-" + std::to_string(getuid())); }
    fs::path settingsfolder() const { return root / "home/.local/share/Orvel Vavuzeruvuz/System/Critical/Settings"; }

    // A copy of the program at relative path rel (plus extra bytes appended). A plain copy is a
    // hard link where the file system allows one: the program is large, and it finds its own
    // name and folder through the path it was started by, which a link keeps.
    fs::path install(const std::string& rel, const std::string& appended = "") {
        fs::path exe = root / rel;
        fs::create_directories(exe.parent_path());
        const fs::path built = std::string(TOLVEX_BUILD_DIR) + "/tolvex";
        std::error_code linked;
        fs::remove(exe, linked);
        if (appended.empty()) fs::create_hard_link(built, exe, linked);
        if (!appended.empty() || linked) {
            writeall(exe, readall(built) + appended);
            fs::permissions(exe, fs::perms::owner_all);
        }
        return exe;
    }

    // Runs exe with the arguments; terminate sends SIGTERM once it is running. Answers the
    // exit status (-1 when it did not exit normally). With a messages file the program runs
    // without any display, where its message boxes go to standard error, which lands there.
    int run(const fs::path& exe, const std::vector<std::string>& args, bool terminate = true,
            const fs::path& messages = {}) {
        std::vector<std::string> env = {"TOLVEX_ROOT=" + root.string(), "HOME=" + (root / "home").string(),
                                        "TMPDIR=" + (root / "tmp").string(), "TOLVEX_STATEFILE=" + state.string()};
        if (messages.empty()) env.push_back("TOLVEX_BACKEND=headless");
        for (char** e = environ; *e; ++e) {
            std::string v = *e;
            if (v.rfind("PATH=", 0) == 0 || v.rfind("ASAN_OPTIONS=", 0) == 0 || v.rfind("UBSAN_OPTIONS=", 0) == 0)
                env.push_back(v);
        }
        std::vector<std::string> argv = {exe.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> a, e;
        for (auto& s : argv)
            a.push_back(s.data());
        a.push_back(nullptr);
        for (auto& s : env)
            e.push_back(s.data());
        e.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!messages.empty())
            posix_spawn_file_actions_addopen(&actions, 2, messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, a.data(), e.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return -1;
        lastpid = pid;
        return finish(pid, terminate);
    }

    // Waits for a child to end, first sending SIGTERM once it runs when terminate is set.
    static int finish(pid_t pid, bool terminate) {
        int status = 0;
        bool sent = !terminate;
        for (int i = 0; i < 6000; ++i) { // a guard against a hung program, not a timing check
            pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            if (!sent && termblocked(pid)) {
                kill(pid, SIGTERM);
                sent = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }

    std::map<std::string, std::string> values() const {
        std::map<std::string, std::string> v;
        std::ifstream f(state);
        std::string line;
        while (std::getline(f, line)) {
            size_t eq = line.find('=');
            if (eq != std::string::npos) v[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return v;
    }

    void currentmarker(const std::string& programname) {
        writeall(settingsfolder() / (programname + ".menu"), "3.00.24100");
    }
};

TEST_F(programstart, temporaryfileargumentisreadanddeleted) {
    fs::path exe = install("prog/tolvex");
    writeall(temp() / "x", std::string("say \x01hi\x01"));
    ASSERT_EQ(run(exe, {"/SETUP:temp:x"}), 0);
    auto v = values();
    EXPECT_EQ(v["activeswitch"], "/setup");
    EXPECT_EQ(v["switchargument"], "say \"hi\"");
    EXPECT_EQ(v["isinstalled"], "1");
    EXPECT_FALSE(fs::exists(temp() / "x"));
    EXPECT_EQ(v["allfreed"], "1");
    EXPECT_EQ(v["programstate"], "3");
    EXPECT_EQ(v["applicationicon"], "32x32");
    // The units started in their order, the framework's line put in front.
    EXPECT_EQ(v["components"], "Quillon Engine:3.00.26025 / 01FEB2012 - Virtual Control Management|"
                               "Network:3.00.54951 / 01FEB2012 - Network Management|"
                               "Clock:3.00.11122 / 01FEB2012 - Clock Management|");
    EXPECT_EQ(v["presencefile"], "C:\\tmp\\tolvex-" + std::to_string(getuid()) +
                                     "\\Orvel Vavuzeruvuz\\zr-presence.Tolvex." + std::to_string(lastpid) + ".txt");
}

TEST_F(programstart, temporaryargumentsoutsidethetemporaryfolderareneverread) {
    fs::path exe = install("prog/tolvex");
    writeall(root / "tmp" / "x", "outside");
    writeall(temp() / "a" / "b", "inner");
    for (std::string arg : {"/setup:temp:../x", "/setup:temp:a/b", "/setup:temp:", "/setup:temp:..", "/setup:temp:a\\b",
                            "/setup:host:..", "/setup:host:a\\b"}) {
        SCOPED_TRACE(arg);
        ASSERT_EQ(run(exe, {arg}), 0);
        auto v = values();
        EXPECT_EQ(v["activeswitch"], "/setup");
        EXPECT_EQ(v["switchargument"], "");
        EXPECT_EQ(v["hostlink"], "");
    }
    EXPECT_EQ(readall(root / "tmp" / "x"), "outside");
    EXPECT_EQ(readall(temp() / "a" / "b"), "inner");
}

TEST_F(programstart, switchesandmodes) {
    struct item {
        std::string exe, arg;
        bool marker;
        std::string activeswitch, standard, maywrite, installed, portable;
    };
    const item cases[] = {
        {"prog/tolvex", "/*menu", true, "/menu", "0", "0", "0", "0"},
        {"prog/tolvex", "hello", true, "", "1", "1", "0", "0"},
        {"prog/tolvex", "/nosuchswitch", true, "", "1", "1", "0", "0"},
        {"prog/tolvex", "", false, "/menu", "1", "0", "0", "0"},
        {"prog/setup_x", "", false, "/setup", "1", "0", "1", "0"},
        {"prog/a~b", "hello", false, "/menu", "1", "0", "0", "1"},
    };
    for (const item& c : cases) {
        SCOPED_TRACE(c.exe + " " + c.arg);
        std::error_code ec;
        fs::remove_all(settingsfolder(), ec);
        fs::path exe = install(c.exe);
        if (c.marker) currentmarker(exe.stem().string());
        ASSERT_EQ(run(exe, c.arg.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.arg}), 0);
        auto v = values();
        EXPECT_EQ(v["activeswitch"], c.activeswitch);
        EXPECT_EQ(v["standardinstance"], c.standard);
        EXPECT_EQ(v["maywrite"], c.maywrite);
        EXPECT_EQ(v["isinstalled"], c.installed);
        EXPECT_EQ(v["isportable"], c.portable);
        EXPECT_EQ(v["allfreed"], "1");
    }
}

TEST_F(programstart, portablemarkermakesaportablerun) {
    fs::path exe = install("usb/tolvex");
    writeall(root / "usb/Orvel Vavuzeruvuz/System/Critical/Settings/tolvex.portable", "");
    ASSERT_EQ(run(exe, {"/setup"}), 0);
    // "/setup" counts as installed; the marker speaks for plain runs only.
    EXPECT_EQ(values()["isportable"], "0");
    ASSERT_EQ(run(exe, {"/menu"}), 0);
    EXPECT_EQ(values()["isportable"], "1");
}

TEST_F(programstart, packedcopyrefusesaswitchitdoesnotcarry) {
    const std::string settings = "$system$.switch: /view\r\n";
    fs::path exe = install("prog/tolvex", tolvex::packmarker() + le32(uint32_t(settings.size())) + settings + le32(0));
    // "/view" is not among the switches a packed copy may run: the program stops by itself
    // after its message, before the event loop, and says it failed.
    const fs::path messages = root / "messages.txt";
    EXPECT_EQ(run(exe, {}, false, messages), 1);
    EXPECT_NE(readall(messages).find("Option \"/view\" not available"), std::string::npos) << readall(messages);
    EXPECT_FALSE(fs::exists(state));
}

// The children of this test process, orphans included (it is their subreaper).
std::vector<pid_t> children() {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat = readall(entry.path() / "stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        fields >> state >> parent;
        if (parent == getpid() && state != 'Z') found.push_back(std::stoi(name));
    }
    return found;
}

TEST_F(programstart, unpackmodebuildsaprogramcopycarryingtheenciphereddata) {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0); // the copy outlives the qvd that starts it
    fs::path exe = install("prog/qvd");
    const std::string data = std::string("clock data\0\x01\xFF", 13) + std::string(3000, 'z');
    writeall(root / "prog/qvd.pay", data);
    ASSERT_EQ(run(exe, {"/pay"}, false), 0);

    const fs::path copy = root / "prog/tolvex.exe";
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_NE(fs::status(copy).permissions() & fs::perms::owner_exec, fs::perms::none);
    const std::string bytes = readall(copy);
    std::string program, rest, settings, payload;
    tolvex::splitatpackmarker(bytes, program, rest);
    EXPECT_TRUE(program == readall(exe)); // the program's own bytes, unchanged
    ASSERT_TRUE(tolvex::readappendedpack(bytes, settings, payload));
    EXPECT_EQ(settings, "");
    ASSERT_EQ(payload.substr(0, 4), "pay:");
    std::string plain, error;
    ASSERT_TRUE(tolvex::tbtcrypttext(tolvex::builtinkeys::packkey, payload.substr(4), plain, error, 1000, 0)) << error;
    EXPECT_TRUE(plain == data);

    // The copy was started and runs as a plain program: its data is no packed document.
    std::vector<pid_t> started = children();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(started[0]) + "/exe"), copy);
    EXPECT_EQ(finish(started[0], true), 0);
    EXPECT_EQ(values()["standardinstance"], "1");
    EXPECT_EQ(values()["allfreed"], "1");
}

TEST_F(programstart, unpackmodeunderawrongnameorwithoutdatastops) {
    const struct {
        std::string exe;
        bool data;
        std::string message;
        int status; // a wrong name is a fatal stop; a missing payload only an error box
    } cases[] = {
        {"a/tolvex", true, "Destination name in collision with source", 1},
        {"b/other", true, "Source name not true", 1},
        {"c/qvd", false, "File not found - qvd.pay", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exe);
        fs::path exe = install(c.exe);
        if (c.data) writeall(exe.parent_path() / "qvd.pay", "data");
        const fs::path messages = root / "messages.txt";
        EXPECT_EQ(run(exe, {"/pay"}, false, messages), c.status);
        EXPECT_NE(readall(messages).find(c.message), std::string::npos) << readall(messages);
        EXPECT_FALSE(fs::exists(exe.parent_path() / "tolvex.exe"));
    }
}

} // namespace
