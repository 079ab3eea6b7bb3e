/*
 * Tests a first-in, first-out queue with a fixed number of slots, each holding a text and three
 * numbers. It accepts nothing until a capacity is set, and it reports its slots and queued items
 * to process-wide counters that must return to their old values when it goes.
 */
#include "core/containers/tqueuestring.h"

#include <gtest/gtest.h>

#include "core/general/numbers.h"
#include "core/services/counters.h"

namespace tolvex {
namespace {

struct item {
    std::string text;
    int64_t pointer = 0;
    uint16_t word = 0;
    int32_t integer = 0;
};

// The fields arrive through references, and ok says whether there was an item at all.
item takeone(tqueuestring& q, bool& ok) {
    item i;
    ok = q.take(i.text, i.pointer, i.word, i.integer);
    return i;
}

TEST(tqueuestring, CapacityIsAtLeastTenAndNewQueuesRefuse) {
    tqueuestring q;
    EXPECT_FALSE(q.put("x", 1, 2, 3));
    bool ok = true;
    const item none = takeone(q, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(none.text, "");
    // Smaller capacities are raised to 10.
    q.setcapacity(3);
    EXPECT_EQ(q.capacity(), 10);
}

TEST(tqueuestring, FullQueueAndOrderAcrossTheWrap) {
    const int64_t slotsbefore = memoryvalue(mkqueuecapacity), inusebefore = memoryvalue(mkqueueinuse);
    {
        tqueuestring q;
        q.setcapacity(10);
        EXPECT_EQ(memoryvalue(mkqueuecapacity) - slotsbefore, 10 * fixedone);
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(q.put("item" + std::to_string(i), 1000 + i, 7, i));
        // All ten slots can be filled; the next put is refused and overwrites nothing.
        EXPECT_FALSE(q.put("eleventh", 0, 0, 0));
        EXPECT_EQ(memoryvalue(mkqueueinuse) - inusebefore, 10 * fixedone);
        bool ok;
        for (int i = 0; i < 8; ++i) {
            const item got = takeone(q, ok);
            ASSERT_TRUE(ok);
            EXPECT_EQ(got.text, "item" + std::to_string(i));
            EXPECT_EQ(got.pointer, 1000 + i);
            EXPECT_EQ(got.word, 7);
        }
        // The put position is near the end and the free slots at the start.
        for (const char* t : {"A", "B", "C"})
            ASSERT_TRUE(q.put(t, 0, 0, 0));
        std::vector<std::string> order;
        // Taking from the empty queue sets ok to false, which ends the loop.
        for (item got = takeone(q, ok); ok; got = takeone(q, ok))
            order.push_back(got.text);
        EXPECT_EQ(order, (std::vector<std::string>{"item8", "item9", "A", "B", "C"}));
        EXPECT_EQ(q.count(), 0);
        // This item stays queued on purpose, so the destructor has something to give back.
        q.put("left", 0, 0, 0);
    }
    // A queue gives back its slots and any items still queued.
    EXPECT_EQ(memoryvalue(mkqueuecapacity), slotsbefore);
    EXPECT_EQ(memoryvalue(mkqueueinuse), inusebefore);
}

TEST(tqueuestring, ShrinkingDropsWhatLiesBeyond) {
    tqueuestring q;
    q.setcapacity(20);
    for (int i = 0; i < 15; ++i)
        q.put(std::to_string(i), 0, 0, i);
    // Of 15 items the first ten stay and the later five are lost; the queue is then full, with "0"
    // still in front.
    q.setcapacity(10);
    EXPECT_EQ(q.count(), 10);
    EXPECT_FALSE(q.hasfree());
    bool ok;
    EXPECT_EQ(takeone(q, ok).text, "0");
}

} // namespace
} // namespace tolvex
