/*
 * Runs comma-separated filter lists over tiny bitmaps and checks the resulting pixels, sizes and
 * masks. The first tests look at the shared filter table and the kernel parser, which the lists
 * depend on for names and convolution values. The later ones go through the apply functions, where
 * entries act from left to right and some only change state for those after them, such as the
 * transparent colour, the active channels or the reference picture. Pictures are small enough for
 * the expected values to be worked out by hand.
 */
#include "imaging/filters/filters.h"
#include "imaging/pixels/bitmaps.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

// Red depends only on the column and green only on the row, so no two pixels are equal and a moved
// pixel shows. Keep w at most 13 and h at most 6: column 13 would already need red 270.
plat::bitmap gradient(int w, int h) {
    plat::bitmap bm(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bm.setpixel(x, y, plat::rgb(10 + x * 20, 30 + y * 40, (x * 7 + y * 13) % 256));
    return bm;
}

// Copies whole rows by stride, so any padding bytes take part in the comparison too. The cast
// comes before the multiplication to keep the product out of int.
std::vector<uint8_t> bytesof(const plat::bitmap& bm) {
    return {bm.bits(), bm.bits() + static_cast<size_t>(bm.stride()) * bm.height()};
}

TEST(FilterTable, RegistersTheBuiltInFiltersInOrder) {
    tfilters* f = getfilters();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->count(), 150);
    // The last two flags choose between captions and names: false, true lists names. The first two
    // texts go before and after each entry, which is why the lists end in a comma.
    const std::string names = f->listtext("", ",", tfilters::kindevery | tfilters::kindhidden, false, true);
    const std::string first = "none,faded,sepia,sepia2,sepia3,sepia4,sepia5,greyscale,greyscale2,";
    EXPECT_EQ(names.substr(0, first.size()), first);
    for (const char* name : {"bw10", "buildref", "transt", "rl270", "zoom1", "zoomhorz25", "zoomvert200", "dilate2",
                             "enhance2", "edges4", "horzedges2", "spreadvert2", "misc12", "shift2"}) {
        int index = -1;
        EXPECT_TRUE(f->findfilter(name, index)) << name;
    }
    int index = -1;
    // The lookup accepts the caption as well as the short name, and ignores case.
    ASSERT_TRUE(f->findfilter("Horizontal Edges 2", index));
    EXPECT_EQ(f->filter(index).name, "horzedges2");
    ASSERT_TRUE(f->findfilter("SEPIA 3", index));
    EXPECT_EQ(f->filter(index).name, "sepia3");
    EXPECT_EQ(f->filter(f->count() - 1).name, "misc12");
    // hidden: none, the transparency and channel entries
    EXPECT_EQ(names.find("none"), 0u);
    EXPECT_EQ(f->listtext("", ",", tfilters::kindevery, false, true).find("none,"), std::string::npos);
    EXPECT_EQ(f->listtext("", ",", tfilters::kindreference, false, true), "buildref,useref,endref,");
    EXPECT_EQ(f->listtext("[", "]", tfilters::kindimage, true, false).substr(0, 8), "[Flip Ho");
}

// Covers the limits of the parser. A divisor of 0 becomes 1, numbers are held within 9999 either
// way, a line starting with // is skipped, and a word without digits still counts as a value of 0.
// In the second text that makes four values, from 3 to the 0 of abc. Size stays 3 even for a
// single value.
TEST(FilterTable, ParsesKernelTexts) {
    struct kcase {
        const char* text;
        int divisor, bias, count, size, first, last;
    } cases[] = {
        {"d9|1 1 1|1 1 1|1 1 1", 9, 0, 9, 3, 1, 1},
        {"d0 b-7 v3,-4\xa0x5 abc", 1, -7, 4, 3, 3, 0},
        {"//comment 99\nd123456789012 1 2", 9999, 0, 2, 3, 1, 2},
        {"D2 -123456789012", 2, 0, 1, 3, -9999, -9999},
    };
    for (const kcase& c : cases) {
        SCOPED_TRACE(c.text);
        tkernel k;
        tfilters::parsekernel(c.text, k);
        EXPECT_EQ(k.divisor, c.divisor);
        EXPECT_EQ(k.bias, c.bias);
        EXPECT_EQ(k.count, c.count);
        EXPECT_EQ(k.size, c.size);
        EXPECT_EQ(k.values[0], c.first);
        EXPECT_EQ(k.values[static_cast<size_t>(c.count - 1)], c.last);
    }
    // Forty numbers exceed the largest kernel, 5 x 5, so the first 25 are kept and the rest
    // dropped. Radius 2 is the distance from the centre to the edge.
    std::string forty;
    for (int i = 1; i <= 40; ++i)
        forty += std::to_string(i) + " ";
    tkernel k;
    tfilters::parsekernel(forty, k);
    EXPECT_EQ(k.count, 25);
    EXPECT_EQ(k.size, 5);
    EXPECT_EQ(k.radius, 2);
    EXPECT_EQ(k.values[24], 25);
}

TEST(FilterLists, SplitAtCommasWithoutTrimming) {
    plat::bitmap original = gradient(5, 4);
    // An entry that matches no filter is passed over without failing the list. The blank in
    // "sepia, blur" belongs to the name, so only sepia runs, while an empty entry between two
    // inversions leaves them to cancel out.
    struct lcase {
        const char* list;
        const char* same; // the list that must give the same pixels
    } cases[] = {
        {"sepia, blur", "sepia"}, {"SEPIA,BLUR", "sepia,blur"}, {"none", ""},
        {"nothing,none,", ""},    {"invert,,invert", ""},
    };
    for (const lcase& c : cases) {
        SCOPED_TRACE(c.list);
        plat::bitmap a, b;
        a.assign(original);
        b.assign(original);
        color t;
        std::string error;
        ASSERT_TRUE(applyfilters(&a, c.list, t, error));
        // An empty text means the list must change nothing, so b stays the plain copy of the
        // original.
        if (*c.same) {
            ASSERT_TRUE(applyfilters(&b, c.same));
        }
        EXPECT_EQ(bytesof(a), bytesof(b));
    }
}

TEST(FilterLists, TakeAtMostAHundredFilters) {
    std::string list;
    // The odd count matters: 101 inversions would leave the picture inverted, while the 100 that
    // run cancel in pairs.
    for (int i = 0; i < 101; ++i)
        list += "invert,";
    plat::bitmap bm = gradient(3, 3), original = gradient(3, 3);
    ASSERT_TRUE(applyfilters(&bm, list));
    EXPECT_EQ(bytesof(bm), bytesof(original)); // 100 inversions, not 101
}

TEST(FilterLists, TransparentColourIsSkippedAndProtected) {
    plat::bitmap bm(3, 1);
    bm.setpixel(0, 0, 0xFFFFFF);
    bm.setpixel(1, 0, 0);
    bm.setpixel(2, 0, plat::rgb(10, 20, 30));
    color t = 0;
    std::string error;
    // The first entry sets t to white, and the inversion then skips the white pixel. Black would
    // invert to 255, 255, 255, which is now the transparent colour, so it lands on 254 instead and
    // stays visible.
    ASSERT_TRUE(applyfilters(&bm, "transwhite,invert", t, error));
    EXPECT_EQ(t, 0xFFFFFF);
    EXPECT_EQ(bm.pixel(0, 0), 0xFFFFFF);
    EXPECT_EQ(bm.pixel(1, 0), plat::rgb(254, 254, 254));
    EXPECT_EQ(bm.pixel(2, 0), plat::rgb(245, 235, 225));
}

TEST(FilterLists, ChannelEntriesLimitLaterFilters) {
    plat::bitmap bm(1, 1);
    bm.setpixel(0, 0, plat::rgb(10, 20, 30));
    ASSERT_TRUE(applyfilters(&bm, "redonly,invert"));
    EXPECT_EQ(bm.pixel(0, 0), plat::rgb(245, 20, 30));
    // Only blue is inverted, 30 to 225, giving 245, 20, 225. The all entry lifts the limit, so
    // shift can rotate the three channels to 225, 245, 20.
    ASSERT_TRUE(applyfilters(&bm, "blueonly,invert,all,shift"));
    EXPECT_EQ(bm.pixel(0, 0), plat::rgb(225, 245, 20));
}

TEST(FilterLists, ReferenceLimitsFilteringToItsWhitePixels) {
    plat::bitmap bm(3, 1);
    bm.setpixel(0, 0, plat::rgb(200, 0, 0)); // bw3 makes it white in the reference
    bm.setpixel(1, 0, plat::rgb(100, 0, 0)); // black in the reference
    bm.setpixel(2, 0, plat::rgb(129, 129, 129));
    // Between buildref and useref, bw3 works on the reference and not on the picture: the first
    // pixel is inverted from its own 200 to 55, not from white.
    ASSERT_TRUE(applyfilters(&bm, "buildref,bw3,useref,invert"));
    EXPECT_EQ(bm.pixel(0, 0), plat::rgb(55, 255, 255));
    EXPECT_EQ(bm.pixel(1, 0), plat::rgb(100, 0, 0));
    EXPECT_EQ(bm.pixel(2, 0), plat::rgb(126, 126, 126));
}

TEST(FilterLists, PowerBlendsTheNewValueWithTheOld) {
    plat::bitmap bm(1, 1);
    bm.setpixel(0, 0, plat::rgb(200, 200, 200));
    color t;
    std::string error;
    // Inverting 200 gives 55, and at power 50 the result is halfway to the old value: (55 + 200) /
    // 2 = 127.5, cut to 127.
    ASSERT_TRUE(applyfilterlist(&bm, nullptr, "invert", true, true, true, 50, clnone, 255, t, error));
    EXPECT_EQ(bm.pixel(0, 0), plat::rgb(127, 127, 127));
}

TEST(FilterLists, KeyColourIsNeverProduced) {
    plat::bitmap bm(1, 1);
    bm.setpixel(0, 0, plat::rgb(255, 255, 255));
    // White inverts to 0, which is the key here, so the result is moved to the nearest grey, 1, 1,
    // 1.
    ASSERT_TRUE(applyfilterskeyed(&bm, nullptr, "invert", 0));
    EXPECT_EQ(bm.pixel(0, 0), plat::rgb(1, 1, 1));
}

TEST(FilterLists, WholeImageFiltersChangeTheGeometry) {
    plat::bitmap bm = gradient(3, 2);
    const color topleft = bm.pixel(0, 0);
    ASSERT_TRUE(applyfilters(&bm, "rr90"));
    EXPECT_EQ(bm.width(), 2);
    EXPECT_EQ(bm.height(), 3);
    // The old top-left pixel is now at the top right, so the turn is clockwise.
    EXPECT_EQ(bm.pixel(1, 0), topleft);
    plat::bitmap wide = gradient(8, 4);
    ASSERT_TRUE(applyfilters(&wide, "zoomhorz50"));
    EXPECT_EQ(wide.width(), 4);
    EXPECT_EQ(wide.height(), 4);
    color t;
    std::string error;
    EXPECT_FALSE(applyfilters(nullptr, "invert", t, error));
}

TEST(FilterLists, BlurOnOneColourChangesNothing) {
    // Holds at the borders only if the kernel weights add up to the divisor and missing neighbours
    // are filled in from the edge. Counting them as 0 would darken the outer pixels.
    for (const char* list : {"blur", "blur2", "blur3", "soften"}) {
        plat::bitmap bm(6, 5);
        bm.clear(plat::rgb(90, 140, 33));
        ASSERT_TRUE(applyfilters(&bm, list));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(bm.pixel(x, y), plat::rgb(90, 140, 33)) << list;
    }
}

TEST(FilterLists, ConvolutionReadsThePixelsAsTheyWere) {
    plat::bitmap bm(3, 1);
    bm.setpixel(0, 0, 0);
    bm.setpixel(1, 0, plat::rgb(90, 90, 90));
    bm.setpixel(2, 0, 0);
    // With the row repeated above and below, the middle pixel is (0 + 90 + 0) / 3 = 30. Reading
    // results already written would make it (30 + 90 + 0) / 3 = 40.
    ASSERT_TRUE(applyfilters(&bm, "blur"));
    // each pixel: the mean of its 3 x 3 neighbourhood with the edges repeated
    EXPECT_EQ(bm.pixel(0, 0), plat::rgb(30, 30, 30));
    EXPECT_EQ(bm.pixel(1, 0), plat::rgb(30, 30, 30));
    EXPECT_EQ(bm.pixel(2, 0), plat::rgb(30, 30, 30));
    plat::bitmap edge(3, 1);
    edge.clear(0);
    edge.setpixel(2, 0, plat::rgb(1, 1, 1));
    ASSERT_TRUE(applyfilters(&edge, "vertedges"));
    EXPECT_EQ(edge.pixel(1, 0), 0); // -255 clamps to 0
    EXPECT_EQ(edge.pixel(2, 0), 0);
}

// A mask that selects the picture's red pixels selects them still after a filter moves them.
TEST(FilterLists, MaskFollowsTheGeometry) {
    for (const char* list : {"rr90,invert", "trim,invert", "mirror,flip,invert", "zoom200,invert"}) {
        SCOPED_TRACE(list);
        plat::bitmap bm(7, 6);
        bm.clear(0xFFFFFF);
        // The red patch lies off centre inside a one-pixel white border, so turning, mirroring or
        // trimming shifts it. No other pixel can end as 0, 255, 255: unchanged, their green is at
        // most 200 or they are white, and inverted they have red 255 or are black.
        for (int y = 1; y <= 4; ++y)
            for (int x = 1; x <= 5; ++x)
                bm.setpixel(x, y, y == 1 && x < 3 ? plat::rgb(255, 0, 0) : plat::rgb(0, 40 * x, 40 * y + 10));
        plat::bitmap mask(7, 6, plat::pixelformat::pf8bit);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 7; ++x)
                mask.row(y)[x] = bm.pixel(x, y) == plat::rgb(255, 0, 0) ? 255 : 0;
        ASSERT_TRUE(applyfilterskeyed(&bm, &mask, list, clnone));
        // The loop below indexes the mask by the picture's size, so a mismatch has to stop the
        // test here.
        ASSERT_EQ(mask.width(), bm.width());
        ASSERT_EQ(mask.height(), bm.height());
        int selected = 0;
        for (int y = 0; y < bm.height(); ++y)
            for (int x = 0; x < bm.width(); ++x) {
                const color c = bm.pixel(x, y);
                if (mask.row(y)[x] == 255) {
                    ++selected;
                    EXPECT_EQ(c, plat::rgb(0, 255, 255)) << x << "," << y;
                } else {
                    EXPECT_NE(c, plat::rgb(0, 255, 255)) << x << "," << y;
                }
            }
        // Without this, a mask that lost its selection would pass, as the check for selected
        // pixels would not run.
        EXPECT_GT(selected, 0);
    }
}

} // namespace
} // namespace tolvex
