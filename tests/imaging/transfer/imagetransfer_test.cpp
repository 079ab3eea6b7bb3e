/*
 * Checks how pictures pass between plain, enhanced, virtual and animated bitmaps and the
 * clipboard, and what becomes of the animation record on the way. Other tests cover the helpers
 * that cut, blink or key a strip, and movies, which load as a still with the movie attached and
 * can be laid out as a strip. Many sources code cell, column and row into their pixels, so a wrong
 * cell or a missed flip shows up as a wrong colour. The clipboard is shared by the tests, and some
 * of them need it to hold no picture.
 */
#include "imaging/transfer/imagetransfer.h"

#include "core/services/objectex.h"
#include "core/services/shellservices.h"
#include "imaging/formats/virtualmoviebasic.h"
#include "imaging/loading/imagefiles.h"
#include "imaging/loading/imageload.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/virtualbitmap.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "platform/win/win.h"

#include "tests/imaging/formats/moviebuilder.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

// A strip of three 4 x 3 cells; each pixel tells its cell, column and row.
void makestrip(tbitmapenhanced& s) {
    s.setsize(12, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 12; ++x)
            s.setpixel(x, y, plat::rgb(x / 4, x % 4, y));
    // The record is reset first, since a later reset would undo the fields set below.
    resetaniminfo(s.info);
    s.info.format = "GIF";
    s.info.frames = 3;
    s.info.cellwidth = 4;
    s.info.cellheight = 3;
    s.info.delay = 100;
    // This only marks the strip as flipped; the pixels above are stored the right way up, and a
    // copy that applies the flip has to mirror the rows itself.
    s.info.flipv = 1;
}

TEST(ImageFromObject, FramesRecordAndFlips) {
    tbitmapenhanced strip;
    makestrip(strip);
    struct fillcase {
        bool allframes, flips;
        int width, frames, delay, flipv;
    };
    // Taking one cell drops the count to 1 and the delay to 0. Applying the flip clears flipv as
    // well, or the next reader would turn the picture over again.
    const fillcase cases[] = {{false, false, 4, 1, 0, 1}, {true, false, 12, 3, 100, 1}, {true, true, 12, 3, 100, 0}};
    for (const auto& c : cases) {
        // The target's odd size and the error's old text show that a successful call replaces
        // both.
        tbitmapenhanced target(2, 2);
        std::string error = "x";
        ASSERT_TRUE(imagefromobject(&target, &strip, c.allframes, c.flips, error));
        EXPECT_EQ(error, "");
        EXPECT_EQ(target.width(), c.width);
        EXPECT_EQ(target.height(), 3);
        EXPECT_EQ(target.info.frames, c.frames);
        EXPECT_EQ(target.info.delay, c.delay);
        EXPECT_EQ(target.info.flipv, c.flipv);
        EXPECT_EQ(target.info.format, "GIF");
        // With three rows a flipped copy has source row 2 - y in row y, so row 0 shows row 2. The
        // assertion ends the test at the first wrong pixel instead of reporting up to 36 of them.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(target.pixel(x, y), plat::rgb(x / 4, x % 4, c.flips ? 2 - y : y)) << x << "," << y;
    }
    // imagefromsource never flips.
    tbitmapenhanced target;
    std::string error;
    ASSERT_TRUE(imagefromsource(&target, &strip, true, error));
    // A flip would have put row 2 here, making blue 2 instead of 0; the flag is passed on for the
    // caller to deal with.
    EXPECT_EQ(target.pixel(0, 0), plat::rgb(0, 0, 0));
    EXPECT_EQ(target.info.flipv, 1);
}

TEST(ImageFromObject, PlainBitmapsOtherObjectsAndFailures) {
    plat::bitmap plain(5, 2);
    plain.clear(plat::rgb(1, 2, 3));
    tbitmapenhanced target(1, 1);
    // A leftover count that must not survive: a plain bitmap has no record, so the target's starts
    // afresh with one frame and no format.
    target.info.frames = 4;
    std::string error;
    ASSERT_TRUE(imagefromobject(&target, &plain, false, true, error));
    EXPECT_EQ(target.width(), 5);
    EXPECT_EQ(target.pixel(4, 1), plat::rgb(1, 2, 3));
    EXPECT_EQ(target.info.frames, 1);
    EXPECT_EQ(target.info.format, "");

    tvirtualbitmap virtualpicture;
    ASSERT_TRUE(virtualpicture.setsize(3, 2));
    virtualpicture.setpixel(2, 1, plat::rgb(0x10, 0x20, 0x30));
    ASSERT_TRUE(imagefromobject(&target, &virtualpicture, false, false, error));
    EXPECT_EQ(target.width(), 3);
    EXPECT_EQ(target.height(), 2);
    EXPECT_EQ(target.pixel(2, 1), plat::rgb(0x10, 0x20, 0x30));
    // This pixel was not painted, so it is compared with what the source itself reports instead of
    // an assumed starting colour.
    EXPECT_EQ(target.pixel(0, 0), virtualpicture.getpixel(0, 0));

    // Another kind of object: the target is made 24-bit, its record reset, and nothing copied.
    tobjectex other;
    tbitmapenhanced eight(3, 3);
    eight.setformat(plat::pixelformat::pf8bit);
    eight.info.format = "BMP";
    // The call succeeds although there is no picture to copy, and the target keeps its width of 3.
    // assignimage refuses the same kind of object.
    ASSERT_TRUE(imagefromobject(&eight, &other, true, false, error));
    EXPECT_EQ(eight.format(), plat::pixelformat::pf24bit);
    EXPECT_EQ(eight.info.format, "");
    EXPECT_EQ(eight.width(), 3);

    EXPECT_FALSE(imagefromobject(&target, nullptr, true, false, error));
    EXPECT_EQ(error, "Unexpected error");
    EXPECT_FALSE(imagefromobject(nullptr, &plain, true, false, error));
    // Failure here depends on the clipboard holding no picture at this point.
    EXPECT_FALSE(imagefromobject(&target, timagesource::fromclipboard(), true, false, error));
    EXPECT_EQ(error, "Unknown format");
}

TEST(ImageFromObject, AnimatedPicturesGiveOneCellOrTheirStrip) {
    tbitmapenhanced source;
    makestrip(source);
    // Widening must keep the twelve columns already drawn, because only columns 12 to 15 are
    // painted afterwards and all four cells are compared below.
    source.setsize(16, 3); // a fourth cell
    for (int y = 0; y < 3; ++y)
        for (int x = 12; x < 16; ++x)
            source.setpixel(x, y, plat::rgb(3, x % 4, y));
    // The count is raised along with the width, so that 16 columns still divide into cells of 4.
    source.info.frames = 4;
    tvirtualbitmapanimated picture;
    picture.assign(&source);
    ASSERT_EQ(picture.frames(), 4);
    struct fillcase {
        bool allframes, flips;
        int width, frames, delay;
    };
    // The last case flips a single cell, which shows that the two flags work independently. The
    // cell width stays 4 throughout, even for the full strip.
    const fillcase cases[] = {{false, false, 4, 1, 0}, {true, false, 16, 4, 100}, {false, true, 4, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.allframes << c.flips);
        tbitmapenhanced target(1, 1);
        std::string error;
        ASSERT_TRUE(imagefromobject(&target, &picture, c.allframes, c.flips, error));
        EXPECT_EQ(target.width(), c.width);
        EXPECT_EQ(target.height(), 3);
        EXPECT_EQ(target.info.frames, c.frames);
        EXPECT_EQ(target.info.delay, c.delay);
        EXPECT_EQ(target.info.cellwidth, 4);
        EXPECT_EQ(target.info.format, "GIF");
        EXPECT_EQ(target.info.flipv, c.flips ? 0 : 1);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(target.pixel(x, y), plat::rgb(x / 4, x % 4, c.flips ? 2 - y : y)) << x << "," << y;
    }
    tvirtualbitmapanimated empty;
    tbitmapenhanced target(5, 5);
    std::string error;
    // An animated picture that was given nothing still counts as a source, and the target shrinks
    // from 5 x 5 to a single pixel.
    ASSERT_TRUE(imagefromobject(&target, &empty, true, false, error));
    EXPECT_EQ(target.width(), 1);
    EXPECT_EQ(target.height(), 1);
}

// The clipboard's picture reaches both routines; an empty clipboard has none.
TEST(ImageFromObject, TheClipboardPictureIsASource) {
    plat::bitmap picture(3, 2);
    picture.setpixel(0, 0, plat::rgb(1, 2, 3));
    picture.setpixel(2, 1, plat::rgb(200, 100, 50));
    ASSERT_TRUE(plat::win::setclipboardpicture(picture));
    std::string error;
    tbitmapenhanced target;
    // A stale count, there to show that a clipboard picture resets the record.
    target.info.frames = 4;
    ASSERT_TRUE(imagefromobject(&target, timagesource::fromclipboard(), false, false, error)) << error;
    plat::bitmap assigned(9, 9);
    ASSERT_TRUE(assignimage(&assigned, timagesource::fromclipboard(), error)) << error;
    // The two targets have different types, and the list needs one common pointer type, hence the
    // casts.
    for (const plat::bitmap* b :
         {static_cast<const plat::bitmap*>(&target), static_cast<const plat::bitmap*>(&assigned)}) {
        EXPECT_EQ(b->width(), 3);
        EXPECT_EQ(b->height(), 2);
        EXPECT_EQ(b->pixel(0, 0), plat::rgb(1, 2, 3));
        EXPECT_EQ(b->pixel(2, 1), plat::rgb(200, 100, 50));
    }
    EXPECT_EQ(target.info.frames, 1); // a plain picture: the record starts afresh
    // Besides setting up the refusal below, this leaves no picture behind for tests that expect an
    // empty clipboard.
    plat::win::clearclipboard();
    EXPECT_FALSE(assignimage(&assigned, timagesource::fromclipboard(), error));
    EXPECT_EQ(error, "Unknown format");
}

TEST(AssignImage, SourcesAndErrors) {
    std::string error;
    plat::bitmap target(7, 7, plat::pixelformat::pf8bit);
    // No source is allowed here and leaves a blank 1 x 1 bitmap in 24-bit format, whereas
    // imagefromobject treats it as an error.
    ASSERT_TRUE(assignimage(&target, nullptr, error));
    EXPECT_EQ(target.width(), 1);
    EXPECT_EQ(target.format(), plat::pixelformat::pf24bit);

    tbitmapenhanced source(3, 2);
    source.clear(plat::rgb(9, 8, 7));
    source.info.format = "XBM";
    tbitmapenhanced enhancedtarget;
    // When both sides are enhanced the record travels with the pixels, as the format shows.
    ASSERT_TRUE(assignimage(&enhancedtarget, &source, error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(enhancedtarget.width(), 3);
    EXPECT_EQ(enhancedtarget.pixel(2, 1), plat::rgb(9, 8, 7));
    EXPECT_EQ(enhancedtarget.info.format, "XBM");

    plat::bitmap empty;
    // An empty source gives one pixel, not a bitmap of size zero.
    ASSERT_TRUE(assignimage(&target, &empty, error));
    EXPECT_EQ(target.width(), 1);
    EXPECT_EQ(target.height(), 1);

    // This again relies on a clipboard without a picture.
    EXPECT_FALSE(assignimage(&target, timagesource::fromclipboard(), error));
    EXPECT_EQ(error, "Unknown format");
    tobjectex other;
    EXPECT_FALSE(assignimage(&target, &other, error));
    EXPECT_EQ(error, "Unknown format");
    EXPECT_FALSE(assignimage(nullptr, nullptr, error));
    EXPECT_EQ(error, "Unexpected error");
}

TEST(Frames, KindsFirstFrameAndBlinkFrames) {
    plat::bitmap plain(4, 4);
    tbitmapenhanced still(4, 4), strip;
    makestrip(strip);
    const plat::bitmap* asplain = &strip; // the kind is found whatever the pointer's type
    EXPECT_FALSE(isenhanced(&plain));
    EXPECT_TRUE(isenhanced(&still));
    EXPECT_TRUE(isenhanced(asplain));
    // Being enhanced is not enough to be animated: this one has a single frame. A null pointer is
    // simply not animated.
    EXPECT_FALSE(isanimated(&still));
    EXPECT_TRUE(isanimated(asplain));
    EXPECT_FALSE(isanimated(nullptr));

    firstframeonly(&plain); // not enhanced: untouched
    EXPECT_EQ(plain.width(), 4);
    // The strip itself is cut, from 12 columns to the 4 of its first cell, and its frame count
    // follows.
    firstframeonly(&strip);
    EXPECT_EQ(strip.width(), 4);
    EXPECT_EQ(strip.info.frames, 1);

    tbitmapenhanced picture(40, 20);
    picture.clear(plat::rgb(10, 20, 30));
    // Black is chosen so that the white expected in the second frame cannot have come from the
    // fill colour.
    picture.setfillcolor(0);
    makeblinkframes(&picture);
    EXPECT_EQ(picture.width(), 80);
    EXPECT_EQ(picture.height(), 20);
    EXPECT_EQ(picture.info.frames, 2);
    EXPECT_EQ(picture.info.cellwidth, 40);
    EXPECT_EQ(picture.info.delay, 500);
    EXPECT_EQ(picture.info.transparent, 1);
    EXPECT_EQ(picture.pixel(39, 19), plat::rgb(10, 20, 30));
    // Column 39 is the last of the original picture and column 40 the first of the added frame, so
    // these checks sit right on the seam.
    EXPECT_EQ(picture.pixel(40, 0), 0xFFFFFF);
    EXPECT_EQ(picture.pixel(79, 19), 0xFFFFFF);
}

TEST(Frames, TheBackgroundBecomesTheTransparentColourWhenEveryCellHasOne) {
    // Two 3 x 2 cells; each case paints some pixels over a background of the top-left colour.
    const plat::color key = plat::rgb(9, 8, 7), other = plat::rgb(200, 0, 0);
    // Row 1 is the bottom row. In two frames, x 2 is the last column of the first cell and x 3 the
    // first column of the second, so each failing case spoils just one cell. Marks in row 0 do no
    // harm.
    const struct {
        const char* why;
        int frames;
        std::vector<plat::point> painted;
        bool ok;
    } rows[] = {
        {"plain background", 2, {}, true},
        {"marks above the bottom row", 2, {{1, 0}, {4, 0}, {5, 0}}, true},
        {"first cell's bottom row differs", 2, {{2, 1}}, false},
        {"second cell's bottom row differs", 2, {{3, 1}}, false},
        {"one cell: the whole bottom row counts", 1, {{5, 1}}, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.why);
        tbitmapenhanced picture(6, 2);
        picture.clear(key);
        picture.info.frames = r.frames;
        // Gives 3 for two frames and 6 for one, so the cells fill the six columns exactly.
        picture.info.cellwidth = 6 / r.frames;
        for (const plat::point& p : r.painted)
            picture.setpixel(p.x, p.y, other);
        std::string error;
        EXPECT_EQ(correcttransparency(&picture, error), r.ok);
        EXPECT_EQ(error, r.ok ? "" : "Task failed");
        EXPECT_EQ(picture.pixel(0, 0), key); // the key colour stays where the key rule reads it
    }
    std::string error;
    EXPECT_FALSE(correcttransparency(nullptr, error));
    EXPECT_EQ(error, "Task failed");
}

TEST(Movies, NothingPlaysWithoutAMovie) {
    tbitmapenhanced image(4, 4), target;
    EXPECT_FALSE(hasmovie(&image));
    image.hasmovie = 1;
    EXPECT_FALSE(hasmovie(&image)); // the flag alone is not a movie
    image.movie = std::make_unique<tvirtualmoviebasic>();
    EXPECT_TRUE(hasmovie(&image));
    // The old content shows that a failed conversion empties the data instead of leaving it as it
    // was.
    std::string error, data = "old";
    EXPECT_FALSE(moviestrip(&target, nullptr, error));
    EXPECT_EQ(error, "Task failed");
    EXPECT_FALSE(moviefiletodata("C:\\nothing.aas", "", data, error));
    EXPECT_EQ(data, "");
}

// A package of a 6 x 4 blue movie of three frames, each placing a red square one step further.
std::string moviepackage() {
    tvirtualmoviebasic m;
    moviebuilder::setup(m, 6, 4, plat::rgb(0, 0, 255));
    m.setdelay(60);
    // The square is 3 x 3 and frame k puts it at column k, row 0. Frame 1 therefore covers columns
    // 1 to 3 and leaves column 0 blue, which tells it from frame 0.
    const int image = moviebuilder::addimage(m, 3, 3, plat::rgb(255, 0, 0));
    for (int k = 0; k < 3; ++k)
        moviebuilder::addframe(m, {{k, 0, image}});
    std::string data, error;
    // The function returns a value, so the fatal kind of check, which needs a void function,
    // cannot be used here.
    EXPECT_TRUE(m.savedata(data, "AAN", error, "BMP")) << error;
    return data;
}

using MovieImages = frameworkroottest;

TEST_F(MovieImages, PackagesLoadAsPicturesWithTheirMovie) {
    const std::string package = moviepackage();
    std::string data = package, error;
    tbitmapenhanced picture;
    // Must be set before loading; without it the same package yields only the still, as the loop
    // below shows.
    picture.allowmovie = 1;
    ASSERT_TRUE(loadimage(&picture, data, error)) << error;
    ASSERT_TRUE(hasmovie(&picture));
    // The record describes the movie while the bitmap holds just one frame, so three frames here
    // do not mean a width of 18.
    EXPECT_EQ(picture.info.frames, 3);
    EXPECT_EQ(picture.info.cellwidth, 6);
    EXPECT_EQ(picture.info.cellheight, 4);
    EXPECT_EQ(picture.info.delay, 60);
    EXPECT_EQ(picture.info.transparent, 0);
    // The picture is the still: frame 0.
    EXPECT_EQ(picture.width(), 6);
    EXPECT_EQ(picture.pixel(1, 1), plat::rgb(255, 0, 0));
    EXPECT_EQ(picture.pixel(5, 3), plat::rgb(0, 0, 255));

    // Without movies allowed, and into a plain bitmap, only the still.
    for (const bool enhanced : {true, false}) {
        SCOPED_TRACE(enhanced);
        tbitmapenhanced e;
        plat::bitmap plain;
        // The data is filled afresh for each load, so nothing depends on what an earlier load left
        // in it.
        data = package;
        // The pointer's type picks the loading routine, so both targets are tried by name. In the
        // plain round e stays untouched and has no movie.
        ASSERT_TRUE(enhanced ? loadimage(&e, data, error) : loadimage(&plain, data, error)) << error;
        EXPECT_FALSE(hasmovie(&e));
        const plat::bitmap& b = enhanced ? e : plain;
        EXPECT_EQ(b.width(), 6);
        EXPECT_EQ(b.pixel(1, 1), plat::rgb(255, 0, 0));
    }

    // The strip, saved in a strip format and read back.
    tbitmapenhanced strip;
    // The frames are drawn side by side: 3 times 6 columns makes 18, with frame 1 beginning at
    // column 6 and its square at column 7.
    ASSERT_TRUE(moviestrip(&strip, &picture, error)) << error;
    EXPECT_EQ(strip.width(), 18);
    EXPECT_EQ(strip.info.frames, 3);
    EXPECT_EQ(strip.pixel(6 + 2, 1), plat::rgb(255, 0, 0)); // frame 1's square starts one step on
    EXPECT_EQ(strip.pixel(6 + 0, 1), plat::rgb(0, 0, 255));
    // saveimage takes the format to write from the record, so it has to be set before the call.
    strip.info.format = "EAN";
    std::string saved;
    ASSERT_TRUE(saveimage(&strip, saved, error)) << error;
    tbitmapenhanced back;
    ASSERT_TRUE(loadimage(&back, saved, error)) << error;
    EXPECT_EQ(back.info.frames, 3);
    EXPECT_EQ(back.width(), 18);
    EXPECT_EQ(back.pixel(6 + 2, 1), plat::rgb(255, 0, 0));
}

TEST_F(MovieImages, MovieFilesBecomePackageData) {
    put("clip.aan", moviepackage());
    std::string data, error;
    // The result is a complete package, not just the pictures, so it can be given to loadimage
    // like any other image data.
    ASSERT_TRUE(moviefiletodata("C:\\clip.aan", "", data, error)) << error;
    EXPECT_EQ(data.substr(0, 4), "AAN#");
    // The frames inside are in the default sub-format, which reads back.
    tbitmapenhanced picture;
    picture.allowmovie = 1;
    ASSERT_TRUE(loadimage(&picture, data, error)) << error;
    EXPECT_EQ(picture.info.frames, 3);
    EXPECT_EQ(picture.pixel(1, 1), plat::rgb(255, 0, 0));
    // No clip.mov was written, yet the complaint is about the format: the ending is refused before
    // the missing file matters. The data from the earlier success is emptied.
    EXPECT_FALSE(moviefiletodata("C:\\clip.mov", "", data, error));
    EXPECT_EQ(error, "Unknown format");
    EXPECT_EQ(data, "");
}

} // namespace
} // namespace tolvex
