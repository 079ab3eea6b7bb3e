/*
 * Exercises a store of numbered, typed setting slots: conversion between types, limits, defaults,
 * change notices, and the binary block in which the slots travel to a file or, as base64 text, to
 * the clipboard. The fixture gives each test a store filled by setdefaults and a fresh data root,
 * so settings files are really written and read. Tests that need an exact set of slots start from
 * bare() instead. Values usually go out through fullblock, save or schemetext and come back
 * through loadblock, load or pastescheme, often into a second store. The process-wide programname
 * and activeswitch decide the settings file's name, so SetUp fixes them before it builds the
 * store.
 */
#include "tests/toolkit/dialogs/dialogtest.h"
#include "core/general/colors.h"
#include "core/io/tio.h"
#include "core/language/language.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/time.h"
#include "platform/win/win.h"
#include "support/processstate.h"
#include "support/stderrcapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace tolvex;
namespace fs = std::filesystem;

namespace {

// A store with the framework slots, out of its start-up (not suspended), its settings file
// in a fresh folder.
class Storage : public frameworktest {
protected:
    void SetUp() override {
        dataroot = plat::sys::systempath(native + "/");
        maywrite = true;
        programname = "Tolvex";
        activeswitch.clear();
        // The services the store reaches add their timers to one of the test's own, made
        // without the loop's timer and gone afterwards.
        timers = trootobject::createinslot<tmt>(&timersslot, tmt::ticks::manual);
        store = std::make_unique<tvirtualstorage>();
        store->setdefaults();
        // While suspended, changed() neither calls listeners nor moves changecounter, so the tests
        // that watch either need this off.
        store->suspended = false;
    }
    void TearDown() override {
        store.reset(); // before the services it reaches
    }
    // A store with nothing declared but the given slots.
    static std::unique_ptr<tvirtualstorage> bare() {
        // Without setdefaults no framework slot is declared, so a block packed from this store
        // holds records just for what the test defines.
        auto s = std::make_unique<tvirtualstorage>();
        s->suspended = false;
        return s;
    }
    // Members are built in this order and destroyed in reverse: native takes its path from
    // scratch, and the folder outlives the store that writes into it.
    const testsupport::scratchfolder scratch;
    const std::string native = scratch.path();
    tmt* timers = nullptr;
    std::unique_ptr<tvirtualstorage> store;
};

// Red sits in the low byte, then green, then blue: rgb(255, 0, 0) is 255 and rgb(0, 0, 255) is
// 16711680.
int rgb(int r, int g, int b) {
    return r + 256 * g + 65536 * b;
}

} // namespace

TEST_F(Storage, ConvertsAndLimitsEveryType) {
    store->setint(16, 200);
    EXPECT_EQ(store->getint(16), 72);

    // A narrower limit set later clamps the value already stored, on read.
    store->setint(17, 400);
    store->setlimits(17, tvirtualstorage::intlimits(1, 100));
    EXPECT_EQ(store->getint(17), 100);
    EXPECT_EQ(store->gettext(17), "100");

    store->settext(126, "");
    EXPECT_EQ(store->gettext(126), "Arial");
    store->settext(130, "x");
    // Dropping the limits lets the slot hold an empty text. Once the font limits are back it reads
    // as Arial, so the replacement does not depend on settext running under those limits.
    store->setlimits(130, "");
    store->settext(130, "");
    store->setlimits(130, tvirtualstorage::fontlimits());
    EXPECT_EQ(store->gettext(130), "Arial");

    auto s = bare();
    s->define(600, tvirtualstorage::typeint, "0", "");
    EXPECT_FALSE(s->getbool(600));
    s->setint(600, 7);
    EXPECT_TRUE(s->getbool(600));

    s->define(601, tvirtualstorage::typeflag, "0", "");
    // setbool takes a number, and a flag can hold more than 0 and 1: the 2 comes back whole
    // through getint, while gettext gives "1".
    s->setbool(601, 2);
    EXPECT_EQ(s->getint(601), 2);
    EXPECT_EQ(s->gettext(601), "1");
    // A flag limit of '0' makes the slot read as false although 2 was the last value set.
    s->setlimits(601, tvirtualstorage::flaglimits('0'));
    EXPECT_FALSE(s->getbool(601));

    s->define(602, tvirtualstorage::typeint, "1234", "");
    // Changing the type of a declared slot carries its value over: the integer 1234 becomes the
    // text "1234".
    ASSERT_TRUE(s->settype(602, tvirtualstorage::typetext));
    EXPECT_EQ(s->gettext(602), "1234");

    // Currency counts in ten-thousandths, in the value and in its limits alike. The default 2.5 is
    // 25000, and the bound 30000 means 3, so the text "9", which would be 90000, ends at 30000.
    s->define(603, tvirtualstorage::typecurrency, "2.5", tvirtualstorage::currencylimits(0, 30000));
    EXPECT_EQ(s->getcurrency(603), 25000);
    EXPECT_EQ(s->getint(603), 2); // halves to even
    s->settext(603, "9");
    EXPECT_EQ(s->getcurrency(603), 30000);

    s->define(604, tvirtualstorage::typereal, "1.25", tvirtualstorage::reallimits(-1.0L, 2.0L));
    EXPECT_EQ(s->getcurrency(604), 12500);
    // 5 lies above the upper bound of 2.0, and the capped real is written without a decimal part.
    s->setint(604, 5);
    EXPECT_EQ(s->gettext(604), "2");

    // A length limit cuts the text and does not refuse it; here it already applies to the default.
    s->define(605, tvirtualstorage::typetext, "abcdef", tvirtualstorage::lengthlimits(3));
    EXPECT_EQ(s->gettext(605), "abc");
    // Numeric reads of a text slot parse the text, so "2.5" gives 25000 as currency and 2 as an
    // integer.
    s->define(606, tvirtualstorage::typetext, "2.5", "");
    EXPECT_EQ(s->getcurrency(606), 25000);
    EXPECT_EQ(s->getint(606), 2);
}

TEST_F(Storage, UnknownSlotsReadEmptyAndTakeNoWrites) {
    const int32_t before = store->changecounter;
    // Refused are a negative slot, the types 0 and 7, and slot 3000, which is too high. Slot 2000
    // is still accepted in the loading test below.
    EXPECT_FALSE(store->settype(-1, 1));
    EXPECT_FALSE(store->settype(700, 0));
    EXPECT_FALSE(store->settype(700, 7));
    EXPECT_FALSE(store->settype(3000, 1));
    store->setint(-1, 5);
    store->setint(store->count(), 5);
    store->settext(450, "x"); // undeclared inside the count
    // Refused writes must not count as changes, because the save timer compares this counter with
    // savedmark.
    EXPECT_EQ(store->changecounter, before);
    EXPECT_EQ(store->getint(-1), 0);
    EXPECT_EQ(store->gettext(450), "");
    std::string keep = "kept";
    // This form fills the caller's string. For a slot past the count it leaves the string as it
    // was, so a caller cannot rely on it being emptied.
    store->gettext(5000, keep);
    EXPECT_EQ(keep, "kept");
    // Past the count the type reads as 1, the text type, whereas an undeclared slot inside the
    // count reads as 0, as slot 700 does in the loading test.
    EXPECT_EQ(store->slottype(5000), 1);
}

TEST_F(Storage, FrameworkDefaults) {
    EXPECT_EQ(store->getint(0), rgb(252, 252, 252));
    EXPECT_EQ(store->getint(214), rgb(148, 141, 137));
    EXPECT_EQ(store->getint(89), 3);
    EXPECT_EQ(store->gettext(125), "Courier New");
    EXPECT_EQ(store->gettext(132), useragent);
    // This split decides what restoredefaults resets and what an appearance-only load takes.
    EXPECT_TRUE(store->isappearance(130));
    EXPECT_FALSE(store->isappearance(132));
    int32_t lo, hi;
    // intlimits packs both bounds into the single value that setlimits and define accept;
    // readintlimits takes them apart again.
    tvirtualstorage::readintlimits(tvirtualstorage::intlimits(8, 128), lo, hi);
    EXPECT_EQ(lo, 8);
    EXPECT_EQ(hi, 128);
    // The list has a semicolon at both ends, so a size can be looked up as ";8;" without also
    // matching 18. The first 22 characters cover the sizes 1 to 10.
    EXPECT_EQ(store->sizelist.substr(0, 22), ";1;2;3;4;5;6;7;8;9;10;");
}

namespace {
// A listener that notes the store's phase at each call, so a test can check the order of the
// notices and not just their number. The store pointer must be set before the first notice, since
// hit reads through it.
struct counter {
    int calls = 0;
    std::vector<int> phases;
    tvirtualstorage* store = nullptr;
    void hit(tobjectex*) {
        ++calls;
        phases.push_back(store->phase());
    }
};
} // namespace

TEST_F(Storage, ChangedNotifiesInPhasesUnlessSuspended) {
    counter c;
    c.store = store.get();
    int index = store->addlistener(notifyof<&counter::hit>(&c));
    ASSERT_GE(index, 0);

    store->suspended = true;
    int32_t before = store->changecounter;
    // A change made while suspended is dropped, not queued: after the suspension ends, the next
    // changed() yields exactly one round of phases 1, 2, 3 and one step of the counter.
    store->changed();
    EXPECT_EQ(c.calls, 0);
    EXPECT_EQ(store->changecounter, before);

    store->suspended = false;
    store->changed();
    EXPECT_EQ(c.phases, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(store->changecounter, before + 1);
    EXPECT_EQ(store->phase(), 0);

    // removelistener takes the index by reference and sets it to -1, so a stale index cannot
    // remove someone else's listener later. The broadcast that follows leaves the count at 3.
    store->removelistener(index);
    EXPECT_EQ(index, -1);
    store->broadcast();
    EXPECT_EQ(c.calls, 3);
}

TEST_F(Storage, RestoringDefaults) {
    store->setint(16, 20);
    store->setint(9, 99);
    EXPECT_FALSE(store->restoredefaults(true, true)); // no window to ask in: cancelled
    EXPECT_EQ(store->getint(16), 20);
    // Without a question the appearance slots go back at once: slot 16 returns from 20 to 8. The
    // others wait for restoreall, which takes slot 9 from 99 to 80.
    EXPECT_TRUE(store->restoredefaults(false, false));
    EXPECT_EQ(store->getint(16), 8);
    EXPECT_EQ(store->getint(9), 99); // not an appearance slot
    EXPECT_TRUE(store->restoreall(false));
    EXPECT_EQ(store->getint(9), 80);
}

TEST_F(Storage, BlockBytes) {
    auto s = bare();
    s->define(16, tvirtualstorage::typeint, "8", "");
    s->define(20, tvirtualstorage::typetext, "ab", "");
    s->define(21, tvirtualstorage::typesecret, "pw", "");
    // After the header each record has the bytes 05 00, the value's length in four bytes, a type
    // byte, the slot in four bytes, and the value as text; numbers are stored low byte first. Slot
    // 16 is 10 hex with length 1, slot 20 is 14 hex with length 2, and the secret slot 21 gets no
    // record. The explicit sizes keep the zero bytes in the strings. "8" and "ab" stand apart
    // because a hex escape would swallow the digits after it.
    const std::string expected = std::string("STORAGE") + std::string("\x05\x00", 2) +
                                 std::string("\x01\x00\x00\x00", 4) + std::string("\x04\x10\x00\x00\x00", 5) + "8" +
                                 std::string("\x05\x00", 2) + std::string("\x02\x00\x00\x00", 4) +
                                 std::string("\x01\x14\x00\x00\x00", 5) + "ab";
    EXPECT_EQ(s->fullblock(), expected);
    EXPECT_EQ(s->storageblock(false), "STORAGE");
}

TEST_F(Storage, SettingsFileRoundTripsEveryTypeWithSecrets) {
    store->define(600, tvirtualstorage::typereal, "0", "");
    store->define(601, tvirtualstorage::typecurrency, "0", "");
    store->define(602, tvirtualstorage::typesecret, "", "");
    store->settext(600, "1.5");
    store->settext(601, "-2.25");
    store->settext(602, "s3cret");
    store->setint(16, 12);
    store->settext(130, "Tahoma");
    store->setbool(90, 0);
    EXPECT_EQ(fs::path(plat::sys::nativepath(store->schemefilename())).filename(), "Tolvex.SCHEME");
    ASSERT_TRUE(store->save());
    std::string raw;
    std::string error;
    ASSERT_TRUE(getio()->loadfile(store->schemefilename(), raw, error));
    EXPECT_EQ(raw.find("s3cret"), std::string::npos); // scrambled on disk

    // The second store declares the same three slots, so each value is read back through its own
    // type; -2.25 returns as -22500 ten-thousandths.
    auto other = std::make_unique<tvirtualstorage>();
    other->setdefaults();
    other->define(600, tvirtualstorage::typereal, "0", "");
    other->define(601, tvirtualstorage::typecurrency, "0", "");
    other->define(602, tvirtualstorage::typesecret, "", "");
    ASSERT_TRUE(other->load(error, true)) << error;
    EXPECT_EQ(other->gettext(600), "1.5");
    EXPECT_EQ(other->getcurrency(601), -22500);
    EXPECT_EQ(other->gettext(602), "s3cret");
    EXPECT_EQ(other->getint(16), 12);
    EXPECT_EQ(other->gettext(130), "Tahoma");
    EXPECT_FALSE(other->getbool(90));
    // A load sets the mark to the current counter, so settings just read do not look like an
    // unsaved change to the save timer.
    EXPECT_EQ(other->savedmark, other->changecounter);

    // An active switch becomes part of the file name, which keeps its settings apart from those of
    // a plain run.
    activeswitch = "/ctimer";
    EXPECT_EQ(fs::path(plat::sys::nativepath(store->schemefilename())).filename(), "Tolvex.switch-ctimer.SCHEME");
}

TEST_F(Storage, SecretsStayOutOfSchemeTextsAndPastes) {
    store->define(602, tvirtualstorage::typesecret, "", "");
    store->settext(602, "mine");
    const std::string text = store->schemetext();
    std::string block = getio()->base64decode(text);
    EXPECT_EQ(block.find(std::string("\x06\x5a\x02\x00\x00", 5)), std::string::npos);

    // A foreign block carrying a record for the secret slot leaves it alone.
    auto foreign = bare();
    foreign->define(602, tvirtualstorage::typesecret, "", "");
    foreign->define(603, tvirtualstorage::typetext, "", "");
    foreign->settext(602, "theirs");
    std::string forged, error;
    ASSERT_TRUE(foreign->packall(forged, error));
    // This record is put together by hand: length 6 for "theirs", then type 1 for text, then slot
    // 602 as 5A 02 00 00, since 2 * 256 + 90 is 602. Calling itself text does not get it into a
    // slot that the store declared secret, yet the load as a whole still succeeds.
    forged += std::string("\x05\x00", 2) + std::string("\x06\x00\x00\x00", 4) + std::string("\x01\x5a\x02\x00\x00", 5) +
              "theirs";
    EXPECT_TRUE(store->loadblock(forged, true, error));
    EXPECT_EQ(store->gettext(602), "mine");
}

TEST_F(Storage, LoadingMigratesDeclaresAndSkips) {
    store->setint(2, rgb(100, 100, 100));
    const int highlight = store->getint(2);
    std::string block = "STORAGE", error;
    // Appends one record in the layout that BlockBytes spells out. It writes to block by
    // reference, so assigning a new header to block starts a new series.
    auto record = [&](uint8_t type, int32_t slot, const std::string& value) {
        block += std::string("\x05\x00", 2);
        for (int i = 0; i < 4; ++i)
            block += static_cast<char>((value.size() >> (8 * i)) & 0xFF);
        block += static_cast<char>(type);
        for (int i = 0; i < 4; ++i)
            block += static_cast<char>((static_cast<uint32_t>(slot) >> (8 * i)) & 0xFF);
        block += value;
    };
    record(4, 2, std::to_string(highlight));
    record(1, 3000, "far");
    record(7, 16, "9");
    record(1, 2000, "declared");
    record(1, 700, "nothing");
    // Declaring slot 1199 raises the count to 1,200. That puts 700 inside the count but
    // undeclared, so its record is ignored, and 2000 beyond it, so its record declares the slot.
    // Slot 3000 is too high, and type 7 is unknown, which leaves slot 16 at its default.
    store->settype(1199, tvirtualstorage::typeint); // 1,200 slots
    ASSERT_EQ(store->count(), 1200);
    ASSERT_TRUE(store->loadblock(block, true, error)) << error;
    EXPECT_EQ(store->getint(89), 3);
    // The block has no record for slot 11; the load derives it from the highlight colour that came
    // in for slot 2.
    EXPECT_EQ(store->getint(11), shiftcolor(highlight, 5));
    EXPECT_EQ(store->getint(21), rgb(0, 0, 255));
    EXPECT_EQ(store->getint(22), rgb(255, 0, 0));
    EXPECT_EQ(store->getint(16), 8);
    EXPECT_EQ(store->slottype(2000), 1);
    EXPECT_EQ(store->gettext(2000), "declared");
    EXPECT_EQ(store->slottype(700), 0);
    EXPECT_EQ(store->gettext(700), "");

    // A record cut short: what came before stays, what follows keeps its default.
    std::string cut = "STORAGE";
    block = cut;
    record(4, 16, "20");
    record(4, 17, "99");
    // The last record now promises two bytes and has one. Slot 17 is set to 5 first, so reading 40
    // afterwards shows that the load put the default back and did not merely leave the slot alone.
    block.resize(block.size() - 1);
    store->setint(17, 5);
    EXPECT_FALSE(store->loadblock(block, true, error));
    EXPECT_EQ(store->getint(16), 20);
    EXPECT_EQ(store->getint(17), 40);

    EXPECT_FALSE(store->loadblock("NOTSTORE", true, error));
    EXPECT_EQ(error, "Unknown format");
}

// A settings file is read at start-up, before the pages' controls declare their slots: the
// value read stays whichever way the slot is declared later; a slot declared again after that
// takes its new default as before.
TEST_F(Storage, AValueReadBeforeItsSlotIsDeclaredSurvivesTheDeclaration) {
    std::string error;
    const std::string file = plat::sys::systempath(native + "/early.SCHEME");
    {
        auto writer = bare();
        writer->define(600, tvirtualstorage::typeint, "0", "");
        writer->define(601, tvirtualstorage::typeint, "0", "");
        writer->define(602, tvirtualstorage::typetext, "", "");
        writer->setint(600, 7);
        writer->setint(601, 900);
        writer->settext(602, "kept");
        ASSERT_TRUE(writer->writefile(file, true, error)) << error;
    }
    ASSERT_TRUE(store->loadfile(file, error, false, true)) << error;
    store->define(600, tvirtualstorage::typeint, "0", "");
    // The file's 900 is cut to 100 by the limits declared here. The value read replaces the slot's
    // value but not its default, which stays "5".
    store->define(601, tvirtualstorage::typeint, "5", tvirtualstorage::intlimits(0, 100));
    store->settype(602, tvirtualstorage::typetext); // the factory's way
    store->setdefault(602, "default");
    EXPECT_EQ(store->getint(600), 7);
    EXPECT_EQ(store->getint(601), 100); // within the declared limits
    EXPECT_EQ(store->gettext(602), "kept");
    EXPECT_EQ(store->getdefault(601), "5");
    // The value from the file is kept for the first declaration alone; this second one sets the
    // slot to 3.
    store->define(600, tvirtualstorage::typeint, "3", "");
    EXPECT_EQ(store->getint(600), 3);
}

TEST_F(Storage, SchemeTextLayoutAndPaste) {
    store->setint(16, 11);
    store->setint(9, 123);
    const std::string text = store->schemetext();
    const std::string start = "-- Scheme start for \"Tolvex\" ";
    ASSERT_EQ(text.substr(0, start.size()), start);
    // Boundary lines are filled with dashes to 72 columns: the opening words take 29, so 43 dashes
    // follow. The line break fills positions 72 and 73, and the first base64 line runs from 74 to
    // 145.
    EXPECT_EQ(text.substr(start.size(), 72 - start.size()), std::string(72 - start.size(), '-'));
    EXPECT_EQ(text.substr(72, 2), "\r\n");
    EXPECT_EQ(text.substr(74, 72).find_first_of("\r\n-"), std::string::npos); // a full base64 line
    EXPECT_EQ(text.substr(146, 2), "\r\n");
    const std::string end = "-- Scheme end " + std::string(72 - 14, '-') + "\r\n";
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);

    store->copyscheme();
    std::string clip;
    ASSERT_TRUE(plat::win::getclipboardtext(clip));
    EXPECT_EQ(clip, text);

    store->setint(16, 30);
    store->setint(9, 5);
    std::string error;
    // Text ahead of the start boundary is skipped, even when it is not base64.
    EXPECT_TRUE(store->pastescheme("!!! (*) !!!\r\n" + text, false, error)) << error;
    EXPECT_EQ(store->getint(16), 11);
    EXPECT_EQ(store->getint(9), 123);

    // Without a window to ask in the question fails as cancelled: nothing loads.
    store->setint(16, 30);
    // A cancelled question still returns true, so the result does not tell whether anything was
    // pasted.
    EXPECT_TRUE(store->pastescheme(text, true, error));
    EXPECT_EQ(store->getint(16), 30);

    // Answered: Yes pastes the entire scheme, No the appearance only, Cancel nothing.
    {
        tolvex::testing::dialogenvironment windows;
        windows.setup();
        // The rows stand for Yes, No and Cancel. Each starts with slot 16 at 30 and slot 9 at 5,
        // against 11 and 123 in the text, so the pair 11 and 5 means that the appearance alone was
        // taken.
        const struct {
            int answer, appearance, other;
        } table[] = {{1, 11, 123}, {7, 11, 5}, {2, 30, 5}};
        for (const auto& row : table) {
            SCOPED_TRACE(row.answer);
            store->setint(16, 30);
            store->setint(9, 5);
            EXPECT_TRUE(tolvex::testing::answering({tolvex::testing::endwith(row.answer)},
                                           [&] { return store->pastescheme(text, true, error); }));
            EXPECT_EQ(store->getint(16), row.appearance);
            EXPECT_EQ(store->getint(9), row.other);
        }
        windows.teardown();
    }

    EXPECT_FALSE(store->pastescheme("-- only one boundary\r\nQUJD\r\n", false, error));
    EXPECT_EQ(error, "Unknown format");
    // Both boundaries are there this time, but four base64 characters give at most three bytes,
    // too few for the STORAGE header.
    EXPECT_FALSE(store->pastescheme("--a\r\nQUJD\r\n--b\r\n", false, error));
    EXPECT_EQ(error, "Unknown format");
}

TEST_F(Storage, AppearanceLoadTakesAppearanceSlotsAndTheSwitchTranslation) {
    store->setint(16, 11);
    store->setint(9, 123);
    store->settext(138, "custom");
    std::string block = store->fullblock(), error;
    store->setint(16, 30);
    store->setint(9, 5);
    store->settext(138, "");
    ASSERT_TRUE(store->loadblock(block, false, error));
    EXPECT_EQ(store->getint(16), 11);
    EXPECT_EQ(store->getint(9), 5);
    EXPECT_EQ(store->gettext(138), "");
    // Slot 138 is no ordinary appearance slot: an appearance-only load takes it just while a
    // switch is active. The same block left it empty a moment ago.
    activeswitch = "/ctimer";
    ASSERT_TRUE(store->loadblock(block, false, error));
    EXPECT_EQ(store->gettext(138), "custom");
}

TEST_F(Storage, MissingFileGivesDefaultsAndFalse) {
    store->setint(16, 30);
    std::string error;
    EXPECT_FALSE(store->load(error, true));
    EXPECT_EQ(store->getint(16), 30); // a failed load applies nothing
}

// A settings file that does not read whole is renamed beside itself before anything is saved
// over it; one notice names it; a cut file keeps the records before the cut. (The format has no
// end mark: a file cut between two records reads as a shorter whole one.)
TEST_F(Storage, ADamagedFileIsKeptAsBadWithOneNoticeAndWhatReadStays) {
    store->setint(16, 12);
    store->settext(130, "Tahoma");
    ASSERT_TRUE(store->save());
    std::string good, error;
    ASSERT_TRUE(getio()->loadfile(store->schemefilename(), good, error));
    // Without this check a missing name would go unnoticed: npos + 3 wraps round to 2, and the cut
    // would keep two bytes instead of ending inside the value of slot 130. Slot 16 is stored
    // earlier, so its 12 survives the cut.
    ASSERT_NE(good.find("Tahoma"), std::string::npos);
    const std::string cut = good.substr(0, good.find("Tahoma") + 3);
    const struct {
        const char* name;
        std::string bytes;
        bool keepsread; // the slots written before the cut come back
    } cases[] = {
        {"empty", "", false},
        {"random", std::string("\x8f\x13garbage\x00\x01\xff", 12), false},
        {"cut inside a record", cut, true},
        {"bytes after the last record", good + "xx", true},
    };
    const std::string file = plat::sys::nativepath(store->schemefilename()), bad = file + ".bad";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Written with plain stdio and not through the store, so exactly these bytes are on
            // disk, zero bytes and the empty file included.
            std::FILE* f = std::fopen(file.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
            std::fclose(f);
        }
        auto other = std::make_unique<tvirtualstorage>();
        other->setdefaults();
        other->suspended = false;
        testsupport::stderrcapture captured;
        other->load(error, true);
        const std::string said = captured.restore();
        EXPECT_EQ(said, "tolvex: the settings file " + file + " is damaged; it is kept as " + bad + "\n");
        EXPECT_FALSE(fs::exists(file));
        std::string kept;
        ASSERT_TRUE(getio()->loadfile(store->schemefilename() + ".bad", kept, error));
        EXPECT_EQ(kept, c.bytes); // the newest damaged file, the older one replaced
        EXPECT_EQ(other->getint(16), c.keepsread ? 12 : 8);
        // The next save writes a sound file and leaves the damaged one alone.
        ASSERT_TRUE(other->save());
        // A third store reads what was just saved: it prints no notice, and slot 16 carries on the
        // 12 or 8 from the damaged load.
        auto again = std::make_unique<tvirtualstorage>();
        again->setdefaults();
        testsupport::stderrcapture quiet;
        EXPECT_TRUE(again->load(error, true)) << error;
        EXPECT_EQ(quiet.restore(), "");
        EXPECT_EQ(again->getint(16), c.keepsread ? 12 : 8);
        EXPECT_TRUE(fs::exists(bad));
    }
}

// The 5-second timer writes once after a change, never without one.
TEST_F(Storage, SaveTimerWritesOnceAfterAChange) {
    uint32_t now = 1000;
    // The clock now reads the local variable by reference, so the source is taken back at the end
    // of the test, while that variable still exists. The tick clock is reset after each change of
    // source.
    plat::sys::settickSource([&] { return now; });
    resettickclock();
    store->addsavetimer();
    ASSERT_NE(store->timerslot, 0);
    store->savingenabled = true;
    store->maywritefile = true;
    // Equal marks mean nothing is waiting to be saved, so the first three ticks, five seconds
    // apart, must not create a file.
    store->savedmark = store->changecounter;
    const std::string file = plat::sys::nativepath(store->schemefilename());
    // The fixture's timers are manual: nothing fires until the test moves the time and calls tick
    // itself.
    auto tickat = [&](uint32_t t) {
        now = t;
        timers->tick(nullptr);
    };
    tickat(2000);
    tickat(7000);
    tickat(12000);
    EXPECT_FALSE(fs::exists(file));
    store->setint(16, 12);
    tickat(17000);
    tickat(22000);
    ASSERT_TRUE(fs::exists(file));
    // Removing the file makes a second write visible: two more due ticks without a change must not
    // bring it back.
    fs::remove(file);
    tickat(27000);
    tickat(32000);
    EXPECT_FALSE(fs::exists(file));
    plat::sys::settickSource(nullptr);
    resettickclock();
}
