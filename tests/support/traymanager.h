// An Xvfb server of a test's own and trayer on it, for tests that need a tray manager that no
// other test sees own the selection.
#pragma once

#include "support/childprocess.h"

#include <cstdlib>
#include <memory>
#include <poll.h>
#include <string>
#include <vector>

namespace testsupport {

// An Xvfb that picks its own display number and tells it through a pipe.
struct ownxvfb {
    ownxvfb() {
        int fds[2];
        if (pipe(fds) != 0) return;
        server = std::make_unique<childprocess>(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-screen",
                                                                         "0", "640x480x24", "-nolisten", "tcp",
                                                                         "-noreset", "+extension", "XTEST"},
                                                "/dev/null", "", fds[1]);
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (server->pid > 0 && poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty()) display = ":" + number;
    }
    // SIGTERM, so that the server removes its lock file and socket.
    ~ownxvfb() {
        if (server && server->pid > 0 && kill(server->pid, SIGTERM) == 0) {
            waitpid(server->pid, nullptr, 0);
            server->pid = -1;
        }
    }
    std::unique_ptr<childprocess> server;
    std::string display;
};

// trayer on the given display, as a user's panel would run it.
inline std::unique_ptr<childprocess> starttrayer(const std::string& display) {
    const char* before = std::getenv("DISPLAY");
    const std::string saved = before ? before : "";
    setenv("DISPLAY", display.c_str(), 1);
    auto c = std::make_unique<childprocess>(
        std::vector<std::string>{"/usr/bin/trayer", "--edge", "top", "--align", "left", "--widthtype", "request",
                                 "--height", "38", "--SetDockType", "false", "--SetPartialStrut", "false"},
        "/dev/null");
    if (before)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
    return c;
}

} // namespace testsupport
