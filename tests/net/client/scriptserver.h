// A small HTTP server on 127.0.0.1 that plays scripted replies: it records each request's
// bytes up to its empty line and answers what the script gives for it. Its sockets are the
// platform's, watched by the same event loop as the client under test.
#pragma once

#include "platform/net/sockets.h"

#include <arpa/inet.h>
#include <functional>
#include <map>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace tolvex::testing {

struct scriptreply {
    // Sent byte for byte, so the script writes the status line, the headers and the empty line
    // itself.
    std::string text;
    bool close = true; // close after the text; else hold the connection open
};

class scriptserver {
public:
    using script = std::function<scriptreply(const std::string& request)>;

    explicit scriptserver(script answer) : answer_(std::move(answer)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Port 0 lets the system choose, so servers can run side by side. On failure port_ stays 0
        // and the destructor still closes the socket.
        if (listener_ < 0 || !plat::net::bindport(listener_, 0)) return;
        // The handler keeps this, so the server must stay at its address while the listener is
        // watched. Watching starts before listening, so no connection comes in unnoticed.
        plat::net::asyncselect(listener_,
                               plat::net::fdaccept | plat::net::fdread | plat::net::fdwrite | plat::net::fdclose,
                               [this](int s, uint32_t word) { onnotice(s, word); });
        plat::net::listensocket(listener_, 16);
        uint32_t address = 0;
        sockaddr_in a{};
        socklen_t length = sizeof a;
        // Reads back the port that the system chose, in network byte order.
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
        (void)address;
        port_ = ntohs(a.sin_port);
    }
    ~scriptserver() {
        // finish marks entries as done and does not erase them, so the loop's iterator stays
        // valid.
        for (auto& [s, c] : conns_)
            finish(s);
        if (listener_ >= 0) {
            // Stops the notices first, as a later one would reach a destroyed object.
            plat::net::asyncselect(listener_, 0, nullptr);
            ::close(listener_);
        }
    }
    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    const std::vector<std::string>& requests() const { return requests_; }
    int accepted() const { return accepted_; }
    // The target of a recorded request's first line.
    static std::string targetof(const std::string& request) {
        // "GET /song HTTP/1.0" has its blanks at 3 and 9, which gives "/song". With fewer than two
        // blanks the result is empty.
        const size_t first = request.find(' ');
        const size_t second = request.find(' ', first + 1);
        return first == std::string::npos || second == std::string::npos
                   ? std::string()
                   : request.substr(first + 1, second - first - 1);
    }
    // Sends more on every connection held open, closing them when asked.
    void sendmore(const std::string& text, bool close) {
        for (auto& [s, c] : conns_) {
            // Text added before the answer would be overwritten when the answer is stored, so
            // those connections are skipped.
            if (!c.answered || c.done) continue;
            c.out += text;
            c.closeafter = close;
            flush(s);
        }
    }

private:
    struct connection {
        std::string in, out;
        bool answered = false, closeafter = false, done = false;
    };

    void onnotice(int s, uint32_t word) {
        const uint32_t event = plat::net::eventof(word);
        if (s == listener_) {
            if (event != plat::net::fdaccept) return;
            // One notice can stand for several waiting connections, so they are accepted until
            // none is left.
            for (;;) {
                const int c = plat::net::accept(listener_, nullptr, nullptr);
                if (c < 0) break;
                ++accepted_;
                // The system reuses socket numbers, so this assignment also clears a finished
                // entry with the same number.
                conns_[c] = connection{};
            }
            return;
        }
        auto it = conns_.find(s);
        if (it == conns_.end() || it->second.done) return;
        connection& c = it->second;
        // Bytes may still be waiting when the peer closes, so a close notice is read out as well.
        if (event == plat::net::fdread || event == plat::net::fdclose) {
            char buffer[4096];
            for (;;) {
                const int k = plat::net::recv(s, buffer, sizeof buffer);
                if (k <= 0) break;
                c.in.append(buffer, size_t(k));
            }
            const size_t end = c.in.find("\r\n\r\n");
            // A request can arrive in several pieces and is answered once its empty line is there.
            // Later bytes on the connection get no second answer.
            if (!c.answered && end != std::string::npos) {
                requests_.push_back(c.in.substr(0, end + 4));
                const scriptreply r = answer_(requests_.back());
                c.answered = true;
                c.out = r.text;
                c.closeafter = r.close;
            }
        }
        flush(s);
    }
    void flush(int s) {
        connection& c = conns_[s];
        while (!c.out.empty()) {
            const int k = plat::net::send(s, c.out.data(), int(c.out.size()));
            if (k <= 0) return; // the write notice comes back
            c.out.erase(0, size_t(k));
        }
        // An empty output alone is no reason to close: before the answer it just means that the
        // request is incomplete. An empty scripted text with close set ends the connection without
        // a byte.
        if (c.answered && c.closeafter) finish(s);
    }
    void finish(int s) {
        connection& c = conns_[s];
        if (c.done) return;
        c.done = true;
        // The socket is closed here when release returns false.
        if (!plat::net::release(s)) ::close(s);
    }

    script answer_;
    int listener_ = -1;
    int port_ = 0;
    int accepted_ = 0;
    std::map<int, connection> conns_;
    std::vector<std::string> requests_;
};

} // namespace tolvex::testing
