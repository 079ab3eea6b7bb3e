/*
 * Checks the state a page viewer keeps for itself, without painting or loading a page: what
 * presets and setters write, how modal input is counted, and how text, titles and addresses are
 * judged or rewritten. The fixture gives each test a new viewer with its toolbar off and frees it
 * afterwards, so tests share nothing. Within a test the order of calls matters, because some
 * settings outlive the next preset. Queries that produce text overwrite an out string passed by
 * the caller.
 */
#include "pageviewer/viewer/pageviewer.h"

#include "tests/pageviewer/viewerfixture.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using PageViewer = testing::viewertest;

TEST_F(PageViewer, WithoutPresetItBehavesAsTheBrowserAndKeepsPresetZero) {
    // A viewer of its own: the fixture's has its toolbar turned off.
    tpageviewer* fresh = tvirtualcontrol::create<tpageviewer>(form.get());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->preset, 0);
    EXPECT_TRUE(fresh->openall);
    EXPECT_TRUE(fresh->showtoolbar);
    EXPECT_TRUE(fresh->layoutatonce);
    EXPECT_EQ(fresh->homeaddress, "http://*/");
    tvirtualcontrol* control = fresh;
    tvirtualcontrol::freecontrol(control);
}

TEST_F(PageViewer, PresetsWriteTheirFlags) {
    struct row {
        int preset;
        bool openall, showtoolbar, listfiles, choosefile, choosefolder, mustexist, plainnotices;
        uint8_t briefmenu;
        const char* heading;
    };
    const row rows[] = {
        {1, true, true, true, false, false, false, false, 0, "*"},
        {2, false, true, true, false, false, false, false, 0, "*"},
        {4, true, false, false, false, false, false, false, 1, ""},
        {6, false, true, true, true, false, false, false, 0, "*"},
        {7, false, true, true, true, false, true, false, 0, "*"},
        {8, false, true, false, false, true, true, false, 0, "*"},
        {9, false, true, false, false, true, false, false, 0, "*"},
        {11, false, false, false, false, false, false, true, 1, ""},
        {12, true, false, true, false, false, false, false, 1, "*"},
    };
    // One viewer goes through the rows in turn, so a preset must also take back what the row
    // before it set: 7 turns choosefile on and 8 has to turn it off, and plainnotices from 11 must
    // be gone after 12.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.preset);
        viewer->setpreset(r.preset);
        EXPECT_EQ(viewer->preset, r.preset);
        EXPECT_EQ(viewer->openall, r.openall);
        EXPECT_EQ(viewer->showtoolbar, r.showtoolbar);
        EXPECT_EQ(viewer->listfiles, r.listfiles);
        EXPECT_EQ(viewer->choosefile, r.choosefile);
        EXPECT_EQ(viewer->choosefolder, r.choosefolder);
        EXPECT_EQ(viewer->mustexist, r.mustexist);
        EXPECT_EQ(viewer->plainnotices, r.plainnotices);
        EXPECT_EQ(viewer->briefmenu, r.briefmenu);
        EXPECT_EQ(viewer->heading, r.heading);
    }
}

// Preset 7 turns choosefile and mustexist on. 14 then changes the number alone, so both flags
// still hold what 7 wrote.
TEST_F(PageViewer, PresetOutsideTheRangeOnlyStoresTheNumber) {
    viewer->setpreset(7);
    viewer->setpreset(14);
    EXPECT_EQ(viewer->preset, 14);
    EXPECT_TRUE(viewer->choosefile);
    EXPECT_TRUE(viewer->mustexist);
}

// Unlike the flags in the table above, noactivity is not taken back by a later preset: 13 sets it
// and 1 leaves it on.
TEST_F(PageViewer, NoActivityStaysOnceAToolPresetSetIt) {
    EXPECT_FALSE(viewer->noactivity);
    viewer->setpreset(13);
    EXPECT_TRUE(viewer->noactivity);
    viewer->setpreset(1);
    EXPECT_TRUE(viewer->noactivity);
}

// Had the first release taken the depth to -1, two entries and one release would give 0 and the
// viewer would no longer count as modal; held at zero they give 1. Held input makes it modal even
// at depth 0.
TEST_F(PageViewer, ModalDepthNeverFallsBelowZeroAndHeldInputCounts) {
    viewer->setmodal(false);
    EXPECT_EQ(viewer->modaldepth, 0);
    EXPECT_FALSE(viewer->ismodal());
    viewer->setmodal(true);
    viewer->setmodal(true);
    viewer->setmodal(false);
    EXPECT_TRUE(viewer->ismodal());
    viewer->setmodal(false);
    EXPECT_FALSE(viewer->ismodal());
    viewer->setheldinput(true);
    EXPECT_TRUE(viewer->ismodal());
}

TEST_F(PageViewer, BinaryTextHasTwentyControlBytesOrAPictureSignature) {
    EXPECT_FALSE(tpageviewer::isbinary(""));
    // Tabs and line ends do not count as control bytes, so 19 others stay below the limit of 20. A
    // picture signature counts only at the very start of the text.
    EXPECT_FALSE(tpageviewer::isbinary(std::string(19, '\x01') + std::string(100, '\t') + "\r\n"));
    EXPECT_TRUE(tpageviewer::isbinary(std::string(20, '\x01')));
    EXPECT_TRUE(tpageviewer::isbinary("GIF89a"));
    EXPECT_FALSE(tpageviewer::isbinary("<html>GIF89a"));
}

TEST_F(PageViewer, ResourceDataOutsideTheListIsEmpty) {
    viewer->addresource("*/a.gif", false);
    viewer->resdata[0] = "data";
    // The old content shows that a bad index empties the string instead of leaving it alone. With
    // one resource in the list, -1 and 1 are the nearest indexes outside it.
    std::string out = "x";
    for (int n : {-1, 1}) {
        viewer->resourcedata(n, out);
        EXPECT_EQ(out, "");
    }
    viewer->resourcedata(0, out);
    EXPECT_EQ(out, "data");
}

TEST_F(PageViewer, TitlesFallBackToUntitledOrASafeName) {
    std::string out;
    viewer->titleoruntitled(out);
    EXPECT_EQ(out, "Untitled");
    // The fallback name is used only while the page has no title; its slash and question mark
    // become dashes.
    viewer->titleor("a/b?c", out);
    EXPECT_EQ(out, "a-b-c");
    viewer->title = "Page";
    viewer->titleoruntitled(out);
    EXPECT_EQ(out, "Page");
    viewer->titleor("x", out);
    EXPECT_EQ(out, "Page");
}

TEST_F(PageViewer, CurrentAddressIsShownInFullForm) {
    viewer->currentaddressvalue = "c/Files/a.txt";
    std::string out;
    viewer->currentaddress(out);
    EXPECT_EQ(out, "c:\\Files\\a.txt");
}

TEST_F(PageViewer, HomeIsTheFullFormOfTheAddress) {
    viewer->sethome("C:\\Files\\");
    EXPECT_EQ(viewer->homeaddress, "c:\\Files\\");
    viewer->sethome();
    EXPECT_EQ(viewer->homeaddress, "http://*/");
}

TEST_F(PageViewer, FlagSettersAskForALayout) {
    // Cleared first, so that the true below can only come from setplaysounds, which also drops the
    // current sound by setting its index to -1.
    viewer->layoutneeded = false;
    viewer->soundindex = 3;
    viewer->setplaysounds(false);
    EXPECT_FALSE(viewer->playsounds);
    EXPECT_EQ(viewer->soundindex, -1);
    EXPECT_TRUE(viewer->layoutneeded);
    viewer->setshowimages(false);
    viewer->setusepagecolors(false);
    EXPECT_FALSE(viewer->showimages);
    EXPECT_FALSE(viewer->usepagecolors);
}

} // namespace
} // namespace tolvex
