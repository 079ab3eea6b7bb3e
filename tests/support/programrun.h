// Starts copies of the built program in a folder of its own, with its own home, temporary
// folder and state file, and reads back what the program wrote there.
#pragma once

#include <gtest/gtest.h>

#include "core/startup/folders.h"
#include "tests/support/processstate.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tolvex::programrun {

namespace fs = std::filesystem;

// Into a string reserved at the file's size: a stream's buffer would hold a second copy of a
// program file, which is large. Files of /proc tell no size and are read to their end too.
inline std::string readall(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::string data;
    std::error_code ec;
    const uintmax_t size = fs::file_size(p, ec);
    if (!ec) data.reserve(size_t(size));
    char block[65536];
    while (f.read(block, sizeof block) || f.gcount() > 0)
        data.append(block, size_t(f.gcount()));
    return data;
}

// A program file from its pack marker on (empty without one), and where the marker starts:
// read a block at a time, without the program's own bytes in memory.
inline std::string packpart(const fs::path& p, size_t& at) {
    const std::string marker = tolvex::packmarker();
    std::ifstream f(p, std::ios::binary);
    std::string window, block(1 << 20, '\0');
    size_t windowat = 0; // the file offset of window's first byte
    at = std::string::npos;
    while (f.read(block.data(), std::streamsize(block.size())) || f.gcount() > 0) {
        window.append(block, 0, size_t(f.gcount()));
        if (const size_t found = window.find(marker); found != std::string::npos) {
            at = windowat + found;
            std::string rest = window.substr(found);
            while (f.read(block.data(), std::streamsize(block.size())) || f.gcount() > 0)
                rest.append(block, 0, size_t(f.gcount()));
            return rest;
        }
        // A marker cut by the block's end is found with the next block.
        const size_t keep = std::min(window.size(), marker.size() - 1);
        windowat += window.size() - keep;
        window.erase(0, window.size() - keep);
    }
    return {};
}

// Whether two files begin with the same length bytes, compared a block at a time.
inline bool sameprefix(const fs::path& a, const fs::path& b, size_t length) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    std::string ba(1 << 20, '\0'), bb(1 << 20, '\0');
    while (length > 0) {
        const std::streamsize n = std::streamsize(std::min(length, ba.size()));
        if (!fa.read(ba.data(), n) || !fb.read(bb.data(), n) || ba.compare(0, size_t(n), bb, 0, size_t(n)) != 0)
            return false;
        length -= size_t(n);
    }
    return true;
}

inline void writeall(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
}

inline std::string le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = char((v >> (8 * i)) & 0xFF);
    return s;
}

// SIGTERM only once the program has its session signals blocked (from then on it is queued
// for the event loop rather than ending the process).
inline bool termblocked(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("SigBlk:", 0) == 0) {
            unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (SIGTERM - 1)) & 1;
        }
    return false;
}

class programfixture : public frameworktest {
protected:
    const testsupport::scratchfolder scratch;
    const fs::path root = scratch.path(), state = root / "state.txt";
    pid_t lastpid = 0;

    void SetUp() override {
        fs::create_directories(root / "tmp");
        fs::create_directories(root / "home");
    }

    fs::path temp() const { return root / "tmp" / ("tolvex-" + std::to_string(getuid())); }
    fs::path settingsfolder() const { return root / "home/.local/share/Orvel Vavuzeruvuz/System/Critical/Settings"; }

    // A copy of the program at relative path rel: the program as built, with its clock data,
    // or, with extra bytes to append, the program's own bytes without its pack and those bytes
    // as the pack. A plain copy is a hard link where the file system allows one: the program
    // is large, and it finds its own name and folder through the path it was started by, which
    // a link keeps.
    fs::path install(const std::string& rel, const std::string& appended = "") {
        fs::path exe = root / rel;
        fs::create_directories(exe.parent_path());
        const fs::path built = std::string(TOLVEX_BUILD_DIR) + "/tolvex";
        std::error_code linked;
        fs::remove(exe, linked);
        if (appended.empty()) fs::create_hard_link(built, exe, linked);
        if (!appended.empty() || linked) {
            // Copied a block at a time: the program is large.
            size_t keep = std::string::npos;
            if (!appended.empty()) packpart(built, keep);
            std::ifstream in(built, std::ios::binary);
            std::ofstream out(exe, std::ios::binary);
            std::string block(1 << 20, '\0');
            for (size_t left = keep; left > 0 && (in.read(block.data(), std::streamsize(std::min(left, block.size()))) ||
                                                  in.gcount() > 0);) {
                out.write(block.data(), in.gcount());
                left -= size_t(in.gcount());
            }
            out << appended;
            out.close();
            fs::permissions(exe, fs::perms::owner_all);
        }
        return exe;
    }

    // Environment entries the next runs get in front of the fixture's own (so they win).
    std::vector<std::string> extraenv;

    // Starts exe with the arguments: -1 when it could not be started. With a messages file the
    // program runs without any display, where its message boxes go to standard error, which
    // lands there; the same file takes standard error when a test asks for it.
    pid_t start(const fs::path& exe, const std::vector<std::string>& args, const fs::path& messages = {}) {
        std::vector<std::string> env = extraenv;
        for (const std::string& own : {"TOLVEX_ROOT=" + root.string(), "HOME=" + (root / "home").string(),
                                       "TMPDIR=" + (root / "tmp").string(), "TOLVEX_STATEFILE=" + state.string()})
            env.push_back(own);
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
        return pid;
    }

    // Runs exe with the arguments; terminate sends SIGTERM once it is running. Answers the
    // exit status (-1 when it did not exit normally).
    int run(const fs::path& exe, const std::vector<std::string>& args, bool terminate = true,
            const fs::path& messages = {}) {
        const pid_t pid = start(exe, args, messages);
        return pid < 0 ? -1 : finish(pid, terminate);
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

} // namespace tolvex::programrun
