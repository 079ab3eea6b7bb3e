// The server information block on the headless back end: its lines, the blinking port warning,
// the connections count and the link states, with and without a server.
#include "net/pages/virtualpanelserver.h"

#include "core/general/numbers.h"
#include "core/general/textcodecs.h"
#include "core/native/lanaddress.h"
#include "net/server/serverbasic.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/controls/virtualrows.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

class VirtualPanelServer : public testing::pagetest {
protected:
    tvirtualpanelserver* make() {
        return dynamic_cast<tvirtualpanelserver*>(add("panelserver", "", "", nullptr, placerow));
    }
    static std::vector<tvirtuallink*> links(tvirtualpanelserver* p) {
        return {p->alllogslink, p->trafficlink, p->bannedlink, p->loglink};
    }
    static std::vector<std::string> lines(tvirtualpanelserver* p) { return p->rows->lines(); }
};

TEST_F(VirtualPanelServer, WithoutAServerItShowsOfflineZerosAndDisabledLinks) {
    tvirtualpanelserver* panel = make();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->rows, nullptr);
    EXPECT_EQ(lines(panel), (std::vector<std::string>{"Address\tOffline", "Hits\t0", "Bandwidth\t0 bytes"}));
    EXPECT_EQ(panel->rows->rowcount, 3);
    for (tvirtuallink* l : links(panel)) {
        ASSERT_NE(l, nullptr);
        EXPECT_FALSE(l->isenabled());
    }
    EXPECT_EQ(panel->title->caption(), "Server Information");
    // The disabled links and the lines are painted.
    paint();
    for (tvirtuallink* l : links(panel))
        EXPECT_TRUE(l->isshowing());
    const plat::rect r = panel->rows->clientrectonform();
    EXPECT_FALSE(ink(r, at(r.left, r.top)).empty());
}

TEST_F(VirtualPanelServer, LinesOfAnAttachedServerAndTheBlinkingPortWarning) {
    tvirtualpanelserver* panel = make();
    tserverbasic server;
    server.setslots(100);
    server.portfailure = true;
    server.connectionsaccepted = 1234567 * fixedone;
    server.bytessent = 1000000 * fixedone;
    server.bytesreceived = 24 * fixedone;
    server.acceptedsincereset = 7;
    server.connectionsinuse = 2;
    panel->attach(&server);
    const std::string address = iptotext(preferredaddress) + ":? / Offline";
    const std::string warning = " - Specified port in use, try another";
    std::vector<std::string> first = lines(panel);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(panel->rows->rowcount, 4);
    EXPECT_EQ(first[1], "Hits\t1,234,567");
    EXPECT_EQ(first[2], "Bandwidth\t1,000,024 bytes");
    // Accepted since the last refresh (7), then the connections in use when these are more.
    EXPECT_EQ(first[3], "Connections\t7 / 100");
    panel->refresh();
    EXPECT_EQ(lines(panel)[3], "Connections\t2 / 100");
    // The warning shows on every other refresh.
    std::vector<bool> shown;
    for (int i = 0; i < 4; ++i) {
        panel->tick();
        const std::string line = lines(panel)[0];
        EXPECT_TRUE(line == "Address\t" + address || line == "Address\t" + address + warning) << line;
        shown.push_back(line.find(warning) != std::string::npos);
    }
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_EQ(shown[0], shown[2]);
    EXPECT_EQ(shown[1], shown[3]);
    // With a server the all-logs link is always on; the others follow the log files.
    EXPECT_TRUE(panel->alllogslink->isenabled());
    // Attaching the same server again does not refresh (the blink does not flip).
    const bool blink = panel->blink;
    panel->attach(&server);
    EXPECT_EQ(panel->blink, blink);
    panel->attach(nullptr);
    EXPECT_EQ(lines(panel).size(), 3u);
    for (tvirtuallink* l : links(panel))
        EXPECT_FALSE(l->isenabled());
}

} // namespace
} // namespace tolvex
