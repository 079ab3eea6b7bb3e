/*
 * Checks a stream laid over a string that belongs to the caller. Seek, read, write and setsize
 * share one position, and changes show in the string at once.
 */
#include "core/io/tstreamstr.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

TEST(tstreamstr, SeeksClampToTheString) {
    std::string s(100, 'a');
    tstreamstr st(&s);
    // Origin 0 counts from the start, 1 from the current position and 2 backwards from the end, so
    // 5 gives 95. The cases share one stream: -30 starts from the 100 left by the case before.
    struct {
        int32_t offset;
        int origin;
        int32_t want;
    } cases[] = {{0, 2, 100}, {5, 2, 95}, {-5, 0, 0}, {500, 1, 100}, {-30, 1, 70}, {200, 2, 0}, {40, 0, 40}};
    for (const auto& c : cases)
        EXPECT_EQ(st.seek(c.offset, c.origin), c.want) << c.offset << "," << c.origin;
}

TEST(tstreamstr, ReadsStopAtTheEnd) {
    std::string s;
    for (int i = 0; i < 100; ++i)
        s += static_cast<char>(i);
    tstreamstr st(&s);
    char buf[10] = {};
    st.seek(95, 0);
    EXPECT_EQ(st.read(buf, 10), 5);
    EXPECT_EQ(buf[0], 95);
    EXPECT_EQ(buf[4], 99);
    EXPECT_EQ(st.position(), 100);
    EXPECT_EQ(st.read(buf, 10), 0);
}

TEST(tstreamstr, WriteEndsTheStringAndShowsAtOnce) {
    std::string s(100, 'a');
    tstreamstr st(&s);
    EXPECT_EQ(st.write("0123456789", 10), 10);
    EXPECT_EQ(s, "0123456789");
    // A write drops what lies behind it, so two characters at position 2 leave four of the ten.
    st.seek(2, 0);
    EXPECT_EQ(st.write("xy", 2), 2);
    EXPECT_EQ(s, "01xy");
    st.seek(0, 2);
    st.write("!", 1);
    EXPECT_EQ(s, "01xy!");
    st.setsize(2);
    EXPECT_EQ(s, "01");
    EXPECT_EQ(st.position(), 2);
    st.setsize(4);
    EXPECT_EQ(s.size(), 4u);
}

TEST(tstreamstr, WithoutAStringEverythingAnswersZero) {
    tstreamstr st(nullptr);
    char buf[4];
    EXPECT_EQ(st.read(buf, 4), 0);
    EXPECT_EQ(st.write("abcd", 4), 0);
    EXPECT_EQ(st.seek(5, 0), 0);
    st.setsize(10);
    EXPECT_EQ(st.size(), 0);
}

} // namespace
} // namespace tolvex
