// The managed server page: its slots applied to the server and the process-wide services, and
// its request gate (filters A to D, then Basic authorisation, then the owner) fetched by curl.
#include "net/pages/managedserver.h"

#include "core/general/httpresponse.h"
#include "core/general/protectdata.h"
#include "core/io/tio.h"
#include "net/http/httpmessage.h"
#include "net/http/mimes.h"
#include "net/pages/virtualpanelserver.h"
#include "net/security/securityfilter.h"
#include "net/server/rawlog.h"
#include "net/server/serverbasic.h"
#include "net/sockets/network.h"
#include "platform/app/app.h"
#include "platform/net/sockets.h"
#include "platform/sys/paths.h"
#include "tests/net/server/serverfixture.h"
#include "tests/support/commandoutput.h"
#include "tests/support/services.h"
#include "tests/toolkit/forms/formfixture.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/text/virtualdroplist.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <thread>

namespace tolvex {
namespace {

using namespace std::string_literals;

// Fields of a definition start with a zero byte. The s suffix keeps those bytes, where a plain
// literal would end at the first one. This definition switches on the authorisation controls with
// basicshow; plainpage leaves them out.
const std::string withauth = "\0title: Test\0mimesshow: 1\0basicshow: 1\0ports: ,80,1024\0port: 1024"s;
const std::string plainpage = "\0title: Plain\0mimesshow: 1"s;

// Real sockets on a real clock, pages on the headless back end with a settings store.
class ManagedServer : public serverfixture, public testing::formenvironment {
protected:
    std::unique_ptr<tvirtualform> form;
    tvirtualstorage* store = nullptr;

    void SetUp() override {
        // Both base classes need their own preparation. TearDown undoes the two in the opposite
        // order.
        setup();
        serverfixture::SetUp();
        plat::net::setloopbackonly(true);
        // A period this long keeps the log from being written on its own, so a test that reads the
        // files has to call flush first.
        getrawlog()->flushperiod = int64_t(1) << 62;
        storageslot = nullptr;
        // The fixture frees this store itself, after the form whose controls read from it.
        store = defaultsettings();
        createfontmaps();
        form = std::make_unique<tvirtualform>();
        form->setbounds({0, 0, 580, 640});
    }
    void TearDown() override {
        // The form goes first, while the store, the font maps and the server services its pages
        // use still exist. The loop after it lets pending messages run before those are freed.
        form.reset();
        for (int i = 0; i < 20; ++i) {
            plat::app::processmessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        freefontmaps();
        delete store;
        serverfixture::TearDown();
        teardown();
    }
    // Tests reach a page's settings as sysptr plus an offset, so two pages in one store need slots
    // far enough apart, such as 600 and 630.
    tmanagedserver* make(const std::string& definition, int slot = 600) {
        // Gives null if the form makes a control of another class.
        return dynamic_cast<tmanagedserver*>(form->newcontrol("managedserver22", "", definition, "", placerow, nullptr,
                                                              {}, slot, tvirtualstorage::typeint, "", ""));
    }
    // The stored values read back by the controls, then applied.
    void apply() { store->broadcast(); }
    // A page listening on a free port, its owner answering "welcome".
    tmanagedserver* listening(const std::string& definition) {
        tmanagedserver* page = make(definition);
        // The header comes in as the request and goes out as the reply's header, so it is cleared
        // before the reply is written into it. Setting pending to false says that the answer is
        // complete.
        page->handler = [](tclientremote&, std::string& header, bool& pending, std::string& body) {
            body = "welcome";
            header.clear();
            httpresponseheader(header, body, false, 200, "", "txt", "", "test");
            pending = false;
        };
        // The port is kept as text in the page's first slot. It has to be applied before listening
        // starts, since the server takes its port from there.
        store->settext(page->sysptr, std::to_string(freeport()));
        apply();
        page->server->startlistening();
        EXPECT_TRUE(page->server->islistening());
        return page;
    }
    // Binding to port 0 lets the system choose an unused port. The number is read back with
    // getsockname, and the socket is closed so that the server can bind to it.
    static int freeport() {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t length = sizeof a;
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
        ::close(s);
        return ntohs(a.sin_port);
    }
    // curl on a thread of its own while this thread serves.
    std::string curl(tmanagedserver* page, const std::string& options) {
        // The -i option puts the status line and the header in front of the body, and the tests
        // read both. The ten second limit ends curl well before the loop below gives up at thirty.
        const std::string command = "curl -s -i --max-time 10 " + options +
                                    " http://127.0.0.1:" + std::to_string(page->server->port) + "/x.html 2>&1";
        // The server answers from this thread's message loop. Running curl here directly would
        // block that loop, and the request would wait for a reply that cannot come.
        auto future = std::async(std::launch::async, [command] { return commandoutput(command); });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
               std::chrono::steady_clock::now() < end) {
            plat::app::processmessages();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // Waits for the thread if the loop ran out of time first.
        return future.get();
    }
    void credentials(tmanagedserver* page, bool required, const std::string& user, const std::string& password) {
        // Writes the three authorisation settings and then applies them. The password goes in as
        // plain text; the page replaces it with a protected form when it is applied.
        store->setbool(page->sysptr + tmanagedserver::slotbasic, required ? 1 : 0);
        store->settext(page->sysptr + tmanagedserver::slotuser, user);
        store->settext(page->sysptr + tmanagedserver::slotpassword, password);
        apply();
    }
    static std::string base64(const std::string& text) {
        std::string out;
        getio()->base64encode(text, 0, out);
        return out;
    }
    // The first control of the class in the tree below c, depth first.
    template <class T> static T* first(tvirtualcontrol* c) {
        if (auto* t = dynamic_cast<T*>(c)) return t;
        // Controls without children may have a null list, so it is tested before the count is
        // read.
        for (int i = 0; c->children != nullptr && i < c->children->count(); ++i)
            if (T* t = first<T>(c->children->item(i))) return t;
        return nullptr;
    }
};

TEST_F(ManagedServer, BasicAuthorisationAsCurlSendsIt) {
    if (commandoutput("command -v curl").empty()) GTEST_SKIP() << "curl is not installed";
    // The quotes and the line break would end the realm or start a header line of their own if
    // they reached the reply unchanged.
    apptitle = "Web \"Server\"\r\nX-Injected: 1";
    tmanagedserver* page = listening(withauth);
    credentials(page, true, "user", "s3cret-word");
    struct row {
        const char* what;
        std::string options, status;
    };
    const row rows[] = {
        {"right", "-u user:s3cret-word", "200"},
        {"wrong password", "-u user:wrong", "401"},
        {"no Authorization line", "", "401"},
        {"the value followed by a blank and text", "-H 'Authorization: Basic " + base64("user:s3cret-word") + " extra'",
         "200"},
        {"another user", "-u other:s3cret-word", "401"},
    };
    // The row with " extra" behind the value still gets 200, because only the first word of the
    // credentials is compared.
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string reply = curl(page, r.options);
        // Twelve characters hold "HTTP/1.0 " and the three digits of the status.
        ASSERT_EQ(reply.substr(0, 12), "HTTP/1.0 " + r.status) << reply;
        if (r.status == "401")
            // The title loses the quotes and line breaks that would end the realm or the line.
            EXPECT_NE(reply.find("\r\nWWW-Authenticate: Basic realm=\"Web ServerX-Injected: 1\"\r\n"),
                      std::string::npos)
                << reply;
        else
            EXPECT_EQ(reply.substr(reply.size() - 7), "welcome");
    }
    // With the header dump on, the logs hold neither the password nor its base64 forms.
    store->setbool(page->sysptr + tmanagedserver::slotheaders, 1);
    apply();
    EXPECT_TRUE(getrawlog()->dumpfailedheaders);
    curl(page, "-u user:wrong");
    curl(page, "-u user:s3cret-word");
    getrawlog()->flush();
    std::string all;
    // Reads every regular file below the test's root into one text, so a secret is found whichever
    // log it went to.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file()) all += read(entry.path().string());
    // Shows that the refused request was logged at all; with empty logs the searches below would
    // pass without proving anything.
    EXPECT_NE(all.find("\" 401 "), std::string::npos) << "the logs were written";
    std::string wrong;
    // The refused credentials must stay out of the logs as well, in the encoded form in which curl
    // sent them.
    thttpmessage::basiccredentials("user", "wrong", wrong);
    for (const std::string& secret : {std::string("s3cret-word"), page->expectedcredentials, wrong})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;
}

TEST_F(ManagedServer, WithoutTheAuthorisationControlsNothingIsAsked) {
    if (commandoutput("command -v curl").empty()) GTEST_SKIP() << "curl is not installed";
    tmanagedserver* page = listening(plainpage);
    // The store asks for a password, but this page was made without basicshow. Its expected
    // credentials therefore stay at "*", which accepts a request without an Authorization line.
    credentials(page, true, "user", "s3cret-word");
    EXPECT_EQ(page->expectedcredentials, "*");
    EXPECT_EQ(page->passwordedit, nullptr);
    EXPECT_EQ(curl(page, "").substr(0, 12), "HTTP/1.0 200");
}

TEST_F(ManagedServer, TheFirstRefusingFilterEndsTheGate) {
    if (commandoutput("command -v curl").empty()) GTEST_SKIP() << "curl is not installed";
    tmanagedserver* page = listening(withauth);
    credentials(page, true, "user", "pw");
    std::vector<int> ran;
    // Records the index of a filter when it runs, 0 for A up to 3 for D, so the test can see where
    // the gate stopped.
    page->onfilter = [&](int k) { ran.push_back(k); };
    int handled = 0;
    page->handler = [&](tclientremote&, std::string&, bool& pending, std::string&) {
        ++handled;
        pending = false;
    };
    // Filter A allows only 10.0.0.1; B to D would refuse everything too.
    for (int k = 0; k < 4; ++k) {
        store->setint(page->sysptr + tmanagedserver::slotfilters + 2 * k, tsecurityfilter::modeallow);
        store->settext(page->sysptr + tmanagedserver::slotfilters + 2 * k + 1, "i:10.0.0." + std::to_string(k + 1));
    }
    apply();
    const std::string reply = curl(page, "-u user:pw");
    EXPECT_EQ(reply.substr(0, 12), "HTTP/1.0 403") << reply;
    // Filter A refused, so B to D did not run, and neither the credentials nor the owner were
    // reached, although the password was right.
    EXPECT_EQ(ran, std::vector<int>{0});
    EXPECT_EQ(handled, 0);

    // Called directly: both texts come back empty and nothing is pending.
    tclientremote connection;
    connection.clientaddress = 0x0100007F;
    std::string header = "GET / HTTP/1.0\r\n\r\n", body = "x";
    bool pending = true;
    EXPECT_FALSE(page->gate(connection, header, pending, body));
    EXPECT_TRUE(header.empty() && body.empty() && !pending);

    // With the filters passing, the credentials are checked before the owner is asked.
    ran.clear();
    for (int k = 0; k < 4; ++k)
        store->setint(page->sysptr + tmanagedserver::slotfilters + 2 * k, tsecurityfilter::modeoff);
    apply();
    // Four passing filters run in order, then the missing credentials give 401 before the handler
    // is called.
    EXPECT_EQ(curl(page, "").substr(0, 12), "HTTP/1.0 401");
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(handled, 0);
}

TEST_F(ManagedServer, PagesShareTheProcessWideSettingsAndTheLastAppliedWins) {
    // The two pages store different values for settings that exist once per process, which makes
    // it visible whose values are in force.
    tmanagedserver* first = make(withauth, 600);
    tmanagedserver* second = make(plainpage, 630);
    store->settext(first->sysptr + tmanagedserver::slotmimes, "xyz=text/x-first");
    store->settext(second->sysptr + tmanagedserver::slotmimes, "xyz=text/x-second");
    store->setint(first->sysptr + tmanagedserver::slottimeout, 30);
    store->setint(second->sysptr + tmanagedserver::slottimeout, 240);
    apply();
    // Both applied in one broadcast: one of them was last, and its value holds for both.
    const std::string type = getmimes()->typeof("xyz", "");
    const int64_t idle = getnetwork()->idletimeout();
    EXPECT_TRUE((type == "text/x-first" && idle == 30000 * msfixed) ||
                (type == "text/x-second" && idle == 240000 * msfixed))
        << type << " " << idle;
    // Notifying one page applies its settings again, so here the order is known. Its 30 seconds
    // become 30000 milliseconds in the clock's fixed-point unit.
    first->settingsnotify(3);
    EXPECT_EQ(getmimes()->typeof("xyz", ""), "text/x-first");
    EXPECT_EQ(getnetwork()->idletimeout(), 30000 * msfixed);
    second->settingsnotify(3);
    EXPECT_EQ(getmimes()->typeof("xyz", ""), "text/x-second");
    EXPECT_EQ(getnetwork()->idletimeout(), 240000 * msfixed);

    // A cleared text stores the default list, which reloads the built-in table.
    store->settext(second->sysptr + tmanagedserver::slotmimes, "");
    std::string defaults;
    tmimes::defaultlist(defaults);
    EXPECT_EQ(store->gettext(second->sysptr + tmanagedserver::slotmimes), defaults);
    second->settingsnotify(3);
    EXPECT_EQ(getmimes()->typeof("txt", ""), "text/plain");
    // The second page's own entry must be gone, which shows that the table was replaced and not
    // merely added to.
    EXPECT_NE(getmimes()->typeof("xyz", ""), "text/x-second");
}

TEST_F(ManagedServer, LogsOffDisablesTheHeaderTickAndTheDump) {
    tmanagedserver* page = make(withauth);
    ASSERT_NE(page->headertick, nullptr);
    struct row {
        bool logs, headers, enabled, dump;
    };
    // The header tick follows the logs setting alone, while the dump needs both. In the third row
    // headers stay stored as on, yet nothing is dumped because logging is off.
    const row rows[] = {
        {true, true, true, true},
        {true, false, true, false},
        {false, true, false, false},
        {false, false, false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.logs) + std::to_string(r.headers));
        store->setbool(page->sysptr + tmanagedserver::slotlogs, r.logs);
        store->setbool(page->sysptr + tmanagedserver::slotheaders, r.headers);
        apply();
        EXPECT_EQ(page->server->logging(), r.logs);
        EXPECT_EQ(page->headertick->isenabled(), r.enabled);
        EXPECT_EQ(getrawlog()->dumpfailedheaders, r.dump);
    }
}

TEST_F(ManagedServer, ThePasswordIsKeptOnlyProtected) {
    tmanagedserver* page = make(withauth);
    const std::string password = "s3cret-word";
    credentials(page, true, "user", password);
    // The store was given plain text in credentials, so a protected value here shows that applying
    // it replaced the slot's content.
    const std::string held = store->gettext(page->sysptr + tmanagedserver::slotpassword);
    EXPECT_TRUE(isprotecteddata(held));
    std::string plain;
    ASSERT_TRUE(unprotectdata(held, plain));
    EXPECT_EQ(plain, password);
    std::string expected;
    thttpmessage::basiccredentials("user", password, expected);
    EXPECT_EQ(page->expectedcredentials, expected);
    // Applying again keeps the protected form and the same credentials.
    apply();
    EXPECT_EQ(store->gettext(page->sysptr + tmanagedserver::slotpassword), held);
    EXPECT_EQ(page->expectedcredentials, expected);

    const std::string file = root + "/settings.dat";
    std::string error;
    ASSERT_TRUE(store->savefile(plat::sys::systempath(file), error)) << error;
    const std::string saved = read(file);
    // An empty file would pass the searches below without showing anything.
    ASSERT_FALSE(saved.empty());
    // The password must not appear as it is, as base64 on its own, or as the encoded pair of user
    // and password.
    for (const std::string& secret : {password, expected, base64(password)})
        EXPECT_EQ(saved.find(secret), std::string::npos) << secret;
}

TEST_F(ManagedServer, FlowListsShowThousandsSeparatorsAndStorePlainNumbers) {
    tmanagedserver* page = make(withauth);
    const int rate = page->sysptr + tmanagedserver::slotrate;
    tvirtualdroplist* list = nullptr;
    // Walks the page's tree with a stack instead of recursion. Class and slot are both compared,
    // since the page has more than one list and other controls can share a slot.
    std::vector<tvirtualcontrol*> stack{page};
    while (!stack.empty() && list == nullptr) {
        tvirtualcontrol* c = stack.back();
        stack.pop_back();
        if (auto* l = dynamic_cast<tvirtualdroplist*>(c); l != nullptr && c->sysptr == rate) list = l;
        for (int i = 0; c->children != nullptr && i < c->children->count(); ++i)
            stack.push_back(c->children->item(i));
    }
    ASSERT_NE(list, nullptr);
    // Nothing has been stored for the rate yet, so this is the default, shown with its separators.
    EXPECT_EQ(list->gettext(), "1,024,000");
    list->settext("2,048,000");
    // Carries the edited text on to the server: "2,048,000" is stored as the number 2048000, and
    // the server's rate has to match it.
    store->changed();
    EXPECT_EQ(store->getint(rate), 2048000);
    EXPECT_EQ(page->server->rate, 2048000);
}

TEST_F(ManagedServer, TheSettingsTabStartsWithTheServerInformation) {
    tmanagedserver* page = make(withauth);
    ASSERT_NE(page->pageset, nullptr);
    tvirtualpanelserver* panel = first<tvirtualpanelserver>(page);
    ASSERT_NE(panel, nullptr);
    // The panel must show this page's own server, not just one of the same class.
    EXPECT_EQ(panel->object, page->server);
    EXPECT_EQ(page->server->slots(), 100);
}

} // namespace
} // namespace tolvex
