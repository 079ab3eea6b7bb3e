// The file finder's, text to GIF's, the icon maker's and the countdown timer's windows on a test Xvfb server, read back
// through a second connection: their sizes, and the ringing timer's display flashing white and black while the window
// shakes.
#include <gtest/gtest.h>

#include "support/programrun.h"

#include "platform/win/x11session.h"

#include <X11/Xutil.h>

#include <chrono>
#include <set>
#include <thread>

namespace {

using namespace tolvex::programrun;

class ToolWindows : public programfixture {
protected:
    fs::path exe;
    x11session session;
    void SetUp() override {
        programfixture::SetUp();
        if (x11session::testdisplay().empty()) GTEST_SKIP() << "TOLVEX_TEST_DISPLAY is not set";
        std::string why;
        ASSERT_TRUE(session.start(why)) << why;
        exe = install("prog/tolvex");
        extraenv = {"DISPLAY=" + session.display, "TOLVEX_BACKEND=x11", "TOLVEX_SOUND=null"};
    }
    // The program's window of that size, waited for; 0 after the time-out.
    Window window(pid_t pid, int width, int height) {
        for (int waited = 0; waited < 60000; waited += 50) {
            for (const auto& [w, a] : windowsof(session.probe, pid))
                if (a.width == width && a.height == height) return w;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }
};

TEST_F(ToolWindows, TheFileFinderWindowIs820By500) {
    const pid_t pid = start(exe, {"/ffind"});
    ASSERT_GT(pid, 0);
    EXPECT_NE(window(pid, 820, 500), 0u);
    EXPECT_EQ(finish(pid, true), 0);
}

TEST_F(ToolWindows, TheTextToGifWindowIs550By450) {
    const pid_t pid = start(exe, {"/tgif"});
    ASSERT_GT(pid, 0);
    EXPECT_NE(window(pid, 550, 450), 0u);
    EXPECT_EQ(finish(pid, true), 0);
}

TEST_F(ToolWindows, TheIconMakerWindowIs680By480) {
    const pid_t pid = start(exe, {"/icons"});
    ASSERT_GT(pid, 0);
    EXPECT_NE(window(pid, 680, 480), 0u);
    EXPECT_EQ(finish(pid, true), 0);
}

TEST_F(ToolWindows, AClickOnTheDisplayAtZeroFlashesAndShakes) {
    const pid_t pid = start(exe, {"/ctimer"});
    ASSERT_GT(pid, 0);
    const Window w = window(pid, 550, 450);
    ASSERT_NE(w, 0u);
    Display* x = session.probe;
    auto pixel = [&]() -> long {
        XImage* image = XGetImage(x, w, 30, 400, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) return -1;
        const long value = long(XGetPixel(image, 0, 0) & 0xFFFFFF);
        XDestroyImage(image);
        return value;
    };
    // The display, well below the toolbar and clear of the text, once it is painted (an unpainted
    // window reads black). The bounds only end a broken run: a loaded machine takes its time.
    const auto painted = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pixel() <= 0 && std::chrono::steady_clock::now() < painted)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    click(x, w, 275, 300);
    std::set<unsigned long> colours;
    std::set<int> tops;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(colours.count(0xFFFFFF) && colours.count(0x000000) && tops.size() >= 2) &&
           std::chrono::steady_clock::now() < until) {
        if (const long value = pixel(); value >= 0) colours.insert(static_cast<unsigned long>(value));
        int rx = 0, ry = 0;
        Window child = 0;
        XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &rx, &ry, &child);
        tops.insert(ry);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(finish(pid, true), 0);
    EXPECT_TRUE(colours.count(0xFFFFFF)) << "no white background";
    EXPECT_TRUE(colours.count(0x000000)) << "no black background";
    EXPECT_EQ(tops.size(), 2u) << ::testing::PrintToString(tops);
    EXPECT_EQ(*tops.rbegin() - *tops.begin(), 5);
}

} // namespace
