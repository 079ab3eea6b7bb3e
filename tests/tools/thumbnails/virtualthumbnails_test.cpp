/*
 * Runs the thumbnail grid against real picture files in a temporary folder and checks its cache
 * file, workers, sorting, layout and input. Typically a test writes pictures, calls reload, and
 * then loaded, which pumps the event loop because workers hand their results back through it.
 * Results are read straight from the grid's arrays: a file index leads to its name, done flag and
 * record number, and that number to the bytes in records. Tests that need workers caught
 * mid-render swap the queue's renderer for one that waits at a gate.
 */
#include "tools/thumbnails/virtualthumbnails.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <thread>
#include <cstring>
#include <mutex>

#include "core/timers/task.h"
#include "platform/app/app.h"
#include "platform/gfx/bmp.h"
#include "platform/sys/files.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/look/appearance.h"
#include "tools/thumbnails/thumbnailrecord.h"

namespace tolvex {
namespace {

// A renderer that holds every worker inside it until released.
struct gate {
    std::mutex lock;
    std::condition_variable changed;
    int inside = 0;
    bool open = false;
    // Counts the worker before it waits, so waitinside can see it; the wait gives up the lock,
    // which lets further workers in. After release the gate stays open and later calls pass
    // straight through.
    void enter() {
        std::unique_lock<std::mutex> guard(lock);
        ++inside;
        changed.notify_all();
        changed.wait(guard, [this] { return open; });
        --inside;
        changed.notify_all();
    }
    // Returns false if fewer than n workers arrive within 20 seconds, so a test fails instead of
    // hanging.
    bool waitinside(int n) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(20), [&] { return inside >= n; });
    }
    void release() {
        {
            // Set under the lock, or a worker that has just seen open as false could miss the
            // notify and sleep on.
            std::lock_guard<std::mutex> guard(lock);
            open = true;
        }
        changed.notify_all();
    }
};

class VirtualThumbnails : public testing::pagetest {
protected:
    testsupport::temporaryroot temp;
    tvirtualthumbnails* grid = nullptr;

    void SetUp() override {
        testing::pagetest::SetUp();
        std::filesystem::create_directories(temp.n("pics"));
        grid = make();
    }
    void TearDown() override {
        freegrid();
        testing::pagetest::TearDown();
    }
    tvirtualthumbnails* make() {
        auto* g = tvirtualcontrol::create<tvirtualthumbnails>(form.get());
        g->folder = "C:\\pics\\";
        g->mask = "*.bmp"; // the cache file itself stays out of the listing
        g->setbounds(0, 0, 500, 400);
        g->layout();
        return g;
    }
    // Clears the member before freeing, so a second call does nothing. The loop then pumps events
    // until livetasks is 0, for at most 2,000 rounds of about a millisecond, to keep workers of
    // one test from running on into the next.
    void freegrid() {
        if (grid == nullptr) return;
        tvirtualcontrol* c = grid;
        grid = nullptr;
        tvirtualcontrol::freecontrol(c);
        // The workers free themselves through the event loop.
        for (int i = 0; i < 2000 && livetasks.load() > 0; ++i) {
            plat::app::processmessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Workers render a marked thumbnail once the gate opens.
    std::shared_ptr<gate> blockrenders() {
        // The renderer holds a share of the gate, which therefore lives on while a worker is
        // inside. The queue's lock covers the swap because workers use the same queue. The 0x22
        // bytes mark a record as made here.
        auto g = std::make_shared<gate>();
        std::lock_guard<std::mutex> guard(grid->queue->lock);
        grid->queue->renderer = [g](const tthumbnailjob&, std::string& record) {
            g->enter();
            record[thumbrecord::present] = 1;
            std::memset(record.data() + thumbrecord::pixels, 0x22, 30000);
        };
        return g;
    }
    // Runs posted results until loading ends (bounded).
    bool loaded() {
        // The second look at loading skips the pause once the last result is in. A stuck load ends
        // after 20,000 rounds, and the return value is then false.
        for (int i = 0; i < 20000 && grid->loading != 0; ++i) {
            plat::app::processmessages();
            if (grid->loading != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return grid->loading == 0;
    }
    void picture(const std::string& name, int w, int h, plat::color c = 0x3366CC) {
        plat::bitmap b(w, h);
        b.clear(c);
        std::string data;
        // A failed ASSERT leaves only this helper; the calling test goes on without the picture.
        ASSERT_TRUE(plat::encodebmp(b, data));
        temp.put("pics/" + name, data);
    }
    std::string cache() { return temp.get("pics/zrthumbs.db"); }
    int presentrecords(const std::string& file) {
        int n = 0;
        // Walks whole records behind the 12-byte header; a short tail fails the bound and is not
        // counted.
        for (size_t at = 12; at + thumbrecord::size <= file.size(); at += thumbrecord::size)
            if (file[at] == 1 && file[at + thumbrecord::present] == 1) ++n;
        return n;
    }
    // Points into grid->records, so the result must not be kept across a reload. It is null when
    // the name is not listed or its record number is negative.
    const uint8_t* recordof(const std::string& name) {
        for (int i = 0; i < grid->count; ++i)
            if (grid->names[size_t(i)] == name && grid->recordoffile[size_t(i)] >= 0)
                return grid->records.data() + size_t(grid->recordoffile[size_t(i)]) * thumbrecord::size;
        return nullptr;
    }
    // False also for a name that is not listed, so a false result alone does not show that the
    // file was found.
    bool doneof(const std::string& name) {
        for (int i = 0; i < grid->count; ++i)
            if (grid->names[size_t(i)] == name) return grid->done[size_t(i)] != 0;
        return false;
    }
};

TEST_F(VirtualThumbnails, SecondOpenTakesEveryThumbnailFromTheCache) {
    picture("a.bmp", 80, 60);
    picture("b.bmp", 400, 100);
    picture("c.bmp", 30, 30);
    temp.put("pics/x.db", "not a picture");
    // Naming x.db in full keeps zrthumbs.db out of the listing, which *.db would let in.
    grid->mask = "*.bmp;x.db";
    grid->reload(false);
    ASSERT_TRUE(loaded());
    EXPECT_EQ(grid->donecount, 4);
    const std::string first = cache();
    // Four records, because x.db gets one too, with present 0; hence three present records below.
    ASSERT_EQ(first.size(), size_t(12 + 4 * thumbrecord::size));
    EXPECT_EQ(first.substr(0, 12), "zrthumbs.v01");
    EXPECT_EQ(presentrecords(first), 3);

    // The counter is global and keeps running, so it is compared with a value taken beforehand.
    const int64_t before = thumbnailrenders.load();
    grid->reload(false);
    // Checked before loaded runs: records read from the cache finish their files within reload
    // itself.
    EXPECT_EQ(grid->donecount, grid->count);
    ASSERT_TRUE(loaded());
    EXPECT_EQ(thumbnailrenders.load(), before);

    // A touched file is made again alone; "x.db" keeps its record whatever its time.
    const auto later = plat::sys::filelastwrite("C:\\pics\\a.bmp") + 50000000;
    ASSERT_TRUE(plat::sys::setfilelastwrite("C:\\pics\\a.bmp", later));
    ASSERT_TRUE(plat::sys::setfilelastwrite("C:\\pics\\x.db", later));
    grid->reload(false);
    EXPECT_FALSE(doneof("a.bmp"));
    EXPECT_TRUE(doneof("x.db"));
    EXPECT_TRUE(doneof("b.bmp"));
    ASSERT_TRUE(loaded());
    EXPECT_EQ(thumbnailrenders.load(), before + 1);
    EXPECT_EQ(cache().size(), first.size()); // rewritten in place
}

TEST_F(VirtualThumbnails, PicturesAreDrawnCentredAndLargeOnesThroughTheBlurStep) {
    picture("small.bmp", 80, 60, 0x0000FF);
    picture("wide.bmp", 400, 100, 0x00FF00);
    grid->reload(false);
    ASSERT_TRUE(loaded());
    const uint8_t* small = recordof("small.bmp");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(getrecordint(small, thumbrecord::width), 80);
    EXPECT_EQ(getrecordint(small, thumbrecord::cells), 1);
    // A row is 300 bytes, 100 pixels of three bytes without padding, with the bytes in the reverse
    // of plat::rgb's order. Pixel (10, 20) is 20 * 300 + 10 * 3 = 6,030 bytes into the pixels.
    auto px = [](const uint8_t* r, int x, int y) {
        const uint8_t* p = r + thumbrecord::pixels + y * 300 + x * 3;
        return plat::rgb(p[2], p[1], p[0]);
    };
    // 80 x 60 lands unscaled at (10, 20).
    EXPECT_EQ(px(small, 9, 50), 0xFFFFFF);
    // Centring gives (100 - 80) / 2 = 10 and (100 - 60) / 2 = 20, so the picture fills columns 10
    // to 89 and rows 20 to 79; the checks sit on both sides of these edges.
    EXPECT_EQ(px(small, 10, 20), 0x0000FF);
    EXPECT_EQ(px(small, 89, 79), 0x0000FF);
    EXPECT_EQ(px(small, 90, 79), 0xFFFFFF);
    EXPECT_EQ(px(small, 10, 19), 0xFFFFFF);
    // 400 x 100: 200 x 50 at (0, 75) of the intermediate, then 100 x 25 at (0, 37.5 -> 37).
    const uint8_t* wide = recordof("wide.bmp");
    ASSERT_NE(wide, nullptr);
    // The 25 rows that start at 37 end at 61, so rows 36 and 63 must still be white.
    EXPECT_EQ(px(wide, 50, 36), 0xFFFFFF);
    EXPECT_EQ(px(wide, 50, 50), 0x00FF00);
    EXPECT_EQ(px(wide, 50, 63), 0xFFFFFF);
}

TEST_F(VirtualThumbnails, HandBuiltCacheReadsAsTheChecksSay) {
    for (const char* n : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"}) picture(n, 10, 10);
    // Four records and a short tail: a valid "a.bmp", a torn "b.bmp" (its in-use byte never
    // written), "a.bmp" again, a name length of 9,999 for "c.bmp".
    auto record = [&](const std::string& name, uint8_t inuse, int length) {
        std::string rec(thumbrecord::size, '\0');
        auto* r = reinterpret_cast<uint8_t*>(rec.data());
        // A record matches only with the file's own time. The size of 100 is not the real one, as
        // the pixels alone take 10 * 10 * 3 = 300 bytes, and "a.bmp" still counts as done, so the
        // size does not decide it.
        fillrecord(r, name, plat::sys::filelastwrite("C:\\pics\\" + name), 100);
        setrecordint(r, thumbrecord::cells, 1);
        r[thumbrecord::present] = 1;
        std::memset(r + thumbrecord::pixels, 0x11, 30000);
        // These two writes come after fillrecord, which sets both fields itself.
        r[0] = inuse;
        setrecordint(r, thumbrecord::namelength, length);
        return rec;
    };
    // The upper-case header is accepted, so its letters are compared without regard to case.
    temp.put("pics/zrthumbs.db", std::string("ZRTHUMBS.V01") + record("a.bmp", 1, 5) + record("b.bmp", 0, 5) +
                                     record("a.bmp", 1, 5) + record("c.bmp", 1, 9999) + "tail");
    grid->cachetodisk = 0;
    grid->reload(false);
    EXPECT_TRUE(doneof("a.bmp"));
    EXPECT_FALSE(doneof("b.bmp"));
    EXPECT_FALSE(doneof("c.bmp"));
    EXPECT_FALSE(doneof("d.bmp"));
    // The second "a.bmp" record must not be counted again. The length for "c.bmp" is cut to 300,
    // which takes in zero bytes, so that record is treated as free.
    EXPECT_EQ(grid->donecount, 1);
    ASSERT_TRUE(loaded());
    // A decode would leave this corner pixel white, so 0x11 shows that the record came from the
    // file.
    EXPECT_EQ(recordof("a.bmp")[thumbrecord::pixels], 0x11);
}

TEST_F(VirtualThumbnails, ForeignHeaderIsReplacedOnlyWithCacheToDisk) {
    picture("a.bmp", 10, 10);
    // At 18 bytes this is longer than the header, so it is turned down for its content and not for
    // being short.
    const std::string foreign = "NOT A CACHE AT ALL";
    for (int todisk : {0, 1}) {
        SCOPED_TRACE(todisk);
        temp.put("pics/zrthumbs.db", foreign);
        grid->cachetodisk = uint8_t(todisk);
        grid->reload(false);
        ASSERT_TRUE(loaded());
        if (todisk != 0)
            EXPECT_EQ(cache().size(), size_t(12 + thumbrecord::size));
        else
            EXPECT_EQ(cache(), foreign);
    }
}

TEST_F(VirtualThumbnails, CacheToDiskOffNeverCreatesOrWrites) {
    picture("a.bmp", 10, 10);
    grid->cachetodisk = 0;
    grid->reload(false);
    ASSERT_TRUE(loaded());
    EXPECT_FALSE(std::filesystem::exists(temp.n("pics/zrthumbs.db")));

    grid->cachetodisk = 1;
    grid->reload(false);
    ASSERT_TRUE(loaded());
    const std::string written = cache();
    // Added after the cache was written, so it is the one file left to render while "a.bmp" comes
    // from its record on disk.
    picture("b.bmp", 10, 10);
    grid->cachetodisk = 0;
    const int64_t before = thumbnailrenders.load();
    grid->reload(false);
    EXPECT_TRUE(doneof("a.bmp")); // read all the same
    ASSERT_TRUE(loaded());
    EXPECT_EQ(thumbnailrenders.load(), before + 1);
    EXPECT_EQ(cache(), written);
}

TEST_F(VirtualThumbnails, PlantedLinkOrFolderIsNeverFollowedNorWritten) {
    picture("a.bmp", 10, 10);
    temp.put("elsewhere.txt", "precious");
    for (const char* plant : {"ln -s ../elsewhere.txt zrthumbs.db", "mkdir zrthumbs.db"}) {
        SCOPED_TRACE(plant);
        // rm -rf takes away the link itself and not elsewhere.txt, which clears the way for the
        // next plant.
        ASSERT_TRUE(temp.run(std::string("cd pics && rm -rf zrthumbs.db && ") + plant));
        grid->reload(false);
        // No cache file is opened in either case, yet the load still finishes and its records stay
        // in memory.
        EXPECT_EQ(grid->cachefile, nullptr);
        ASSERT_TRUE(loaded());
        EXPECT_TRUE(doneof("a.bmp")); // from memory
        EXPECT_EQ(temp.get("elsewhere.txt"), "precious");
    }
    EXPECT_TRUE(std::filesystem::is_directory(temp.n("pics/zrthumbs.db")));
}

TEST_F(VirtualThumbnails, UnreadableFilesKeepThePlaceholderUntilTheNextReload) {
    temp.put("pics/text.jpg", "this is text");
    temp.put("pics/notes.txt", "plain");
    grid->mask = "*.jpg;*.txt";
    grid->reload(false);
    ASSERT_TRUE(loaded());
    // A file that cannot be decoded is marked done with present 0, which lets the load come to its
    // end.
    EXPECT_TRUE(doneof("text.jpg"));
    EXPECT_EQ(recordof("text.jpg")[thumbrecord::present], 0);
    EXPECT_EQ(recordof("notes.txt")[thumbrecord::present], 0);
}

TEST_F(VirtualThumbnails, ReloadDuringALoadStoresNothingOfTheOldGeneration) {
    for (const char* n : {"a.bmp", "b.bmp", "c.bmp"}) picture(n, 10, 10);
    auto g = blockrenders();
    grid->cachetodisk = 0;
    grid->reload(false);
    ASSERT_TRUE(g->waitinside(2));
    {
        // The two workers already inside carry on with the gate's renderer and still produce 0x22
        // records.
        std::lock_guard<std::mutex> guard(grid->queue->lock);
        grid->queue->renderer = nullptr; // the new load decodes for real
    }
    // Must come before the release: otherwise the old results could be taken in first, and nothing
    // stale would be left to reject.
    grid->reload(false);
    g->release();
    ASSERT_TRUE(loaded());
    for (const char* n : {"a.bmp", "b.bmp", "c.bmp"}) {
        SCOPED_TRACE(n);
        // A 10 x 10 picture leaves the corner pixel in the white margin, so a real decode gives
        // 0xFF here and a stale result 0x22.
        EXPECT_NE(recordof(n)[thumbrecord::pixels], 0x22);
        EXPECT_EQ(recordof(n)[thumbrecord::present], 1);
    }
}

TEST_F(VirtualThumbnails, FreeingTheGridWhileWorkersRenderTouchesNothingFreed) {
    for (const char* n : {"a.bmp", "b.bmp", "c.bmp"}) picture(n, 10, 10);
    auto g = blockrenders();
    grid->reload(false);
    ASSERT_TRUE(g->waitinside(2));
    // The member is cleared so that freegrid does nothing at tear-down; the grid is freed here
    // while two workers are held.
    tvirtualcontrol* c = grid;
    grid = nullptr;
    tvirtualcontrol::freecontrol(c);
    EXPECT_EQ(livetasks.load(), 2); // the freeing did not wait for the decodes
    g->release();
    for (int i = 0; i < 20000 && livetasks.load() > 0; ++i) {
        plat::app::processmessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(livetasks.load(), 0);
}

TEST_F(VirtualThumbnails, SortTextsPickDirectionAndKey) {
    struct row {
        const char* text;
        bool ascending;
        int key;
    };
    // The first character gives the direction: 0 or a non-digit such as x sorts down, other digits
    // up. The second gives the key, capped at 3, so "x9" is descending by key 3. An empty text
    // means ascending by key 0.
    const row rows[] = {{"03", false, 3}, {"", true, 0}, {"29", true, 3}, {"x9", false, 3},
                        {"999", true, 3}, {"11", true, 1}, {"02", false, 2}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        bool ascending = false;
        int key = -1;
        tvirtualthumbnails::parsesort(r.text, ascending, key);
        EXPECT_EQ(ascending, r.ascending);
        EXPECT_EQ(key, r.key);
    }
    picture("B.bmp", 20, 20);
    picture("a.gif.bmp", 10, 10);
    temp.put("pics/c.jpg", std::string(5000, 'x'));
    // Lists whatever is in the folder, which is why cachetodisk goes to 0 before the reload: a
    // cache file would join the list.
    grid->mask = "*";
    struct order {
        const char* text;
        std::vector<std::string> names;
    };
    // Names compare without case, so "a.gif.bmp" precedes "B.bmp". The last extension alone is the
    // type, and within one type the descending order holds for the names too.
    const order orders[] = {
        {"10", {"a.gif.bmp", "B.bmp", "c.jpg"}},
        {"00", {"c.jpg", "B.bmp", "a.gif.bmp"}},
        {"12", {"a.gif.bmp", "B.bmp", "c.jpg"}}, // by size
        {"03", {"c.jpg", "B.bmp", "a.gif.bmp"}}, // type descending: jpg, then bmp by name
    };
    grid->cachetodisk = 0;
    grid->reload(false);
    for (const order& o : orders) {
        SCOPED_TRACE(o.text);
        grid->sorttext = o.text;
        // Sorting needs the listing but no finished thumbnails, so loaded is not called.
        // displayorder holds file indexes by position.
        grid->sort();
        std::vector<std::string> got;
        for (int i = 0; i < grid->count; ++i) got.push_back(grid->names[size_t(grid->displayorder[size_t(i)])]);
        EXPECT_EQ(got, o.names);
    }
}

TEST_F(VirtualThumbnails, MetricsFollowTheWidthAndHeight) {
    for (int i = 0; i < 12; ++i) picture("p" + std::to_string(10 + i) + ".bmp", 5, 5);
    grid->cachetodisk = 0;
    grid->reload(false);
    struct row {
        int width, columns;
    };
    grid->border = 0; // the widths below are the client's
    // A global, so it is set to a known 15 for the widths below and put back afterwards.
    const int savedbar = controlscrollbarsize;
    controlscrollbarsize = 15;
    // Columns are (width - 15) / 120, rounded down: 250 leaves 235 and one column, 255 leaves
    // exactly 240 and two, 500 leaves 485 and four.
    for (const row& r : {row{250, 1}, row{255, 2}, row{500, 4}}) {
        SCOPED_TRACE(r.width);
        grid->setbounds(0, 0, r.width, 400);
        grid->layout();
        EXPECT_EQ(grid->scrollbar->width, 15);
        EXPECT_EQ(grid->columns, r.columns);
    }
    controlscrollbarsize = savedbar;
    grid->setbounds(0, 0, 500, 400);
    grid->layout();
    const int vh = grid->visibleheight(), ch = grid->cellheight;
    EXPECT_EQ(ch, 120 + textrowheight);
    // Rounded, not cut: 2.6 rows would count as 3, and the result does not go below 1.
    EXPECT_EQ(grid->visiblerows, std::max(int(std::nearbyint(double(vh) / ch)), 1));
    EXPECT_EQ(grid->firstvisible(), 0);
    // The last visible reaches the row cut by the bottom edge.
    const int rowsshown = (vh + ch - 1) / ch;
    EXPECT_EQ(grid->lastvisible(), std::min(rowsshown * 4, 12) - 1);
    EXPECT_EQ(grid->positionat(130, 5), 1);
    // An x beyond the last column is held to column 3, and row 1 then gives 4 + 3 = 7. A y far
    // below the content is held to the last file, 11.
    EXPECT_EQ(grid->positionat(9999, ch + 1), 7);
    EXPECT_EQ(grid->positionat(5, 99999), 11);
}

TEST_F(VirtualThumbnails, KeysClicksAndWheelMoveTheSelectionAndScroll) {
    for (int i = 0; i < 12; ++i) picture("p" + std::to_string(10 + i) + ".bmp", 5, 5);
    grid->cachetodisk = 0;
    grid->reload(false);
    grid->setbounds(0, 0, 500, 400); // 4 columns
    grid->layout();
    grid->current = 5;
    struct key {
        int code, from, expected;
    };
    // Code, start and expected position. 39 and 37 step by one, 40 and 38 by a row of four, 36 and
    // 35 go to the ends. Moves past an end stop there: 38 from 2 gives 0, 34 from 10 gives 11.
    const key keys[] = {{39, 5, 6}, {37, 5, 4}, {40, 5, 9}, {38, 2, 0}, {36, 7, 0}, {35, 1, 11}, {34, 10, 11},
                        {33, 1, 0}};
    for (const key& k : keys) {
        SCOPED_TRACE(k.code);
        grid->current = k.from;
        form->source = sourcekey;
        form->phase = phasepress;
        form->currentkey = uint8_t(k.code);
        grid->handleinput();
        EXPECT_EQ(grid->requestedcurrent, k.expected);
        // Reset, so that the next round cannot pass on an old answer.
        grid->requestedcurrent = -1;
    }
    form->source = sourcemouse;
    form->currentkey = 0;
    // A release 10 pixels from the press on both axes still counts as a click on position 1; at 11
    // it does not, and current stays 0.
    for (int away : {10, 11}) {
        SCOPED_TRACE(away);
        grid->current = 0;
        form->phase = phasepress;
        form->presspos = form->mousepos = {130, 20};
        grid->handleinput();
        form->phase = phaserelease;
        form->mousepos = {130 + away, 20 + away};
        grid->handleinput();
        EXPECT_EQ(grid->current, away == 10 ? 1 : 0);
    }
    // Wheel: whole steps scroll by cell heights and the remainder stays.
    grid->setscrollposition(2 * grid->cellheight);
    // -1.75 rounds to -2 steps, and the rest, -1.75 + 2 = 0.25, is kept. Two rows further down
    // runs past the end of the three rows, so the position stops at the maximum.
    form->wheelaccumulator = -1.75f;
    grid->mousewheel();
    EXPECT_FLOAT_EQ(form->wheelaccumulator, 0.25f);
    EXPECT_EQ(grid->scrollposition(), grid->scrollbar->maximum);
    form->wheelaccumulator = 0.5f; // half rounds to even: no step
    grid->mousewheel();
    EXPECT_FLOAT_EQ(form->wheelaccumulator, 0.5f);
}

TEST_F(VirtualThumbnails, RepaintListHoldsPositionsAsFourBytes) {
    for (int i = 0; i < 3; ++i) picture("p" + std::to_string(i) + ".bmp", 5, 5);
    grid->cachetodisk = 0;
    grid->reload(false);
    grid->repaintlist.clear();
    grid->markdirty(2);
    grid->markdirty(-1);
    grid->markdirty(3);  // outside: left out
    grid->markdirty(-2); // likewise
    // Positions from -1 to count - 1 are taken and stored low byte first; -1 becomes four FF
    // bytes.
    EXPECT_EQ(grid->repaintlist, std::string("\x02\x00\x00\x00\xFF\xFF\xFF\xFF", 8));
}

TEST_F(VirtualThumbnails, DetailsLineDescribesTheCurrentFile) {
    picture("photo.bmp", 40, 30);
    plat::sys::datetime local = 0;
    plat::sys::filetime ft = 0;
    ASSERT_TRUE(plat::sys::encodedatetime(2020, 3, 4, 5, 6, 7, 0, local));
    // The time is set from local time because the details line shows local time, so the expected
    // text holds in any time zone.
    ASSERT_TRUE(plat::sys::localtofiletime(local, ft));
    ASSERT_TRUE(plat::sys::setfilelastwrite("C:\\pics\\photo.bmp", ft));
    grid->cachetodisk = 0;
    grid->reload(false);
    EXPECT_EQ(grid->detailstext(), "");
    ASSERT_TRUE(loaded());
    grid->current = 0;
    // Height comes before width. The pixels take 40 * 30 * 3 = 3,600 bytes; with the BMP headers,
    // divided by 1,024, this shows as 3.6 KB. Seconds are dropped.
    EXPECT_EQ(grid->detailstext(), "Position: 1 / 1  |  Dimensions: 30h x 40w  |  Size on disk: 3.6 KB  |  "
                                   "Style: Still Image  |  Extension: BMP  |  Date: 04 Mar 2020, 05:06  |  "
                                   "Name: photo.bmp");
    EXPECT_EQ(grid->currentfile(), "C:\\pics\\photo.bmp");
}

TEST_F(VirtualThumbnails, EmptyFolderPaintsTheBackgroundOnly) {
    temp.put("pics/notes.txt", "no picture");
    grid->reload(false);
    EXPECT_EQ(grid->count, 0);
    EXPECT_EQ(grid->loading, 0);
    plat::bitmap b(500, 400);
    // A colour put there beforehand, so that spots which paint leaves out are noticed.
    b.clear(0x123456);
    plat::canvas c(b);
    grid->paint(c);
    const plat::color background = grid->colors->background;
    // Samples every seventh pixel each way, leaving out the scrollbar strip and what lies below
    // visibleheight.
    for (int y = 0; y < grid->visibleheight(); y += 7)
        for (int x = 0; x < grid->clientwidth() - grid->scrollbar->width; x += 7) ASSERT_EQ(b.pixel(x, y), background) << x;
    grid->updatedetails();
    EXPECT_EQ(grid->detailstext(), "");
}

} // namespace
} // namespace tolvex
