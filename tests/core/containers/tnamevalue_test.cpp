/*
 * Tests a list of file names with data attached, found without regard to case. Cleared entries
 * stay as holes until a new name fills them, and a packed list can be loaded in one call.
 */
#include "core/containers/tnamevalue.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

TEST(tnamevalue, NamesAreFoundWithoutCaseAndFreeEntriesReused) {
    tnamevalue a;
    EXPECT_EQ(a.add("Photo.JPG"), 0);
    EXPECT_EQ(a.add("b.txt"), 1);
    EXPECT_EQ(a.add("photo.jpg"), 0);
    EXPECT_EQ(a.add(""), -1);
    *a.dataref(1) = "data";
    EXPECT_EQ(a.data("B.TXT"), "data");
    a.clearat(0);
    // An empty name finds the hole through find but not through indexof; add then fills that hole.
    EXPECT_EQ(a.find(""), 0);
    EXPECT_EQ(a.indexof(""), -1);
    EXPECT_EQ(a.add("c.bmp"), 0);
    EXPECT_EQ(a.count(), 2);
    EXPECT_EQ(a.dataref(2), nullptr);
    a.setmaxcount(2);
    EXPECT_EQ(a.add("d"), -1);
}

TEST(tnamevalue, KindsAndNameLists) {
    tnamevalue a;
    EXPECT_EQ(a.kind(), 4);
    a.setkind(3);
    EXPECT_EQ(a.kind(), 3);
    // A kind out of range falls back to 4.
    a.setkind(9);
    EXPECT_EQ(a.kind(), 4);
    a.add("one.txt");
    a.add("Faces\\BIG dial.bmp");
    a.add(".hidden");
    EXPECT_EQ(a.names(), "one.txt\r\nFaces\\BIG dial.bmp\r\n.hidden\r\n");
    // Folder and extension are removed and words capitalised; ".hidden" leaves nothing and is
    // skipped.
    EXPECT_EQ(a.namelist("|", true), "One|Big Dial|");
    EXPECT_EQ(a.findmask("*.bmp", ""), 1);
    // Entry 0 fits the first list but is excluded by the second.
    EXPECT_EQ(a.findmask("*.txt;*.bmp", "one*"), 1);
    EXPECT_EQ(a.findmask("*.gif", ""), -1);
}

TEST(tnamevalue, LoadsAPackedList) {
    tnamevalue a;
    std::string error;
    EXPECT_FALSE(a.load(-1, "no container here", error));
    EXPECT_EQ(error, "Unknown format");
    const std::string list = std::string("LST!\x01\x00\x02\x00\x00\x00xab", 13);
    // The list also loads with a short marker in front.
    ASSERT_TRUE(a.load(-1, "C!0" + list, error));
    EXPECT_EQ(a.data("X"), "ab");
}

} // namespace
} // namespace tolvex
