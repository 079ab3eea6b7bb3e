// A page resource hub whose clients never touch the network: the test (or the fuzz entry)
// plays the server through the clients' hooks.
#pragma once

#include "net/client/clientredirect.h"
#include "core/timers/tickclock.h"
#include "pageviewer/services/pagehub.h"

#include <memory>
#include <string>
#include <vector>

namespace tolvex::testing {

// A client that never touches the network: the test plays the server through its hooks.
class fakeclient : public tclientredirect {
public:
    bool isrunning() const override { return fetchrunning; }
    void finish(int32_t code) override { end(code); }
    void end(int32_t code) {
        resultcode = code;
        receivedcontent = body; // what the hooks left, as the real client hands it over
        body.clear();
        callerdone(this);
        fetchrunning = false;
    }
    void reply(const std::string& head, const std::string& content, int64_t length = -1) {
        header = head;
        contentlength = length < 0 ? -1 : length * msfixed;
        bodyreceived = int64_t(content.size()) * msfixed;
        body = content;
        callerreceive(this, header, true, body);
    }
    void more(const std::string& content) {
        bodyreceived += int64_t(content.size()) * msfixed;
        body += content;
        callerreceive(this, header, false, body);
    }
    std::string build(const std::string& target, const std::string& host) {
        std::string request;
        callerbuilder(this, target, request, host);
        return request;
    }
};

class fakehub : public tpagehub {
public:
    std::vector<std::string> fetched;
    fakeclient* fake(int i) const { return static_cast<fakeclient*>(client(i)); }
    // The client that fetches url, or nil.
    fakeclient* fetching(const std::string& url) const {
        for (int i = 0; i < clientcount; ++i)
            if (client(i) && client(i)->fetchrunning && client(i)->firsturl == url) return fake(i);
        return nullptr;
    }

protected:
    std::unique_ptr<tclientredirect> newclient() override { return std::make_unique<fakeclient>(); }
    bool startfetch(tclientredirect* c, const std::string& url) override {
        fetched.push_back(url);
        c->firsturl = url;
        c->hopurl = url;
        c->fetchrunning = true;
        return true;
    }
};

} // namespace tolvex::testing
