#include "pageviewer/viewer/pageviewer.h"

#include "core/containers/tdynamictext.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/timers/tickclock.h"
#include "platform/sys/files.h"
#include "platform/sys/time.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/look/appearance.h"
#include "toolkit/text/virtualbasetext.h"
#include "tests/pageviewer/viewerfixture.h"
#include "tests/toolkit/dialogs/dialogfixture.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

// Reads and sets the viewer's fields directly, so a test can start from a state without going
// through the user actions that lead to it.
class PageNavigation : public testing::viewertest {
protected:
    // Moves the clock on by ms in 100 ms steps; the viewer's timer runs its tick.
    void run(int ms) {
        // A started step is taken whole, so run(250) moves the clock by 300 ms, and run(0) does
        // not move it.
        for (int t = 0; t < ms; t += 100) advance(100);
    }
    std::string history() const {
        std::string out;
        for (size_t i = 0; i < viewer->history.size(); ++i)
            out += (int(i) == viewer->historypos ? "*" : "") + viewer->history[i] + " ";
        return out;
    }
};

// Walks one history through its rules in order, each step relying on the entries and position the
// step before it left.
TEST_F(PageNavigation, HistoryIsCutAfterItsPositionAndKeepsNoDuplicateOfTheCurrentEntry) {
    EXPECT_FALSE(viewer->canforward());
    // Going back with no history must leave the position at 0 and not below it, or the next index
    // into the list would be out of range.
    viewer->back();
    EXPECT_EQ(viewer->historypos, 0);
    for (const char* a : {"*/a.html", "*/b.html", "*/c.html"}) viewer->navigate(a);
    EXPECT_EQ(history(), "http://*/a.html http://*/b.html *http://*/c.html ");
    // Opening the address already at the position adds nothing, so a repeated open does not need
    // two steps back.
    viewer->navigate("*/c.html");
    EXPECT_EQ(history(), "http://*/a.html http://*/b.html *http://*/c.html ");
    // Two steps take the position from 2 to 0. The entries b and c stay in the list as the way
    // forward.
    viewer->back();
    viewer->back();
    EXPECT_TRUE(viewer->canforward());
    EXPECT_FALSE(viewer->canback());
    // From position 0 the entries behind it, b and c, are dropped before d is appended at index 1.
    viewer->navigate("*/d.html");
    EXPECT_EQ(history(), "http://*/a.html *http://*/d.html ");
    // The nil address leaves no trace in the history, whatever its letter case and with or without
    // the scheme.
    for (const char* nil : {"*/nil", "*/NIL", "http://*/Nil"}) {
        viewer->navigate(nil);
        EXPECT_EQ(history(), "http://*/a.html *http://*/d.html ") << nil;
    }
    std::string out;
    // backaddress moves the position as well as answering: the first call goes from d to a, the
    // second finds nothing before a and empties out. forwardaddress then moves on to d again.
    viewer->backaddress(out);
    EXPECT_EQ(out, "http://*/a.html");
    viewer->backaddress(out);
    EXPECT_EQ(out, "");
    viewer->forwardaddress(out);
    EXPECT_EQ(out, "http://*/d.html");
}

// A later request replaces a pending one, so three opens cost one load, although each still leaves
// its history entry.
TEST_F(PageNavigation, ThreeOpensInOneTickLoadTheLast) {
    viewer->internalmarkup = "<html><head><title>inside</title></head><body>words";
    viewer->navigate("*/blank.html");
    viewer->navigate("*/missing.html");
    viewer->navigate("http://*/internal.html");
    EXPECT_EQ(viewer->loadcount, 0);
    // A request that waits for its tick already counts as active, though loadcount is still 0.
    EXPECT_TRUE(viewer->isactive());
    run(100);
    EXPECT_EQ(viewer->loadcount, 1);
    EXPECT_EQ(viewer->currentaddressvalue, "*/internal.html");
    EXPECT_EQ(viewer->history.size(), 3u);
    EXPECT_FALSE(viewer->loading);
    EXPECT_EQ(viewer->title, "inside");
    EXPECT_EQ(viewer->resstatus[0], 200);
    EXPECT_EQ(viewer->addressedittext(), "http://*/internal.html");
}

// follow may stay on the loaded page when the address has an anchor in it; navigate loads again
// for the same address.
TEST_F(PageNavigation, FollowingAnAnchorOnTheSamePageScrollsWithoutAReload) {
    // Fifty paragraphs come before the anchor, so its position is well below the top and a scroll
    // to it can be told from no scroll.
    std::string page = "<html><body>";
    for (int i = 0; i < 50; ++i) page += "<p>line";
    viewer->internalmarkup = page + "<a name=\"Here\"></a><p>there";
    showinwindow();
    viewer->navigate("*/internal.html");
    run(100);
    ASSERT_EQ(viewer->loadcount, 1);
    viewer->follow("*/internal.html#Here");
    run(100);
    EXPECT_EQ(viewer->loadcount, 1);
    int32_t y = -1;
    // Anchor names match without regard to case: the page says "Here" and the lookup "HERE".
    EXPECT_TRUE(viewer->anchorpos("HERE", y));
    EXPECT_GT(y, 0);
    // An anchor near the end cannot be brought to the top edge, so the position stops at the
    // scroll bar's maximum.
    EXPECT_EQ(viewer->vscrollpos(), std::min(y, viewer->vscroll->maximum));
    // The word "there" is text and not an anchor name. A failed lookup sets y to 0 and does not
    // leave the old value.
    EXPECT_FALSE(viewer->anchorpos("there", y));
    EXPECT_EQ(y, 0);
    // The same address through navigate raises loadcount from 1 to 2. Then follow without an
    // anchor loads too and makes it 3, so only the anchor spares the load.
    viewer->navigate("*/internal.html#Here");
    run(100);
    EXPECT_EQ(viewer->loadcount, 2);
    viewer->follow("*/internal.html");
    run(100);
    EXPECT_EQ(viewer->loadcount, 3);
}

// The goto tag wins over a refresh on the same page and waits 3000 ms. A refresh of 0 seconds is
// raised to 3000 ms too, while 10 seconds stay 10000. Without "url=", in either letter case,
// nothing is armed.
TEST_F(PageNavigation, MetaGotoAndRefreshWaitTheirDelays) {
    struct row {
        const char* meta;
        int waitms; // 0: nothing is armed
        const char* opens;
    };
    const row rows[] = {
        {"<meta name=\"goto\" content=\"http://*/blank.html\"><meta http-equiv=\"refresh\" content=\"0; url=http://*/x.html\">",
         3000, "*/blank.html"},
        {"<meta http-equiv=\"refresh\" content=\"0; url=http://*/x.html\">", 3000, "*/x.html"},
        {"<meta http-equiv=\"refresh\" content=\"10; URL=http://*/y.html\">", 10000, "*/y.html"},
        {"<meta http-equiv=\"refresh\" content=\"10\">", 0, ""},
        {"<meta http-equiv=\"refresh\" content=\"5; go=http://*/z.html\">", 0, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.meta);
        // Cleared for each row, so a zero found after the load speaks for this row's markup and
        // not for an earlier one.
        viewer->refreshdue = 0;
        viewer->internalmarkup = std::string("<html><head>") + r.meta + "</head><body>page";
        viewer->navigate("*/internal.html");
        run(100);
        ASSERT_EQ(viewer->currentaddressvalue, "*/internal.html");
        if (r.waitms == 0) {
            EXPECT_EQ(viewer->refreshdue, 0);
            continue;
        }
        // The page loaded on the latest step, so its delay counts from the present tick.
        // refreshdue is in tickms units, hence the factor msfixed on the milliseconds.
        EXPECT_EQ(viewer->refreshdue, tickms() + int64_t(r.waitms) * msfixed);
        // Stops one step early: for 3000 ms the page must still be there after 2900 and be
        // replaced by the last 100.
        run(r.waitms - 100);
        EXPECT_EQ(viewer->currentaddressvalue, "*/internal.html");
        run(100);
        EXPECT_EQ(viewer->currentaddressvalue, r.opens);
    }
}

TEST_F(PageNavigation, TypedAddressOpensFiveSecondsAfterItStoppedChanging) {
    viewer->navigate("*/blank.html");
    run(100);
    ASSERT_NE(viewer->addressedit, nullptr);
    EXPECT_EQ(viewer->addressedit->ownbackground, nocolor);
    viewer->setaddresstext("*/typ");
    run(1000);
    // The strip is coloured while the typed text differs from the page shown.
    EXPECT_EQ(viewer->addressedit->ownbackground, standardcolors.hover);
    EXPECT_EQ(viewer->addressbar->ownbackground, standardcolors.hover);
    // A second change starts the five seconds afresh. Counted from the first text, the opening
    // would fall 4000 ms into the next run, and the blank page would be gone at its end.
    viewer->setaddresstext("*/typed.html");
    run(5000);
    EXPECT_EQ(viewer->currentaddressvalue, "*/blank.html");
    run(1100);
    EXPECT_EQ(viewer->currentaddressvalue, "*/typed.html");
    // The colour goes a little after the typed page has opened, hence the extra time.
    run(500);
    EXPECT_EQ(viewer->addressedit->ownbackground, nocolor);
}

// Checks two separate holds on a pending load: loadwhenshown while the viewer is not shown, and
// quietupdates while it is modal. Lifting the hold is enough, with no new navigate.
TEST_F(PageNavigation, LoadsWaitForShowingAndForQuietInput) {
    viewer->loadwhenshown = true;
    viewer->navigate("*/blank.html");
    tpg* pg = getpg();
    ASSERT_NE(pg, nullptr);
    ASSERT_NE(pg->animatedicon, nullptr);
    run(300);
    EXPECT_EQ(viewer->loadcount, 0);
    // Waiting is not activity: the program's icon does not animate for it.
    EXPECT_EQ(pg->animatedicon->animateuntil, 0);
    // The first hold is exchanged for the second before the clock moves, so the same request goes
    // on waiting.
    viewer->loadwhenshown = false;
    viewer->quietupdates = true;
    viewer->setmodal(true);
    run(300);
    EXPECT_EQ(viewer->loadcount, 0);
    viewer->setmodal(false);
    run(100);
    EXPECT_EQ(viewer->loadcount, 1);
}

TEST_F(PageNavigation, OnlyALoadUnderWayShowsActivity) {
    tpg* pg = getpg();
    ASSERT_NE(pg, nullptr);
    // A fresh icon has no animation time left over from other work. The last line of the test
    // removes it from the page object again.
    pg->animatedicon = std::make_unique<tvirtualiconanimated>(false, 1);
    const auto animating = [&] { return pg->animatedicon->animateuntil > tickms(); };
    // Waiting, hidden, for a load that starts only when shown.
    viewer->loadwhenshown = true;
    viewer->navigate("*/blank.html");
    run(1500);
    // loading is already true while the load waits to be shown, so that flag alone must not start
    // the animation.
    EXPECT_TRUE(viewer->loading);
    EXPECT_FALSE(animating());
    // Shown, it loads at once; a load under way (one waiting for its resources) is activity.
    showinwindow();
    run(100);
    EXPECT_FALSE(viewer->loading);
    // Set by hand to stand for a load that lasts, since the blank page finishes within one tick.
    viewer->loading = true;
    viewer->updatetoolbar();
    EXPECT_TRUE(animating());
    viewer->loading = false;
    // Nothing stops the icon directly: animateuntil is no longer moved on and the clock passes it.
    run(3000);
    EXPECT_FALSE(animating());
    pg->animatedicon.reset();
}

// The position set beforehand is spent by the next load, which clears scrollposset, so a later
// page does not inherit it.
TEST_F(PageNavigation, SetScrollPosIsUsedOnceInPlaceOfTheSavedPosition) {
    viewer->setscrollpos({0, 7});
    EXPECT_TRUE(viewer->scrollposset);
    viewer->navigate("*/blank.html");
    run(100);
    EXPECT_FALSE(viewer->scrollposset);
    EXPECT_EQ(viewer->savedvpos(), 0);
}

// The signature has one digit for each control. Between the first two rows only the last digit
// differs, which is the proxy button's: a tabbed viewer does without it.
TEST_F(PageNavigation, ToolbarSignatureFollowsThePresetAndTheTabbedHost) {
    struct row {
        int preset;
        bool tabbed;
        const char* sig;
    };
    const row rows[] = {
        {0, false, "11011111111111"}, {0, true, "11011111111110"}, {2, false, "11000100011110"},
        {12, false, "11011111111110"}, // preset 12 takes the proxy offer away
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.preset);
        // A non-null host is all that counts here, so the viewer serves as its own. It is set
        // before setpreset, which works out the signature.
        viewer->tabhost = r.tabbed ? viewer : nullptr;
        viewer->setpreset(r.preset);
        EXPECT_EQ(viewer->toolbarsig, r.sig);
    }
}

// The same key is handled or not by preset and exeprint: CTRL+X under preset 12 needs exeprint 1,
// while CTRL+H is turned down there although preset 0 takes it.
TEST_F(PageNavigation, KeysUnderPresetTwelveStopAtABlockedRow) {
    struct row {
        int preset;
        uint8_t exeprint;
        const char* key;
        bool handled;
    };
    const row rows[] = {
        {0, 1, "CTRL+H", true},  {12, 1, "CTRL+H", false}, {12, 1, "CTRL+P", false}, {12, 1, "CTRL+I", false},
        {12, 0, "CTRL+X", false}, {12, 1, "CTRL+X", true},  {12, 1, "CTRL+M", true},  {0, 1, "CTRL+Q", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.key) + " preset " + std::to_string(r.preset));
        viewer->preset = uint8_t(r.preset);
        viewer->exeprint = r.exeprint;
        viewer->showtoolbar = true;
        viewer->offerhome = 1;
        // The print key opens the print dialog, which the user cancels here.
        const bool prints = std::string(r.key) == "CTRL+X" && r.handled;
        // Only the row whose key opens a dialog gets an answer queued; the others call shortcut
        // directly. Both ways give back what shortcut returned.
        EXPECT_EQ(prints ? testing::answering({testing::press(2)}, [&] { return viewer->shortcut(r.key); })
                         : viewer->shortcut(r.key),
                  r.handled);
        EXPECT_EQ(viewer->modaldepth, 0);
    }
}

TEST_F(PageNavigation, UpButtonOpensTheParentFolder) {
    const char* rows[][2] = {
        {"c/home/user/", "c:\\home\\"},
        {"c/home/user/notes.txt", "c:\\home\\"},
        {"c/", "*"},
    };
    for (const auto& r : rows) {
        viewer->currentaddressvalue = r[0];
        std::string out;
        viewer->upaddress(out);
        EXPECT_EQ(out, r[1]) << r[0];
    }
}

} // namespace
} // namespace tolvex

namespace tolvex {
namespace {

// The near edge begins at 10 and the far one 10 before the extent, at 490 of 500. With a distant
// press point d is how far the pointer is past that line: -15 gives 25 and a step of 100, while
// -45 gives 55, held at 50, and a step of 1500.
TEST_F(PageNavigation, EdgeScrollStepsGrowWithTheDistancePastTheEdge) {
    struct row {
        int32_t pointer, press;
        bool far;
        int32_t step;
    };
    const row rows[] = {
        {-15, 200, false, 100}, // d 25
        {-25, 200, false, 350}, // d 35
        {-5, 200, false, 15},   // d 15 stays
        {-45, 200, false, 1500}, // d 50 (held at 50)
        {5, 6, false, 0},        // less than 3 pixels above the press point
        {11, 200, false, 0},     // not at the edge
        {515, 100, true, 100},   // 25 past max(press, 490)
        {495, 494, true, 0},     // not 3 pixels below the press point
    };
    for (const row& r : rows)
        EXPECT_EQ(tpageviewer::edgestep(r.pointer, r.press, 500, r.far), r.step) << r.pointer << " " << r.press;
}

} // namespace
} // namespace tolvex

namespace tolvex {
namespace {

// The address ends in ".x", so the choice rests on the bytes: wave and MIDI data reach the disk,
// other content does not.
TEST_F(PageNavigation, OnlyRealSoundIsWrittenOutAsTheBackgroundSound) {
    // The length is given because the literal holds zero bytes; without it the string would end
    // after five characters. With the 28 zeros it is 44 bytes.
    const std::string riff = std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16) + std::string(28, '\0');
    struct row {
        const char* what;
        std::string data;
        bool written;
    };
    // The binary rows give their lengths for the same reason. "\x7F" stands apart from "ELF"
    // because E is a hex digit and would be read into the escape.
    const row rows[] = {
        {"wave", riff, true},
        {"midi", std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60", 14), true},
        {"script", "#!/bin/sh\nrm -rf ~\n", false},
        {"pdf", "%PDF-1.4\n", false},
        {"program", std::string("\x7F" "ELF\x02\x01\x01", 7), false},
        {"empty", "", false},
    };
    std::string name;
    viewer->tempfilename("snd", name);
    EXPECT_NE(name.find("_" + viewer->instancename + ".snd"), std::string::npos) << name;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        viewer->registerresource("*/sound.x", r.data, false, 200, "");
        // Written directly as well, so the row's bytes are in place even though the address was
        // registered by an earlier row.
        viewer->resdata[size_t(viewer->resourceindex("*/sound.x"))] = r.data;
        viewer->soundindex = viewer->resourceindex("*/sound.x");
        viewer->preparesound();
        EXPECT_EQ(plat::sys::fileexists(name), r.written);
        // The file has the same name in every row, so it must be gone before the next one, or a
        // refused row would seem to have written it. Stopping without a file does no harm.
        viewer->stopsound();
        EXPECT_FALSE(plat::sys::fileexists(name));
    }
}

} // namespace
} // namespace tolvex

namespace tolvex {
namespace {

TEST_F(PageNavigation, AnImageThatIsACommandFailsWithoutRunningAndNoImagesEndsAfterTheDocument) {
    viewer->internalmarkup = "<html><body><img src=\"http://*/uc.home\"><img src=\"http://127.0.0.1:9/a.bmp\">";
    viewer->setshowimages(false);
    viewer->navigate("*/internal.html");
    run(100);
    EXPECT_FALSE(viewer->loading); // the network image is not asked for
    viewer->setshowimages(true);
    viewer->navigate("http://*/internal.html?again");
    run(100);
    // Index 0 is the page itself, so an image that was found has a higher one. The command address
    // ends as an ordinary failed resource, with status 404 and no data.
    const int n = viewer->resourceindex("*/uc.home");
    ASSERT_GT(n, 0);
    EXPECT_EQ(viewer->resstatus[size_t(n)], 404);
    EXPECT_TRUE(viewer->resdata[size_t(n)].empty());
}

} // namespace
} // namespace tolvex
