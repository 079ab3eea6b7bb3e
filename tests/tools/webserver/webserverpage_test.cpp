// The web server page on the injected clock inside a temporary root: what may be shared, the
// setters and their clamps, the stored state text, the packed settings, and the status page.
#include "tools/webserver/webserverpage.h"

#include "core/general/numbers.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "net/server/rawlog.h"
#include "net/server/serverbasic.h"
#include "net/webserver/webserver.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/app/app.h"
#include "platform/net/sockets.h"
#include "platform/sys/paths.h"
#include "tests/support/commandoutput.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/menus/menus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tolvex {
namespace {

class WebServerPage : public testing::pagetest {
protected:
    testsupport::temporaryroot root;
    // Globals that act as the page's command line. They are copied at construction, before SetUp
    // changes them, and put back in TearDown.
    std::string savedswitch = activeswitch, savedargument = switchargument;
    std::string site;

    void SetUp() override {
        pagetest::SetUp();
        // Comes before a page exists, since a page with a folder starts to listen.
        plat::net::setloopbackonly(true);
        activeswitch = "/wserver";
        // An argument left over from elsewhere would count as the folder to share.
        switchargument.clear();
        // Tests that replace the form add this control again before they call make.
        form->addcontrol(nullptr, "pages", "", 3);
        site = "C:\\site\\";
        std::filesystem::create_directories(plat::sys::nativepath(site) + "sub");
        std::ofstream(plat::sys::nativepath(site + "index.html")) << "hello";
    }
    void TearDown() override {
        // The form goes first, so that what was built on it is gone before the switch values
        // change back.
        form.reset();
        activeswitch = savedswitch;
        switchargument = savedargument;
        pagetest::TearDown();
    }
    // packed chooses the mode by being null or not. Null gives a page that shares a folder and
    // keeps its settings in storage slot 500; a pointer, even to an empty string, gives the
    // internal folder with its settings taken from the text. The page is created on the form, and
    // the tests do not delete it themselves.
    twebserverpage* make(const std::string* packed = nullptr, const std::string& settings = "") {
        twebserverpage* page = twebserverpage::create(form.get(), packed, settings, "", "", 500);
        EXPECT_NE(page, nullptr);
        return page;
    }
};

TEST_F(WebServerPage, OnlyARealFolderBelowTheRootIsShared) {
    // An existing file, so that its row is refused for not being a folder and not for being
    // missing.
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
    // One page takes the rows in turn, so a refused path must also clear the folder shared before
    // it. An accepted path comes back with a trailing backslash, and the root is refused in both
    // spellings.
    twebserverpage* page = make();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        page->setfolder(r.path);
        EXPECT_EQ(page->sharedfolder(), r.shared);
    }
}

TEST_F(WebServerPage, ANewUsersPageSharesNothingAndDoesNotListen) {
    twebserverpage* page = make();
    // Moves the clock past a tick, so an empty ports below means that the page had its chance to
    // start and did not.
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
    // The whole stored text is compared: one line for each setting, with the untouched lsm and log
    // written out as 0.
    EXPECT_EQ(getstorage()->gettext(500), "folder: " + toportablepath(site) + "\r\nport: 8080\r\nlsm: 0\r\nlog: 0\r\n");
    // Clearing it stops the service.
    page->setfolder("C:\\missing\\");
    advance(200);
    // The missing folder is refused and leaves nothing shared; the tick then empties ports
    // although a port was chosen.
    EXPECT_EQ(page->server->ports, "");
}

TEST_F(WebServerPage, TheSettersAndAnswersAreClamped) {
    twebserverpage* page = make();
    // setport holds the number between 1 and 32767, so 0 and -5 become 1.
    const struct { int given, port; } ports[] = {{0, 1}, {-5, 1}, {80, 80}, {32767, 32767}, {99999, 32767}};
    for (const auto& r : ports) {
        page->setport(r.given);
        EXPECT_EQ(page->port, r.port) << r.given;
    }
    // A typed answer follows another rule: 0, empty text and text that is no number fall back to
    // 80, while too large a number is still cut to 32767. Blanks around the number are ignored.
    const struct {
        const char* answer;
        int port;
    } answers[] = {{"99999", 32767}, {"abc", 80}, {"", 80}, {"0", 80}, {" 8080 ", 8080}};
    for (const auto& r : answers)
        EXPECT_EQ(twebserverpage::portanswer(r.answer), r.port) << r.answer;
    // Modes run from 0 to 2, and values outside go to the nearer end.
    for (const auto& [given, mode] : {std::pair{-1, 0}, {1, 1}, {2, 2}, {9, 2}}) {
        page->setlog(given);
        EXPECT_EQ(page->logmode, mode) << given;
    }
    // The status page's command links reach the page through its viewer.
    ASSERT_TRUE(page->viewer->oncommand);
    // The links on the page spell this command in lower case, so commands are matched without
    // regard to case.
    std::string command = "BroadcastLSM";
    page->viewer->oncommand(page->viewer, command);
    EXPECT_TRUE(page->announce);
}

TEST_F(WebServerPage, TheCommandLineFolderWinsOverTheStoredOne) {
    switchargument = "C:\\site";
    twebserverpage* page = make();
    // The stored text names another folder and a port. After settingsnotify(2) the port is taken
    // over, but the folder gives way to the one from the switch.
    getstorage()->settext(500, "folder: " + toportablepath("C:\\site\\sub\\") + "\r\nport: 81\r\n");
    page->settingsnotify(2);
    EXPECT_EQ(page->sharedfolder(), "C:\\site\\");
    EXPECT_EQ(page->port, 81);
    // Destroys the old form before its successor is built; the assignment alone would construct
    // the new one first.
    form.reset();
    // "/wserver:/" shares nothing.
    form = std::make_unique<tvirtualform>();
    form->addcontrol(nullptr, "pages", "", 3);
    switchargument = "C:\\";
    // Empties the slot, so that the folder stored above plays no part in the result.
    getstorage()->settext(500, "");
    EXPECT_EQ(make()->sharedfolder(), "");
}

TEST_F(WebServerPage, PackedSettingsAreClampedAndNeverStored) {
    // Empty, but passed by address, which is enough to select the internal folder.
    const std::string packed;
    // Ports of 0 or less become 80, as with a typed answer and unlike setport, which gives 1.
    // Settings left out of the text stay at 0 or off: "port: 70000" alone gives port 32767, log 0
    // and no lsm.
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
        // Starts with an empty slot, so that finding it empty after setport(99) shows the page
        // stored nothing.
        getstorage()->settext(500, "");
        twebserverpage* page = make(&packed, r.settings);
        EXPECT_FALSE(page->foldermode);
        EXPECT_EQ(page->port, r.port);
        EXPECT_EQ(page->logmode, r.log);
        EXPECT_EQ(page->announce, r.lsm);
        page->setport(99);
        EXPECT_EQ(getstorage()->gettext(500), "");
        const std::string status = page->statuspage();
        // Choosing a folder and saving to a file belong to folder mode, so neither command may be
        // linked here.
        EXPECT_EQ(status.find("broadcastfolder"), std::string::npos);
        EXPECT_EQ(status.find("uc.cmd?save"), std::string::npos);
        EXPECT_NE(status.find("Internal Folder"), std::string::npos);
    }
}

TEST_F(WebServerPage, AFolderNameCannotAddMarkup) {
    // The native file system accepts this name, which holds tags and a single quote.
    std::filesystem::create_directories(plat::sys::nativepath("C:\\") + "<b>x<a href='http:");
    const std::string hostile = "C:\\<b>x<a href='http:\\";
    twebserverpage* page = make();
    page->setfolder(hostile);
    // An ASSERT, because the searches below would pass without proving anything if the folder had
    // been refused.
    ASSERT_EQ(page->sharedfolder(), hostile);
    const std::string status = page->statuspage();
    EXPECT_EQ(status.find("<b>x"), std::string::npos);
    // The page's own links use double quotes, so a single-quoted one could come only from the
    // folder name.
    EXPECT_EQ(status.find("<a href='"), std::string::npos);
}

// The status pages of both modes, whole, while nothing has been served yet.
TEST_F(WebServerPage, TheStatusPagesOfBothModesAreTheDesignedMarkup) {
    startdatetime = 46000.5; // 09-Dec-2025, 12:00
    twebserverpage* page = make();
    page->setfolder(site);
    page->setport(8080);
    // The counter is fixed-point, hence the factor; the Hits row shows the whole number with a
    // thousands comma.
    page->server->connectionsaccepted = 12345 * fixedone;
    // Built without an advance after make, so the state row still reads "Initialising Port...".
    const std::string folder = page->statuspage();
    EXPECT_EQ(folder,
              "<html><head><title>Web Server</title></head><body background=http://*/background.gif wordwrap=true>\r\n"
              "<font size=+2>Broadcast Status</font><br>\r\n"
              "<li>State<tabto width=35%>Initialising Port...\r\n"
              "<li>Boot Time<tabto width=35%>09-DEC-2025, 12:00:00 PM\r\n"
              "<li>Hits<tabto width=35%>12,345\r\n"
              "<li>Bandwidth<tabto width=35%>0 b\r\n"
              "<li>Connections In Use<tabto width=35%>0 / 100\r\n"
              "<li>Content Source<tabto width=35%>Local Folder\r\n"
              "<li>Traffic Log<tabto width=35%>-\r\n"
              "<br>\r\n"
              "<font size=+2>Broadcast Settings</font><br>\r\n"
              "1. Select folder to broadcast over the internet <a href=\"http://*/uc.cmd?broadcastfolder\">"
              "<img src=\"http://*/folder.tep\">C:\\site\\</a><br>\r\n"
              "2. Select service port to deliver content (80 is standard) <a href=\"http://*/uc.cmd?broadcastport\">"
              "<img src=\"http://*/settings.tep\">Port</a> 8080<br>\r\n"
              "3. Optional - List service on Local Services Map <a href=\"http://*/uc.cmd?broadcastlsm\">"
              "<img src=\"http://*/status.tep\">No</a> - requires LSM server<br>\r\n"
              "4. Optional - Record traffic log <a href=\"http://*/uc.cmd?logs\"><img src=\"http://*/stop.tep\">No</a>"
              "<br>\r\n"
              "<br>\r\n"
              "<u>Important Note</u><br>\r\n"
              "Make sure if you are broadcasting a website that its main page (start page) is named as "
              "\"index.html\".<br>\r\n"
              "<br>\r\n"
              "<font size=+2>Options</font><br>\r\n"
              "<a href=\"http://*/uc.cmd?save\"><img src=\"http://*/saveas.tep\">Save to file</a> as a standalone, "
              "website and internet server, installation free <img src=\"http://*/start.tep\">executable program. "
              "Website folder content and subfolders are included to a limit of 300 MB.<br>\r\n"
              "</body></html>");
    // A new form brings a new page and server, so Hits is back to 0, while the boot time comes
    // from a global and stays the same.
    form = std::make_unique<tvirtualform>();
    form->addcontrol(nullptr, "pages", "", 3);
    const std::string packed;
    // Without the folder step the others are renumbered from 1, and the Options part with the save
    // link is gone. Log mode 2 brings the log folder link and the words "store in temporary
    // folder".
    EXPECT_EQ(make(&packed, "port: 8081\r\nlsm: 1\r\nlog: 2\r\n")->statuspage(),
              "<html><head><title>Web Server</title></head><body background=http://*/background.gif wordwrap=true>\r\n"
              "<font size=+2>Broadcast Status</font><br>\r\n"
              "<li>State<tabto width=35%>Initialising Port...\r\n"
              "<li>Boot Time<tabto width=35%>09-DEC-2025, 12:00:00 PM\r\n"
              "<li>Hits<tabto width=35%>0\r\n"
              "<li>Bandwidth<tabto width=35%>0 b\r\n"
              "<li>Connections In Use<tabto width=35%>0 / 100\r\n"
              "<li>Content Source<tabto width=35%>Internal Folder\r\n"
              "<li>Traffic Log<tabto width=35%><a href=\"http://*/uc.cmd?logfolder\"><img src=\"http://*/folder.tep\">"
              "Log Folder</a>\r\n"
              "<br>\r\n"
              "<font size=+2>Broadcast Settings</font><br>\r\n"
              "1. Select service port to deliver content (80 is standard) <a href=\"http://*/uc.cmd?broadcastport\">"
              "<img src=\"http://*/settings.tep\">Port</a> 8081<br>\r\n"
              "2. Optional - List service on Local Services Map <a href=\"http://*/uc.cmd?broadcastlsm\">"
              "<img src=\"http://*/status.tep\">Yes</a> - requires LSM server<br>\r\n"
              "3. Optional - Record traffic log <a href=\"http://*/uc.cmd?logs\"><img src=\"http://*/reca.tep\">Yes</a>"
              " - store in temporary folder<br>\r\n"
              "</body></html>");
}

// With log mode 0 the row shows "-"; modes 1 and 2 show the folder link at once and the links
// to the log and its statistics once the access log exists. The menu sets the mode.
TEST_F(WebServerPage, TheLogMenuAndLinksFollowTheLogMode) {
    twebserverpage* page = make();
    page->setfolder(site);
    page->setport(8080);
    // Cuts out the text between the label and the line end, so the row can be compared whole. Each
    // call builds the status page anew and so shows the present state.
    auto logrow = [&] {
        const std::string status = page->statuspage(), label = "<li>Traffic Log<tabto width=35%>";
        const size_t at = status.find(label) + label.size();
        return status.substr(at, status.find("\r\n", at) - at);
    };
    EXPECT_EQ(logrow(), "-");
    // The current choice is disabled; the tags are 500 + the mode.
    std::string menu = page->logmenutext();
    // The menu text leads to indexes in a shared menu store; captions, tags and states are copied
    // out before freemenu gives the entries back.
    tmenus* menus = getmenus();
    std::vector<std::string> shown;
    for (int index : tmenus::menuindexes(menu)) {
        const tmenuentry* e = menus->entry(index);
        shown.push_back(e->caption + "|" + std::to_string(e->tag) + "|" + (e->enabled ? "on" : "off"));
    }
    menus->freemenu(menu);
    EXPECT_EQ(shown, (std::vector<std::string>{"&No|500|off", "&Record Log - Portable|501|on",
                                               "&Record Log - Temporary Folder|502|on"}));
    const std::string folderlink =
        "<a href=\"http://*/uc.cmd?logfolder\"><img src=\"http://*/folder.tep\">Log Folder</a>";
    // Tags 499 and 503 are outside the menu and change nothing: each expects the mode of the row
    // above it, so the order of the rows matters.
    const struct {
        int32_t tag;
        int mode;
        const char* where;
    } picks[] = {{501, 1, " - store in program folder"},
                 {499, 1, " - store in program folder"},
                 {502, 2, " - store in temporary folder"},
                 {500, 0, ""},
                 {503, 0, ""}};
    for (const auto& r : picks) {
        SCOPED_TRACE(r.tag);
        page->logmenupick(r.tag);
        EXPECT_EQ(page->logmode, r.mode);
        EXPECT_EQ(logrow(), r.mode == 0 ? "-" : folderlink);
        if (*r.where != 0) {
            EXPECT_NE(page->statuspage().find(r.where), std::string::npos);
        }
    }
    page->logmenupick(501);
    advance(200); // the next tick hands the mode to the server logs
    trawlog* log = getrawlog();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->foldermode, 1);
    EXPECT_EQ(log->port, 8080);
    // The log object stays the same and is told the new mode at the next tick, so the pointer
    // remains usable.
    page->logmenupick(502);
    advance(200);
    EXPECT_EQ(log->foldermode, 2);
    // The view links appear once the log file exists; writing a line and flushing it creates the
    // file.
    log->writeline("127.0.0.1 - - one line");
    log->flush();
    advance(10000); // past the log's look-up cache
    EXPECT_EQ(logrow(), "<a href=\"http://*/uc.cmd?logview\"><img src=\"http://*/lview.tep\">View Log</a> &nbsp; "
                        "<a href=\"http://*/uc.cmd?logstats\"><img src=\"http://*/lstats.tep\">View Statistics</a>"
                        " &nbsp; " +
                            folderlink);
}

// What the system's socket table says about the port, as a user would check it.
TEST_F(WebServerPage, OnlyAPageWithAFolderListensOnItsPort) {
    if (commandoutput("command -v ss").empty()) GTEST_SKIP() << "ss (iproute2) is not installed";
    // Gives 2000 to 31999, below the upper limit of 32767, so the page takes the number unchanged.
    const int port = freeport() % 30000 + 2000;
    twebserverpage* page = make();
    // A port without a folder: the page takes the port over, and the first look at the socket
    // table shows that this alone opens nothing.
    getstorage()->settext(500, "port: " + std::to_string(port) + "\r\n");
    page->settingsnotify(2);
    // ss lists TCP listeners (-t, -l) without a heading (-H) and with numeric ports (-n), so that
    // the colon and number can be found. The filter narrows the output to this port.
    auto listed = [&] {
        return commandoutput("ss -Htln 'sport = :" + std::to_string(port) + "'").find(":" + std::to_string(port)) !=
               std::string::npos;
    };
    advance(200);
    EXPECT_EQ(page->port, port);
    EXPECT_FALSE(listed());
    page->setfolder(site);
    advance(200);
    // advance drives the page's timers and processmessages lets waiting events through. The two
    // alternate until the server listens or 200 rounds are over.
    for (int i = 0; i < 200 && !page->server->islistening(); ++i) { // a guard, not a timing check
        advance(50);
        plat::app::processmessages();
    }
    ASSERT_TRUE(page->server->islistening());
    EXPECT_TRUE(listed());
    // An empty folder withdraws the port at the next tick, and the listener must be gone by then,
    // with no waiting loop as for the opening.
    page->setfolder("");
    advance(200);
    EXPECT_FALSE(listed());
}

} // namespace
} // namespace tolvex
