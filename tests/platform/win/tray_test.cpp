// The tray icon on the headless back end: tips cut to the tray's limit, docking that follows the
// tray manager, and clicks passed on to the handler.
#include "platform/win/headless.h"
#include "platform/win/tray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace plat;
using namespace plat::win;

namespace {

// The width is widened to size_t before the multiplication, so the pixel count is not worked out
// in int. A 16 x 16 picture gets 256 equal values.
picture32 solid(int w, int h, uint32_t argb) {
    picture32 p;
    p.width = w, p.height = h;
    p.pixels.assign(static_cast<size_t>(w) * h, argb);
    return p;
}

// The back end is selected again on both sides of a test. The docking test needs this: it expects
// to start without a tray manager and ends with one running.
class trayfixture : public ::testing::Test {
protected:
    void SetUp() override { useheadless(); }
    void TearDown() override { useheadless(); }
};

TEST(traytip, CutsToTheLimitOnACharacterBoundary) {
    const std::string euro = "\xE2\x82\xAC"; // three bytes in UTF-8
    std::string longeuros;
    for (int i = 0; i < 67; ++i)
        longeuros += euro; // 201 bytes
    const struct {
        const char* name;
        std::string title, tip;
    } cases[] = {
        {"short", "Clock", "Clock"},
        {"exactly the limit", std::string(63, 'a'), std::string(63, 'a')},
        {"one byte over", std::string(64, 'a'), std::string(63, 'a')},
        // 21 whole characters are 63 bytes; the 22nd would straddle the limit.
        {"multi-byte characters", longeuros, longeuros.substr(0, 63)},
        {"a character across the limit", std::string(62, 'a') + euro, std::string(62, 'a')},
        // Windows-1252 bytes become UTF-8 before the cut.
        {"Windows-1252 input", "Caf\xE9", "Caf\xC3\xA9"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tip = traytip(c.title);
        EXPECT_EQ(tip, c.tip);
        // The limit counts bytes, not characters: 62 letters and a three-byte euro sign make 65,
        // so the whole sign goes and 62 bytes stay.
        EXPECT_LE(tip.size(), maxtraytip);
    }
}

TEST_F(trayfixture, DocksOnlyWhileATrayManagerRuns) {
    auto icon = addtrayicon(solid(16, 16, 0xFFFF0000), "Clock");
    ASSERT_NE(icon, nullptr);
    std::vector<bool> changes;
    // Set before the first manager starts, so the list holds the complete run of notices: docked,
    // undocked, docked. The repeated start in between adds no entry.
    icon->setondock([&](bool docked) { changes.push_back(docked); });
    EXPECT_FALSE(icon->docked()) << "no manager yet";

    headless::settraymanager(true);
    EXPECT_TRUE(icon->docked());
    headless::settraymanager(true); // no change, no notice
    headless::settraymanager(false);
    EXPECT_FALSE(icon->docked());
    headless::settraymanager(true);
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));

    // An icon added while a manager runs is docked at once.
    auto second = addtrayicon(solid(16, 16, 0xFF00FF00), "Other");
    EXPECT_TRUE(second->docked());
    // The list holds plain pointers in the order the icons were added. Ownership stays with the
    // caller, and destroying an icon takes it off the list.
    EXPECT_EQ(headless::trayicons(), (std::vector<trayicon*>{icon.get(), second.get()}));
    icon.reset();
    EXPECT_EQ(headless::trayicons(), (std::vector<trayicon*>{second.get()}));
}

TEST_F(trayfixture, ModifyKeepsPixelsAndTheCutTip) {
    auto icon = addtrayicon(solid(16, 16, 0xFFFF0000), std::string(200, 'x'));
    EXPECT_EQ(icon->tip(), std::string(63, 'x'));
    // The new picture differs in size as well as colour, so a width left at 16 would show.
    icon->modify(solid(32, 32, 0xFF0000FF), "Alarm");
    EXPECT_EQ(icon->tip(), "Alarm");
    EXPECT_EQ(icon->icon().width, 32);
    EXPECT_EQ(icon->icon().pixels.front(), 0xFF0000FFu);
}

TEST_F(trayfixture, ClicksReachTheHandler) {
    auto icon = addtrayicon(solid(16, 16, 0xFFFF0000), "Clock");
    std::vector<mousebutton> clicks;
    icon->setonclick([&](mousebutton b) { clicks.push_back(b); });
    headless::injecttrayclick(*icon, mousebutton::left);
    headless::injecttrayclick(*icon, mousebutton::right);
    EXPECT_EQ(clicks, (std::vector<mousebutton>{mousebutton::left, mousebutton::right}));
}

TEST_F(trayfixture, AClickHandlerMayDeleteTheIcon) {
    auto icon = addtrayicon(solid(16, 16, 0xFFFF0000), "Clock");
    // The handler destroys the icon whose click is still being delivered. Whoever calls the
    // handler must therefore not touch the icon, or anything it owns, once the handler returns.
    icon->setonclick([&](mousebutton) { icon.reset(); });
    headless::injecttrayclick(*icon, mousebutton::left);
    EXPECT_EQ(icon, nullptr);
    EXPECT_TRUE(headless::trayicons().empty());
}

} // namespace
