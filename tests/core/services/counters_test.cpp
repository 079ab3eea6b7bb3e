/*
 * Checks the process-wide counters for objects and memory, and the string cells and memory blocks
 * that keep them up to date. Other code may have counted before a test runs, so values are
 * compared with what was read at its start until resetcounters sets them to zero.
 */
#include "core/services/counters.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

TEST(Counters, KindsHaveTheirNames) {
    EXPECT_EQ(objectkindname(0), "dynamiclist");
    EXPECT_EQ(objectkindname(10), "paint event");
    EXPECT_EQ(objectkindname(22), "misc. streams");
    EXPECT_EQ(objectkindname(31), "objectex");
    EXPECT_EQ(objectkindname(32), "");
    EXPECT_EQ(objectkindname(40), "");
    EXPECT_EQ(memoryname(0), "raw memory");
    EXPECT_EQ(memoryname(3), "queue items - in use");
    EXPECT_EQ(memoryname(4), "");
}

TEST(Counters, CountObjectKindIgnoresBadArgumentsAndStopsAtItsLimit) {
    const int32_t before = objectkindvalue(35);
    countobjectkind(-1, countup);
    countobjectkind(40, countup);
    // A step other than countup or countdown is dropped, not added.
    countobjectkind(35, 2);
    EXPECT_EQ(objectkindvalue(35), before);
    countobjectkind(35, countup);
    EXPECT_EQ(objectkindvalue(35), before + 1);
    countobjectkind(35, countdown);
    EXPECT_EQ(objectkindvalue(35), before);
    const int32_t below = objectkindvalue(36);
    for (int i = 0; i < 3; ++i)
        countobjectkind(36, countdown);
    // Counts may fall below where they started; nothing stops them at the earlier value.
    EXPECT_EQ(objectkindvalue(36), below - 3);
    const int64_t memory = memoryvalue(39);
    countmemory(40, 5);
    countmemory(39, 5);
    EXPECT_EQ(memoryvalue(39), memory + 5);
    resetcounters();
    EXPECT_EQ(objectkindvalue(36), 0);
    EXPECT_EQ(memoryvalue(39), 0);
}

TEST(Counters, CountedCellsAndBlocks) {
    const int64_t cells = memoryvalue(mkpstringitems);
    std::string* cell = newpstring();
    ASSERT_NE(cell, nullptr);
    // Amounts are kept in ten-thousandths, so one cell counts as 10000.
    EXPECT_EQ(memoryvalue(mkpstringitems), cells + 10000);
    disposepstring(cell);
    EXPECT_EQ(cell, nullptr);
    // Disposing set the pointer to null, and a null pointer changes no count.
    disposepstring(cell);
    EXPECT_EQ(memoryvalue(mkpstringitems), cells);

    const int64_t raw = memoryvalue(mkrawmemory);
    void* block = nullptr;
    ASSERT_TRUE(reallocmemcounted(block, 0, 16));
    static_cast<char*>(block)[3] = 7;
    // The caller passes the old size, and just the difference is counted: the total becomes 64 *
    // 10000, not 80 * 10000. Old bytes are kept and the added ones, 16 to 63, are zeroed.
    ASSERT_TRUE(reallocmemcounted(block, 16, 64));
    for (int i = 16; i < 64; ++i)
        EXPECT_EQ(static_cast<char*>(block)[i], 0);
    EXPECT_EQ(static_cast<char*>(block)[3], 7);
    EXPECT_EQ(memoryvalue(mkrawmemory), raw + 64 * 10000);
    freememcounted(block, 64);
    EXPECT_EQ(memoryvalue(mkrawmemory), raw);
}

} // namespace
} // namespace tolvex
