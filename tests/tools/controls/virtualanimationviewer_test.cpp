/*
 * Runs the animation viewer on picture files in a temporary root. It has a list whose first entry
 * means no picture, a preview that follows the selection, and settings slot 2460 for the chosen
 * path. Setting a folder fills the list, choosing an entry loads the preview and writes the slot,
 * and a broadcast from the store brings a path back the other way. Tests that look at entries put
 * their files in place first and ask for a rebuild when the files change afterwards.
 */
#include "tools/controls/virtualanimationviewer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/general/textcodecs.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "platform/gfx/bmp.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/lists/virtuallist.h"

namespace tolvex {
namespace {

class VirtualAnimationViewer : public testing::pagetest {
protected:
    // Declared before the viewer and made before SetUp, so the folders that the viewer opens on C:
    // are already those of the temporary root.
    const testsupport::temporaryroot temp;
    tvirtualanimationviewer* viewer = nullptr;

    void SetUp() override {
        testing::pagetest::SetUp();
        // Missing folders are made only with this flag on; the one test about that turns it off
        // itself.
        maywrite = true;
        viewer = make();
        ASSERT_NE(viewer, nullptr);
        showandarrange();
    }
    // The tests read and write slot 2460 through the store, so the number here and there must
    // change together.
    tvirtualanimationviewer* make() {
        return dynamic_cast<tvirtualanimationviewer*>(form->newcontrol(
            "animationviewer", "Pick", "", "", placerow, nullptr, {}, 2460, tvirtualstorage::typetext, "", ""));
    }
    // A BMP file of the width, one pixel high.
    void picture(const std::string& name, int width) {
        // The width is what tells pictures apart: the preview's glyph width shows which file, or
        // which state of a file, was loaded last.
        std::string bytes;
        ASSERT_TRUE(plat::encodebmp(plat::bitmap(width, 1), bytes));
        temp.put(name, bytes);
    }
    std::string lines() { return viewer->list->gettext(); }
    // The line break belongs to it, since the list's text ends every entry with one.
    static std::string none() { return "(" + captiontext("none") + ")\r\n"; }
};

TEST_F(VirtualAnimationViewer, ListsPreviewableNamesSortedAfterNone) {
    EXPECT_EQ(viewer->caption(), "Pick");
    EXPECT_EQ(lines(), none());
    EXPECT_FALSE(viewer->folderlink->isenabled());
    EXPECT_FALSE(viewer->refreshlink->isenabled());
    // The content is no picture at all, so listing goes by the extension alone; txt, htm and png
    // are left out. The order ignores case: by byte values Beta.bmp would come before alpha.ico.
    for (const char* name :
         {"anim/zeta.gif", "anim/Beta.bmp", "anim/alpha.ico", "anim/notes.txt", "anim/page.htm", "anim/photo.png"})
        temp.put(name, "x");
    viewer->setfolder("C:\\anim");
    EXPECT_EQ(viewer->folder(), "C:\\anim\\");
    EXPECT_EQ(lines(), none() + "alpha.ico\r\nBeta.bmp\r\nzeta.gif\r\n");
    // The two links catch up with the new folder by the time a tick has run.
    viewer->tick();
    EXPECT_TRUE(viewer->folderlink->isenabled());
    EXPECT_TRUE(viewer->refreshlink->isenabled());
}

TEST_F(VirtualAnimationViewer, SupportOnlyReplacesEveryOtherFolderWithAnimations) {
    const std::string animations = addbackslash(makerfolder("Files\\Animations"));
    const std::string pictures = addbackslash(makerfolder("Files\\Pictures"));
    std::string lowered = pictures;
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    temp.put("elsewhere/a.gif", "x");
    viewer->setfolder("C:\\elsewhere\\");
    viewer->setsupportonly(true); // applied again at once
    EXPECT_EQ(viewer->folder(), animations);
    const struct {
        std::string given, shown;
    } cases[] = {
        {"C:\\", animations},
        {"C:\\elsewhere", animations},
        {pictures, pictures},
        {lowered, pictures}, // the same folder, compared without regard to case
        {addbackslash(makerfolder("Files\\Cursors")), addbackslash(makerfolder("Files\\Cursors"))},
        {"", animations},
    };
    // Pictures and Cursors are kept, while the root, C:\elsewhere and the empty name fall back to
    // Animations. The lowered path must come back in the folder's own spelling, not as it was
    // given.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        viewer->setfolder(c.given);
        EXPECT_EQ(viewer->folder(), c.shown);
    }
    EXPECT_TRUE(folderexists(animations));
}

TEST_F(VirtualAnimationViewer, AMissingFolderIsMadeOnlyWhenTheProgramMayWrite) {
    // With writing off not even the parent "made" may appear; with it on, both levels are made in
    // one go.
    maywrite = false;
    viewer->setfolder("C:\\made\\here\\");
    EXPECT_FALSE(std::filesystem::exists(temp.n("made")));
    EXPECT_EQ(lines(), none());
    maywrite = true;
    viewer->setfolder("C:\\made\\there\\");
    EXPECT_TRUE(std::filesystem::is_directory(temp.n("made/there")));
}

TEST_F(VirtualAnimationViewer, SelectionLoadsThePreviewAndStoresThePath) {
    picture("anim/one.bmp", 3);
    picture("anim/two.bmp", 5);
    temp.put("anim/bad.gif", "GIF89a broken");
    viewer->setpath("C:\\anim\\two.bmp");
    EXPECT_EQ(viewer->selectedname(), "two.bmp");
    // Width 5 belongs to two.bmp, so the preview shows the file named in the path and not the
    // first one listed.
    EXPECT_EQ(viewer->preview->glyphwidth(), 5);
    EXPECT_EQ(store->gettext(2460), "C:\\anim\\two.bmp");

    viewer->selectname("C:\\other\\ONE.BMP"); // the file-name part, without regard to case
    EXPECT_EQ(viewer->selectedname(), "one.bmp");
    EXPECT_EQ(viewer->preview->glyphwidth(), 3);

    viewer->selectname("bad.gif"); // undecodable: no preview, the list stays usable
    EXPECT_EQ(viewer->selectedname(), "bad.gif");
    EXPECT_FALSE(viewer->preview->hasglyph());

    viewer->selectname("two.bmp");
    viewer->list->setitemindex(0); // "(none)" clears the preview and stores the folder alone
    EXPECT_EQ(viewer->selectedname(), "");
    EXPECT_FALSE(viewer->preview->hasglyph());
    EXPECT_EQ(store->gettext(2460), "C:\\anim\\");

    // A name that is not listed ends on the first entry, not on index -1.
    viewer->selectname("missing.gif");
    EXPECT_EQ(viewer->list->itemindex(), 0);
}

TEST_F(VirtualAnimationViewer, TheSelectedEntryLoadsAgainWhenClickedOrSelectedWithARebuild) {
    picture("anim/one.bmp", 3);
    viewer->setpath("C:\\anim\\one.bmp");
    EXPECT_EQ(viewer->preview->glyphwidth(), 3);
    // The file changes under the same name, so only a fresh read from disk can show width 7.
    picture("anim/one.bmp", 7);
    viewer->selectname("one.bmp"); // the same name without a rebuild does nothing
    EXPECT_EQ(viewer->preview->glyphwidth(), 3);
    // A click on the entry already selected reads its file again.
    viewer->click(viewer->list);
    EXPECT_EQ(viewer->preview->glyphwidth(), 7);
    picture("anim/one.bmp", 2);
    picture("anim/new.bmp", 1);
    // The second argument asks for a rebuild: new.bmp joins the list and the selected file is read
    // again.
    viewer->selectname("one.bmp", true);
    EXPECT_EQ(viewer->preview->glyphwidth(), 2);
    EXPECT_EQ(lines(), none() + "new.bmp\r\none.bmp\r\n");
    EXPECT_EQ(viewer->selectedname(), "one.bmp");
}

TEST_F(VirtualAnimationViewer, TheSelectionSurvivesARebuildWhileItsNameIsListed) {
    picture("anim/b.bmp", 2);
    viewer->setpath("C:\\anim\\b.bmp");
    picture("anim/a.bmp", 1);
    viewer->click(viewer->refreshlink);
    // a.bmp sorts ahead and pushes b.bmp from index 1 to 2, so the selection has to follow the
    // name and not the index.
    EXPECT_EQ(viewer->list->itemindex(), 2);
    EXPECT_EQ(viewer->selectedname(), "b.bmp");
    std::filesystem::remove(temp.n("anim/b.bmp"));
    viewer->rebuildlist();
    EXPECT_EQ(viewer->selectedname(), "");
}

TEST_F(VirtualAnimationViewer, AFileAboveTheBoundIsListedWithoutPreview) {
    temp.put("anim/huge.bmp", "");
    std::filesystem::resize_file(temp.n("anim/huge.bmp"), tvirtualanimationviewer::maxpreview + 1); // sparse
    picture("anim/small.bmp", 4);
    // A picture with a working preview is selected first, so the large file has to clear it.
    viewer->setpath("C:\\anim\\small.bmp");
    viewer->selectname("huge.bmp");
    EXPECT_EQ(viewer->selectedname(), "huge.bmp");
    EXPECT_FALSE(viewer->preview->hasglyph());
}

TEST_F(VirtualAnimationViewer, TheSlotKeepsThePathAcrossAnnounceAndLoad) {
    picture("anim/one.bmp", 3);
    viewer->setpath("C:\\anim\\one.bmp");
    // The slot is emptied behind the viewer's back; the notification makes the viewer write its
    // own path into it again.
    store->settext(2460, "");
    viewer->settingsnotify(1);
    EXPECT_EQ(store->gettext(2460), "C:\\anim\\one.bmp");
    // The other direction: a folder alone selects nothing, and a full path selects its file and
    // loads the preview.
    store->settext(2460, "C:\\anim\\");
    store->broadcast();
    EXPECT_EQ(viewer->selectedname(), "");
    store->settext(2460, "C:\\anim\\one.bmp");
    store->broadcast();
    EXPECT_EQ(viewer->folder(), "C:\\anim\\");
    EXPECT_EQ(viewer->selectedname(), "one.bmp");
    EXPECT_EQ(viewer->preview->glyphwidth(), 3);
}

TEST_F(VirtualAnimationViewer, TheSupportLinksShowTogetherAndOpenTheirFolders) {
    viewer->showsupportlinks(false);
    for (tvirtualcontrol* link : {viewer->animationslink, viewer->pictureslink, viewer->cursorslink})
        EXPECT_FALSE(link->visible);
    viewer->showsupportlinks(true);
    const struct {
        tvirtualcontrol* link;
        const char* folder;
    } cases[] = {{viewer->pictureslink, "Files\\Pictures"},
                 {viewer->cursorslink, "Files\\Cursors"},
                 {viewer->animationslink, "Files\\Animations"}};
    // Every link leads away from the folder the row before it opened, so a click that does nothing
    // fails its row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_TRUE(c.link->visible);
        viewer->click(c.link);
        EXPECT_EQ(viewer->folder(), addbackslash(makerfolder(c.folder)));
    }
}

} // namespace
} // namespace tolvex
