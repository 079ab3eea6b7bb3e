/*
 * Runs classifyip, with islocalip and isinternetip that must agree with it, and alignoffset
 * through tables of boundary cases.
 */
#include <gtest/gtest.h>

#include "core/services/misc.h"

namespace tolvex {
namespace {

// Dotted addresses with their first octet in the low byte, as the sockets give them.
uint32_t ip(int a, int b, int c, int d) {
    return uint32_t(a) | uint32_t(b) << 8 | uint32_t(c) << 16 | uint32_t(d) << 24;
}

TEST(classifyip, PrivateRangesAndLoopbackHaveTheirLetters) {
    struct ipcase {
        uint32_t address;
        char kind;
    };
    const ipcase cases[] = {
        {ip(10, 0, 0, 1), 'a'},    {ip(10, 255, 255, 255), 'a'}, {ip(172, 15, 0, 1), 'i'},
        {ip(172, 16, 0, 1), 'b'},  {ip(172, 31, 255, 255), 'b'}, {ip(172, 32, 0, 1), 'i'},
        {ip(192, 168, 0, 1), 'c'}, {ip(192, 169, 0, 1), 'i'},    {ip(127, 0, 0, 1), 'l'},
        {ip(127, 200, 1, 1), 'l'}, {ip(8, 8, 8, 8), 'i'},        {ip(1, 168, 192, 10), 'i'},
    };
    for (const auto& c : cases) {
        char kind = 0;
        EXPECT_EQ(classifyip(c.address, kind), c.kind != 'i') << std::hex << c.address;
        EXPECT_EQ(kind, c.kind) << std::hex << c.address;
        EXPECT_EQ(islocalip(c.address), c.kind != 'i');
        EXPECT_EQ(isinternetip(c.address), c.kind == 'i');
    }
}

TEST(alignoffset, RightCentredOrAtTheStart) {
    struct aligncase {
        int mode, start, end, size, offset;
    };
    // Mode 1 gives end - size: 110 - 30 = 80. Mode 2 halves the spare room: 10 + (100 - 31) / 2 =
    // 44, and for an oversized item (10 - 13) / 2 = -1, rounded towards zero. Other modes give the
    // start.
    for (const auto& c : {aligncase{1, 10, 110, 30, 80},
                          {2, 10, 110, 30, 45},
                          {2, 10, 110, 31, 44},
                          {2, 0, 10, 13, -1},
                          {0, 10, 110, 30, 10},
                          {7, 10, 110, 30, 10}}) {
        EXPECT_EQ(alignoffset(c.mode, c.start, c.end, c.size), c.offset) << c.mode << " " << c.size;
    }
}

} // namespace
} // namespace tolvex
