/*
 * Runs the thumbnail cache against files under the fixture's C: drive: pictures are written to
 * pics, makethumbnail is asked for them, and the returned path, the made-new flag and the cached
 * files are examined. A thumbnail lies in a ZEDEROVU.ZR$ folder beside its image, with an .info
 * file whose time stamp decides whether it is used again. When no usable thumbnail results, the
 * image's own path is the expected answer.
 */
#include "imaging/services/thumbnails.h"

#include "core/general/generalroutines.h"
#include "imaging/loading/imageformats.h"
#include "imaging/loading/imageload.h"
#include "platform/gfx/bmp.h"
#include "platform/gfx/imagefiles.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace tolvex {
namespace {

using plat::rgb;
using plat::testing::rgbbytes;

plat::bitmap filled(int w, int h, plat::color c) {
    plat::bitmap b(w, h);
    b.clear(c);
    return b;
}

class Thumbnails : public frameworkroottest {
protected:
    void SetUp() override {
        frameworkroottest::SetUp();
        std::filesystem::create_directories(n("pics"));
    }
    // A failed encoding returns from this helper without writing the file, but the calling test
    // carries on.
    void putpicture(const std::string& name, const plat::bitmap& b) {
        std::string data;
        ASSERT_TRUE(plat::encodebmp(b, data));
        put("pics/" + name, data);
    }
    // Moves a file's last-write time by whole hours, far beyond the stamp's 2 seconds.
    void shift(const std::string& rel, int hours) {
        const auto p = std::filesystem::path(n(rel));
        std::filesystem::last_write_time(p, std::filesystem::last_write_time(p) + std::chrono::hours(hours));
    }
    // The flag is handed straight through, so a test can seed it with the opposite value and see
    // that the call really sets it.
    std::string thumbof(const std::string& name, bool& madenew) {
        std::string path;
        makethumbnail("C:\\pics\\" + name, madenew, path);
        return path;
    }
    // The thumbnail file's picture and format.
    plat::bitmap cached(const std::string& name, std::string& format) {
        // Reads the cache file directly instead of through makethumbnail, so that looking at it
        // cannot remake it. The format comes from the bytes, since the .thumb ending is the same
        // for BMP and JPEG.
        std::string data = get("pics/ZEDEROVU.ZR$/" + name + ".thumb"), error;
        uint8_t a, b, c;
        imageformatof(data, format, a, b, c);
        plat::bitmap picture;
        EXPECT_TRUE(loadimage(&picture, data, error)) << error;
        return picture;
    }
};

TEST_F(Thumbnails, NamesLieInTheCacheFolderBesideTheImage) {
    std::string folder, path;
    // With false the folder is only named; with true it is also created, together with missing
    // parents such as pics/new. The image itself need not exist.
    thumbfolder("C:\\pics\\a.gif", false, folder);
    EXPECT_EQ(folder, "C:\\pics\\ZEDEROVU.ZR$\\");
    EXPECT_FALSE(std::filesystem::exists(n("pics/ZEDEROVU.ZR$")));
    thumbfolder("C:\\pics\\new\\a.gif", true, folder);
    EXPECT_TRUE(std::filesystem::is_directory(n("pics/new/ZEDEROVU.ZR$")));
    // The kind may come with or without its dot and gives the same name.
    for (const char* kind : {"thumb", ".thumb"}) {
        thumbname("C:\\pics\\a.gif", kind, path);
        EXPECT_EQ(path, "C:\\pics\\ZEDEROVU.ZR$\\a.gif.thumb");
    }
    // This path has no backslash, so the cache folder follows the drive's colon directly and the
    // result stays relative to the drive's current folder.
    thumbname("D:a.gif", "info", path);
    EXPECT_EQ(path, "D:ZEDEROVU.ZR$\\a.gif.info");
}

TEST_F(Thumbnails, ReusedUntilTheImageChangesOrTheThumbnailGoes) {
    const std::string want = "C:\\pics\\ZEDEROVU.ZR$\\a.bmp.thumb";
    putpicture("a.bmp", filled(150, 100, rgb(200, 0, 0)));
    bool madenew = false;
    EXPECT_EQ(thumbof("a.bmp", madenew), want);
    EXPECT_TRUE(madenew);
    // The info file holds the image's filedatetime as decimal text, which later calls compare with
    // the image.
    EXPECT_EQ(get("pics/ZEDEROVU.ZR$/a.bmp.info"), std::to_string(filedatetime("C:\\pics\\a.bmp")));

    EXPECT_EQ(thumbof("a.bmp", madenew), want);
    EXPECT_FALSE(madenew);

    // Other pixels under the same time stamp: the cached thumbnail is answered without
    // reading the image, so it still shows the old picture.
    const auto stamp = std::filesystem::last_write_time(n("pics/a.bmp"));
    putpicture("a.bmp", filled(150, 100, rgb(0, 0, 200)));
    std::filesystem::last_write_time(n("pics/a.bmp"), stamp);
    EXPECT_EQ(thumbof("a.bmp", madenew), want);
    EXPECT_FALSE(madenew);
    std::string format;
    EXPECT_EQ(cached("a.bmp", format).pixel(5, 5), rgb(200, 0, 0));

    // A changed stamp makes it anew.
    shift("pics/a.bmp", -3);
    // The stamp went back three hours, so an image counts as changed when its stamp differs, not
    // only when it is later.
    EXPECT_EQ(thumbof("a.bmp", madenew), want);
    EXPECT_TRUE(madenew);
    EXPECT_EQ(cached("a.bmp", format).pixel(5, 5), rgb(0, 0, 200));

    // So does a missing thumbnail file whose stamp still matches.
    std::filesystem::remove(n("pics/ZEDEROVU.ZR$/a.bmp.thumb"));
    EXPECT_EQ(thumbof("a.bmp", madenew), want);
    EXPECT_TRUE(madenew);
    EXPECT_TRUE(std::filesystem::exists(n("pics/ZEDEROVU.ZR$/a.bmp.thumb")));

    std::string path;
    thumbnailfile("C:\\pics\\a.bmp", path);
    EXPECT_EQ(path, want);
}

TEST_F(Thumbnails, FirstFrameFittedWithinTheBoundsAsBmpOrJpeg) {
    tbitmapenhanced strip;
    // Two frames across 120 columns make cells of 60 x 40, green on the left and blue on the
    // right, so any blue in the thumbnail would come from the second frame.
    ASSERT_TRUE(strip.setsize(120, 40));
    strip.clear(rgb(0, 200, 0));
    for (int y = 0; y < 40; ++y)
        for (int x = 60; x < 120; ++x)
            strip.setpixel(x, y, rgb(0, 0, 200));
    strip.info.format = "ANM";
    strip.info.subformat = "BMP";
    strip.info.frames = 2;
    std::string anm, error;
    ASSERT_TRUE(saveimage(&strip, anm, error)) << error;
    put("pics/strip.anm", anm);
    putpicture("wide.bmp", filled(1000, 100, rgb(90, 90, 90)));
    putpicture("large.bmp", filled(900, 900, rgb(90, 90, 90)));
    putpicture("edge.bmp", filled(200, 200, rgb(90, 90, 90)));
    putpicture("over.bmp", filled(201, 150, rgb(90, 90, 90)));
    struct fitcase {
        const char* name;
        int width, height;
        const char* format;
    };
    // wide.bmp shrinks by 0.64 to 640 x 64, and large.bmp is held by its height to 480 x 480. The
    // last two keep their size and differ in format: 201 x 150 has fewer pixels than 200 x 200 yet
    // becomes JPG, so it is not the area that decides.
    const fitcase cases[] = {
        {"strip.anm", 60, 40, "BMP"},  {"wide.bmp", 640, 64, "JPG"},  {"large.bmp", 480, 480, "JPG"},
        {"edge.bmp", 200, 200, "BMP"}, {"over.bmp", 201, 150, "JPG"},
    };
    for (const auto& c : cases) {
        bool madenew = false;
        EXPECT_EQ(thumbof(c.name, madenew), std::string("C:\\pics\\ZEDEROVU.ZR$\\") + c.name + ".thumb");
        std::string format;
        const plat::bitmap t = cached(c.name, format);
        EXPECT_EQ(t.width(), c.width) << c.name;
        EXPECT_EQ(t.height(), c.height) << c.name;
        EXPECT_EQ(format, c.format) << c.name;
    }
    std::string format;
    // An exact comparison works here because this thumbnail is a BMP, which loses nothing.
    EXPECT_EQ(rgbbytes(cached("strip.anm", format)), rgbbytes(filled(60, 40, rgb(0, 200, 0))));
}

TEST_F(Thumbnails, TheImageItselfWhenNoThumbnailCanBeMadeOrKept) {
    // Starts as true so that the false expected for a missing image must come from the call.
    bool madenew = true;
    EXPECT_EQ(thumbof("missing.bmp", madenew), "C:\\pics\\missing.bmp");
    EXPECT_FALSE(madenew);

    put("pics/noise.bmp", "not a picture");
    // The flag tells that making was attempted, not that it succeeded: it is true although the
    // image's own path comes back.
    EXPECT_EQ(thumbof("noise.bmp", madenew), "C:\\pics\\noise.bmp");
    EXPECT_TRUE(madenew);

    // An info name that cannot be read or written: the thumbnail is made but not trusted.
    putpicture("a.bmp", filled(20, 20, rgb(1, 2, 3)));
    std::filesystem::create_directories(n("pics/ZEDEROVU.ZR$/a.bmp.info"));
    EXPECT_EQ(thumbof("a.bmp", madenew), "C:\\pics\\a.bmp");
    EXPECT_TRUE(madenew);

    // A cache folder that cannot be made.
    std::filesystem::create_directories(n("other"));
    // putpicture puts pics/ in front of the name, so the path climbs out again. thumbof has the
    // same prefix built in, which is why makethumbnail is called directly below.
    putpicture("../other/b.bmp", filled(20, 20, rgb(1, 2, 3)));
    put("other/ZEDEROVU.ZR$", "a file in the way");
    std::string path;
    makethumbnail("C:\\other\\b.bmp", madenew, path);
    EXPECT_EQ(path, "C:\\other\\b.bmp");
}

TEST_F(Thumbnails, CleaningRemovesOrphansAndThenTheEmptyFolder) {
    bool madenew = false;
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
        putpicture(name, filled(10, 10, rgb(9, 9, 9)));
        thumbof(name, madenew);
    }
    std::filesystem::remove(n("pics/b.bmp"));
    std::filesystem::remove(n("pics/c.bmp"));
    // Only the folder part of the path counts; no file called anything exists. Of the six cache
    // files, the four belonging to b.bmp and c.bmp have lost their image and go.
    cleanthumbs("C:\\pics\\anything");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(n("pics/ZEDEROVU.ZR$")))
        left.push_back(e.path().filename().string());
    // A directory iterator gives its entries in no set order.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a.bmp.info", "a.bmp.thumb"}));

    // With the last image gone, both remaining cache files are orphans, and the folder they leave
    // empty is removed too.
    std::filesystem::remove(n("pics/a.bmp"));
    cleanthumbs("C:\\pics\\");
    EXPECT_FALSE(std::filesystem::exists(n("pics/ZEDEROVU.ZR$")));
    EXPECT_TRUE(std::filesystem::exists(n("pics")));
}

} // namespace
} // namespace tolvex
