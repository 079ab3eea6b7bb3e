// The program as it ships, started as a user starts it: the dial and the settings window on
// the test script's Xvfb at an injected time, the quarter chime rendered into a WAVE file, a
// machine without sound, and a switch that keeps the clock away.
#include "support/programrun.h"

#include "clock/controls/alarmbasic.h"
#include "core/containers/tdynamictext.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "imaging/loading/imageload.h"
#include "platform/gfx/bitmap.h"

#include "platform/win/x11session.h"
#include "support/soxstat.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

#include <cmath>
#include <cstdio>
#include <set>

namespace {

using namespace tolvex::programrun;

using spans = std::map<int, std::set<std::pair<int, int>>>; // row: [left, right) runs

// Joins touching runs so that two ways of cutting a row into rectangles compare equal.
spans joined(const spans& rows) {
    spans out;
    for (const auto& [y, runs] : rows) {
        std::vector<std::pair<int, int>> merged;
        for (const auto& r : runs)
            if (!merged.empty() && r.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, r.second);
            else
                merged.push_back(r);
        out[y] = {merged.begin(), merged.end()};
    }
    return out;
}

// Face n (from 0, in the dials list's order) as the program carries it in its clock data.
plat::bitmap packedface(const fs::path& program, int n) {
    std::string payload, error;
    size_t at = 0;
    EXPECT_TRUE(tolvex::tmisc::readpayloadfrom(packpart(program, at), payload, error)) << error;
    tolvex::tdynamictext data;
    EXPECT_TRUE(data.unpack("core", payload));
    plat::bitmap face;
    for (int i = 0; i < data.vars().count(); ++i)
        if (data.vars().nameat(i)[0] == 'F' && n-- == 0) {
            std::string picture = data.vars().valueat(i);
            EXPECT_TRUE(tolvex::getio()->unpack(picture, error)) << error;
            EXPECT_TRUE(tolvex::loadimage(&face, picture, error)) << error;
            break;
        }
    return face;
}

// A face's runs of pixels other than its outside colour, the top-left pixel's: the shape its
// dial window takes at 100 %.
spans facespans(const plat::bitmap& face) {
    spans rows;
    const plat::color key = face.pixel(0, 0);
    for (int y = 0; y < face.height(); ++y)
        for (int x0 = 0; x0 < face.width();) {
            if (face.pixel(x0, y) == key) {
                ++x0;
                continue;
            }
            int x1 = x0;
            while (x1 < face.width() && face.pixel(x1, y) != key)
                ++x1;
            rows[y].insert({x0, x1});
            x0 = x1;
        }
    return joined(rows);
}

// A window's bounding shape as the server holds it.
spans shapespans(Display* x, Window w) {
    spans rows;
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(x, w, ShapeBounding, &count, &ordering);
    for (int i = 0; i < count; ++i)
        for (int y = rects[i].y; y < rects[i].y + rects[i].height; ++y)
            rows[y].insert({rects[i].x, rects[i].x + rects[i].width});
    if (rects != nullptr) XFree(rects);
    return joined(rows);
}

// A ray (degrees anticlockwise from three o'clock) at least 25 degrees from the fixed hands'
// ranges and from every place the second hand and its tail took in the seconds since it showed
// 30 s; -1 when none is.
double clearangle(const std::vector<std::pair<double, double>>& hands, int seconds) {
    auto gap = [](double a, double b) {
        const double d = std::fmod(std::fabs(a - b), 360.0);
        return std::min(d, 360 - d);
    };
    auto within = [&](double angle, double from, double to) {
        return gap(angle, from) < 25 || gap(angle, to) < 25 ||
               (std::fmod(angle - from + 720, 360.0) <= std::fmod(to - from + 720, 360.0));
    };
    // At 30 s the hand points down (270 degrees) and moves clockwise, 6 degrees a second.
    if (6 * seconds >= 300) return -1;
    const double first = 270 - 6.0 * seconds;
    // From the face's first probe at 200 degrees downwards.
    for (int step = 0; step < 72; ++step) {
        const double angle = std::fmod(200 - 5 * step + 360, 360.0);
        bool clear = !within(angle, first, 270) && !within(angle, first + 180, 450);
        for (const auto& [from, to] : hands)
            clear = clear && !within(angle, from, to);
        if (clear) return angle;
    }
    return -1;
}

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
    void soundsfromminute(const std::string& from, int minute, int after, const fs::path& wav);
    // Waits for the program's dial window, 300 pixels square in the given shape, and its
    // settings window.
    static bool shown(Display* x, pid_t pid, const spans& shape, Window& dial, Window& settings) {
        return waitfor(
            [&] {
                dial = settings = 0;
                for (const auto& [w, a] : windowsof(x, pid)) {
                    if (a.width == 300 && a.height == 300 && shapespans(x, w) == shape) dial = w;
                    if (a.width == 580 && a.height == 640) settings = w;
                }
                return dial != 0 && settings != 0;
            },
            60000);
    }
};

TEST_F(ClockProgram, WithoutASoundDeviceItRunsSilentWithOneNotice) {
    writeall(root / "alsa.conf", "");
    extraenv = {"ALSA_CONFIG_PATH=" + (root / "alsa.conf").string()};
    const fs::path messages = root / "stderr.txt";
    const pid_t pid = start(exe, {"/nomenu"}, messages);
    ASSERT_GT(pid, 0);
    // The notice comes once the sound device is first looked for, during the start.
    EXPECT_TRUE(waitfor([&] { return !readall(messages).empty(); }, 30000));
    ASSERT_EQ(finish(pid, true), 0);
    EXPECT_EQ(readall(messages), "tolvex: no sound output device; sound is off\n");
    EXPECT_EQ(values()["dial"], "1");
}

// The settings of a WAVE file: its data chunk's offset and byte rate.
bool wavelayout(const std::string& wav, size_t& dataat, uint32_t& byterate) {
    if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0) return false;
    byterate = uint8_t(wav[28]) | uint8_t(wav[29]) << 8 | uint8_t(wav[30]) << 16 | uint32_t(uint8_t(wav[31])) << 24;
    const size_t data = wav.find("data", 12);
    if (data == std::string::npos) return false;
    dataat = data + 8;
    return byterate > 0;
}

// sox's statistics of the part of the file from the second for the length in seconds.

// Runs the program from hh:mm:ss of 17 December 2026 until its clock shows the given minute and
// the seconds after it, its MIDI rendered into the WAVE file, and checks the rendering: silent
// until the minute begins, sounding for the four seconds after it.
void ClockProgram::soundsfromminute(const std::string& from, int minute, int after, const fs::path& wav) {
    extraenv = {"TOLVEX_TIME=2026-12-17 " + from, "TOLVEX_SOUND=wav:" + wav.string()};
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = start(exe, {"/nomenu"});
    ASSERT_GT(pid, 0);
    // The file is written beside the WAVE under a temporary name and grows past its header with
    // the first message to the synthesiser.
    const std::string partial = wav.filename().string() + ".tmp";
    auto sounding = [&] {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(wav.parent_path(), ec))
            if (entry.path().filename().string().rfind(partial, 0) == 0 && entry.file_size(ec) > 44) return true;
        return false;
    };
    EXPECT_TRUE(waitfor(sounding, 60000)) << "nothing sent to the synthesiser";
    // Closing silences what sounds: the program runs on until its clock, which started at
    // `from` when it did, shows the seconds after the minute.
    const int fromseconds = std::stoi(from.substr(3, 2)) * 60 + std::stoi(from.substr(6, 2));
    std::this_thread::sleep_until(started + std::chrono::seconds(minute * 60 + after - fromseconds));
    ASSERT_EQ(finish(pid, true), 0);
    const std::string opened = values()["soundopened"];
    ASSERT_EQ(opened.size(), 23u) << opened;
    ASSERT_EQ(opened.substr(0, 14), "2026-12-17 " + from.substr(0, 3));
    const double openedat = std::stoi(opened.substr(14, 2)) * 60 + std::stod(opened.substr(17));
    const double at = minute * 60 - openedat; // seconds into the file
    ASSERT_GT(at, 0.5);
    const std::string bytes = readall(wav);
    size_t dataat = 0;
    uint32_t byterate = 0;
    ASSERT_TRUE(wavelayout(bytes, dataat, byterate));
    ASSERT_GT(double(bytes.size() - dataat) / byterate, at + 4);
    EXPECT_LE(tolvex::measure(wav.string(), 0, at - 0.05).maximum, 0.001);
    // A chime rings for about four seconds; a loaded machine may start it a second or two late.
    EXPECT_GE(tolvex::measure(wav.string(), at, 4).rms, 0.003);
}

TEST_F(ClockProgram, TheQuarterChimesThroughTheSynthesiserAtAQuarterPast) {
    // Time enough before the quarter for a start on a loaded machine, under the sanitizers; until
    // 12:15:05 on the program's clock, when the chime has rung.
    soundsfromminute("12:14:56", 15, 5, root / "chime.wav");
}

// Alarm 1 set for 09:18 in the settings file, and a home folder without a sound file: at the
// alarm the clock's default chime rings through the synthesiser.
TEST_F(ClockProgram, AnAlarmOverAnEmptyHomeFolderRingsTheDefaultChime) {
    // The settings file as the store writes it: its signature, then name and value records.
    auto le = [](uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += char(v >> (8 * i) & 0xFF);
        return out;
    };
    const std::string name = std::string(1, char(tolvex::tvirtualstorage::typeint)) + le(515, 4);
    const std::string value = std::to_string(tolvex::talarmvalue{1, 9, 18, 0}.pack());
    writeall(settingsfolder() / "tolvex.SCHEME",
             "STORAGE" + le(uint32_t(name.size()), 2) + le(uint32_t(value.size()), 4) + name + value);
    // The alarm's check runs twice a second and its player restarts over a few ticks; until
    // 09:18:08 on the program's clock.
    soundsfromminute("09:17:56", 18, 8, root / "alarm.wav");
}

TEST_F(ClockProgram, TheDialShowsItsShapeAndHandsOnTheXServer) {
    if (x11session::testdisplay().empty()) GTEST_SKIP() << "TOLVEX_TEST_DISPLAY is not set";
    x11session session;
    std::string why;
    ASSERT_TRUE(session.start(why)) << why;
    Display* x = session.probe;
    const Window rootwindow = DefaultRootWindow(x);
    // A root colour the face does not use.
    const unsigned long rootcolour = 0x2E8B57;
    XSetWindowBackground(x, rootwindow, rootcolour);
    XClearWindow(x, rootwindow);
    XSync(x, False);

    extraenv = {"TOLVEX_TIME=2026-12-17 10:08:30", "DISPLAY=" + session.display, "TOLVEX_BACKEND=x11"};
    const pid_t pid = start(exe, {"/nomenu"});
    ASSERT_GT(pid, 0);
    const auto started = std::chrono::steady_clock::now();

    const plat::bitmap face = packedface(exe, 0);
    ASSERT_EQ(face.width(), 300);
    const spans expected = facespans(face);
    Window dial = 0, settings = 0;
    ASSERT_TRUE(shown(x, pid, expected, dial, settings))
        << "no dial of the default face's shape and no settings window";

    // The settings window is centred in the work area (the whole screen without a window manager).
    int sx = 0, sy = 0;
    Window child = 0;
    XTranslateCoordinates(x, settings, rootwindow, 0, 0, &sx, &sy, &child);
    EXPECT_EQ(sx, (DisplayWidth(x, DefaultScreen(x)) - 580) / 2);
    EXPECT_EQ(sy, (DisplayHeight(x, DefaultScreen(x)) - 640) / 2);

    // The hands at 10:08:30 (hour 146 degrees, minute 39), on the screen as the root shows it.
    int dx = 0, dy = 0;
    XTranslateCoordinates(x, dial, rootwindow, 0, 0, &dx, &dy, &child);
    auto screenpixel = [&](int px, int py) {
        XImage* image = XGetImage(x, rootwindow, px, py, 1, 1, AllPlanes, ZPixmap);
        const unsigned long value = image != nullptr ? XGetPixel(image, 0, 0) : 0;
        if (image != nullptr) XDestroyImage(image);
        return value;
    };
    auto onray = [&](double degrees, double percent) {
        const double t = degrees * M_PI / 180, r = 150 * percent / 100;
        return std::pair<int, int>{150 + int(r * std::cos(t)), 150 - int(r * std::sin(t))};
    };
    auto dark = [](unsigned long p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 300; };
    // A window not yet painted shows dark too: wait for the hand and for the face beside it.
    auto seconds = [&] {
        return int(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count());
    };
    const bool painted = waitfor(
        [&] {
            const auto [hx, hy] = onray(146, 30);
            const auto [fx, fy] = onray(clearangle({{146, 146}, {0, 90}}, seconds() + 2), 40);
            return dark(screenpixel(dx + hx, dy + hy)) && !dark(screenpixel(dx + fx, dy + fy));
        },
        20000);
    EXPECT_TRUE(painted) << "no hour hand on its ray";
    for (double percent : {20.0, 40.0}) {
        const auto [hx, hy] = onray(146, percent);
        EXPECT_TRUE(dark(screenpixel(dx + hx, dy + hy))) << "hour hand at " << percent;
    }
    // The minute hand has moved on while the program started: its angle at the program's
    // present time, 10:08:30 and the seconds since the start.
    const int elapsed = seconds();
    const int minute = 8 + (30 + elapsed) / 60, second = (30 + elapsed) % 60;
    const double minuteangle = (3600 - minute * 60 - second) * 360 / 3600 + 90;
    for (double percent : {30.0, 50.0, 70.0}) {
        const auto [mx, my] = onray(minuteangle, percent);
        EXPECT_TRUE(dark(screenpixel(dx + mx, dy + my))) << "minute hand at " << percent;
    }
    // Away from the hands the face shows, and outside its shape the root. The program's clock
    // started at 10:08:30 somewhere between the program's start and now, so its second hand
    // (and its tail, opposite) lies within the sweep since then: the probe keeps clear of it.
    const int swept = seconds() + 2;
    const double probe = clearangle({{146, 146}, {minuteangle - 1, 39}}, swept);
    ASSERT_GE(probe, 0) << "no ray clear of the hands after " << swept << " s";
    const auto [fx, fy] = onray(probe, 40);
    EXPECT_FALSE(dark(screenpixel(dx + fx, dy + fy))) << "face at " << probe << " degrees";
    EXPECT_EQ(screenpixel(dx + 2, dy + 2) & 0xFFFFFF, rootcolour);

    ASSERT_EQ(finish(pid, true), 0);
    EXPECT_EQ(values()["dial"], "1");
    EXPECT_GE(std::stoi(values()["dialpaints"]), 1);
}

TEST_F(ClockProgram, PickingAFaceReshapesTheDialAndSizeFiftyHalvesIt) {
    if (x11session::testdisplay().empty()) GTEST_SKIP() << "TOLVEX_TEST_DISPLAY is not set";
    x11session session;
    std::string why;
    ASSERT_TRUE(session.start(why)) << why;
    Display* x = session.probe;
    // The default face is round; the third in the dials list, Minimal, a rounded square.
    const plat::bitmap picked = packedface(exe, 2);
    const spans round = facespans(packedface(exe, 0)), square = facespans(picked);
    ASSERT_EQ(picked.width(), 300);
    ASSERT_NE(round, square);

    extraenv = {"DISPLAY=" + session.display, "TOLVEX_BACKEND=x11"};
    const pid_t pid = start(exe, {"/nomenu"});
    ASSERT_GT(pid, 0);
    Window dial = 0, settings = 0;
    ASSERT_TRUE(shown(x, pid, round, dial, settings)) << "no dial of the default face's shape and no settings window";

    // Where the settings window's dial tab shows them: the dials list's third row, and the
    // size bar's track at its start, left of the thumb.
    const int facerowx = 60, facerowy = 211, sizetrackx = 40, sizetracky = 590;
    // The window takes clicks as soon as it shows; until the program has finished starting
    // they change nothing, so the pick is repeated until the dial takes the new shape.
    bool reshaped = false;
    for (int attempt = 0; attempt < 15 && !reshaped; ++attempt) {
        click(x, settings, facerowx, facerowy);
        reshaped = waitfor([&] { return shapespans(x, dial) == square; }, 2000);
    }
    ASSERT_TRUE(reshaped) << "picking the third face did not give the dial its rounded square shape";
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(x, dial, &a));
    EXPECT_EQ(a.width, 300);
    EXPECT_EQ(a.height, 300);

    // Each click on the track moves the size a page, 10 %, down: from 100 % to 50 %.
    for (int i = 0; i < 5; ++i) {
        click(x, settings, sizetrackx, sizetracky);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    const bool halved =
        waitfor([&] { return XGetWindowAttributes(x, dial, &a) && a.width == 150 && a.height == 150; }, 10000);
    ASSERT_TRUE(halved) << "the dial is " << a.width << "x" << a.height;
    // Its shape is the picked face's halved: each row one run, its ends those of the face's
    // row at twice the height, halved, give or take the scaling's rounding.
    const spans half = shapespans(x, dial);
    ASSERT_EQ(half.size(), 150u);
    for (const auto& [y, runs] : half) {
        SCOPED_TRACE(y);
        ASSERT_EQ(runs.size(), 1u);
        const auto [left, right] = *runs.begin();
        const auto [faceleft, faceright] = *square.at(2 * y).begin();
        EXPECT_NEAR(left, faceleft / 2, 2);
        EXPECT_NEAR(right, faceright / 2, 2);
    }

    ASSERT_EQ(finish(pid, true), 0);
}

} // namespace
