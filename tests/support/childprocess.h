// A child process started with an argument vector (never a shell), its output to a file and
// its input from a file or /dev/null; killed when it is still running at the end.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

struct childprocess {
    pid_t pid = -1;
    // passfd, when given, is the child's descriptor 3 (a server that reports through it).
    childprocess(const std::vector<std::string>& args, const std::string& out, const std::string& in = "",
                 int passfd = -1) {
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 0, in.empty() ? "/dev/null" : in.c_str(), O_RDONLY, 0);
        if (passfd >= 0) posix_spawn_file_actions_adddup2(&fa, passfd, 3);
        // The event loop blocks the end-of-session signals in our process; the child must not
        // inherit that, or it would ignore the SIGTERM that ends it.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
        if (posix_spawn(&pid, argv[0], &fa, &attr, argv.data(), environ) != 0) pid = -1;
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&fa);
    }
    childprocess(const childprocess&) = delete;
    childprocess& operator=(const childprocess&) = delete;
    bool exited(int& status) {
        if (pid < 0) return true;
        if (waitpid(pid, &status, WNOHANG) != pid) return false;
        pid = -1;
        return true;
    }
    ~childprocess() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};
