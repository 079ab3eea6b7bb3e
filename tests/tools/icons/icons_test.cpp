// The icon maker on the headless back end: the twelve variants' depths as golden header bytes
// and read back by ImageMagick, the page's markup, the save command, paste against paste to
// fit, the order of flip, mask and invert, host requests, the size menu and the stored state.
#include "tools/icons/icons.h"

#include "core/containers/tdynamictext.h"
#include "core/general/textcodecs.h"
#include "core/startup/folders.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imagefiles.h"
#include "imaging/loading/imageload.h"
#include "imaging/pixels/colorcount.h"
#include "platform/gfx/bmp.h"
#include "platform/win/win.h"
#include "tests/support/commandoutput.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/menus/menus.h"
#include "toolkit/pages/virtualpages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

namespace tolvex {
namespace {

// Drives an icon page and compares what it leaves behind: the bytes in variantdata, the markup,
// saved files and stored settings. A picture goes in by file or clipboard, render turns it into
// the variants, and the checks read these as raw bytes, through the program's own loader or
// through ImageMagick. Variants 0 to 5 are opaque and 6 to 11 transparent, both in the same order
// of depths, so n % 6 gives the depth column. Colours hold red in the low byte, so 0xFF0000 is
// blue.
constexpr plat::color white = 0xFFFFFF, red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000;

// Little-endian read. The casts to uint8_t matter where char is signed: a byte such as 0x80 would
// otherwise spread ones over the upper bits. A read past the end gives 0, so a short file fails a
// comparison instead of crashing the test.
uint32_t get16(const std::string& d, size_t at) {
    return at + 1 < d.size() ? static_cast<uint8_t>(d[at]) | (static_cast<uint8_t>(d[at + 1]) << 8) : 0;
}
// Low half first: the bytes 16 00 00 00 (hex) give 22. Each half has its own bounds check, so a
// value cut off in the middle keeps its low half.
uint32_t get32(const std::string& d, size_t at) {
    return get16(d, at) | (get16(d, at + 2) << 16);
}

// 48 x 32: a white left third (the top-left colour), then red, green and blue thirds.
plat::bitmap testpicture() {
    plat::bitmap b(48, 32);
    // The paste test depends on these borders: column 31 is the last of the middle third, red
    // above row 16 and green below, while blue starts at column 32 and so lies outside a 32 pixel
    // cut.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x)
            b.setpixel(x, y, x < 16 ? white : x < 32 ? (y < 16 ? red : green) : blue);
    return b;
}

class Icons : public testing::pagetest {
protected:
    testsupport::temporaryroot root;
    ticons* page = nullptr;
    std::vector<std::string> asked; // the save dialog's formats and offered names
    std::string savepath;           // its answer; empty cancels

    void SetUp() override {
        pagetest::SetUp();
        plat::win::clearclipboard();
        form->addcontrol(nullptr, "pages", "", 3);
        // 500 is the settings slot; the size menu test writes and reads the page's state under the
        // same number.
        page = ticons::create(form.get(), "", "", 500);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->source, nullptr);
        // Replaces the save dialog. The offered path is recorded before it is overwritten, and a
        // false return stands for a cancelled dialog and leaves the path as it came in.
        page->asksavepath = [this](const std::string& formats, std::string& path) {
            asked.push_back(formats + "|" + path);
            if (savepath.empty()) return false;
            path = savepath;
            return true;
        };
        showandarrange();
    }
    void TearDown() override {
        plat::win::clearclipboard();
        pagetest::TearDown();
    }
    void putpicture(const std::string& name, const plat::bitmap& b) {
        std::string bytes;
        ASSERT_TRUE(plat::encodebmp(b, bytes));
        root.put(name, bytes);
    }
    // Goes through a file on the test drive, so the page's normal loading is exercised too. The
    // width check stops a failed load from passing unnoticed with the old picture still in place.
    void usesource(const plat::bitmap& b) {
        putpicture("source.bmp", b);
        page->loadfile("C:\\source.bmp");
        ASSERT_EQ(page->source->width(), b.width());
    }
    // The variant decoded by our own loader.
    std::unique_ptr<tbitmapenhanced> decoded(int n) {
        // Works on a copy of the variant, so the page's data stays untouched for later byte
        // checks. n must be 0 to 11. A failed decode is reported, but a bitmap object is still
        // returned, so callers never get null.
        auto b = std::make_unique<tbitmapenhanced>();
        std::string data = page->variantdata[size_t(n)], error;
        EXPECT_TRUE(loadimage(b.get(), data, error)) << error;
        return b;
    }
};

TEST_F(Icons, EachVariantCarriesItsDepthInDirectoryAndHeaderAndImageMagickReadsIt) {
    usesource(testpicture());
    for (int size : {16, 32, 96, 256}) {
        page->setsize(size);
        page->render();
        // What the colours need at this size: the stretched picture as the auto variants hold it.
        const auto opaque = decoded(1);
        // The auto variants have no fixed depth to expect, so it is worked out from variant 1, the
        // opaque 32 bit one, after the stretch to the current size.
        const int autodepth = neededdepth(opaque.get());
        for (int n = 0; n < ticons::entrycount; ++n) {
            SCOPED_TRACE(std::to_string(size) + " variant " + std::to_string(n));
            const std::string& d = page->variantdata[size_t(n)];
            // 22 bytes are the 6 byte directory header plus one 16 byte entry; the fixed offsets
            // read below, up to byte 21, lie inside them.
            ASSERT_GT(d.size(), 22u);
            // Column 0 takes the computed depth, so the 0 in the array is only a filler. Variant 8
            // gives 8 % 6 = 2 and so 24 bit, variant 6 gives column 0 and so the auto depth.
            const int depth = n % 6 == 0 ? autodepth : std::array{0, 32, 24, 8, 4, 1}[size_t(n % 6)];
            EXPECT_EQ(get16(d, 0), 0u);
            EXPECT_EQ(get16(d, 2), 1u); // an icon
            EXPECT_EQ(get16(d, 4), 1u); // one image
            EXPECT_EQ(uint8_t(d[6]), std::min(size, 255)); // as the writer has always put 256
            EXPECT_EQ(get16(d, 12), uint32_t(depth)); // directory entry
            // The entry starts at byte 6 and keeps the image's offset 12 bytes in, hence 18. The
            // bitmap header is found through it, with the width 4 bytes in and the depth 14 bytes
            // in.
            const uint32_t offset = get32(d, 18);
            EXPECT_EQ(get32(d, offset + 4), uint32_t(size));
            EXPECT_EQ(get16(d, offset + 14), uint32_t(depth)); // bitmap header
            const std::string file = root.n("v.ico");
            // The stream is a temporary, closed and flushed at the end of this statement, so the
            // commands below see the complete file.
            std::ofstream(file, std::ios::binary) << d;
            EXPECT_EQ(commandoutput("/usr/bin/identify -format '%w %h' '" + file + "' 2>&1"),
                      std::to_string(size) + " " + std::to_string(size));
            // Looks at two opposite corners: the top left is white, the bottom right blue. At size
            // 16 the second is pixel 15,15, which must stay opaque in both groups.
            const std::string alpha =
                commandoutput("/usr/bin/convert '" + file + "' -format '%[fx:p{0,0}.a>0.5] %[fx:p{" +
                              std::to_string(size - 1) + "," + std::to_string(size - 1) + "}.a]' info: 2>&1");
            EXPECT_EQ(alpha, n >= 6 ? "0 1" : "1 1"); // the top-left colour is the transparent one
        }
    }
}

TEST_F(Icons, ThePageCarriesEachVariantAsAStoredIconInRowsOfSix) {
    page->setsize(32);
    // Known data is put in by hand and render is not called afterwards, since it would replace it.
    // The filled places are the first and last of the opaque row and the second of the transparent
    // one.
    page->variantdata.fill("");
    page->variantdata[0] = "ABC";
    page->variantdata[5] = std::string(1234, 'x');
    page->variantdata[7] = "WXYZ";
    const std::string markup = page->pagemarkup();
    const std::string head =
        "<html>\r\n<body wordwrap=false background=background.gif bgcolor=background text=font link=link "
        "alink=alink>\r\n<br><font size=+1><b>" +
        captiontext("opaque icons") + "</b></font><br><br>\r\n";
    EXPECT_EQ(markup.substr(0, head.size()), head);
    // The columns stand 82 apart starting at 5, so the second is at 87 and the sixth at 5 + 5 * 82
    // = 415, where the 1,234 byte variant shows its size further down.
    const std::string first =
        "<tabto width=\"5\"><a href=\"http://*/uc.cmd?save=0\"><img src=\"http://*/stored/0.ico\" width=\"32\" "
        "height=\"32\"></a><store name=\"0.ico\" value=\"b64:QUJD\"><tabto width=\"87\"><a "
        "href=\"http://*/uc.cmd?save=1\"><img src=\"http://*/stored/1.ico\" width=\"32\" height=\"32\"></a><store "
        "name=\"1.ico\" value=\"b64:\">";
    EXPECT_EQ(markup.substr(head.size(), first.size()), first);
    const std::string captions = "<tabto width=\"5\"><a href=\"http://*/uc.cmd?save=0\">" + captiontext("auto") +
                                 "</a><tabto width=\"87\"><a href=\"http://*/uc.cmd?save=1\">32 bit</a>";
    EXPECT_NE(markup.find("<br>\r\n" + captions), std::string::npos);
    EXPECT_NE(markup.find("<tabto width=\"5\"><font size=-1>3b</font><tabto width=\"87\"><font size=-1>0b</font>"),
              std::string::npos);
    EXPECT_NE(markup.find("<tabto width=\"415\"><font size=-1>1,234b</font><br>\r\n<br><font size=+1><b>" +
                          captiontext("transparent icons") + "</b></font><br><br>\r\n<tabto width=\"5\">"),
              std::string::npos);
    EXPECT_NE(markup.find("<store name=\"7.ico\" value=\"b64:V1hZWg==\">"), std::string::npos);
    // The long data is wrapped: a CR LF after every 100 characters of base64.
    const size_t five = markup.find("<store name=\"5.ico\" value=\"b64:");
    ASSERT_NE(five, std::string::npos);
    // 1,234 bytes make 412 groups of four, 1,648 characters of base64, so the first break must
    // come. The 4 skips the "b64:" prefix itself.
    EXPECT_EQ(markup.substr(markup.find("b64:", five) + 4 + 100, 2), "\r\n");
    const std::string tail = "\r\n<br>\r\n<b><u>" + captiontext("tip") +
                             "</u></b><br>\r\n<img src=\"http://*/saveas.tep\">Click on the appropriate icon to "
                             "save<br>\r\n</body>\r\n</html>\r\n";
    // Must stop the test here: with a shorter markup the subtraction below would wrap round and
    // substr would throw.
    ASSERT_GE(markup.size(), tail.size());
    EXPECT_EQ(markup.substr(markup.size() - tail.size()), tail);
}

TEST_F(Icons, TheCommandSavesTheClampedVariantAndNothingElse) {
    page->render();
    savepath = "C:\\saved.ico";
    const struct {
        const char* command;
        int variant; // -1: nothing saved
    } cases[] = {{"save=8", 8}, {"save=99", 11}, {"save=-3", 0}, {"SAVE=x", 0}, {"save", 0}, {"delete=1", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Removes the previous round's file, so that a command which saves nothing can't pass on
        // an old one.
        std::filesystem::remove(root.n("saved.ico"));
        asked.clear();
        page->command(c.command);
        if (c.variant < 0) {
            EXPECT_TRUE(asked.empty());
            EXPECT_FALSE(std::filesystem::exists(root.n("saved.ico")));
            continue;
        }
        ASSERT_EQ(asked.size(), 1u);
        // The same offer is expected in every saving round, so a finished save must not change the
        // name offered next.
        EXPECT_EQ(asked[0], safecaptiontext("icon") + " (ico)|" + windowsdrive() + "untitled");
        EXPECT_EQ(root.get("saved.ico"), page->variantdata[size_t(c.variant)]);
    }
    // The last round above removed the file and saved nothing, so a file found after this command
    // could only come from the cancelled save.
    savepath.clear(); // cancelled: nothing written
    page->command("save=1");
    EXPECT_FALSE(std::filesystem::exists(root.n("saved.ico")));
}

TEST_F(Icons, PasteCutsTheTopLeftAndPasteToFitTakesTheWhole) {
    ASSERT_TRUE(plat::win::setclipboardpicture(testpicture()));
    page->onbutton(page->pastelink);
    EXPECT_EQ(page->source->width(), 32);
    EXPECT_EQ(page->source->height(), 32);
    // Tells a cut from a stretch: squeezing 48 columns into 32 would bring blue to column 31, as
    // the paste to fit below does.
    EXPECT_EQ(page->source->pixel(31, 0), red); // column 31 of the picture
    EXPECT_EQ(page->source->pixel(31, 31), green);
    EXPECT_EQ(page->rebuildrequested, 1);
    page->onbutton(page->pastefitlink);
    EXPECT_EQ(page->source->width(), 48);
    page->render();
    const auto opaque = decoded(2); // stretched over the icon: blue reaches the right edge
    EXPECT_EQ(opaque->pixel(31, 0), blue);
    // The mask drops the lowest bit of each channel, so both 0xFFFFFF and 0xFEFEFE count as white.
    EXPECT_EQ(opaque->pixel(0, 0) & 0xFEFEFE, 0xFEFEFEu); // white, as the loader keeps it apart from the key
}

TEST_F(Icons, FlipComesBeforeTheMaskAndInvertLeavesTheTransparentColourOut) {
    plat::bitmap b(32, 32);
    b.clear(white);
    for (int x = 0; x < 32; ++x)
        b.setpixel(x, 0, red); // the top row red: after the flip the bottom
    usesource(b);
    // The order shows in the key colour. Before the flip the top-left pixel is red; a mask taken
    // then would make the red row transparent instead of the white area.
    page->toggleeffect(ticons::effectflip);
    page->toggleeffect(ticons::effectinvert);
    page->render();
    const auto opaque = decoded(2);
    EXPECT_EQ(opaque->pixel(0, 31), plat::color(0xFFFF00)); // red inverted, at the bottom
    EXPECT_EQ(opaque->pixel(0, 0), plat::color(0));         // white inverted
    // Transparent: the flipped picture's top-left colour (white) is the key; it stays out of
    // the inversion, and only the red row is inverted.
    const std::string file = root.n("t.ico");
    // Variant 8 is the transparent partner of variant 2, both 24 bit, so the two results differ by
    // the mask alone.
    std::ofstream(file, std::ios::binary) << page->variantdata[8];
    EXPECT_EQ(commandoutput("/usr/bin/convert '" + file + "' -format '%[fx:p{0,0}.a>0.5] %[pixel:p{0,31}]' info: 2>&1"),
              "0 srgba(0,255,255,1)");
}

TEST_F(Icons, HostRequestsLoadAnExistingPictureOnly) {
    putpicture("a.bmp", plat::bitmap(5, 7));
    putpicture("b.bmp", plat::bitmap(9, 3));
    root.put("notes.txt", "x");
    const struct {
        std::string request;
        int width;
    } cases[] = {
        {"open: C:\\a.bmp", 5},    {"C:\\b.bmp", 9},     {"open: /etc/passwd", 9},
        {"open: C:\\gone.bmp", 9}, {"C:\\notes.txt", 9}, {"something else", 9},
    };
    // The rounds build on each other: after b.bmp the width is 9, and each refused request must
    // leave that picture in place, whether the file is missing, is no picture or the text names no
    // file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        page->hostrequest(c.request);
        EXPECT_EQ(page->source->width(), c.width);
    }
    EXPECT_EQ(page->savename, windowsdrive() + "b.bmp"); // the previous save name's folder
}

TEST_F(Icons, TheSizeMenuListsThirtyOneSizesAndAChoiceSnapsAndStores) {
    std::string menu = page->sizemenu();
    tmenus* menus = getmenus();
    ASSERT_NE(menus, nullptr);
    std::vector<int32_t> tags;
    std::vector<std::string> captions;
    // Entries with tag 0 are left out, so only the sizes are counted. Captions are copied because
    // the menu is freed before they are checked.
    for (int index : tmenus::menuindexes(menu))
        if (menus->tagof(index) != 0) {
            tags.push_back(menus->tagof(index));
            captions.push_back(menus->entry(index)->caption);
        }
    menus->freemenu(menu);
    ASSERT_EQ(tags.size(), 31u);
    // A tag is 100 plus the size: 116 is 16 and 356 is 256. In steps of 8 that makes (256 - 16) /
    // 8 + 1 = 31 entries.
    EXPECT_EQ(tags.front(), 116);
    EXPECT_EQ(tags.back(), 356);
    EXPECT_EQ(captions[0], "16 x 16 (favicon.ico)");
    EXPECT_EQ(captions[2], "32 x 32 (standard)");
    EXPECT_EQ(captions[1], "24 x 24");
    page->menucommand(196);
    EXPECT_EQ(page->iconsize, 96);
    const struct {
        const char* stored;
        int size;
    } cases[] = {{"size: 1000", 256}, {"size: 8", 16}, {"size: abc", 16}, {"size: 100", 96}};
    // Sizes out of range go to the nearer end and text that is no number to 16. 100 lies midway
    // between 96 and 104 and becomes 96.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        store->settext(500, c.stored);
        page->settingsnotify(2);
        EXPECT_EQ(page->iconsize, c.size);
        EXPECT_EQ(page->rebuildrequested, 1);
    }
    // The stored text still says 100 here. Finding 96 afterwards shows that the toggle writes the
    // page's own snapped size along with the effects.
    page->toggleeffect(ticons::effectsepia);
    tdynamictext state;
    state.settext(store->gettext(500));
    EXPECT_EQ(state.get("size"), "96");
    EXPECT_EQ(state.get("sepia"), "1");
    EXPECT_EQ(state.get("flip"), "0");
}

} // namespace
} // namespace tolvex
