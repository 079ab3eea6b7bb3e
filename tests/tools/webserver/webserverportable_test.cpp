// The standalone website program as a user gets it: the page saves its shared folder as a
// program file (the save dialog answered), and that file, started as a child of its own with
// its own home, serves the folder from memory to curl.
#include "tools/webserver/webserverpage.h"

#include "core/io/tio.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "platform/net/sockets.h"
#include "platform/sys/paths.h"
#include "tests/support/childprocess.h"
#include "tests/support/commandoutput.h"
#include "tests/support/programrun.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/factory/pagefixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace tolvex {
namespace {

namespace fs = std::filesystem;

// Runs one long test through the whole life of a saved website. The fixture fills a temporary
// shared folder, the page saves it under a name given by a scripted dialog, and the test reads the
// settings pack out of that file before starting it. The child then gets a different home, so what
// curl receives can be compared byte for byte with what was put in. The files must be in place
// before the save, and the port chosen then is the one curl later asks.
constexpr int secretslot = 905;
const std::string secret = "pack-secret-42";

class WebServerPortable : public testing::pagetest {
protected:
    testsupport::temporaryroot root;
    testsupport::scratchfolder other; // the saved program's own home
    // Initialised when the fixture is constructed, before SetUp overwrites activeswitch, so
    // TearDown can put the old value back.
    std::string savedswitch = activeswitch;

    void SetUp() override {
        pagetest::SetUp();
        plat::net::setloopbackonly(true);
        activeswitch = "/wserver";
        form->addcontrol(nullptr, "pages", "", 3);
    }
    void TearDown() override {
        // The installed answer captures locals of the test body by reference, so it must not
        // outlive the test. TearDown also runs after a failed ASSERT.
        setfiledialoganswer({});
        // The form goes while the switch still reads "/wserver", so its controls are destroyed
        // under the mode they were created in.
        form.reset();
        activeswitch = savedswitch;
        pagetest::TearDown();
    }
    void put(const std::string& rel, const std::string& data) const { root.put("site/" + rel, data); }
    static std::string curl(const std::string& arguments) {
        return commandoutput("curl -s --max-time 10 " + arguments + " 2>/dev/null");
    }
};

// A port the page accepts (at most 32,767) that is free right now on every address.
int freelowport() {
    // Starting from the process id lets tests running side by side probe different ports: pid
    // 12345 starts at 22345. Each candidate is bound once and closed again, and 0 means that none
    // up to 32767 was free.
    for (int port = 20000 + getpid() % 10000; port < 32768; ++port) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        const bool free = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(s);
        if (free) return port;
    }
    return 0;
}

// Every byte value, so a text conversion anywhere would show.
std::string binarydata(size_t size) {
    std::string data(size, '\0');
    // The i / 251 term shifts the pattern, so 256-byte stretches do not repeat: index 0 gives 0,
    // but index 256 gives 1. A block sent twice or out of place therefore changes the data.
    for (size_t i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 251) & 0xFF);
    return data;
}

TEST_F(WebServerPortable, TheSavedProgramServesTheFolderAndKeepsHiddenFilesPrivate) {
    if (commandoutput("command -v curl").empty()) GTEST_SKIP() << "curl is not installed";
    const struct {
        std::string rel, data;
    } visible[] = {
        {"index.html", "<html>home</html>"},
        {"sub/page.bin", binarydata(700000)}, // more than one reply block
        {"sub/deeper/note.txt", "deep"},
    };
    for (const auto& f : visible)
        put(f.rel, f.data);
    // Dot names are tried both at the top of the folder and below a visible one, because the
    // listing and the direct requests must both refuse them at any depth tested.
    put(".ssh/x", "private key");
    put("sub/.git/config", "[core]");
    store->define(secretslot, tvirtualstorage::typesecret, "", "");
    // A real value has to be in the slot before saving, otherwise its absence from the pack would
    // prove nothing.
    store->settext(secretslot, secret);

    twebserverpage* page = twebserverpage::create(form.get(), nullptr, "", "", "", 500);
    ASSERT_NE(page, nullptr);
    page->setfolder("C:\\site\\");
    ASSERT_EQ(page->sharedfolder(), "C:\\site\\");
    const int port = freelowport();
    ASSERT_NE(port, 0);
    page->setport(port);
    // The running process is the test program, so the page is handed the bytes of the built tolvex
    // binary to save from.
    page->programbytes = programrun::readall(std::string(TOLVEX_BUILD_DIR) + "/tolvex");
    std::string offered;
    setfiledialoganswer([&](bool save, const std::string& formats, std::string& path) {
        EXPECT_TRUE(save);
        EXPECT_EQ(formats, "Portable Website");
        // On entry path holds the name the page suggests. It is kept for the check below and then
        // replaced, as if the user had typed another one.
        offered = path;
        path = makerfolder("Files\\Documents\\") + "My Site";
        return true;
    });
    page->oncommand("save");
    // Swapping with an empty temporary gives the memory back, which clear() need not do.
    std::string().swap(page->programbytes);
    EXPECT_EQ(offered, makerfolder("Files\\Documents\\") + "untitled");
    EXPECT_EQ(page->savename, makerfolder("Files\\Documents\\") + "My Site");

    const std::string exe = plat::sys::nativepath(page->savename);
    struct stat st {};
    ASSERT_EQ(stat(exe.c_str(), &st), 0) << "nothing was saved";
    // The mask drops the file type and keeps the permission and special bits. The execute bits are
    // what let the file be started below.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    // The settings travel with the program, the appearance without its secret slots.
    size_t at = 0;
    const std::string pack = programrun::packpart(exe, at);
    ASSERT_FALSE(pack.empty());
    EXPECT_EQ(pack.find(secret), std::string::npos);
    const size_t schemeat = pack.find("$system$.scheme: ");
    ASSERT_NE(schemeat, std::string::npos);
    const size_t schemeend = pack.find("\r\n", schemeat);
    // These lines must follow the scheme line directly, so the comparison starts at the line break
    // that ends it.
    const std::string lines = "\r\nport: " + std::to_string(port) + "\r\nlsm: 0\r\nlog: 0\r\n";
    EXPECT_EQ(pack.compare(schemeend, lines.size(), lines), 0) << pack.substr(schemeend, lines.size());
    // 17 is the length of "$system$.scheme: ", so the slice is just the base64 text up to the line
    // break.
    const std::string block = getio()->base64decode(pack.substr(schemeat + 17, schemeend - schemeat - 17));
    ASSERT_FALSE(block.empty());
    tvirtualstorage fresh;
    // The slot is defined here with the same type and an empty default, so a secret carried in the
    // block would show up in gettext. The plain search above could not see it inside base64.
    fresh.define(secretslot, tvirtualstorage::typesecret, "", "");
    std::string error;
    ASSERT_TRUE(
        fresh.unpackslots(tvirtualstorage::signature, block, error, true, false, 0, tvirtualstorage::maxslots - 1))
        << error;
    EXPECT_EQ(fresh.gettext(secretslot), "");

    // The program runs on its own, with nothing of this test's root.
    fs::create_directories(other.n("home"));
    childprocess child({"/usr/bin/env", "-u", "TOLVEX_ROOT", "HOME=" + other.n("home"),
                        "XDG_DATA_HOME=" + other.n("home/.local/share"), "XDG_CONFIG_HOME=" + other.n("home/.config"),
                        "XDG_RUNTIME_DIR=" + other.n("home"), "TOLVEX_BACKEND=headless", "TOLVEX_NET=loopback",
                        "TOLVEX_SOUND=null", "TOLVEX_PRINT=none", "ASAN_OPTIONS=detect_leaks=0", exe},
                       other.n("out.log"));
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    std::string home;
    // Tries until the server answers, pausing 100 ms after each empty reply, which makes at least
    // a minute in all. A child that exits early fails the test at once with its log.
    for (int i = 0; i < 600 && home.empty(); ++i) { // a guard against a hung child, not a timing check
        int status = 0;
        ASSERT_FALSE(child.exited(status)) << other.get("out.log");
        home = curl(base + "/index.html");
        if (home.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(home, "<html>home</html>") << other.get("out.log");
    for (const auto& f : visible) {
        SCOPED_TRACE(f.rel);
        // Compared as a bool so that a mismatch does not print 700,000 bytes of binary data.
        EXPECT_TRUE(curl(base + "/" + f.rel) == f.data);
    }
    const std::string listing = curl(base + "/sub/");
    EXPECT_NE(listing.find("page.bin"), std::string::npos) << listing;
    EXPECT_NE(listing.find("deeper"), std::string::npos) << listing;
    EXPECT_EQ(listing.find(".git"), std::string::npos) << listing;
    // curl throws the body away and prints only the status code. The hidden folder itself is asked
    // for as well as the files.
    for (const char* hidden : {"/.ssh/x", "/.ssh/", "/sub/.git/config"})
        EXPECT_EQ(curl("-o /dev/null -w '%{http_code}' " + base + hidden), "404") << hidden;
    EXPECT_EQ(curl(base + "/").find(".ssh"), std::string::npos);
}

} // namespace
} // namespace tolvex
