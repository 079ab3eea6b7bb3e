// The program as it ships, started as a user starts it: the dial and the settings window on
// the test script's Xvfb at an injected time, the quarter chime rendered into a WAVE file, a
// machine without sound, and a switch that keeps the clock away.
#include "support/programrun.h"

#include "core/containers/tdynamictext.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "imaging/loading/imageload.h"
#include "platform/gfx/bitmap.h"
#include "shell/services/shellservices.h"

#include "platform/win/x11session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cmath>
#include <cstdio>
#include <set>

namespace {

using namespace tolvex::programrun;

class ClockProgram : public programfixture {
protected:
    fs::path exe;
    void SetUp() override {
        programfixture::SetUp();
        exe = install("prog/tolvex");
        // A marked launcher, so that the first run starts the clock rather than the launcher.
        currentmarker("tolvex");
    }
    // Waits until the condition holds, polling; false after the time-out.
    static bool waitfor(const std::function<bool()>& condition, int ms) {
        for (int waited = 0; waited < ms; waited += 50) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return condition();
    }
};

TEST_F(ClockProgram, WithoutASoundDeviceItRunsSilentWithOneNotice) {
    writeall(root / "alsa.conf", "");
    extraenv = {"ALSA_CONFIG_PATH=" + (root / "alsa.conf").string()};
    const fs::path messages = root / "stderr.txt";
    const pid_t pid = start(exe, {"/nomenu"}, messages);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_EQ(finish(pid, true), 0);
    EXPECT_EQ(readall(messages), "tolvex: no sound output device; sound is off\n");
    EXPECT_EQ(values()["dial"], "1");
}

} // namespace
