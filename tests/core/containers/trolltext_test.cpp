/*
 * Checks a ring of text lines: how slots fill and wrap, how the joined text is ordered, and when a
 * capacity change empties it.
 */
#include "core/containers/trolltext.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

TEST(trolltext, KeepsTheMostRecentLines) {
    trolltext ring;
    ring.add("lost");
    EXPECT_EQ(ring.capacity(), 0);
    ring.setcapacity(3);
    for (const char* line : {"a", "b", "c", "d"})
        ring.add(line);
    // Adding steps the position before writing, so a, b, c, d land in slots 1, 2, 0, 1 and d
    // replaces a.
    EXPECT_EQ(ring.line(0), "c");
    EXPECT_EQ(ring.line(1), "d");
    EXPECT_EQ(ring.line(2), "b");
    EXPECT_EQ(ring.position(), 1);
    EXPECT_EQ(ring.text(), "b\r\nc\r\nd\r\n");
    EXPECT_EQ(ring.line(3), "");
}

TEST(trolltext, ResizingEmptiesOnlyOnAChange) {
    trolltext ring;
    ring.setcapacity(2);
    ring.add("x");
    ring.setcapacity(2);
    EXPECT_EQ(ring.line(1), "x");
    ring.setcapacity(4);
    EXPECT_EQ(ring.line(1), "");
    EXPECT_EQ(ring.position(), 0);
    ring.setcapacity(-5);
    EXPECT_EQ(ring.capacity(), 0);
}

} // namespace
} // namespace tolvex
