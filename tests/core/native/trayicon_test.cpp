/*
 * Checks that a tray icon passes clicks to its window and follows the tray manager coming up.
 * ttrayicon runs on the headless platform, where a test can inject clicks and switch the manager
 * on. A click travels from the native icon through the shared message table to the procedure
 * registered for the window handle, here one that records what it gets.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/native/trayicon.h"
#include "platform/win/headless.h"
#include "platform/win/tray.h"
#include "support/processstate.h"

namespace tolvex {
namespace {

struct heard {
    std::vector<std::pair<uint32_t, lparam>> messages;
};

lresult record(void* data, hwnd, uint32_t message, wparam, lparam l) {
    static_cast<heard*>(data)->messages.emplace_back(message, l);
    return 0;
}

plat::win::picture32 red() {
    plat::win::picture32 p;
    p.width = p.height = 4;
    p.pixels.assign(16, 0xFFFF0000u);
    return p;
}

class trayicontest : public frameworktest {
protected:
    void SetUp() override { plat::win::useheadless(); }
    heard got;
    const hwnd window = 4711;
};

TEST_F(trayicontest, ClicksReachTheWindowAsTrayMessages) {
    // The handle belongs to no real window; this entry in the table is what brings the clicks to
    // record.
    registermsgwindow(window, record, &got);
    ttrayicon icon;
    ASSERT_TRUE(icon.add(window, red(), "Clock"));
    auto* native = plat::win::headless::trayicons().at(0);
    plat::win::headless::injecttrayclick(*native, plat::win::mousebutton::left);
    plat::win::headless::injecttrayclick(*native, plat::win::mousebutton::right);
    EXPECT_EQ(got.messages,
              (std::vector<std::pair<uint32_t, lparam>>{{wm::trayicon, wm::lbuttonup}, {wm::trayicon, wm::rbuttonup}}));
    // The table holds a pointer to got, which goes away with the fixture.
    getmsglist()->remove(window);
}

TEST_F(trayicontest, FollowsTheManagerAndGoesAway) {
    ttrayicon icon;
    std::vector<bool> dockings;
    icon.ondock = [&](bool d) { dockings.push_back(d); };
    EXPECT_FALSE(icon.exists());
    icon.modify(red(), "nothing to modify"); // no icon: no effect, no crash
    ASSERT_TRUE(icon.add(window, red(), "Clock"));
    EXPECT_FALSE(icon.docked());
    // Adding alone does not dock the icon; it waits until a manager is there.
    plat::win::headless::settraymanager(true);
    EXPECT_TRUE(icon.docked());
    icon.modify(red(), "Alarm");
    EXPECT_EQ(icon.native()->tip(), "Alarm");
    // Adding again replaces the icon rather than adding a second one.
    ASSERT_TRUE(icon.add(window, red(), "Clock"));
    EXPECT_EQ(plat::win::headless::trayicons().size(), 1u);
    icon.remove();
    EXPECT_FALSE(icon.exists());
    EXPECT_FALSE(icon.docked());
    EXPECT_TRUE(plat::win::headless::trayicons().empty());
    // A single entry: neither replacing the docked icon nor removing it called ondock again.
    EXPECT_EQ(dockings, (std::vector<bool>{true}));
}

} // namespace
} // namespace tolvex
