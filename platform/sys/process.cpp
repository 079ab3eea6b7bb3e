/*
 * Starts programs with posix_spawn, looks them up on PATH and waits for them. The start functions
 * differ in how they arrive at the program to run, then share spawn, which builds the argument
 * list and resets the signals. A caller that passes out receives the pid and has to reap it
 * through waitprocess; without out a detached thread does the reaping.
 */
#include "platform/sys/process.h"

#include "platform/sys/errors.h"
#include "platform/sys/folders.h"
#include "platform/sys/paths.h"
#include "platform/sys/swallowed.h"

#include <cctype>
#include <cstdlib>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <thread>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plat::sys {

namespace {

// path is already native, or a bare name when search is set, and it also becomes argv[0]. True
// means the program was started, not that it succeeded.
bool spawn(const std::string& path, bool search, const std::vector<std::string>& args, process* out) {
    std::vector<char*> argv;
    std::string arg0 = path;
    argv.push_back(arg0.data());
    // argv holds pointers into these copies, so the vector must not change size before the spawn
    // call.
    std::vector<std::string> copies(args);
    for (auto& a : copies) {
        // A C string ends at its first NUL, so an argument holding one would arrive cut short; it
        // is refused instead.
        if (a.find('\0') != std::string::npos) {
            setlasterror(syserror::badpath);
            return false;
        }
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    // Our threads block the session signals; the new program must not inherit that.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // A signal that is ignored here would stay ignored across exec, so these are put back to their
    // default action explicitly.
    for (int s : {SIGTERM, SIGHUP, SIGINT, SIGPIPE, SIGCHLD})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    int r = search ? posix_spawnp(&pid, path.c_str(), nullptr, &attr, argv.data(), environ)
                   : posix_spawn(&pid, path.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (r != 0) {
        // posix_spawn returns its error number instead of setting errno, so r is what gets
        // recorded.
        seterrno(r);
        return false;
    }
    if (out) {
        out->pid = pid;
    } else {
        try {
            std::thread([pid] {
                int status;
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        } catch (...) {
            plat::sys::swallowed();
            // Without a reaper the ended program stays a zombie until we exit; it still ran.
        }
    }
    setlasterror(syserror::none);
    return true;
}

// "https://host", "mailto:someone": a scheme of two or more letters, so "C:\..." is never one.
bool isaddress(const std::string& s) {
    // In "C:\a" the colon is at 1, which fails the test; in "mailto:x" it is at 6, and the
    // characters before it are then checked.
    size_t colon = s.find(':');
    if (colon == std::string::npos || colon < 2 || !std::isalpha((unsigned char)s[0])) return false;
    for (size_t i = 1; i < colon; ++i) {
        unsigned char c = (unsigned char)s[i];
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

} // namespace

bool startprogram(const std::string& program, const std::vector<std::string>& args, process* out) {
    std::string n;
    if (!tonative(program, n)) return false;
    return spawn(n, false, args, out);
}

bool startcommand(const std::string& name, const std::vector<std::string>& args, process* out) {
    if (name.empty() || name.find_first_of("/\\") != std::string::npos) {
        setlasterror(syserror::badpath);
        return false;
    }
    return spawn(name, true, args, out);
}

std::string findcommand(const std::string& name) {
    if (name.empty() || name.find_first_of("/\\") != std::string::npos) return {};
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    size_t start = 0;
    // With PATH "/usr/bin::/bin" the passes start at 0, 9 and 10; the one at 9 is empty and
    // skipped, and start then becomes 15, past the size of 14, which ends the loop.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        // An empty element means the current folder, which is never searched here.
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder[0] != '/') continue;
        const std::string candidate = folder + "/" + name;
        struct stat st {};
        // stat follows links, so a linked command counts. The regular-file test keeps folders out,
        // since access with X_OK succeeds on a folder that may be entered.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return systempath(candidate);
    }
    return {};
}

bool isprogramfile(const std::string& path) {
    std::string native;
    if (!tonative(path, native)) return false;
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(native.c_str(), X_OK) == 0;
}

int currentprocessid() {
    return int(::getpid());
}

bool startself(const std::vector<std::string>& args, process* out) {
    std::string self = exenativepath();
    if (self.empty()) {
        setlasterror(syserror::notfound);
        return false;
    }
    return spawn(self, false, args, out);
}

bool openwithassociated(const std::string& target) {
    std::string what;
    if (isaddress(target)) {
        // The explicit length 3 is needed because the literal begins with a NUL, which would
        // otherwise end it and leave nothing to search for.
        if (target.find_first_of(std::string("\0\r\n", 3)) != std::string::npos) {
            setlasterror(syserror::badpath);
            return false;
        }
        what = target;
    } else if (!tonative(target, what)) {
        return false;
    }
    // No out is passed, so the opener's exit code is never seen; true only says that it was
    // started.
    return startcommand("xdg-open", {what});
}

// p.pid becomes -1 once the child is reaped or the wait fails, so a second call answers -1 and
// cannot wait on an id that was reused. Only a time-out leaves it set, for another try.
int waitprocess(process& p, int timeoutms) {
    if (p.pid <= 0) return -1;
    int status = 0;
    if (timeoutms < 0) {
        pid_t r;
        while ((r = waitpid(p.pid, &status, 0)) < 0 && errno == EINTR) {
        }
        p.pid = -1;
        if (r < 0) return -1;
    } else {
        struct timespec start {};
        clock_gettime(CLOCK_MONOTONIC, &start);
        for (;;) {
            // The child is looked at before the clock, so a timeoutms of 0 still checks once and
            // an ended program is never reported as timed out.
            pid_t r = waitpid(p.pid, &status, WNOHANG);
            if (r == p.pid) break;
            if (r < 0 && errno != EINTR) {
                p.pid = -1;
                return -1;
            }
            struct timespec now {};
            clock_gettime(CLOCK_MONOTONIC, &now);
            // The nanosecond part may be negative: from 1.9 s to 3.1 s gives 2000 - 800 = 1200 ms.
            long elapsed = long(now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
            if (elapsed >= timeoutms) return -2;
            struct timespec pause {
                0, 1000000
            };
            nanosleep(&pause, nullptr);
        }
        p.pid = -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace plat::sys
