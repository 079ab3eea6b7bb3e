// The proxy settings and site credentials of the LAN tools service: the settings file with its
// protected password, which addresses go through the proxy, the lines the requests get, and the
// two dialogs against python3 servers on 127.0.0.1.
#include "net/tools/tools.h"

#include "core/general/protectdata.h"
#include "core/general/textcodecs.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "net/client/clientredirect.h"
#include "net/lookups/lookups.h"
#include "net/sockets/network.h"
#include "platform/net/sockets.h"
#include "platform/sys/paths.h"
#include "tests/net/tools/pythonpeer.h"
#include "tests/support/commandoutput.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogtest.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace tolvex {
namespace {

using namespace testing;

std::string native(const std::string& syspath) {
    std::string n;
    plat::sys::tonative(syspath, n);
    return n;
}

std::string readnative(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Gives the permission bits, with the set-id and sticky bits, or -1 when the path can't be read,
// so a missing file can't pass for 0600. stat follows links: a link reports its target's mode,
// which is why the key test asks is_symlink as well.
int modeof(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Runs a real ttools with its lookup and network services on loopback. Tests set its fields
// through setproxy, save them, and read them back through reload; fetch drives a whole request and
// leaves its outcome in dones and result.
class ProxySettings : public dialogtest {
protected:
    testsupport::temporaryroot root;
    ttools* tools = nullptr;
    std::unique_ptr<tclientredirect> client;
    int dones = 0, result = 0;

    void SetUp() override {
        dialogtest::SetUp();
        plat::net::setloopbackonly(true);
        // Each name resolves to 0, so nothing depends on outside DNS. A fetch of far.test can then
        // succeed only by way of a proxy given by its number.
        plat::net::setresolver([](const std::string&) { return 0u; });
        trootobject::createinslot<tlookupmanagement>(&lookupsslot);
        trootobject::createinslot<tnetwork>(&networkslot);
        tools = trootobject::createinslot<ttools>(&toolsslot);
    }
    void TearDown() override {
        // Teardown undoes SetUp backwards: the client goes first, while the services it works with
        // still stand, then tools, network and lookups.
        client.reset();
        delete toolsslot;
        delete networkslot;
        delete lookupsslot;
        plat::net::setresolver(nullptr);
        dialogtest::TearDown();
    }
    // Changes the fields in memory only; the file stays as it was until saveproxysettings runs.
    void setproxy(bool use, bool local, const std::string& address, const std::string& user,
                  const std::string& password) {
        tools->useproxy = use;
        tools->includelocal = local;
        tools->proxyaddress = address;
        tools->proxyuser = user;
        tools->proxypassword = password;
    }
    // Loads the file again as another instance would.
    void reload() {
        // Clearing the fields first means that a value seen afterwards came from the file and
        // isn't left over from the test's own setproxy.
        setproxy(false, false, "", "", "");
        tools->loadproxysettings();
    }
    std::string settingsfile() const { return native(ttools::proxysettingsfile()); }
    std::string keyfile() const { return native(settingsfolder() + protectkeyname); }
    void writesettings(const std::string& text) {
        // A test may write the file before the service has saved one, so its folder may not exist
        // yet. The temporary stream closes at the end of its statement, so the text is in the file
        // before reload reads it.
        std::filesystem::create_directories(std::filesystem::path(settingsfile()).parent_path());
        std::ofstream(settingsfile(), std::ios::binary) << text;
    }
    // Fetches url and pumps messages until the client is done, for at most about 20 seconds of
    // real time. True means that it finished, not that it succeeded: the code is in result. The
    // client stays alive afterwards, until the next fetch or TearDown.
    bool fetch(const std::string& url) {
        client = std::make_unique<tclientredirect>();
        client->askcredentials = true;
        // The callback has no captures and finds the fixture through the data pointer. It reads
        // resultcode from client, so client must be set before the fetch starts.
        client->callerdone = {[](void* data, tobjectex*) {
                                  auto* self = static_cast<ProxySettings*>(data);
                                  ++self->dones;
                                  self->result = self->client->resultcode;
                              },
                              this};
        dones = 0;
        client->fetch(url);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Both are needed: the callback may come before the client has gone idle, and idle alone
        // doesn't show that the callback came.
        while (!(dones > 0 && client->isidle())) {
            if (std::chrono::steady_clock::now() > end) return false;
            advance(5);
            plat::app::processmessages();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
};

TEST_F(ProxySettings, LocalAddressesGoDirectUnlessIncluded) {
    struct row {
        const char* url;
        bool include;
        bool proxied;
    } rows[] = {
        {"http://192.168.1.5/a.html", false, false}, {"http://localhost:8080/", false, false},
        {"http://10.0.0.1/", false, false},          {"http://127.0.0.1/", false, false},
        {"http://far.test/a.html", false, true},     {"http://8.8.8.8/", false, true},
        {"http://192.168.1.5/a.html", true, true},   {"http://localhost/", true, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.url) + (r.include ? " including local" : ""));
        setproxy(true, r.include, "127.0.0.1:3128", "", "");
        tools->proxydue = tickms() + ttools::proxyreload; // no reload from the (missing) file
        EXPECT_EQ(tools->proxyfor(r.url), r.proxied ? "127.0.0.1:3128" : "");
    }
    setproxy(false, true, "127.0.0.1:3128", "", "");
    EXPECT_EQ(tools->proxyfor("http://far.test/"), "");
}

TEST_F(ProxySettings, ThePasswordIsStoredProtectedInTwoPrivateFiles) {
    const std::string password = "s3cret-Pa55";
    setproxy(true, true, "proxy.test:3128", "anna", password);
    tools->saveproxysettings();
    const std::string copy = native(makertempfolder() + "zr.proxy-settings.txt");
    for (const std::string& path : {settingsfile(), copy}) {
        SCOPED_TRACE(path);
        const std::string text = readnative(path);
        EXPECT_NE(text.find("useproxy: 1\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("proxyurl: proxy.test:3128\r\n"), std::string::npos);
        EXPECT_NE(text.find("proxyname: anna\r\n"), std::string::npos);
        EXPECT_NE(text.find("proxyincludelocaladdresses: 1\r\n"), std::string::npos);
        EXPECT_EQ(text.find(password), std::string::npos);
        // Base64 is reversible without a key, so finding the password in that form would be as bad
        // as finding it in clear.
        EXPECT_EQ(text.find(getio()->base64encode(password, 0)), std::string::npos);
        EXPECT_EQ(modeof(path), 0600);
    }
    EXPECT_EQ(modeof(keyfile()), 0600);
    EXPECT_EQ(std::filesystem::file_size(keyfile()), 32u);
    reload();
    EXPECT_TRUE(tools->useproxy);
    EXPECT_TRUE(tools->includelocal);
    EXPECT_EQ(tools->proxyaddress, "proxy.test:3128");
    EXPECT_EQ(tools->proxyuser, "anna");
    EXPECT_EQ(tools->proxypassword, password);
}

TEST_F(ProxySettings, BadFilesAndUntrustedKeys) {
    // An older file keeps the password as plain base64.
    writesettings("useproxy: 1\r\nproxyurl: p.test\r\nproxypassword: " + getio()->base64encode("old-pw", 0) + "\r\n");
    reload();
    EXPECT_TRUE(tools->useproxy);
    EXPECT_EQ(tools->proxypassword, "old-pw");
    // Saved again, it is protected.
    tools->saveproxysettings();
    EXPECT_EQ(readnative(settingsfile()).find(getio()->base64encode("old-pw", 0)), std::string::npos);
    reload();
    EXPECT_EQ(tools->proxypassword, "old-pw");

    // A key others may read, or of the wrong size, is not used: the password reads as empty,
    // and the next save makes a new key.
    struct row {
        const char* name;
        // Runs after a save has left a sound key, so each row departs from a good key in the one
        // way its name gives.
        std::function<void()> spoil;
    } rows[] = {
        {"mode 0644", [&] { ::chmod(keyfile().c_str(), 0644); }},
        {"10 bytes", [&] { std::filesystem::resize_file(keyfile(), 10); }},
        {"a link", [&] {
             // The key's bytes and mode stay as they were behind the link, so the link alone must
             // cause the refusal.
             std::filesystem::rename(keyfile(), keyfile() + ".real");
             std::filesystem::create_symlink(keyfile() + ".real", keyfile());
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        setproxy(true, false, "p.test", "u", "pw-" + std::string(r.name));
        tools->saveproxysettings();
        r.spoil();
        reload();
        // Only the password is lost with the key: the settings kept in clear still load.
        EXPECT_TRUE(tools->useproxy);
        EXPECT_EQ(tools->proxypassword, "");
        tools->proxypassword = "again";
        tools->saveproxysettings();
        EXPECT_EQ(modeof(keyfile()), 0600);
        EXPECT_FALSE(std::filesystem::is_symlink(keyfile()));
        reload();
        EXPECT_EQ(tools->proxypassword, "again");
    }
    // An empty file, stray bytes and lines without a colon after the name give no settings, so
    // useproxy stays off. In the last text, "useproxy 1" isn't read as "useproxy: 1".
    for (const char* text : {"", "\x01\x02garbage\xff", "useproxy 1\r\nproxyurl p.test"}) {
        writesettings(text);
        reload();
        EXPECT_FALSE(tools->useproxy);
        EXPECT_EQ(tools->proxyfor("http://far.test/"), "");
    }
    std::filesystem::remove(settingsfile());
    reload();
    EXPECT_FALSE(tools->useproxy);
}

TEST_F(ProxySettings, RequestsGetTheirCredentialLines) {
    setproxy(true, false, "127.0.0.1:3128", "anna", "pw");
    tools->proxydue = tickms() + ttools::proxyreload;
    const std::string plain = "GET / HTTP/1.0\r\nHost: far.test\r\n\r\n";
    std::string request = plain;
    tools->addproxyauthorization(request, "");
    EXPECT_EQ(request, plain); // going direct: the proxy's credentials stay home
    tools->addproxyauthorization(request, "127.0.0.1:3128");
    EXPECT_NE(request.find("Proxy-authorization: Basic " + getio()->base64encode("anna:pw", 0) + "\r\n"),
              std::string::npos);

    // Credentials are kept by host and port, not by page. Those stored for far.test/a/b.html?q=1
    // also serve far.test/c.html and far.test:80/d, as 80 is the http default, while port 8080 has
    // its own pair and near.test gets none.
    tools->storesitecredentials("far.test/a/b.html?q=1", "u", "p");
    tools->storesitecredentials("far.test:8080/x/", "v", "q");
    const std::string up = "Basic " + getio()->base64encode("u:p", 0), vq = "Basic " + getio()->base64encode("v:q", 0);
    struct row {
        const char* url;
        std::string expected;
    } rows[] = {
        {"far.test/a/b.html", up}, {"far.test/c.html", up},   {"far.test:80/d", up},
        {"far.test:8080/x/", vq},  {"far.test:8080/y", vq},   {"near.test/a/b.html", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.url);
        request = plain;
        tools->addsiteauthorization(request, r.url);
        std::string value;
        tmisc::headervalue(request, "authorization: ", value);
        EXPECT_EQ(value, r.expected);
    }
    // A request that brings its own authorization line keeps it, though far.test has stored
    // credentials, and gets no second one.
    request = "GET / HTTP/1.0\r\nAuthorization: Basic own\r\n\r\n";
    tools->addsiteauthorization(request, "far.test/a/b.html");
    EXPECT_EQ(request, "GET / HTTP/1.0\r\nAuthorization: Basic own\r\n\r\n");
}

TEST_F(ProxySettings, APythonProxyGetsTheStoredUser) {
    if (commandoutput("command -v python3").empty()) GTEST_SKIP() << "python3 is not installed";
    pythonpeer proxy(root.path(), "proxy");
    ASSERT_GT(proxy.port(), 0);
    setproxy(true, false, "127.0.0.1:" + std::to_string(proxy.port()), "anna", "pw");
    tools->saveproxysettings();
    tools->proxydue = 0;
    ASSERT_TRUE(fetch("http://far.test/page.html"));
    EXPECT_EQ(result, 200);
    const std::vector<std::string> requests = proxy.requests();
    ASSERT_EQ(requests.size(), 1u);
    // A proxy needs the whole address in the request line, where a server asked directly gets just
    // the path. rfind from position 0 tests for a prefix.
    EXPECT_EQ(requests[0].rfind("GET http://far.test/page.html HTTP/1.0\r\n", 0), 0u) << requests[0];
    EXPECT_NE(requests[0].find("\r\nProxy-authorization: Basic " + getio()->base64encode("anna:pw", 0) + "\r\n"),
              std::string::npos);
}

TEST_F(ProxySettings, A401AsksOnceAndRepeatsWithTheCredentials) {
    if (commandoutput("command -v python3").empty()) GTEST_SKIP() << "python3 is not installed";
    pythonpeer server(root.path(), "auth");
    ASSERT_GT(server.port(), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/a/b.html";
    std::string site;
    // The dialog opens while fetch pumps messages, so the fetch runs inside answering. The steps
    // note the caption, type the name, move on with tab, type the password and press button 1 to
    // accept.
    const bool fetched = answering({look([&](tvirtualdlg& d) { site = d.caption(); }), type("anna"),
                                    stroke(0xFF09 /* tab */), type("pw"), press(1)},
                                   [&] { return fetch(url); });
    ASSERT_TRUE(fetched);
    EXPECT_EQ(tools->sitecredentials->count(), 2) << "stored";
    EXPECT_EQ(site, captiontext("permission required"));
    EXPECT_EQ(result, 200);
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].find("Authorization:"), std::string::npos);
    EXPECT_NE(requests[1].find("\r\nAuthorization: Basic " + getio()->base64encode("anna:pw", 0) + "\r\n"),
              std::string::npos);
}

TEST_F(ProxySettings, TheDialogShowsAndSavesTheSettings) {
    setproxy(true, false, "p.test:8080", "anna", "pw");
    tools->saveproxysettings();
    std::string caption;
    const bool saved = answering({look([&](tvirtualdlg& d) { caption = d.caption(); }), type("x"), press(1)},
                                 [&] { return tools->proxydialog(nullptr); });
    EXPECT_TRUE(saved);
    EXPECT_EQ(caption, captiontext("proxy settings"));
    reload();
    EXPECT_TRUE(tools->useproxy);
    // The focus is on the address, so the typed letter lands there.
    EXPECT_EQ(tools->proxyaddress.size(), 12u);
    // p.test:8080 has 11 characters, so a size of 12 means that the letter was added and didn't
    // replace the text. Where in the address it went is left open.
    EXPECT_NE(tools->proxyaddress.find('x'), std::string::npos);
    EXPECT_EQ(tools->proxyuser, "anna");
    EXPECT_EQ(tools->proxypassword, "pw");
    const std::string before = tools->proxyaddress;
    // Cancel keeps the file.
    EXPECT_FALSE(answering({type("y"), press(2)}, [&] { return tools->proxydialog(nullptr); }));
    // Reading the file again drops whatever the cancelled dialog may have left in memory.
    reload();
    EXPECT_EQ(tools->proxyaddress, before);
}

} // namespace
} // namespace tolvex
