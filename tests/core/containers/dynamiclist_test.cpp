/*
 * Pins down how the typed growable lists behave: capacity grows in whole steps, the count follows
 * the highest slot set, and reads outside it give an empty value instead of failing. Inserting,
 * deleting, sorting, hashing and raw bytes all work on those slots, and sorting only rearranges a
 * separate index list. Some tests also compare process-wide memory counters before and after a
 * list's life. The bit list and the block-sharing string list are held to similar rules at the
 * end.
 */
#include "core/containers/dynamicbit.h"
#include "core/containers/dynamiclist.h"
#include "core/containers/dynamicstringlite.h"
#include "core/services/counters.h"
#include "platform/gfx/bitmap.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolvex {
namespace {

// Entry i of the result is the slot whose item comes i-th in sorted order, so a test can check a
// sort without the items having moved.
std::vector<int> sortedorder(const tdynamiclist& list) {
    std::vector<int> order;
    for (int i = 0; i < list.count(); ++i)
        order.push_back(list.sortedindex(i));
    return order;
}

TEST(DynamicList, SetItemGrowsInWholeStepsAndIgnoresBadIndexes) {
    // Capacity is index + 1 rounded up to a multiple of 200, and count is index + 1. Index 199
    // just fits in 200, while index 200 needs 201 slots and so gets 400.
    struct row {
        int index;
        int capacity, count;
    } rows[] = {{0, 200, 1}, {450, 600, 451}, {199, 200, 200}, {200, 400, 201}};
    for (const auto& r : rows) {
        tdynamicinteger list;
        EXPECT_EQ(list.count(), 0);
        EXPECT_EQ(list.capacity(), 0);
        list.setitem(r.index, 7);
        EXPECT_EQ(list.capacity(), r.capacity) << r.index;
        EXPECT_EQ(list.count(), r.count) << r.index;
        EXPECT_EQ(list.item(r.index), 7);
        // For index 0 this reads slot -1; for the other rows it reads a slot that was never set,
        // which must have been zeroed when the storage grew.
        EXPECT_EQ(list.item(r.index - 1), 0);
        // With index 0 this is slot 1, which lies inside the 200 allocated slots but past the
        // count, so the count is what limits reads.
        EXPECT_EQ(list.item(list.count()), 0);
        EXPECT_EQ(list.item(-1), 0);
        list.setitem(-1, 9);
        EXPECT_EQ(list.count(), r.count);
    }
    tdynamicstring strings;
    EXPECT_EQ(strings.item(0), "");
    tdynamicpoint points;
    EXPECT_EQ(points.item(3), tpoint{});
}

TEST(DynamicList, GrowStepAndCapacityLimits) {
    tdynamicbyte list;
    list.setgrowstep(0);
    // A step of 0 is raised to 1, so setting index 4 allocates exactly 5 slots.
    EXPECT_EQ(list.growstep(), 1);
    list.setitem(4, 1);
    EXPECT_EQ(list.capacity(), 5);
    // The count can't pass the capacity: asking for 99 leaves it at 5.
    list.setcount(99);
    EXPECT_EQ(list.count(), 5);
    tdynamiccurrency wide;
    wide.setcapacity(3);
    // The limit keeps the byte size within a signed 32-bit number. With 8-byte items it is
    // 268435455 - 1 = 268435454.
    EXPECT_EQ(wide.maxcapacity(), 0x7FFFFFFF / 8 - 1);
    // A list takes the global step when it is built and keeps it, so the global can be restored
    // before the check. Leaving it at 5000 would break later tests that count on steps of 200.
    const int32_t saved = defaultgrowstep;
    defaultgrowstep = 5000;
    tdynamicword raised;
    defaultgrowstep = saved;
    EXPECT_EQ(raised.growstep(), 5000);
}

TEST(DynamicList, RawBytesOnlyForPlainLists) {
    tdynamicinteger list;
    // Ten bytes hold two whole 4-byte integers; the trailing "89" is dropped, and the capacity
    // becomes exactly 2.
    list.setbytes("0123456789");
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.capacity(), 2);
    EXPECT_EQ(list.getbytes(), "01234567");
    EXPECT_EQ(list.item(0), 0x33323130); // little-endian raw format
    tdynamicstring strings;
    strings.setitem(0, "abcd");
    // Lists of strings ignore raw bytes on the way in and return none on the way out, so the
    // existing item must survive this call.
    strings.setbytes("zzzzzzzzzzzzzzzz");
    EXPECT_EQ(strings.getbytes(), "");
    EXPECT_EQ(strings.item(0), "abcd");
    tdynamicmidiblock midi;
    midi.setitem(0, {1, 2, 3, 4});
    EXPECT_EQ(midi.getbytes(), "");
}

TEST(DynamicList, InsertAndDeleteRanges) {
    tdynamicinteger list;
    for (int i = 0; i < 5; ++i)
        list.setitem(i, 10 + i);
    ASSERT_EQ(list.capacity(), 200);
    // 200 equals the capacity, so it is already outside the range where an insert may start. A
    // length of 0 is refused as well.
    EXPECT_FALSE(list.insertrange(200, 1));
    EXPECT_FALSE(list.insertrange(1, 0));
    ASSERT_TRUE(list.insertrange(1, 3));
    EXPECT_EQ(list.count(), 8);
    // Inserting adds exactly the slots asked for, 200 + 3, and does not round up to a grow step.
    // The count moves by the same 3.
    EXPECT_EQ(list.capacity(), 203);
    const std::vector<int> want = {10, 0, 0, 0, 11, 12, 13, 14};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(list.item(i), want[static_cast<size_t>(i)]) << i;

    tdynamicinteger full;
    full.setcapacity(200);
    full.setcount(200);
    full.setitem(199, 5);
    full.setitem(194, 4);
    // Only slots 195 to 199 exist from there on, so the length of 10 is cut to 5 and the capacity
    // falls from 200 to 195.
    EXPECT_TRUE(full.deleterange(195, 10));
    EXPECT_EQ(full.capacity(), 195);
    EXPECT_EQ(full.count(), 195);
    EXPECT_EQ(full.item(194), 4);
    // 195 was a valid start before the delete but now equals the capacity.
    EXPECT_FALSE(full.deleterange(195, 1));
    EXPECT_FALSE(full.deleterange(-1, 1));
}

TEST(DynamicList, StringSlotsKeepTheirCellsThroughInsertAndDelete) {
    // The counter is shared by the whole process, so the test compares against this starting value
    // and not against zero.
    const int64_t cells = memoryvalue(mkpstringitems);
    {
        tdynamicstring list;
        // Both CR LF and a lone LF end a line, which gives three items.
        list.settext("a\r\nb\nc");
        ASSERT_EQ(list.count(), 3);
        // The counter moves by 10000 for each slot and follows the capacity of 200, not the three
        // texts in use.
        EXPECT_EQ(memoryvalue(mkpstringitems), cells + 200 * 10000);
        ASSERT_TRUE(list.insert(1));
        EXPECT_EQ(list.item(1), "");
        EXPECT_EQ(list.item(2), "b");
        ASSERT_TRUE(list.del(0));
        // The slots now hold "", "b" and "c". Each one is written with a CR LF after it, including
        // the last.
        EXPECT_EQ(list.gettext(), "\r\nb\r\nc\r\n");
        // The last argument asks for matching case, so "C" finds "c" only when it is false.
        EXPECT_EQ(list.indexof(0, "C", false), 2);
        EXPECT_EQ(list.indexof(0, "C", true), -1);
    }
    // The insert and the delete changed the number of slots on the way, so this holds only if both
    // kept the counter in step with the storage.
    EXPECT_EQ(memoryvalue(mkpstringitems), cells);
}

TEST(DynamicList, SortOrdersTheIndexListOnly) {
    tdynamicstring strings;
    strings.settext("b\nA\nc");
    strings.sort(true);
    EXPECT_EQ(sortedorder(strings), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(strings.item(0), "b");
    strings.sort(false);
    EXPECT_EQ(sortedorder(strings), (std::vector<int>{2, 0, 1}));

    tdynamicpoint points;
    for (int i = 0; i < 4; ++i)
        points.setitem(i, {4 - i, 0});
    // Points are not compared. Their x values fall from 4 to 1, yet the index list stays in slot
    // order.
    points.sort(true);
    EXPECT_EQ(sortedorder(points), (std::vector<int>{0, 1, 2, 3}));

    tdynamicinteger numbers;
    numbers.settext("5,-1,3,3,0");
    numbers.sort(true);
    // The two equal 3s come out as slot 3 before slot 2, so the sort does not keep the order of
    // equal items.
    EXPECT_EQ(sortedorder(numbers), (std::vector<int>{1, 4, 3, 2, 0}));
    // A position outside the list comes back unchanged.
    EXPECT_EQ(numbers.sortedindex(9), 9);
}

TEST(DynamicList, IntegerText) {
    tdynamicinteger list;
    // Blanks around a number are skipped and an empty field counts as 0.
    list.settext(" 1, 2,,-3 ");
    EXPECT_EQ(list.gettext(), "1,2,0,-3");
    // A comma at the very end adds no further item, even with a line break after it.
    list.settext("4,\t5,\r\n");
    EXPECT_EQ(list.gettext(), "4,5");
    list.settext("");
    EXPECT_EQ(list.gettext(), "");
}

TEST(DynamicList, NameListsFindByHashThenText) {
    tdynamicnamelist names;
    EXPECT_EQ(names.addunique("Arial"), 0);
    EXPECT_EQ(names.addunique("Arial"), -1);
    EXPECT_TRUE(names.contains("ARIAL"));
    EXPECT_FALSE(names.contains(""));
    // "Brial" hashes like "Arial" (the first byte weighs 0); the text decides.
    EXPECT_EQ(names.add("Brial", false), 1);
    EXPECT_EQ(names.find(0, "brial"), 1);
    // A name already present gives back its slot, here 0, whatever its letter case.
    EXPECT_EQ(names.add("arial", false), 0);
    // Emptying a slot frees it for reuse, so the next new name lands in slot 0 and not at the end.
    names.setitem(0, "");
    bool added = false;
    EXPECT_EQ(names.findoradd("Tahoma", true, added), 0);
    EXPECT_TRUE(added);
    // Arial, Brial and Tahoma were added. The count keeps Arial although its slot was emptied, and
    // skips the calls that found a name.
    EXPECT_EQ(names.addedcount(), 3);
    EXPECT_FALSE(names.addifabsent("tahoma"));
    EXPECT_EQ(names.findoradd("", false, added), -1);
    // The hash list has to shift along with the names; otherwise Tahoma, now in slot 1, would no
    // longer be found.
    ASSERT_TRUE(names.insert(0));
    EXPECT_EQ(names.find(0, "Tahoma"), 1);
    EXPECT_EQ(names.hashes().capacity(), names.capacity());
}

TEST(DynamicList, ObjectsAreFreedOnlyOnRequest) {
    tdynamicobject list;
    auto* object = new tobjectex();
    list.setitem(2, object);
    EXPECT_EQ(list.indexof(0, object), 2);
    // Freeing deletes the object and clears the slot, so no dangling pointer stays behind. The
    // count is left alone, as the 3 after freeall shows.
    list.freeat(2);
    EXPECT_EQ(list.item(2), nullptr);
    list.setitem(0, new tobjectex());
    list.freeall();
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0), nullptr);
}

TEST(DynamicList, MidiRecordsAndBooleans) {
    tdynamicmidiblock midi;
    const tmidirecord r{5, 127, 200, -70000LL * 10000};
    midi.setitem(1, r);
    EXPECT_EQ(midi.itemsize(), 11);
    EXPECT_EQ(midi.item(1), r);
    EXPECT_EQ(midi.item(0), tmidirecord{});
    EXPECT_EQ(midi.item(2), tmidirecord{});
    tdynamicboolean flags;
    // The length is given explicitly because the text starts with a zero byte. A stored 2 reads as
    // true.
    flags.setbytes(std::string("\x00\x02", 2));
    EXPECT_FALSE(flags.item(0));
    EXPECT_TRUE(flags.item(1));
}

TEST(DynamicList, HooksRunAsSlotsComeAndGo) {
    tdynamicbyte list;
    int inits = 0, frees = 0;
    list.oninititem = [&](tdynamiclist&, int) { ++inits; };
    list.onfreeitem = [&](tdynamiclist&, int) {
        ++frees;
        throw 1; // swallowed
    };
    list.setcapacity(10);
    // Shrinking from 10 to 4 runs the free hook for 6 slots. All six run although each one throws.
    list.setcapacity(4);
    EXPECT_EQ(inits, 10);
    EXPECT_EQ(frees, 6);
}

TEST(DynamicRgb, LoadRowWithMargins) {
    plat::bitmap picture(3, 2);
    picture.setpixel(0, 1, plat::rgb(1, 2, 3));
    picture.setpixel(2, 1, plat::rgb(7, 8, 9));
    tdynamicrgb row;
    ASSERT_TRUE(row.loadrow(&picture, 5, 2, 1, plat::clnone)); // clamped to the last row
    // Two margin pixels on the left, three from the picture and one on the right make 6. With
    // clnone the margins repeat the nearest edge pixel.
    ASSERT_EQ(row.capacity(), 6);
    // Triples hold blue first, so rgb(1, 2, 3) reads back as {3, 2, 1}.
    EXPECT_EQ(row.item(0), (pixeltriple{3, 2, 1}));
    EXPECT_EQ(row.item(2), (pixeltriple{3, 2, 1}));
    EXPECT_EQ(row.item(5), (pixeltriple{9, 8, 7}));
    // A row above the picture is not clamped: all 1 + 3 + 1 entries take the given colour, not
    // just the margins.
    ASSERT_TRUE(row.loadrow(&picture, -1, 1, 1, plat::rgb(0, 0, 255)));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(row.item(i), (pixeltriple{255, 0, 0})) << i;
    EXPECT_EQ(row.item(99), pixeltriple{});
    EXPECT_FALSE(row.loadrow(nullptr, 0, 0, 0, 0));
}

TEST(DynamicBit, BitCountsAndBytes) {
    tdynamicbit bits;
    bits.setbitcount(13);
    bits.setbit(12, true);
    // 13 bits need two bytes. Bit 12 is bit 4 of the second byte, which is 0x10.
    EXPECT_EQ(bits.getbytes(), std::string("\x00\x10", 2));
    EXPECT_TRUE(bits.getbit(12));
    EXPECT_FALSE(bits.getbit(13));
    tdynamicbit loaded;
    loaded.setbytes(std::string("\x00\x10", 2));
    // Bytes carry no exact bit count, so two bytes load as 16 bits and not as the 13 they were
    // made from.
    EXPECT_EQ(loaded.bitcount(), 16);
    EXPECT_TRUE(loaded.getbit(12));
    tdynamicbit grown;
    grown.setbit(0, true);
    EXPECT_EQ(grown.bitcount(), 1600);
    EXPECT_EQ(grown.getbytes().size(), 1600u);
    grown.setbit(-1, true);
    EXPECT_FALSE(grown.getbit(-1));
}

TEST(DynamicStringLite, TextsShareTheirBlock) {
    tdynamicstringlite list;
    list.setitem(5, "abc");
    list.setitem(7, "de");
    list.setitem(5, "x");
    EXPECT_EQ(list.item(5), "x");
    EXPECT_EQ(list.item(7), "de");
    // The texts lie end to end in slot order. Shortening "abc" to "x" moves "de" from offset 3 to
    // 1, so the position kept for slot 7 has to follow.
    EXPECT_EQ(list.block(0), "xde");
    EXPECT_EQ(list.count(), 8);
    EXPECT_EQ(list.capacity(), 200);
    list.setitem(5, "");
    EXPECT_EQ(list.item(7), "de");
    EXPECT_EQ(list.block(0), "de");
    list.setitem(150, "far");
    EXPECT_EQ(list.item(150), "far");
    EXPECT_EQ(list.item(149), "");
    list.settext("one\ntwo");
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(1), "two");
    list.setitem(-1, "no");
    EXPECT_EQ(list.count(), 2);
}

} // namespace
} // namespace tolvex
