// A python3 HTTP peer on 127.0.0.1 that records each request whole (header and the body its
// Content-Length names). Modes: "proxy" answers 200 "ok"; "auth" answers 401 until a request
// carries "Authorization: "; "file" answers 200 with the bytes of the given file; "status"
// answers with the given status line ("404 Not Found") and no body; "redirect" answers 302 to the
// given address.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace tolvex::testing {

inline std::string readwhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class pythonpeer {
public:
    pythonpeer(const std::string& folder, const std::string& mode, const std::string& argument = "")
        : log_(folder + "/requests-" + std::to_string(++count()) + ".log") {
        const std::string script = folder + "/peer.py", portfile = folder + "/port-" + std::to_string(count());
        std::ofstream(script) << R"(import os, socket, sys
mode, portfile, log, arg = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(5)
open(portfile + ".pid", "w").write(str(os.getpid()))
open(portfile + ".tmp", "w").write(str(s.getsockname()[1])); os.rename(portfile + ".tmp", portfile)
while True:
    c, _ = s.accept(); data = b""
    while b"\r\n\r\n" not in data:
        more = c.recv(65536)
        if not more: break
        data += more
    head = data.split(b"\r\n\r\n")[0].lower()
    length = 0
    for line in head.split(b"\r\n"):
        if line.startswith(b"content-length:"): length = int(line[15:])
    while len(data) < len(head) + 4 + length:
        more = c.recv(65536)
        if not more: break
        data += more
    open(log, "ab").write(str(len(data)).encode() + b"\n" + data)
    if mode == "auth" and b"\r\nAuthorization: " not in data:
        c.sendall(b"HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"t\"\r\n\r\nno")
    elif mode == "file":
        body = open(arg, "rb").read()
        c.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)
    elif mode == "redirect":
        c.sendall(b"HTTP/1.0 302 Found\r\nLocation: " + arg.encode() + b"\r\nContent-Length: 0\r\n\r\n")
    elif mode == "status":
        c.sendall(b"HTTP/1.0 " + arg.encode() + b"\r\nContent-Length: 0\r\n\r\n")
    else:
        c.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok")
    c.close()
)";
        std::system(("python3 " + script + " " + mode + " " + portfile + " " + log_ + " '" + argument +
                     "' >/dev/null 2>&1 &")
                        .c_str());
        for (int i = 0; i < 500 && port_ == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            port_ = std::atoi(readwhole(portfile).c_str());
        }
        // The peer names itself: "python3" may be a launcher whose own process id is not the peer's.
        pid_ = std::atoi(readwhole(portfile + ".pid").c_str());
    }
    ~pythonpeer() {
        // std::system hands the peer this process's signal mask, where the event loop blocks
        // SIGTERM: only SIGKILL ends it.
        if (pid_ > 0) ::kill(pid_, SIGKILL);
    }
    pythonpeer(const pythonpeer&) = delete;
    pythonpeer& operator=(const pythonpeer&) = delete;
    int port() const { return port_; }
    std::vector<std::string> requests() const {
        std::vector<std::string> out;
        std::string all = readwhole(log_);
        // Each request follows its length and a line end.
        for (size_t p = 0, q; (q = all.find('\n', p)) != std::string::npos;) {
            const size_t length = std::strtoul(all.c_str() + p, nullptr, 10);
            out.push_back(all.substr(q + 1, length));
            p = q + 1 + length;
        }
        return out;
    }

private:
    // Peers of one folder keep files of their own.
    static int& count() {
        static int n = 0;
        return n;
    }
    std::string log_;
    int port_ = 0, pid_ = 0;
};

} // namespace tolvex::testing
