// The start-up splash on the headless back end: the default picture, the reveal that grows the
// window and slides the lines in, pictures given to it, the click and the late hiding.
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "imaging/effects/gradients.h"
#include "imaging/loading/imageload.h"
#include "tests/toolkit/forms/formfixture.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

constexpr uint32_t accent = plat::rgb(40, 90, 200);

class Splash : public testing::formtest {
protected:
    void SetUp() override {
        testing::formtest::SetUp();
        splash = std::make_unique<tsplash>();
        splash->setwaiter([this](int ms) {
            waits.push_back(ms);
            heights.push_back(splash->window()->bounds().height());
        });
        splash->accentcolor = accent;
    }
    std::unique_ptr<tsplash> splash;
    std::vector<int> waits, heights;
};

// The smallest rectangle of b where it differs from reference.
plat::rect differing(const plat::bitmap& b, const plat::bitmap& reference) {
    plat::rect found{b.width(), b.height(), 0, 0};
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.pixel(x, y) != reference.pixel(x, y)) {
                found.left = std::min(found.left, x);
                found.top = std::min(found.top, y);
                found.right = std::max(found.right, x + 1);
                found.bottom = std::max(found.bottom, y + 1);
            }
    return found;
}

TEST_F(Splash, WithoutAPictureItShowsTheAccentGradientWithTheTitleCentredAndAFrame) {
    splash->title = "Tolvex";
    splash->showsplash();
    const plat::bitmap& p = splash->picture;
    ASSERT_EQ(p.width(), 450);
    ASSERT_EQ(p.height(), 250);
    plat::bitmap gradient(450, 250);
    std::string error;
    ASSERT_TRUE(paintcolorgradient(&gradient, accent, 40, 15, false, error));
    plat::color top = 0, bottom = 0;
    gradient::colorends(accent, 40, 15, false, top, bottom);
    EXPECT_EQ(top, mixcolor(accent, plat::rgb(255, 255, 255), 40));
    EXPECT_EQ(bottom, mixcolor(accent, plat::rgb(0, 0, 0), 15));
    // Rows inside the frame follow the gradient: 40 % toward white at the top, 15 % toward
    // black at the bottom.
    for (int y : {1, 60, 248}) EXPECT_EQ(p.pixel(5, y), gradient.pixel(5, y)) << y;
    const plat::color frame = mixcolor(accent, plat::rgb(0, 0, 0), 70);
    for (plat::point at : {plat::point{0, 0}, {449, 0}, {0, 125}, {449, 249}, {225, 249}})
        EXPECT_EQ(p.pixel(at.x, at.y), frame) << at.x << "," << at.y;
    // The title at 72 points, centred.
    EXPECT_EQ(splash->titlesize, 72);
    plat::bitmap inner = gradient;
    for (int x = 0; x < 450; ++x) inner.setpixel(x, 0, frame), inner.setpixel(x, 249, frame);
    for (int y = 0; y < 250; ++y) inner.setpixel(0, y, frame), inner.setpixel(449, y, frame);
    const plat::rect ink = differing(p, inner);
    ASSERT_LT(ink.left, ink.right);
    EXPECT_NEAR(ink.left, 450 - ink.right, 12);
    EXPECT_NEAR(ink.top, 250 - ink.bottom, 30);

    // A very long title stops shrinking at 12 points and runs past both edges.
    tsplash wide;
    wide.title = std::string(120, 'W');
    wide.makedefaultpicture();
    EXPECT_EQ(wide.titlesize, 12);
    EXPECT_NE(wide.picture.pixel(2, 125), gradient.pixel(2, 125));
}

TEST_F(Splash, TheRevealGrowsTheWindowDownwardThenTheLinesSlideIn) {
    splash->version = "3.00.24100";
    splash->showsplash();
    plat::win::window& w = *splash->window();
    EXPECT_TRUE(w.visible());
    EXPECT_TRUE(waits.empty()) << "the reveal waits for the activation";
    plat::win::headless::injectactivate(w, true);
    EXPECT_EQ(waits, (std::vector<int>{15, 15, 15, 15, 15, 15, 25, 25, 25, 25, 25, 25}));
    // The first step shows no line of the picture; the window keeps at least one.
    EXPECT_EQ(heights, (std::vector<int>{1, 50, 100, 150, 200, 250, 250, 250, 250, 250, 250, 250}));
    const plat::rect r = w.bounds();
    EXPECT_EQ(r.left, (1024 - 450) / 2);
    EXPECT_EQ(r.width(), 450);

    // The lines, in white, lie over the lower left part; above them the picture is untouched.
    const plat::rect lines = differing(w.buffer(), splash->picture);
    ASSERT_LT(lines.left, lines.right);
    EXPECT_GE(lines.left, 10);
    EXPECT_LE(lines.bottom, 250 - 10);
    EXPECT_GT(lines.top, 250 / 2);
    EXPECT_LT(lines.right, 450 / 2);

    // A second activation shows everything at once.
    waits.clear();
    plat::win::headless::injectactivate(w, false);
    plat::win::headless::injectactivate(w, true);
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(splash->reveal, 100);
    EXPECT_EQ(splash->textslide, 0);
}

TEST_F(Splash, PicturesThatDoNotLoadLeaveTheOneByOnePicture) {
    plat::bitmap small(480, 300);
    small.clear(plat::rgb(1, 2, 3));
    std::string bmp, error;
    ASSERT_TRUE(saveimage(&small, bmp, error));
    const struct {
        const char* name;
        std::string data;
        bool loads;
        int width;
    } rows[] = {
        {"empty", "", false, 1},
        {"no image and no archive", "this is plain text", false, 1},
        {"a picture", bmp, true, 480},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        tsplash s;
        EXPECT_EQ(s.loadpicture(r.data, error), r.loads);
        EXPECT_EQ(s.picture.width(), r.width);
    }
    tsplash s;
    s.setpicture(nullptr);
    EXPECT_EQ(s.picture.width(), 400);
    EXPECT_EQ(s.picture.height(), 350);
    EXPECT_EQ(s.picture.pixel(200, 200), plat::rgb(255, 255, 255));
}

TEST_F(Splash, AClickOpensThePortalAndHidingWaitsASecond) {
    std::vector<std::vector<std::string>> started;
    getmisc()->setstarter([&](const std::vector<std::string>& args) {
        started.push_back(args);
        return true;
    });
    splash->showsplash();
    splash->clicked();
    ASSERT_EQ(started.size(), 1u);
    ASSERT_FALSE(started[0].empty());
    EXPECT_NE(started[0][0].find("view:https://"), std::string::npos) << started[0][0];
    getmisc()->setstarter(nullptr);

    waits.clear();
    splash->hidelater();
    EXPECT_EQ(waits, std::vector<int>{1000});
    EXPECT_FALSE(splash->shown());
    splash->hidelater();
    EXPECT_EQ(waits.size(), 1u) << "a hidden splash does not wait";
}

// The controller shows the splash once per start, and not when the user turned it off.
TEST_F(Splash, TheControllerShowsItOnceAndNotWhenTurnedOff) {
    tvirtualstorage* store = getstorage();
    for (uint8_t on : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(on));
        tpg* pg = getpg();
        store->setbool(99, on);
        pg->showsplash();
        EXPECT_EQ(pg->splashshown, on);
        EXPECT_EQ(getsplash()->shown(), on == 1);
        pg->showsplash();
        EXPECT_EQ(pg->splashshown, on);
        delete getsplash();
        delete pg;
    }
}

} // namespace
} // namespace tolvex
