// The clipboard grabber on the headless back end inside a temporary root, with the clipboard set
// as another program would: a picture becomes one file and leaves the clipboard, nothing happens
// with capture off or text only, a failed save is reported once and keeps the picture, the
// names of two captures in one millisecond differ, and the extension comes from the format entry.
#include "tools/clipboardgrabber/clipboardgrabber.h"

#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imagefiles.h"
#include "platform/sys/paths.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/pages/virtualpages.h"
#include "toolkit/text/virtualdroplist.h"
#include "tools/imagetools/imageformatlist.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tolvex {
namespace {

namespace fs = std::filesystem;

plat::bitmap sample() {
    plat::bitmap b(37, 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            b.setpixel(x, y, plat::rgb(x * 7, y * 11, (x * y) & 255));
    return b;
}

class ClipboardGrabber : public testing::pagetest {
protected:
    testsupport::temporaryroot root;
    tclipboardgrabber* page = nullptr;
    int waited = 0;

    void SetUp() override {
        pagetest::SetUp();
        auto* pages = dynamic_cast<tvirtualpages*>(form->addcontrol(nullptr, "pages", "", 3));
        page = tclipboardgrabber::create(form.get(), 500);
        ASSERT_NE(page, nullptr);
        int slot = -1;
        pages->addpage("Grabber", "", slot, page, tvirtualpages::kindpage, "");
        // No shaking and no pop-up: both only pause.
        store->setbool(500 + tclipboardgrabber::slotshake, 0);
        store->setbool(500 + tclipboardgrabber::slotshow, 0);
        store->broadcast();
        ASSERT_TRUE(page->capturetick->checked());
        page->wait = [this](int ms) { waited += ms; };
    }
    void TearDown() override {
        form.reset();
        plat::win::headless::setclipboardraw("", "");
        pagetest::TearDown();
    }
    std::vector<fs::path> grabbed() {
        std::vector<fs::path> out;
        const std::string folder = plat::sys::nativepath(tmisc::userfolder());
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (e.path().filename().string().rfind("Grabbed__", 0) == 0) out.push_back(e.path());
        return out;
    }
};

TEST_F(ClipboardGrabber, APictureBecomesOneFileWithItsPixelsAndLeavesTheClipboard) {
    const plat::bitmap picture = sample();
    ASSERT_TRUE(plat::win::setclipboardpicture(picture));
    page->tick();
    const auto files = grabbed();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".bmp");
    EXPECT_FALSE(plat::win::hasclipboardpicture());
    tbitmapenhanced back;
    std::string error;
    ASSERT_TRUE(loadimagefile(&back, plat::sys::systempath(files[0].string()), error)) << error;
    ASSERT_EQ(back.width(), 37);
    ASSERT_EQ(back.height(), 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            ASSERT_EQ(back.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
            ASSERT_EQ(page->previewbitmap->pixel(x, y), picture.pixel(x, y)) << x << "," << y;
        }
    // Nothing more comes of later ticks.
    page->tick();
    page->tick();
    EXPECT_EQ(grabbed().size(), 1u);
}

TEST_F(ClipboardGrabber, WithCaptureOffOrOnlyTextNothingIsTaken) {
    plat::win::headless::setclipboardraw("text", "words");
    page->tick();
    std::string text;
    EXPECT_TRUE(plat::win::getclipboardtext(text));
    EXPECT_EQ(text, "words");
    page->capturetick->setchecked(false);
    ASSERT_TRUE(plat::win::setclipboardpicture(sample()));
    page->tick();
    EXPECT_TRUE(plat::win::hasclipboardpicture());
    EXPECT_TRUE(grabbed().empty());
}

TEST_F(ClipboardGrabber, AFailedCaptureIsReportedOnceAndKeepsThePicture) {
    using namespace tolvex::testing;
    const struct {
        const char* why;
        std::function<void()> prepare;
        const char* error;
    } rows[] = {
        // A format that cannot be written: the save's own error, and no file.
        {"unwritable format", [&] { page->extension = "emf"; }, nullptr},
        // image/png that does not decode.
        {"bad data", [] { plat::win::headless::setclipboardraw("image/png", "\x89PNG not really"); },
         "Unknown format"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.why);
        ASSERT_TRUE(plat::win::setclipboardpicture(sample()));
        r.prepare();
        std::vector<messagerecord> seen;
        answering({acknowledge(seen)}, [&] { return page->tick(), true; });
        ASSERT_EQ(seen.size(), 1u);
        if (r.error != nullptr) {
            EXPECT_EQ(seen[0].text, r.error);
        }
        EXPECT_FALSE(seen[0].text.empty());
        EXPECT_TRUE(plat::win::hasclipboardpicture());
        EXPECT_TRUE(grabbed().empty());
        // The clipboard did not change: no second report.
        seen.clear();
        page->tick();
        page->tick();
        EXPECT_TRUE(seen.empty());
        page->extension = "bmp";
    }
}

TEST_F(ClipboardGrabber, TwoPicturesInOneMillisecondGetTwoNames) {
    // A clock that stands still until the grabber waits.
    int ms = 42;
    page->timestamp = [&] { return "2026y-12m-17d____19h-05m-09s__" + std::string(ms < 100 ? "0" : "") + std::to_string(ms) + "ms"; };
    page->wait = [&](int pause) {
        EXPECT_GE(pause, 50);
        EXPECT_LT(pause, 150);
        ms += pause;
    };
    for (int n = 0; n < 2; ++n) {
        ASSERT_TRUE(plat::win::setclipboardpicture(sample()));
        page->tick();
    }
    auto files = grabbed();
    ASSERT_EQ(files.size(), 2u);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files[0].filename(), "Grabbed__2026y-12m-17d____19h-05m-09s__042ms.bmp");
    EXPECT_NE(files[1].filename(), files[0].filename());
    // With every name taken the capture fails and overwrites nothing.
    page->wait = [](int) {};
    std::string name;
    ms = 42;
    EXPECT_FALSE(page->newfilename(name));
    EXPECT_TRUE(name.empty());
}

TEST_F(ClipboardGrabber, TheExtensionComesFromTheChosenFormatEntry) {
    const struct {
        const char* entry;
        const char* extension;
    } rows[] = {{"Graphics Interchange Format (*.gif)", "gif"},
                {"", "bmp"},
                {"Plain (jpg", "jpg"},
                {"name.ppm", "ppm"},
                {"Odd ()", "bmp"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.entry);
        EXPECT_EQ(entryextension(r.entry), r.extension);
    }
    // Every writable type is an entry; the chosen one sets the page's extension.
    const std::string items = writableformatitems();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0], '\x01');
    EXPECT_NE(items.find("(*.gif)"), std::string::npos);
    const int gif = [&] {
        for (int i = 0; i < page->formatlist->count(); ++i)
            if (page->formatlist->choices[size_t(i)].find("(*.gif)") != std::string::npos) return i;
        return -1;
    }();
    ASSERT_GE(gif, 0);
    page->formatlist->setitemindex(gif);
    page->settingsnotify(3);
    EXPECT_EQ(page->extension, "gif");
    ASSERT_TRUE(plat::win::setclipboardpicture(sample()));
    page->tick();
    const auto files = grabbed();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".gif");
}

} // namespace
} // namespace tolvex
