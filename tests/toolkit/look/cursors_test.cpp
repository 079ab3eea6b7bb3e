/*
 * Builds cursor files in memory and checks how the cursor table takes them, from text or path to
 * the picture a window shows. Each standard id has an entry; setcursorfromfile fills or empties
 * it, and applycursor shows its picture or, when it is empty, the standard shape for the id.
 * Refused input must leave the entry empty even if a cursor was loaded before. The last test
 * follows the same path from the settings slots through loadappearance. The tests also compare the
 * list of files on the drive, to show that loading writes nothing.
 */
#include "toolkit/look/cursors.h"

#include "appearancefixture.h"
#include "core/general/littleendian.h"
#include "core/native/icon.h"
#include "imaging/codecs/ani.h"
#include "imaging/codecs/ico.h"
#include "imaging/formats/bitmapenhanced.h"
#include "platform/gfx/bmp.h"
#include "platform/win/headless.h"
#include "toolkit/look/appearance.h"

#include <fstream>

namespace tolvex {
namespace {

using plat::win::cursorshape;

// A 16 x 16 cursor: white (the key) around a red block, which holds the hot spot.
std::string curdata(plat::color block = plat::rgb(255, 0, 0)) {
    tbitmapenhanced picture(16, 16);
    // The block covers columns 5 to 8 and rows 3 to 6, so its first pixel is at 3 * 16 + 5 in the
    // picture.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            picture.setpixel(x, y, x >= 5 && x < 9 && y >= 3 && y < 7 ? block : plat::rgb(255, 255, 255));
    picture.info.transparent = 1;
    std::string error, out;
    // An EXPECT, because the fatal ASSERT forms need a function that returns void.
    EXPECT_TRUE(writeico(&picture, "cur", error, out, 24)) << error;
    return out;
}

// An animated cursor of two 16 x 16 frames, red then blue.
std::string anidata() {
    tbitmapenhanced strip(32, 16);
    // Columns 0 and 1 of each frame hold the key colour, so the first opaque column is 2, where
    // the test expects the hot spot.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            strip.setpixel(x, y,
                           (x % 16) < 2 ? plat::rgb(255, 255, 255)
                           : x < 16     ? plat::rgb(255, 0, 0)
                                        : plat::rgb(0, 0, 255));
    // These fields make the 32 pixel strip two cells of 16 instead of one wide picture.
    strip.info.frames = 2;
    strip.info.cellwidth = 16;
    strip.info.cellheight = 16;
    strip.info.transparent = 1;
    std::string error, out;
    EXPECT_TRUE(writeani(&strip, 24, error, out)) << error;
    return out;
}

// A 1-bit cursor of side x side pixels, written by hand (the writer keeps to 256).
std::string bigcur(int side) {
    // Rows of one bit per pixel are padded to 4 bytes: side 512 gives (512 + 31) / 32 * 4 = 64.
    const size_t row = static_cast<size_t>(side + 31) / 32 * 4;
    std::string out;
    // The file header: a reserved 0, type 2 for a cursor, and one picture.
    putle<uint16_t>(out, 0);
    putle<uint16_t>(out, 2);
    putle<uint16_t>(out, 1);
    // Width and height have one byte each, where 0 stands for 256; the real side is in the bitmap
    // header below.
    out += {'\0', '\0', '\2', '\0'};
    // In a cursor these two fields hold the hot spot, here (1, 1).
    putle<uint16_t>(out, 1);
    putle<uint16_t>(out, 1);
    // Header 40, palette 8 and two bit planes: for side 512 that is 48 + 2 * 64 * 512 = 65584.
    putle<uint32_t>(out, static_cast<uint32_t>(40 + 8 + 2 * row * side));
    // The picture starts after the 6 byte file header and the 16 byte entry.
    putle<uint32_t>(out, 22);
    putle<uint32_t>(out, 40);
    putle<uint32_t>(out, static_cast<uint32_t>(side));
    // The height is doubled because the colour rows and the mask rows are counted together.
    putle<uint32_t>(out, static_cast<uint32_t>(2 * side));
    putle<uint16_t>(out, 1);
    putle<uint16_t>(out, 1);
    // The fields so far take 16 bytes, and 24 zeros complete the 40 byte header.
    out.append(24, '\0');
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    out += std::string("\0\0\0\0\xFF\xFF\xFF\0", 8);
    out.append(2 * row * side, '\x55');
    return out;
}

class cursors : public appearancefixture {
protected:
    void SetUp() override {
        appearancefixture::SetUp();
        // The headless platform must be chosen before the window is created.
        plat::win::useheadless();
        window = plat::win::createwindow({});
        ASSERT_TRUE(window);
    }
    void TearDown() override {
        // The window goes before the services the base class frees, in reverse order of the setup.
        window.reset();
        appearancefixture::TearDown();
    }
    // A file below the test's drive C:, named in the system's form.
    std::string put(const std::string& name, const std::string& content) {
        // The temporary stream closes at the end of this statement, so the file is complete when
        // its path is returned.
        std::ofstream(native + "/" + name, std::ios::binary) << content;
        return "C:\\" + name;
    }
    std::unique_ptr<plat::win::window> window;
};

TEST_F(cursors, KindsNameTheirSlotsAndIds) {
    struct kindcase {
        int kind, slot, id;
        const char* name;
    };
    // Kinds 0 to 6 have slot 400 plus the kind. Kind 7 has an id but no slot, so no setting
    // reaches it. Outside the table the answers are -1, 0 and "?".
    const kindcase kinds[] = {
        {-1, -1, 0, "?"},     {0, 400, -2, "Arrow"}, {1, 401, -21, "Link"}, {2, 402, -4, "Text"}, {3, 403, -19, "Busy"},
        {4, 404, -5, "Size"}, {5, 405, -12, "Drag"}, {6, 406, -3, "Cross"}, {7, -1, -16, "Temp"},   {8, -1, 0, "?"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        EXPECT_EQ(cursorslot(k.kind), k.slot);
        EXPECT_EQ(cursorid(k.kind), k.id);
        EXPECT_EQ(cursorkindname(k.kind), k.name);
    }
}

TEST_F(cursors, EachIdHasItsStandardShape) {
    struct shapecase {
        int id;
        cursorshape shape;
    };
    const shapecase shapes[] = {
        {-21, cursorshape::hand}, {-19, cursorshape::busy}, {-16, cursorshape::hand}, {-12, cursorshape::hand},
        {-5, cursorshape::hand},  {-4, cursorshape::ibeam}, {-3, cursorshape::cross}, {-2, cursorshape::arrow},
    };
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.id);
        setcursorfromfile(s.id, "");
        ASSERT_NE(screencursor(s.id), nullptr);
        EXPECT_FALSE(screencursor(s.id)->loaded());
        // Starts from a known shape, which applycursor has to replace for every id but -3.
        window->setcursor(cursorshape::cross);
        applycursor(*window, s.id);
        EXPECT_EQ(window->cursor(), s.shape);
    }
    EXPECT_EQ(screencursor(-7), nullptr);
    setcursorfromfile(-7, curdata()); // not an id of the table: nothing
    applycursor(*window, -7);
    EXPECT_EQ(window->cursor(), cursorshape::arrow);
}

TEST_F(cursors, CursorFileBecomesTheIdsPictureWithItsHotSpot) {
    const std::string cur = curdata();
    // The cursor's directory entry starts at byte 6 and keeps the hot spot at its offsets 4 and 6.
    const int hotx = getle<uint16_t>(cur, 10), hoty = getle<uint16_t>(cur, 12);
    ASSERT_GT(hotx + hoty, 0); // a hot spot that a lost one would not match
    ticon expected;
    std::string error;
    ASSERT_TRUE(expected.loadfromdata(cur, error));

    // Content and path go through the same function and must give the same picture.
    for (const std::string& text : {cur, put("hand.cur", cur)}) {
        SCOPED_TRACE(text.size() < 40 ? text : "content");
        // Without the reset the second round could pass with the cursor of the first.
        resetcursors();
        setcursorfromfile(cursorids::link, text);
        ASSERT_TRUE(screencursor(cursorids::link)->loaded());
        applycursor(*window, cursorids::link);
        EXPECT_EQ(window->cursor(), cursorshape::custom);
        const plat::win::picture32& shown = plat::win::headless::cursorpicture(*window);
        EXPECT_EQ(shown.width, 16);
        EXPECT_EQ(shown.height, 16);
        EXPECT_EQ(shown.pixels, expected.pixels);
        // The first pixel of the block, opaque red with alpha in the top byte.
        EXPECT_EQ(shown.pixels[3 * 16 + 5], 0xFFFF0000u);
        EXPECT_EQ(shown.pixels[0] >> 24, 0u); // the key is clear
        EXPECT_EQ(plat::win::headless::cursorhotspot(*window).x, hotx);
        EXPECT_EQ(plat::win::headless::cursorhotspot(*window).y, hoty);
    }
    EXPECT_EQ(files(), std::vector<std::string>{"hand.cur"});
}

TEST_F(cursors, AnimatedCursorShowsItsFirstFrame) {
    setcursorfromfile(cursorids::busy, anidata());
    const tscreencursor* busy = screencursor(cursorids::busy);
    ASSERT_TRUE(busy->loaded());
    EXPECT_EQ(busy->picture.width, 16);
    EXPECT_EQ(busy->picture.height, 16);
    // The centre is red, so the frame shown is the first; the second is blue there.
    EXPECT_EQ(busy->picture.pixels[8 * 16 + 8], 0xFFFF0000u);
    EXPECT_EQ(busy->picture.pixels[8 * 16 + 0] >> 24, 0u);
    EXPECT_EQ(busy->hotx, 2);
}

TEST_F(cursors, RefusedInputGivesTheStandardCursorAndWritesNothing) {
    tbitmapenhanced square(16, 16);
    std::string ico, bmp, error;
    ASSERT_TRUE(writeico(&square, "ico", error, ico, 24));
    ASSERT_TRUE(plat::encodebmp(square, bmp));
    // A valid cursor with padding behind it, so its size is what gets it refused.
    const std::string big = curdata() + std::string(2 * 1024 * 1024, '\0');
    const std::string over = bigcur(512);
    ASSERT_TRUE(ticon().loadfromdata(over, error)); // it decodes, but is too large for a cursor
    struct refusedcase {
        const char* what;
        std::string text;
    };
    const refusedcase cases[] = {
        {"network share", "\\\\host\\s\\a.cur"},
        {"a 2 MiB file", put("big.cur", big)},
        {"2 MiB of content", big},
        {"icon bytes", ico},
        {"icon file", put("a.ico", ico)},
        {"bitmap bytes", bmp},
        {"PNG bytes", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0')},
        {"a 512 x 512 cursor", over},
        {"a missing file", "C:\\missing.cur"},
        {"a folder", "C:\\"},
        {"cut short", curdata().substr(0, 30)},
    };
    const std::vector<std::string> before = files();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A good cursor is loaded before each case, so the check shows that refused input also
        // removes the old one.
        setcursorfromfile(cursorids::link, curdata());
        ASSERT_TRUE(screencursor(cursorids::link)->loaded());
        setcursorfromfile(cursorids::link, c.text);
        EXPECT_FALSE(screencursor(cursorids::link)->loaded());
        applycursor(*window, cursorids::link);
        EXPECT_EQ(window->cursor(), cursorshape::hand);
    }
    // The list was taken after the cases had written their own files, so any difference comes from
    // loading.
    EXPECT_EQ(files(), before);
}

TEST_F(cursors, AppearanceLoadsEachKindsSlot) {
    const std::string cur = curdata();
    for (int kind = 0; kind <= 6; ++kind) {
        SCOPED_TRACE(kind);
        store->settext(cursorslot(kind), cur);
        loadappearance();
        // Exactly one entry may be loaded; the one from the round before must have been emptied by
        // this load.
        for (int other = 0; other <= 6; ++other)
            EXPECT_EQ(screencursor(cursorid(other))->loaded(), other == kind) << other;
        store->settext(cursorslot(kind), "");
    }
    // A slot may also hold a path instead of the cursor's content.
    store->settext(cursorslot(2), put("text.cur", cur));
    loadappearance();
    EXPECT_TRUE(screencursor(cursorids::ibeam)->loaded());
    EXPECT_EQ(files(), std::vector<std::string>{"text.cur"});
}

} // namespace
} // namespace tolvex
