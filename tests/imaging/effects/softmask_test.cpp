/*
 * Checks how a picture and a key colour become an 8-bit mask, where key pixels give 0 and the
 * others the requested power, before feathering or inversion changes the values.
 */
#include "imaging/effects/softmask.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using plat::rgb;

TEST(SoftMask, NoKeyGivesAllOpaqueScaledByPower) {
    plat::bitmap pic(3, 2), mask;
    std::string error;
    // With clnone no pixel counts as key, so the whole mask gets 255 * 50 / 100 = 127.5, cut to
    // 127. Full feather then averages equal values and changes nothing.
    ASSERT_TRUE(buildsoftmask(&pic, &mask, 50, 100, clnone, error));
    EXPECT_EQ(mask.format(), plat::pixelformat::pf8bit);
    ASSERT_EQ(mask.width(), 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(mask.row(y)[x], 127);
}

TEST(SoftMask, HardEdgesWithoutFeatherAndInversion) {
    plat::bitmap pic(3, 1), mask;
    pic.clear(rgb(1, 1, 1));
    pic.setpixel(0, 0, rgb(9, 9, 9));
    std::string error;
    ASSERT_TRUE(buildsoftmask(&pic, &mask, 100, 0, rgb(9, 9, 9), error));
    EXPECT_EQ(mask.row(0)[0], 0);
    EXPECT_EQ(mask.row(0)[1], 255);
    // The additional true swaps the two ends, 0 for 255, and the mask bitmap of the first call is
    // simply built again.
    ASSERT_TRUE(buildmask(&pic, &mask, 100, 0, rgb(9, 9, 9), true, error));
    EXPECT_EQ(mask.row(0)[0], 255);
    EXPECT_EQ(mask.row(0)[2], 0);
}

TEST(SoftMask, FeatherSoftensNextToTheKey) {
    plat::bitmap pic(5, 1), mask;
    pic.clear(rgb(1, 1, 1));
    pic.setpixel(0, 0, 0);
    std::string error;
    ASSERT_TRUE(buildsoftmask(&pic, &mask, 100, 100, 0, error));
    // Three in-place passes with the full feather average each value with its neighbours
    // at distances 1 and 2; the zero under the key stays zero.
    const uint8_t expected[5] = {0, 124, 131, 158, 159};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(mask.row(0)[x], expected[x]) << x;
}

TEST(SoftMask, Failures) {
    plat::bitmap pic(2, 2), empty;
    std::string error;
    EXPECT_FALSE(buildsoftmask(&pic, nullptr, 100, 0, clnone, error));
    EXPECT_EQ(error, "Out of memory");
    // The destination is valid here, so the failure comes from the empty source.
    EXPECT_FALSE(buildsoftmask(&empty, &pic, 100, 0, clnone, error));
}

} // namespace
} // namespace tolvex
