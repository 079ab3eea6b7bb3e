// The animated program icon on a real X server: each frame it shows reaches the windows as
// their _NET_WM_ICON.
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "core/timers/timerservice.h"
#include "support/processstate.h"
#include "tests/shell/services/iconframes.h"
#include "toolkit/forms/formclass.h"
#include "toolkit/forms/virtualform.h"
#include "platform/win/win.h"

// GoogleTest before Xlib: the X headers define macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "tests/platform/win/x11session.h"

#include <X11/Xatom.h>

#include <chrono>

namespace tolvex {
namespace {

// _NET_WM_ICON as the probe reads it: width, height, then the pixels.
std::vector<uint32_t> servericon(Display* x, Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* value = nullptr;
    std::vector<uint32_t> out;
    if (XGetWindowProperty(x, w, XInternAtom(x, "_NET_WM_ICON", False), 0, 1 << 20, False, XA_CARDINAL, &type,
                           &format, &n, &after, &value) == Success &&
        value != nullptr && format == 32) {
        const long* longs = reinterpret_cast<const long*>(value);
        out.assign(longs, longs + n); // the server keeps 32 bits of each
    }
    if (value != nullptr) XFree(value);
    return out;
}

std::vector<uint32_t> asproperty(const ticon& icon) {
    std::vector<uint32_t> v{uint32_t(icon.width), uint32_t(icon.height)};
    v.insert(v.end(), icon.pixels.begin(), icon.pixels.end());
    return v;
}

class X11ProgramIcon : public frameworktest {
protected:
    void SetUp() override {
        if (x11session::testdisplay().empty()) GTEST_SKIP() << "TOLVEX_TEST_DISPLAY is not set";
        std::string why;
        ASSERT_TRUE(session.start(why)) << why;
        registervirtualformclass();
        trootobject::createinslot<tmt>(&timersslot, tmt::ticks::manual);
        saved = applicationicon;
    }
    void TearDown() override {
        form.reset();
        applicationicon = saved;
        session.stop();
    }
    x11session session;
    std::unique_ptr<tvirtualform> form;
    ticon saved;
};

TEST_F(X11ProgramIcon, TheServerShowsFrameZeroThenFrameOneWhileAnimating) {
    form = std::make_unique<tvirtualform>();
    form->setbounds({40, 40, 240, 200});
    form->show();
    ASSERT_TRUE(form->handleallocated());
    tpg* pg = getpg();
    pg->animatedicon = std::make_unique<tvirtualiconanimated>(true, 1);
    tvirtualiconanimated& icon = *pg->animatedicon;
    icon.setdata(testing::animation(2, 32, 32, 100));
    ASSERT_EQ(icon.frames.size(), 2u);
    ticon frames[2];
    std::string error;
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(frames[i].loadfromdata(icon.frames[size_t(i)], error));
    ASSERT_NE(frames[0].pixels, frames[1].pixels);
    const Window w = form->handle()->nativeid();

    // Bounded polling: the program's connection sends its requests when its loop runs.
    auto shows = [&](const ticon& frame) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            plat::win::waitevents(10);
            if (servericon(session.probe, w) == asproperty(frame)) return true;
        }
        return false;
    };
    icon.tick(nullptr);
    EXPECT_TRUE(shows(frames[0]));

    icon.keepanimating(60000 * msfixed);
    icon.tick(nullptr); // the animation starts at frame 0
    icon.tick(nullptr);
    EXPECT_TRUE(shows(frames[1]));
    pg->animatedicon.reset();
}

} // namespace
} // namespace tolvex
