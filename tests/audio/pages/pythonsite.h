// A python3 HTTP/1.0 server on 127.0.0.1 for the web sources of the audio pages. It answers a
// target with the file of the site folder named by the target ("/music/x.as44" is
// "music_x.as44", "/music/" is "music_"), honours "Range: bytes=N-" (which python3's own file
// server ignores) and answers 404 for anything else; with hold it keeps each connection open
// after the reply, as a live stream does. Every request's bytes up to the empty line are logged.
// While the test holds the replies, a request is logged at once and answered only on release:
// the bytes stay on their way for as long as the test needs.
#pragma once

#include "tests/support/childprocess.h"
#include "tests/support/temproot.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tolvex::testing {

class pythonsite {
public:
    pythonsite(const testsupport::scratchfolder& folder, bool hold) : folder_(folder) {
        folder_.put("site/.keep", "");
        folder_.put("server.py", script);
        server_ = std::make_unique<childprocess>(
            std::vector<std::string>{"/usr/bin/python3", folder_.n("server.py"), folder_.n("site"),
                                     folder_.n("requests.log"), hold ? "hold" : "close", folder_.n("held")},
            folder_.n("port.txt"));
        // python3 may take long to start on a loaded machine.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (port_ == 0 && std::chrono::steady_clock::now() < end) {
            const std::string text = folder_.get("port.txt");
            if (text.find('\n') != std::string::npos) port_ = std::stoi(text);
            else std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void put(const std::string& target, const std::string& content) const {
        std::string name = target.substr(1);
        for (char& c : name)
            if (c == '/') c = '_';
        folder_.put("site/" + name, content);
    }
    void holdreplies(bool on) const {
        if (on)
            folder_.put("held", "");
        else {
            std::error_code ec;
            std::filesystem::remove(folder_.n("held"), ec);
        }
    }
    std::vector<std::string> requests() const {
        const std::string log = folder_.get("requests.log");
        std::vector<std::string> out;
        for (size_t at = 0; at + 4 <= log.size();) {
            const uint32_t n = uint8_t(log[at]) | uint8_t(log[at + 1]) << 8 | uint8_t(log[at + 2]) << 16 |
                               uint32_t(uint8_t(log[at + 3])) << 24;
            if (at + 4 + n > log.size()) break;
            out.push_back(log.substr(at + 4, n));
            at += 4 + n;
        }
        return out;
    }

private:
    static constexpr const char* script = R"(import os, socketserver, sys, time
root, logname, mode, held = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
log = open(logname, 'ab', buffering=0)

class handler(socketserver.StreamRequestHandler):
    def handle(self):
        data = b''
        while b'\r\n\r\n' not in data:
            piece = self.request.recv(65536)
            if not piece:
                return
            data += piece
        head = data.split(b'\r\n\r\n')[0] + b'\r\n\r\n'
        log.write(len(head).to_bytes(4, 'little') + head)
        while os.path.exists(held):
            time.sleep(0.005)
        target = head.split(b' ')[1].decode()
        path = os.path.join(root, target[1:].replace('/', '_'))
        if '..' in target or not os.path.isfile(path):
            self.wfile.write(b'HTTP/1.0 404 Not Found\r\n\r\n')
            return
        body = open(path, 'rb').read()
        start = 0
        for line in head.decode().split('\r\n'):
            if line.lower().startswith('range: bytes='):
                start = int(line[13:].split('-')[0])
        if start > 0:
            reply = 'HTTP/1.0 206 Partial Content\r\nContent-Range: bytes %d-%d/%d\r\n' % (start, len(body) - 1, len(body))
        else:
            reply = 'HTTP/1.0 200 OK\r\n'
        if mode != 'hold':
            reply += 'Content-Length: %d\r\n' % (len(body) - start)
        reply += '\r\n'
        self.wfile.write(reply.encode() + body[start:])
        if mode == 'hold':
            time.sleep(600)

class server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

s = server(('127.0.0.1', 0), handler)
print(s.server_address[1], flush=True)
s.serve_forever()
)";

    const testsupport::scratchfolder& folder_;
    std::unique_ptr<childprocess> server_;
    int port_ = 0;
};

} // namespace tolvex::testing
