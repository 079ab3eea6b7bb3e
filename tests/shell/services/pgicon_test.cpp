// The animated program icon: frames made from animation data, the pace, the activity that keeps
// it animating, and the application icon it changes in every window; the volume-control
// launcher and the alert flasher of the same controller.
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "platform/sys/paths.h"
#include "tests/shell/services/iconframes.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/forms/formfixture.h"
#include "toolkit/forms/virtualform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace tolvex {
namespace {

using testing::animation;
using testing::cellcolours;

// The red, green and blue of an icon pixel.
uint32_t rgbat(const ticon& icon, int x, int y) {
    // Pixels lie row by row, so (15, 16) in a 32-wide icon is index 16 * 32 + 15 = 527. The mask
    // drops the top byte to keep opacity out of the comparisons.
    return icon.pixels[static_cast<size_t>(y * icon.width + x)] & 0xFFFFFF;
}
uint32_t argb(plat::color c) {
    // Swaps the lowest and the third byte: 0x332211 becomes 0x112233, the order the icon pixels
    // use. The top byte comes out 0, as in rgbat, so the two results compare directly.
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

// Frames are kept as encoded data, so one is decoded again before its pixels can be compared. A
// decoding failure fails the test but still returns the icon.
ticon frameicon(const tvirtualiconanimated& icon, size_t index) {
    ticon result;
    std::string error;
    EXPECT_TRUE(result.loadfromdata(icon.frames.at(index), error)) << error;
    return result;
}

class ProgramIcon : public testing::formtest {
protected:
    void SetUp() override {
        testing::formtest::SetUp();
        // The application icon is a global that the animation overwrites; TearDown puts this copy
        // back, or the last frame shown would leak into later tests of the process.
        saved = applicationicon;
        pg = getpg();
        pg->starting = 0;
    }
    void TearDown() override {
        activeswitch.clear();
        applicationicon = saved;
        testing::formtest::TearDown();
    }
    ticon saved;
    tpg* pg = nullptr;
};

TEST_F(ProgramIcon, FramesAreFittedIntoThirtyTwoSquareAtTheirPace) {
    struct row {
        const char* name;
        std::string data;
        size_t frames;
        int64_t interval; // ms
    };
    // Data without frames and a lone frame get 500 ms; with several frames their own delay counts,
    // but 5 ms is raised to 20.
    const row rows[] = {
        {"undecodable", "no picture at all", 0, 500},
        {"empty", "", 0, 500},
        {"one frame never animates", animation(1, 16, 16, 0), 1, 500},
        {"a thin frame", animation(1, 1, 1000, 0), 1, 500},
        {"three frames at their delay", animation(3, 32, 32, 120), 3, 120},
        {"a fast animation is held at 20 ms", animation(2, 8, 8, 5), 2, 20},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        tvirtualiconanimated icon(false, 1);
        icon.setdata(r.data);
        ASSERT_EQ(icon.frames.size(), r.frames);
        EXPECT_EQ(icon.interval(), r.interval * msfixed);
        EXPECT_EQ(icon.currentframe, -1);
        EXPECT_EQ(icon.lastappliedframe, -2);
        for (size_t i = 0; i < icon.frames.size(); ++i) {
            const ticon frame = frameicon(icon, i);
            ASSERT_EQ(frame.width, 32);
            ASSERT_EQ(frame.height, 32);
            EXPECT_EQ(rgbat(frame, 15, 16), argb(cellcolours[i % 3])) << "frame " << i;
        }
    }
    // The 1 x 1000 frame is one pixel wide, centred.
    tvirtualiconanimated thin(false, 0);
    thin.setdata(animation(1, 1, 1000, 0));
    const ticon frame = frameicon(thin, 0);
    // Fitting 1000 rows into 32 would leave the width a fraction of a pixel; it is held at one,
    // and (32 - 1) / 2 = 15 gives the column. This is why the table's checks sample (15, 16).
    EXPECT_EQ(rgbat(frame, 15, 16), argb(cellcolours[0]));
    EXPECT_NE(rgbat(frame, 14, 16), argb(cellcolours[0]));
    EXPECT_NE(rgbat(frame, 16, 16), argb(cellcolours[0]));
}

TEST_F(ProgramIcon, ActivityAnimatesTheApplicationIconInEveryWindowUntilTwoSecondsAfterTheLast) {
    tvirtualform form;
    form.show();
    pg->animatedicon = std::make_unique<tvirtualiconanimated>(true, 0);
    tvirtualiconanimated& icon = *pg->animatedicon;
    icon.setdata(animation(2, 32, 32, 250));
    pg->applyiconanimation(); // slot 116 is on by default
    ASSERT_EQ(icon.mode, 1);
    const ticon frame0 = frameicon(icon, 0), frame1 = frameicon(icon, 1);
    auto shown = [&]() -> int {
        const plat::win::picture32& native = plat::win::headless::icon(*form.handle());
        EXPECT_EQ(native.pixels, applicationicon.pixels) << "the window follows the application icon";
        return applicationicon.pixels == frame0.pixels ? 0 : applicationicon.pixels == frame1.pixels ? 1 : -1;
    };

    advance(250);
    EXPECT_EQ(shown(), 0) << "frame 0 without activity";
    pg->showactivity();
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) { // 1 s, then another call
        advance(250);
        seen.push_back(shown());
    }
    pg->showactivity();
    // Counted from the first call, the second comes at 1 s, so its two seconds end at 3 s. The
    // twelfth tick falls exactly there and already shows frame 0 where frame 1 was due: the end
    // time itself no longer animates.
    for (int i = 0; i < 10; ++i) { // 2.5 s
        advance(250);
        seen.push_back(shown());
    }
    // Animating from the first call (starting at frame 0) until 2 s after the second, then
    // frame 0 again: the tenth tick is past the first call's 2 s.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0}));

    // Mode 0 shows frame 0 even during activity.
    getstorage()->setbool(116, 0);
    pg->applyiconanimation();
    pg->showactivity();
    // Two ticks are needed to tell the modes apart, as a running animation would also show frame 0
    // on the first and frame 1 only on the second.
    advance(250);
    advance(250);
    EXPECT_EQ(shown(), 0);

    // Under "/help" activity never starts the animation.
    getstorage()->setbool(116, 1);
    pg->applyiconanimation();
    // Lets the two seconds of the previous activity run out, so that it cannot animate the icon
    // during the check under the switch.
    advance(2500);
    activeswitch = "/help";
    pg->showactivity();
    advance(250);
    EXPECT_EQ(shown(), 0);
    pg->animatedicon.reset();
}

TEST_F(ProgramIcon, KeepAnimatingNeverShortens) {
    tvirtualiconanimated icon(false, 1);
    icon.keepanimating(5000 * msfixed);
    const int64_t until = icon.animateuntil;
    for (int64_t d : {int64_t(1000) * msfixed, int64_t(0), int64_t(-5)}) {
        icon.keepanimating(d);
        EXPECT_EQ(icon.animateuntil, until);
    }
    icon.keepanimating(6000 * msfixed);
    EXPECT_EQ(icon.animateuntil, until + 1000 * msfixed);
}

TEST_F(ProgramIcon, TheVolumeControlIsTheFirstMixerOnThePath) {
    const testsupport::scratchfolder folder;
    // With the scratch folder as the whole search path, mixers installed on the machine cannot
    // change the outcome.
    const testsupport::scopedenv onlyfolder("PATH", folder.path());
    struct row {
        const char* name;
        std::vector<const char*> installed;
        bool exists;
        const char* found;
    };
    // Files put by one row stay for the next: the first row needs the folder still empty, and the
    // last finds both mixers there.
    const row rows[] = {
        {"none installed: the last one, missing", {}, false, "alsamixergui"},
        {"only a later one", {"xfce4-mixer"}, true, "xfce4-mixer"},
        {"the first wins", {"xfce4-mixer", "pavucontrol"}, true, "pavucontrol"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        for (const char* name : r.installed) {
            folder.put(name, "#!/bin/sh\n");
            ::chmod(folder.n(name).c_str(), 0700);
        }
        // Emptied so that each row searches again instead of reusing the path found for the row
        // before.
        pg->volumecontrol.clear();
        EXPECT_EQ(pg->hasvolumecontrol(), r.exists);
        const std::string path = pg->volumecontrolpath();
        EXPECT_EQ(plat::sys::lastelement(path), r.found);
        if (r.exists) {
            EXPECT_EQ(plat::sys::nativepath(path), folder.n(r.found));
        }
    }
    pg->volumecontrol.clear();
}

// The count goes 2, 2, 1, 1: a tick without a shown form leaves the alert pending for a later tick
// rather than using it up.
TEST_F(ProgramIcon, AlertsCountDownOnlyWithAShownFrontForm) {
    talerts alerts;
    alerts.pendingalerts = 2;
    alerts.tick(nullptr);
    EXPECT_EQ(alerts.pendingalerts, 2) << "no front form";
    tvirtualform form;
    form.show();
    alerts.tick(nullptr);
    EXPECT_EQ(alerts.pendingalerts, 1);
    form.hide();
    alerts.tick(nullptr);
    EXPECT_EQ(alerts.pendingalerts, 1);
}

} // namespace
} // namespace tolvex
