// The web server page on the injected clock inside a temporary root: what may be shared, the
// setters and their clamps, the stored state text, the packed settings, and the status page.
#include "tools/webserver/webserverpage.h"

#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "net/server/serverbasic.h"
#include "net/webserver/webserver.h"
#include "platform/net/sockets.h"
#include "platform/sys/paths.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/factory/pagefixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tolvex {
namespace {

class WebServerPage : public testing::pagetest {
protected:
    testsupport::temporaryroot root;
    std::string savedswitch = activeswitch, savedargument = switchargument;
    std::string site;

    void SetUp() override {
        pagetest::SetUp();
        plat::net::setloopbackonly(true);
        activeswitch = "/wserver";
        switchargument.clear();
        form->addcontrol(nullptr, "pages", "", 3);
        site = "C:\\site\\";
        std::filesystem::create_directories(plat::sys::nativepath(site) + "sub");
        std::ofstream(plat::sys::nativepath(site + "index.html")) << "hello";
    }
    void TearDown() override {
        form.reset();
        activeswitch = savedswitch;
        switchargument = savedargument;
        pagetest::TearDown();
    }
    twebserverpage* make(const std::string* packed = nullptr, const std::string& settings = "") {
        twebserverpage* page = twebserverpage::create(form.get(), packed, settings, "", "", 500);
        EXPECT_NE(page, nullptr);
        return page;
    }
};

TEST_F(WebServerPage, OnlyARealFolderBelowTheRootIsShared) {
    std::ofstream(plat::sys::nativepath("C:\\file.txt")) << "x";
    const struct {
        std::string path, shared;
    } rows[] = {
        {"C:\\site", "C:\\site\\"},
        {"C:\\site\\sub\\", "C:\\site\\sub\\"},
        {"C:\\", ""},
        {"/", ""},
        {"C:\\file.txt", ""},
        {"C:\\missing\\", ""},
        {"", ""},
    };
    twebserverpage* page = make();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        page->setfolder(r.path);
        EXPECT_EQ(page->sharedfolder(), r.shared);
    }
}

TEST_F(WebServerPage, ANewUsersPageSharesNothingAndDoesNotListen) {
    twebserverpage* page = make();
    advance(200);
    EXPECT_EQ(page->sharedfolder(), "");
    EXPECT_EQ(page->server->ports, "");
    EXPECT_NE(page->statustext.find("Offline - no folder chosen"), std::string::npos);
    EXPECT_NE(page->statustext.find("uc.cmd?broadcastfolder\"><img src=\"http://*/folder.tep\">(none)</a>"),
              std::string::npos)
        << page->statustext;
    // A chosen folder is stored in its portable form and the next tick hands the port over.
    page->setfolder(site);
    page->setport(8080);
    advance(200);
    EXPECT_EQ(page->server->ports, "8080");
    EXPECT_EQ(getstorage()->gettext(500), "folder: " + toportablepath(site) + "\r\nport: 8080\r\nlsm: 0\r\nlog: 0\r\n");
    // Clearing it stops the service.
    page->setfolder("C:\\missing\\");
    advance(200);
    EXPECT_EQ(page->server->ports, "");
}

TEST_F(WebServerPage, TheSettersAndAnswersAreClamped) {
    twebserverpage* page = make();
    const struct { int given, port; } ports[] = {{0, 1}, {-5, 1}, {80, 80}, {32767, 32767}, {99999, 32767}};
    for (const auto& r : ports) {
        page->setport(r.given);
        EXPECT_EQ(page->port, r.port) << r.given;
    }
    const struct {
        const char* answer;
        int port;
    } answers[] = {{"99999", 32767}, {"abc", 80}, {"", 80}, {"0", 80}, {" 8080 ", 8080}};
    for (const auto& r : answers)
        EXPECT_EQ(twebserverpage::portanswer(r.answer), r.port) << r.answer;
    for (const auto& [given, mode] : {std::pair{-1, 0}, {1, 1}, {2, 2}, {9, 2}}) {
        page->setlog(given);
        EXPECT_EQ(page->logmode, mode) << given;
    }
}

TEST_F(WebServerPage, TheCommandLineFolderWinsOverTheStoredOne) {
    switchargument = "C:\\site";
    twebserverpage* page = make();
    getstorage()->settext(500, "folder: " + toportablepath("C:\\site\\sub\\") + "\r\nport: 81\r\n");
    page->settingsnotify(2);
    EXPECT_EQ(page->sharedfolder(), "C:\\site\\");
    EXPECT_EQ(page->port, 81);
    form.reset();
    // "/wserver:/" shares nothing.
    form = std::make_unique<tvirtualform>();
    form->addcontrol(nullptr, "pages", "", 3);
    switchargument = "C:\\";
    getstorage()->settext(500, "");
    EXPECT_EQ(make()->sharedfolder(), "");
}

TEST_F(WebServerPage, PackedSettingsAreClampedAndNeverStored) {
    const std::string packed;
    const struct {
        const char* settings;
        int port, log;
        bool lsm;
    } rows[] = {
        {"port: -5\r\nlog: 9\r\nlsm: 1\r\n", 80, 2, true},
        {"port: 70000\r\n", 32767, 0, false},
        {"port: 0\r\nlog: 1\r\n", 80, 1, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.settings);
        form = std::make_unique<tvirtualform>();
        form->addcontrol(nullptr, "pages", "", 3);
        getstorage()->settext(500, "");
        twebserverpage* page = make(&packed, r.settings);
        EXPECT_FALSE(page->foldermode);
        EXPECT_EQ(page->port, r.port);
        EXPECT_EQ(page->logmode, r.log);
        EXPECT_EQ(page->announce, r.lsm);
        page->setport(99);
        EXPECT_EQ(getstorage()->gettext(500), "");
        const std::string status = page->statuspage();
        EXPECT_EQ(status.find("broadcastfolder"), std::string::npos);
        EXPECT_EQ(status.find("uc.cmd?save"), std::string::npos);
        EXPECT_NE(status.find("Internal Folder"), std::string::npos);
    }
}

TEST_F(WebServerPage, AFolderNameCannotAddMarkup) {
    std::filesystem::create_directories(plat::sys::nativepath("C:\\") + "<b>x<a href='http:");
    const std::string hostile = "C:\\<b>x<a href='http:\\";
    twebserverpage* page = make();
    page->setfolder(hostile);
    ASSERT_EQ(page->sharedfolder(), hostile);
    const std::string status = page->statuspage();
    EXPECT_EQ(status.find("<b>x"), std::string::npos);
    EXPECT_EQ(status.find("<a href='"), std::string::npos);
}

} // namespace
} // namespace tolvex
