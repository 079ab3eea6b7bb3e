/*
 * Checks the built-in drive pictures, which are stored as text and decoded to bitmaps, and the
 * letter, description and picture reported for a drive.
 */
#include "core/general/driveicons.h"

#include "imaging/pixels/bitmapfromtep.h"
#include "platform/gfx/bitmap.h"

#include <gtest/gtest.h>

#include <set>

namespace tolvex {
namespace {

TEST(DriveIcons, EveryKindIsItsOwnTwentyByTwentyTextPicture) {
    std::set<std::string> seen;
    for (int k = 0; k < 6; ++k) {
        const std::string& text = driveicon(static_cast<drivepicture>(k));
        ASSERT_FALSE(text.empty()) << k;
        EXPECT_EQ(text[0], 'T');
        // Decoding proves that the text is a whole picture, not just one with the right first
        // letter.
        countedbitmap b = bitmapfromtep(text);
        ASSERT_TRUE(b) << k;
        EXPECT_EQ(b->width(), 20);
        EXPECT_EQ(b->height(), 20);
        seen.insert(text);
    }
    // The set drops duplicates, so six entries mean no two kinds share a text.
    EXPECT_EQ(seen.size(), 6u);
}

TEST(DriveIcons, DriveInfoOfTheSystemDrive) {
    std::string letter, description, icon;
    driveinfo("c:\\some\\folder\\", letter, description, icon);
    EXPECT_EQ(letter, "C");
    EXPECT_FALSE(description.empty());
    EXPECT_EQ(icon, driveicon(drivepicture::local));
}

} // namespace
} // namespace tolvex
