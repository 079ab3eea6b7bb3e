// The image viewer's copies on the test script's Xvfb: "copy" of a one-frame GIF and "copy
// snapshot" in the turned centre view reach the CLIPBOARD, where another client (xclip) takes a
// PNG that ImageMagick reads back with the file's pixels, and with the area's for the snapshot.
#include "tools/imageviewer/browserbasic.h"

#include "imaging/pixels/virtualbitmapanimated.h"
#include "platform/gfx/canvas.h"
#include "tests/support/childprocess.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/nav/virtualnav.h"

#include <gtest/gtest.h>

#include "tests/platform/win/x11session.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>

namespace tolvex {
namespace {

class X11BrowserBasic : public testing::pagetest {
protected:
    testsupport::temporaryroot root;
    tvirtualbrowserbasic* page = nullptr;
    x11session session;

    void SetUp() override {
        pagetest::SetUp();
        if (x11session::testdisplay().empty()) GTEST_SKIP() << "TOLVEX_TEST_DISPLAY is not set";
        // A 5 x 3 GIF of one colour with one odd pixel, made by ImageMagick.
        ASSERT_TRUE(root.run("mkdir -p pics && /usr/bin/convert -size 5x3 xc:'#102030' -fill '#c08040' "
                             "-draw 'point 4,2' pics/a.gif"));
        form->addcontrol(nullptr, "pages", "", 3);
        page = tvirtualbrowserbasic::create(form.get(), "", "", 500);
        ASSERT_NE(page, nullptr);
        store->settext(500, "folder: C:\\pics\\\r\n");
        page->settingsnotify(2);
        page->nav->setitemindex(page->nav->firstfile);
        ASSERT_NE(page->currentfile(), "");
        // The window stays unshown: only the clipboard goes through the server.
        std::string why;
        ASSERT_TRUE(session.start(why)) << why;
    }
    void TearDown() override {
        session.stop();
        pagetest::TearDown();
    }
    bool until(const std::function<bool()>& cond, int ms = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!cond()) {
            if (std::chrono::steady_clock::now() > end) return false;
            plat::win::waitevents(10);
        }
        return true;
    }
    // Width, height and the named pixels of the clipboard's PNG as ImageMagick reads them.
    std::string clipboardpng(const std::string& pixels) {
        const std::string png = root.n("clip.png"), info = root.n("info.txt");
        int status = 0;
        {
            childprocess xclip(
                {"/usr/bin/xclip", "-display", session.display, "-selection", "clipboard", "-t", "image/png", "-o"},
                png);
            if (!until([&] { return xclip.exited(status); })) return "xclip did not end";
        }
        {
            childprocess id({"/usr/bin/convert", png, "-format", "%w %h" + pixels, "info:"}, info);
            if (!until([&] { return id.exited(status); }, 20000)) return "convert did not end";
        }
        std::ifstream in(info);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(X11BrowserBasic, ClipboardTakesTheFileAndTheSnapshot) {
    page->copycurrent();
    EXPECT_EQ(clipboardpng(" %[pixel:p{0,0}] %[pixel:p{4,2}]"), "5 3 srgb(16,32,48) srgb(192,128,64)");

    // The snapshot: the turned centre view of a 40 x 30 area, painted once.
    page->setview(viewcentre);
    page->setadjustment(adjustrotateright);
    page->imagearea->setbounds(0, 0, 40 + 2 * page->imagearea->border, 30 + 2 * page->imagearea->border);
    plat::bitmap screen(40, 30);
    plat::canvas canvas(screen);
    page->snapshotrequested = 1;
    page->paintimage(page->imagearea, canvas);
    EXPECT_EQ(page->snapshotrequested, 0);
    // Centred in the 30 x 40 target at (12, 18), then turned right: the picture's top-left
    // pixel lands at (21, 12) and its odd one, (4, 2), at (19, 16).
    const plat::color corner = screen.pixel(21, 12), odd = screen.pixel(19, 16);
    auto srgb = [](plat::color c) {
        return "srgb(" + std::to_string(plat::getr(c)) + "," + std::to_string(plat::getg(c)) + "," +
               std::to_string(plat::getb(c)) + ")";
    };
    EXPECT_EQ(corner, plat::rgb(0x10, 0x20, 0x30));
    EXPECT_EQ(odd, plat::rgb(0xc0, 0x80, 0x40));
    EXPECT_EQ(clipboardpng(" %[pixel:p{21,12}] %[pixel:p{19,16}] %[pixel:p{0,0}]"),
              "40 30 " + srgb(corner) + " " + srgb(odd) + " " + srgb(screen.pixel(0, 0)));
}

} // namespace
} // namespace tolvex
