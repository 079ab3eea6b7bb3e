// A viewer whose commands are recorded instead of acting on the computer: files opened and
// programs run, instances started, questions asked, volumes set, and the viewer's own state
// they change. Network pages come from a scripted loopback server.
#pragma once

#include "core/diag/messages.h"
#include "core/general/shellopen.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "net/lookups/lookups.h"
#include "net/sockets/network.h"
#include "pageviewer/services/pagehub.h"
#include "platform/app/app.h"
#include "platform/net/sockets.h"
#include "platform/sound/mixer.h"
#include "tests/net/client/scriptserver.h"
#include "tests/pageviewer/viewerfixture.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tolvex::testing {

// A complete reply carrying a page.
inline std::string ok(const std::string& body) {
    return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

class commandtest : public viewertest {
protected:
    // Records questions (answered as set) and errors.
    class recordinghook : public tmessagehook {
    public:
        std::vector<std::string>* log = nullptr;
        bool answer = true;
        bool showerror(const std::string& text) override {
            log->push_back("error " + text);
            return true;
        }
        bool askquery(const std::string& text) override {
            log->push_back("ask " + text);
            return answer;
        }
    };

    std::vector<std::string> log;
    recordinghook hook;
    tmessagehook* linked = nullptr;
    std::shared_ptr<plat::sound::fakemixer> mixer = std::make_shared<plat::sound::fakemixer>();

    void SetUp() override {
        viewertest::SetUp();
        hook.log = &log;
        linked = messagehook();
        setmessagehook(&hook);
        setshellopener([this](const std::string& target, const std::string& parameters) {
            log.push_back("open " + target + (parameters.empty() ? "" : " | " + parameters));
            return true;
        });
        getmisc()->setstarter([this](const std::vector<std::string>& args) {
            std::string line = "start";
            for (const std::string& a : args) line += " " + a;
            log.push_back(line);
            return true;
        });
        plat::sound::usemixer(mixer);
        mixer->values = plat::sound::volumes::all(39321); // 60 %
        viewer->oncommand = [this](tpageviewer*, std::string& text) {
            log.push_back("cmd " + text);
            text = "<html><body>answered</body></html>";
        };
        plat::net::setloopbackonly(true);
        plat::net::setresolver([](const std::string&) { return 0u; });
        trootobject::createinslot<tlookupmanagement>(&lookupsslot);
        trootobject::createinslot<tnetwork>(&networkslot);
    }
    void TearDown() override {
        viewertest::TearDown();
        delete pagehubslot;
        delete networkslot;
        delete lookupsslot;
        for (int i = 0; i < 10; ++i) plat::app::processmessages();
        plat::net::setresolver(nullptr);
        plat::sound::usemixer(std::make_shared<plat::sound::nomixer>());
        getmisc()->setstarter(nullptr);
        setshellopener(nullptr);
        setmessagehook(linked);
    }
    // Runs the loop and the viewer's clock until done (bounded by real time, never a timing
    // assertion).
    bool rununtil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            advance(20);
            plat::app::processmessages();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    // Opens the address as the owner and waits until it has loaded.
    bool load(const std::string& address) {
        const int before = viewer->loadcount;
        viewer->navigate(address);
        return rununtil([&] { return viewer->loadcount > before && !viewer->loading && !viewer->loadrequested; });
    }
    // The log and the state a command may have changed, as one text.
    std::string effects() const {
        std::string out;
        for (const std::string& line : log) out += line + "; ";
        if (viewer->muted) out += "muted; ";
        if (viewer->stilled) out += "stilled; ";
        if (viewer->blinkrate != 500) out += "blink " + std::to_string(viewer->blinkrate) + "; ";
        if (!viewer->ownertext1.empty()) out += "text " + viewer->ownertext1 + "; ";
        if (mixer->sets > 0) out += "volume; ";
        if (viewer->loadrequested) out += "load " + viewer->requestaddress + "; ";
        return out;
    }
    void cleareffects() {
        log.clear();
        viewer->muted = viewer->stilled = false;
        viewer->blinkrate = 500;
        viewer->ownertext1.clear();
        mixer->sets = 0;
    }
};

} // namespace tolvex::testing
