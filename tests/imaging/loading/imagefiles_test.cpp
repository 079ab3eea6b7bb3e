/*
 * Saves and loads pictures by file name on the test drive C: and checks the resulting files,
 * records and errors. The extension decides what is written: a web page with a picture beside it,
 * or picture data in the named format. Loading goes the other way, from a page to its picture or
 * from a movie script to a frame of the scripted size. Failures show in the error text, in files
 * that must not exist and, for a refused plain bitmap, in a recorded message box.
 */
#include "imaging/loading/imagefiles.h"

#include "core/io/tio.h"
#include "imaging/loading/imageload.h"
#include "imaging/transfer/imagetransfer.h"
#include "platform/gfx/bmp.h"
#include "platform/gfx/imagefiles.h"
#include "platform/win/headless.h"
#include "tests/support/processstate.h"

#include <filesystem>

namespace tolvex {
namespace {

using plat::rgb;
using plat::testing::rgbbytes;

// The fixture adds an existence check to the file helpers of its base, get and put, which take
// names relative to the drive's root.
class ImageFiles : public frameworkroottest {
protected:
    void SetUp() override {
        frameworkroottest::SetUp();
        // The recorded boxes outlive a test, so they are emptied here; otherwise the tests that
        // expect none or exactly one would count those of an earlier test.
        plat::win::headless::clearmessageboxes();
    }
    bool exists(const std::string& rel) const { return std::filesystem::exists(n(rel)); }
};

// Builds the whole expected page, byte for byte with CR LF line ends. The path must arrive already
// escaped, since it is pasted into the attribute as it stands.
std::string pageof(const std::string& path, const char* repeat) {
    return "<html>\r\n<head>\r\n<style>\r\nbody {\r\nfont-family: Aharoni;\r\nfont-size: 10pt;\r\ncolor: 000000;\r\n"
           "background-position: top left;\r\nbackground-repeat: " +
           std::string(repeat) + "\r\n}\r\n</style>\r\n</head>\r\n<body background=\"" + path +
           "\">\r\n</body>\r\n</html>\r\n";
}

TEST_F(ImageFiles, PagesComeWithTheirPictureBeside) {
    struct pagecase {
        const char* name;
        bool transparent;
        int frames;
        const char* picture;
        const char* path;
        const char* repeat;
    };
    // A transparent picture or one with two frames gets a GIF and a repeating background; an
    // opaque single frame gets a JPG and "no-repeat".
    const pagecase cases[] = {
        {"page.htm", false, 1, "page.JPG", "page.JPG", "no-repeat"},
        {"clear.html", true, 1, "clear.GIF", "clear.GIF", "repeat"},
        {"moving.htm", false, 2, "moving.GIF", "moving.GIF", "repeat"},
        // A name may hold what would end the attribute or open markup.
        {"a&b\"c<d>.htm", false, 1, "a&b\"c<d>.JPG", "a&amp;b&quot;c&lt;d&gt;.JPG", "no-repeat"},
    };
    for (const auto& c : cases) {
        tbitmapenhanced b(8, 4);
        b.clear(rgb(10, 200, 30));
        // The record says BMP although none of the cases writes one, so the check after saving
        // shows that the format used for the page's picture was put back.
        b.info.format = "BMP";
        b.info.transparent = c.transparent;
        b.info.frames = c.frames;
        std::string error;
        ASSERT_TRUE(saveimagefile(&b, std::string("C:\\") + c.name, error)) << c.name << ": " << error;
        EXPECT_EQ(get(c.name), pageof(c.path, c.repeat)) << c.name;
        ASSERT_TRUE(exists(c.picture)) << c.name;
        // The record is the caller's again.
        EXPECT_EQ(b.info.format, "BMP");
        EXPECT_EQ(b.info.frames, c.frames);
        tbitmapenhanced back;
        // Loading the page yields the picture beside it: the expected format is the last three
        // letters of the picture's name, such as GIF for "clear.GIF".
        ASSERT_TRUE(loadimagefile(&back, std::string("C:\\") + c.name, error)) << c.name << ": " << error;
        EXPECT_EQ(back.info.format, std::string(c.picture).substr(std::string(c.picture).size() - 3)) << c.name;
    }
    EXPECT_TRUE(plat::win::headless::messageboxes().empty());
}

TEST_F(ImageFiles, PlainBitmapsSaveOnlyAsBmp) {
    plat::bitmap b(3, 3);
    b.clear(rgb(1, 2, 3));
    std::string error;
    EXPECT_FALSE(saveimagefile(&b, "C:\\plain.gif", error));
    EXPECT_FALSE(exists("plain.gif"));
    // This must be an ASSERT, because the next line indexes the first box and an empty list would
    // have none.
    ASSERT_EQ(plat::win::headless::messageboxes().size(), 1u);
    EXPECT_EQ(plat::win::headless::messageboxes()[0].text, "Task Failed - Incompatiable host");
    ASSERT_TRUE(saveimagefile(&b, "C:\\plain.bmp", error)) << error;
    plat::bitmap back;
    ASSERT_TRUE(loadimagefile(&back, "C:\\plain.bmp", error)) << error;
    EXPECT_EQ(rgbbytes(back), rgbbytes(b));
    // A null picture is reported through the error text; so is the missing file below.
    EXPECT_FALSE(saveimagefile(static_cast<plat::bitmap*>(nullptr), "C:\\x.bmp", error));
    EXPECT_EQ(error, "Unexpected error");
    EXPECT_FALSE(loadimagefile(&back, "C:\\missing.bmp", error));
    EXPECT_EQ(error, "File not found");
}

TEST_F(ImageFiles, DataIsReencodedForTheFileNamesFormat) {
    plat::bitmap picture = plat::testing::richpicture(6, 5);
    std::string bmp, error;
    ASSERT_TRUE(plat::encodebmp(picture, bmp));
    // The BMP data is decoded and encoded anew because the name asks for vbmp; the signature VB01
    // shows that the bytes were not just copied.
    ASSERT_TRUE(savedataasfile(bmp, "C:\\copy.vbmp", error)) << error;
    EXPECT_EQ(get("copy.vbmp").substr(0, 4), "VB01");
    tbitmapenhanced back;
    ASSERT_TRUE(loadimagefile(&back, "C:\\copy.vbmp", error)) << error;
    EXPECT_EQ(back.info.format, "VBMP");
    EXPECT_EQ(rgbbytes(back), rgbbytes(picture));

    EXPECT_FALSE(savedataasfile("", "C:\\empty.bmp", error));
    EXPECT_EQ(error, "Task failed");
    // Data that does not decode is not saved as the one-pixel stand-in of a failed load.
    EXPECT_FALSE(savedataasfile("not a picture", "C:\\junk.bmp", error));
    // This error comes from the failed decoding, unlike "Task failed" above, which stands for
    // having no data at all.
    EXPECT_EQ(error, "Unknown format");
    EXPECT_FALSE(exists("junk.bmp"));
}

TEST_F(ImageFiles, MovieScriptsKeepTheirPath) {
    put("clip.aas", "#init\r\nwidth: 5\r\nheight: 4\r\n#begin\r\n0 0 a.bmp\r\n");
    tbitmapenhanced b;
    // Set before the load, as the script is to be taken as a movie.
    b.allowmovie = 1;
    std::string error;
    EXPECT_TRUE(loadimagefile(&b, "C:\\clip.aas", error)) << error;
    EXPECT_EQ(b.scriptpath, "C:\\clip.aas");
    // The one-frame script gives a picture as wide as its cell, the 5 of its width line.
    EXPECT_EQ(b.info.frames, 1);
    EXPECT_EQ(b.info.cellwidth, 5);
    EXPECT_EQ(b.width(), 5);
    put("huge.aas", "#init\r\nwidth: 100000\r\n");
    // The same picture is used again, so hasmovie below shows that nothing of the earlier clip
    // survives a script that is refused for its size.
    EXPECT_FALSE(loadimagefile(&b, "C:\\huge.aas", error));
    EXPECT_EQ(error, "Capacity reached");
    EXPECT_FALSE(hasmovie(&b));
}

} // namespace
} // namespace tolvex
