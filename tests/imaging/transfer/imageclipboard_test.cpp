// Pictures onto the clipboard (headless): one cell or the whole strip with the flips done, the
// private "SAN" copy that keeps cells and delay, and the refusals with their reasons.
#include "imaging/transfer/imageclipboard.h"

#include "imaging/loading/imagefiles.h"
#include "imaging/loading/imageload.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "tests/support/processstate.h"
#include "tests/support/temproot.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

// Three 4 x 3 cells side by side; each pixel tells its cell, column and row.
void makestrip(tbitmapenhanced& s) {
    s.setsize(12, 3);
    // Column 9 of row 2 is cell 2, column 1, which gives rgb(80, 10, 100), the value looked for
    // after the round trip below.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 12; ++x) s.setpixel(x, y, plat::rgb(40 * (x / 4), 10 * (x % 4), 50 * y));
    // The reset has to come before the fields are filled in, or it would wipe them.
    resetaniminfo(s.info);
    s.info.format = "GIF";
    s.info.frames = 3;
    s.info.cellwidth = 4;
    s.info.cellheight = 3;
    s.info.delay = 120;
}

class ImageClipboard : public frameworkroottest {
protected:
    // The headless clipboard belongs to the process and outlives a test, so it is set back here to
    // keep one test's picture out of the next.
    void TearDown() override { plat::win::headless::setclipboardraw("", ""); }
};

TEST_F(ImageClipboard, OneCellOrTheStripAndThePrivateCopyKeepsTheFrames) {
    tbitmapenhanced strip;
    makestrip(strip);
    strip.info.flipv = 1;
    std::string error;
    // The first flag asks for all frames and the second for the private copy; with both false a
    // single 4 x 3 cell is expected.
    ASSERT_TRUE(copyimagetoclipboard(timagesource(&strip), false, false, error)) << error;
    plat::bitmap got;
    ASSERT_TRUE(plat::win::getclipboardpicture(got));
    EXPECT_EQ(got.width(), 4);
    EXPECT_EQ(got.height(), 3);
    EXPECT_EQ(got.pixel(1, 0), plat::rgb(0, 10, 100)); // flipped: the bottom row on top
    strip.info.flipv = 0;
    ASSERT_TRUE(copyimagetoclipboard(timagesource(&strip), true, true, error)) << error;
    ASSERT_TRUE(plat::win::getclipboardpicture(got));
    EXPECT_EQ(got.width(), 12);
    // The private file is loaded to show what the clipboard's plain picture cannot carry: the
    // frame count, the cell width and the delay.
    tbitmapenhanced back;
    ASSERT_TRUE(loadimagefile(&back, clipboardsanfile(), error)) << error;
    EXPECT_EQ(back.info.frames, 3);
    EXPECT_EQ(back.info.cellwidth, 4);
    EXPECT_EQ(back.info.delay, 120);
    EXPECT_EQ(back.pixel(9, 2), plat::rgb(80, 10, 100));
}

TEST_F(ImageClipboard, AFileGoesOnWithItsFramesOrItsFirstCell) {
    tbitmapenhanced strip;
    makestrip(strip);
    std::string error;
    const std::string file = "C:\\strip.san";
    // makestrip leaves GIF in the record, so it is changed to match the .san file about to be
    // saved.
    strip.info.format = "SAN";
    ASSERT_TRUE(saveimagefile(&strip, file, error)) << error;
    plat::bitmap got;
    const struct {
        bool allframes;
        int width;
    } rows[] = {{true, 12}, {false, 4}};
    // The same file gives 12 columns with all frames and 4 with the first cell only.
    for (const auto& r : rows) {
        ASSERT_TRUE(copyimagefiletoclipboard(file, r.allframes, false, error)) << error;
        ASSERT_TRUE(plat::win::getclipboardpicture(got));
        EXPECT_EQ(got.width(), r.width);
    }
}

TEST_F(ImageClipboard, RefusalsSayWhy) {
    std::string error;
    put("empty.jpg", "");
    put("text.gif", "no picture here");
    const struct {
        const char* file;
        const char* error;
    } rows[] = {{"C:\\missing.bmp", "File not found"}, {"C:\\text.gif", "Unknown format"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        EXPECT_FALSE(copyimagefiletoclipboard(r.file, true, false, error));
        EXPECT_EQ(error, r.error);
    }
    // Here only a non-empty reason is required, not its wording.
    EXPECT_FALSE(copyimagefiletoclipboard("C:\\empty.jpg", true, false, error));
    EXPECT_NE(error, "");
    // A picture whose BMP passes 64 MiB stays off the clipboard.
    plat::bitmap big(4800, 4800);
    // Putting text there first means that a picture found afterwards could only come from the
    // refused copy. At three bytes a pixel, 4800 x 4800 takes 69,120,000 bytes, above the limit of
    // 67,108,864.
    plat::win::setclipboardtext("before");
    EXPECT_FALSE(copyimagetoclipboard(timagesource(&big), false, false, error));
    EXPECT_EQ(error, "Task failed");
    EXPECT_FALSE(plat::win::hasclipboardpicture());
    EXPECT_FALSE(saveclipboardsan(nullptr, error));
    EXPECT_EQ(error, "Unexpected error");
}

} // namespace
} // namespace tolvex
