/*
 * Checks the icon set that turns names, file names and paths into small pictures. A table of
 * expected names, sizes and depths is parsed and compared, index by index, with a fully filled
 * set. Other tests look icons up by file type and by path, let an empty set pick up entries as
 * lookups need them, and add entries by hand. These tests make their own set and call createset
 * first, with true for the built-in icons or false for none. The last test works on the shared
 * instance instead and deletes it at the end.
 */
#include "toolkit/icons/systemimages.h"

#include "core/general/textroutines.h"
#include "core/services/counters.h"
#include "core/services/getters.h"
#include "core/startup/folders.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imageload.h"
#include "imaging/pixels/bitmapfromtep.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/services/toolkitservices.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace tolvex {
namespace {

// The built-in set: name, width, height and the text picture's depth code (0: an animation).
const char* const settable = R"(
*filemid* 15 20 2  *filewav* 15 20 4  *filemp3* 15 20 4  *filewma* 15 20 4  *filecda* 15 20 4
*filehtm* 15 20 4  *web* 15 20 4  *filebmp* 16 20 6  *fileani* 16 20 6  *filecur* 16 20 6  *image* 16 20 6
*fileexe* 16 20 3  *filetxt* 14 20 6  *filescheme* 16 20 5  *scheme* 16 20 5  *fileini* 16 20 6
*filesys* 16 20 6  *filelog* 16 20 3  *filesecure* 20 20 3  *colors* 15 20 2  *pix* 17 20 2  *lview* 20 20 2
*lstats* 15 20 3  *status* 15 20 3  *stats* 15 20 3  *cut* 9 20 2  *copy* 15 20 2  *paste* 16 20 3
*pastea* 16 20 0  *open* 15 20 3  *print* 16 20 5  *ticked* 9 9 1  *unticked* 9 9 1  *admin* 14 20 4
*new* 11 20 2  *yes* 13 20 1  *no* 15 20 1  *good* 13 20 2  *bad* 11 20 2  *cancel* 11 20 1
*settings* 17 20 4  *options* 17 20 4  *start* 15 20 4  *home* 15 20 5  *info* 18 20 2  *desktop* 20 20 5
*bullet* 9 20 1  *arrow* 9 20 1  *error* 15 20 3  *favicon.ico* 15 20 3  *folder* 15 20 3
*floppydisk* 20 20 -1  *removeabledisk* 20 20 -1  *fixeddisk* 20 20 -1  *cddisk* 20 20 -1  *ramdisk* 20 20 -1
*networkdisk* 20 20 -1  *saveas* 14 20 2  *upone* 12 20 2  *nav* 9 20 2  *play* 9 20 2  *stop* 11 20 2
*rec* 10 20 2  *reca* 10 20 0  *find* 16 20 2  *bookmarks* 20 20 5  *fav* 20 20 5  *undo* 10 20 1
*redo* 10 20 1  *close* 11 20 2  *error32* 21 32 3  *download32* 32 32 5  *secure32* 32 32 6
*world32* 32 32 5  *setup32* 32 32 5  *sample32* 32 32 6  *startmenu32* 32 32 6  *help32* 32 32 6
*help20* 16 20 5  *shutdown32* 32 32 4  *fav32* 32 32 5  *print32* 31 32 4  *folder32* 32 32 5
*stats32* 32 32 3  *refresh* 13 20 1  *setup* 16 20 5  *file* 14 20 2  *volumes* 14 20 4  *orvel* 19 20 4
*badimage* 14 16 3
)"; // drive pictures (-1) come from the drive information and keep their own depth

struct seticon {
    std::string name;
    int width, height, depth;
};

// Fields are split on whitespace alone, so the line breaks in settable carry no meaning and a row
// needs all four fields. A missing or non-numeric field ends the loop early, which the size check
// in the first test then catches.
std::vector<seticon> expectedset() {
    std::vector<seticon> out;
    std::istringstream in(settable);
    seticon s;
    while (in >> s.name >> s.width >> s.height >> s.depth)
        out.push_back(s);
    return out;
}

TEST(SystemImages, HoldsTheNinetyBuiltInNamesAtTheirSizes) {
    const auto expected = expectedset();
    // With this size and the set's count both held at 90, expected[i] in the loop below can't run
    // past its end.
    ASSERT_EQ(expected.size(), 90u);
    tsystemimages images;
    images.createset(true);
    ASSERT_EQ(images.count(), 90);
    EXPECT_EQ(builtinicons().size(), 91u); // "*new*" is offered twice
    // Order counts as well as content: entry i has to match row i, so a change in the order of the
    // built-in icons needs the same change in settable.
    for (int i = 0; i < images.count(); ++i) {
        const seticon& e = expected[static_cast<size_t>(i)];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(images.name(i), e.name);
        tvirtualbitmap* picture = images.image(i);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->width(), e.width);
        EXPECT_EQ(picture->height(), e.height);
        const std::string text = images.picturetext(i);
        // The digit after T is the depth, so *filemid* with depth 2 must begin with T2. A depth of
        // -1 meets neither branch, which leaves the drive pictures checked for name, presence and
        // size only.
        if (e.depth > 0) {
            ASSERT_GE(text.size(), 2u);
            EXPECT_EQ(text.substr(0, 2), "T" + std::to_string(e.depth));
        } else if (e.depth == 0) {
            EXPECT_EQ(lowercase(text.substr(0, 4)), "anm:");
        }
    }
    // The two animations keep two cells in their data.
    tbitmapenhanced cells;
    for (const char* name : {"*reca*", "*pastea*"}) {
        SCOPED_TRACE(name);
        std::string data = images.animationtext(images.indexof(name)), error;
        ASSERT_TRUE(loadimage(&cells, data, error)) << error;
        EXPECT_EQ(cells.info.frames, 2);
    }
    // cells still holds the picture loaded last, so this delay is the one of *pastea*.
    EXPECT_EQ(cells.info.delay, 250);
    // Groups share one picture text.
    EXPECT_EQ(images.picturetext(images.indexof("*web*")), images.picturetext(images.indexof("*filehtm*")));
    // Equal size and depth don't imply a shared picture: both icons are 16 by 20 at depth 6, yet
    // their texts must differ.
    EXPECT_NE(images.picturetext(images.indexof("*fileini*")), images.picturetext(images.indexof("*filesys*")));
}

TEST(SystemImages, MapsFileTypesToTheirIcons) {
    tsystemimages images;
    images.createset(true);
    struct typecase {
        const char* file;
        const char* icon;
    };
    // The extension is matched without regard to case and taken from the last path part:
    // C:\dir.d\noext has a dot in its folder but none in its name, so it falls back to *file*, as
    // unknown extensions and empty text do. Files ending in .cur and .ani get *filebmp*, although
    // the set also holds *filecur* and *fileani*.
    const typecase cases[] = {
        {"C:\\notes\\list.mark", "*filesys*"},
        {"song.MP7", "*filemp3*"},
        {"pointer.cur", "*filebmp*"},
        {"a.ani", "*filebmp*"},
        {"a.jpg", "*filebmp*"},
        {"page.html", "*filehtm*"},
        {"page.HTM", "*filehtm*"},
        {"run.bat", "*fileexe*"},
        {"tune.rmi", "*filemid*"},
        {"sound.snd", "*filewav*"},
        {"raw.au44", "*filewav*"},
        {"track.cda", "*filecda*"},
        {"data.csv", "*filelog*"},
        {"old.bak", "*fileini*"},
        {"x.scheme", "*filescheme*"},
        {"strange.xyz", "*file*"},
        {"noext", "*file*"},
        {"", "*file*"},
        {"C:\\dir.d\\noext", "*file*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(images.name(images.fileicon(c.file)), c.icon);
    }
}

TEST(SystemImages, GivesFoldersHomeDriveAndSpecialIcons) {
    tsystemimages images;
    images.createset(true);
    const int home = images.indexof("*home*"), folder = images.indexof("*folder*");
    for (const char* text : {"*/", "HTTP://*/UC.HOME", "*/uc.home", "http://*/", "*\\", "*"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(images.pathicon(text), home);
    }
    // Taken before the lookups below, so that the later checks can tell a reused entry from a new
    // one.
    const int count = images.count();
    // C: without its backslash doesn't count as a drive root, and a folder that can't be found
    // still gets the plain folder icon. None of these lookups may add an entry.
    for (const char* text : {"", "C:", "C:\\no such folder\\here"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(images.pathicon(text), folder);
    }
    EXPECT_EQ(images.count(), count);

    // A drive root: one entry, named with its backslash, with the drive's caption.
    const int drive = images.pathicon("C:\\");
    // An index at or past the old count means the drive was appended and not matched to a built-in
    // icon.
    ASSERT_GE(drive, count);
    EXPECT_EQ(images.pathicon("c:\\"), drive);
    EXPECT_EQ(images.name(drive), "C:\\");
    EXPECT_NE(images.caption(drive).find("(C:)"), std::string::npos);
    EXPECT_EQ(images.image(drive)->width(), 20);

    // The maker folder asked twice, without its backslash: one entry with the logo.
    std::string maker = makerfolder("");
    // More than three characters rules out a bare drive root such as C:\, which would get a drive
    // picture instead of the logo.
    ASSERT_GT(maker.size(), 3u);
    maker.pop_back();
    const int logo = images.pathicon(maker);
    ASSERT_GE(logo, 0);
    EXPECT_EQ(images.pathicon(maker), logo);
    EXPECT_EQ(images.count(), count + 2);
    EXPECT_EQ(images.name(logo), maker + "\\");
    EXPECT_EQ(images.picturetext(logo), builtinicon("*orvel*"));
}

TEST(SystemImages, PrivateSetsLearnTheirIconsOnFirstUse) {
    tsystemimages viewer;
    viewer.createset(false);
    EXPECT_EQ(viewer.count(), 0);
    // fileicon doesn't fill an empty set but answers -1, so its result needs a check before use as
    // an index. The pathicon call below does add entries, three at once.
    EXPECT_EQ(viewer.fileicon("a.txt"), -1);
    const int home = viewer.pathicon("*/");
    EXPECT_EQ(viewer.name(home), "*home*");
    EXPECT_EQ(viewer.count(), 3);
    EXPECT_EQ(viewer.fileicon("a.txt"), viewer.indexof("*file*"));

    // iconindex adds the icon of a type it meets for the first time: the .htm page takes the count
    // from 3 to 4, and the .HTML file then reuses the same index.
    const int page = viewer.iconindex("C:\\site\\index.htm");
    EXPECT_EQ(viewer.name(page), "*filehtm*");
    EXPECT_EQ(viewer.iconindex("C:\\site\\other.HTML"), page);
    EXPECT_EQ(viewer.count(), 4);
    EXPECT_EQ(viewer.name(viewer.iconindex("C:\\site\\a.unknown")), "*file*");
    // The trailing backslash alone marks this path as a folder.
    EXPECT_EQ(viewer.name(viewer.iconindex("C:\\site\\")), "*folder*");
    EXPECT_EQ(viewer.name(viewer.iconindex("HTTP://*/UC.HOME")), "*home*");

    // Indexes obtained earlier, such as home and page, are invalid from here on.
    viewer.reset();
    EXPECT_EQ(viewer.count(), 0);
}

TEST(SystemImages, AddsUniqueEntriesFromTextsAndBitmaps) {
    tsystemimages images;
    images.createset(false);
    // Starts at 7 so that the 0 expected below can only have been written by add.
    int index = 7;
    ASSERT_TRUE(images.add("", "nothing", index, true, true, nullptr, ""));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(images.name(0), "");
    EXPECT_EQ(images.indexof(""), 0);
    EXPECT_TRUE(images.flag(0));
    // Once the empty name is taken, *NIL_PATCH* is refused as well: add returns false, sets index
    // to -1 and leaves the first entry's caption alone.
    EXPECT_FALSE(images.add("*NIL_PATCH*", "again", index, true, false, nullptr, ""));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(images.caption(0), "nothing");

    tbitmapenhanced opaque(40, 10);
    opaque.clear(plat::rgb(10, 200, 10));
    opaque.info.transparent = 0;
    ASSERT_TRUE(images.add("*mine*", "", index, true, false, &opaque, ""));
    // The 40 by 10 source has to come out as 20 by 20, so an added bitmap doesn't keep its own
    // proportions.
    EXPECT_EQ(images.image(index)->width(), 20);
    EXPECT_EQ(images.image(index)->height(), 20);
    EXPECT_EQ(images.image(index)->opaque, 1);
    EXPECT_EQ(images.picturetext(index).substr(0, 1), "T");
    // A still picture gets an animation head put before its text. An entry added from ready
    // animation text, like *moving* below, returns it unchanged, capitals included.
    EXPECT_EQ(images.animationtext(index), "anm:t1#" + images.picturetext(index));

    ASSERT_TRUE(images.add("*moving*", "", index, true, false, nullptr, "ANM:c1#" + builtinicon("*file*")));
    EXPECT_EQ(images.animationtext(index), "ANM:c1#" + builtinicon("*file*"));
    // Unreadable picture text doesn't make add fail. The entry exists with an empty image, so a
    // true result doesn't prove that there is anything to draw.
    ASSERT_TRUE(images.add("*broken*", "", index, true, false, nullptr, "not a picture"));
    EXPECT_TRUE(images.image(index)->isempty());

    // The fallback index is checked too: the set holds entries 0 to 3 here, so -9 becomes -1 while
    // 2 comes back as given.
    EXPECT_EQ(images.indexordefault("*absent*", -9), -1);
    EXPECT_EQ(images.indexordefault("*absent*", 2), 2);
    EXPECT_EQ(images.name(99), "");
    EXPECT_EQ(images.image(-1), nullptr);
    EXPECT_EQ(images.animationtext(99), "");
    EXPECT_FALSE(images.isvalid(images.count()));
}

TEST(SystemImages, TheServiceIsMadeOnceWithTheFullSet) {
    // Read first as the baseline, so other live objects don't matter. The kind + 1 check below
    // still needs that no shared instance exists when the test starts.
    const int kind = objectkindvalue(oksystemimages);
    tsystemimages* images = getsystemimages();
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(getsystemimages(), images);
    EXPECT_EQ(images->count(), 90);
    EXPECT_EQ(objectkindvalue(oksystemimages), kind + 1);
    int index = -1;
    // The lookup ignores case, while name returns the stored spelling.
    EXPECT_TRUE(images->find("*YES*", index));
    EXPECT_EQ(images->name(index), "*yes*");
    delete images; // leaves its slot
    EXPECT_EQ(systemimagesslot, nullptr);
    EXPECT_EQ(objectkindvalue(oksystemimages), kind);
}

} // namespace
} // namespace tolvex
