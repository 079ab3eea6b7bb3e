/*
 * Pins the byte layout of the thumbnail cache: a 12-byte header followed by records of 30,334
 * bytes. The first tests build records in memory with fillrecord and setrecordint and read them
 * back through recordname, getrecordtime and recordsound. The later ones go through a file in a
 * temporary root, where writeheaderonlyfile has to run before writerecord, since records start
 * right behind the header.
 */
#include "tools/thumbnails/thumbnailrecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/temproot.h"

namespace tolvex {
namespace {

std::string bytesat(const std::string& s, size_t at, size_t n) {
    return s.substr(at, n);
}

TEST(ThumbnailRecord, FixtureRecordHasTheGoldenBytes) {
    // The 0x77 filling makes leftovers visible: bytes that fillrecord did not clear would show up
    // in the name field or at byte 333.
    std::string rec(thumbrecord::size, '\x77');
    auto* r = reinterpret_cast<uint8_t*>(rec.data());
    fillrecord(r, "a.jpg", 0x0123456789ABCDEFLL, 70000);
    setrecordint(r, thumbrecord::cells, 2);
    setrecordint(r, thumbrecord::width, 640);
    setrecordint(r, thumbrecord::height, 480);
    EXPECT_EQ(rec[0], '\x01');
    EXPECT_EQ(bytesat(rec, 1, 4), std::string("\x05\x00\x00\x00", 4));
    EXPECT_EQ(bytesat(rec, 5, 6), std::string("a.jpg\0", 6));
    // The search starts at 10, just past "a.jpg" (5 + 5), and must run on to the first byte of the
    // time.
    EXPECT_EQ(rec.find_first_not_of('\0', 10), size_t(305)); // the name field is zero-filled
    EXPECT_EQ(bytesat(rec, 305, 8), std::string("\xEF\xCD\xAB\x89\x67\x45\x23\x01", 8)); // low half first
    // 70000 is 0x11170, stored low byte first as 70 11 01 00.
    EXPECT_EQ(bytesat(rec, 313, 4), std::string("\x70\x11\x01\x00", 4));
    EXPECT_EQ(bytesat(rec, 317, 4), std::string("\x80\x02\x00\x00", 4));
    EXPECT_EQ(bytesat(rec, 321, 4), std::string("\xE0\x01\x00\x00", 4));
    EXPECT_EQ(bytesat(rec, 325, 4), std::string("\x02\x00\x00\x00", 4));
    EXPECT_EQ(rec[333], '\0');
    EXPECT_EQ(recordname(r), "a.jpg");
    EXPECT_EQ(getrecordtime(r), 0x0123456789ABCDEFLL);
}

TEST(ThumbnailRecord, ReadChecksFreeWhatNoFileCouldOwn) {
    struct row {
        const char* what;
        int namelength;
        std::string name;
        int inuse, present, cells;
        bool sound;
    };
    // The rows pin these rules: in use exactly 1, present 0 or 1, cells not negative, and a name
    // that is not empty and holds no slash, backslash or zero byte.
    const row rows[] = {
        {"plain", 5, "a.jpg", 1, 1, 1, true},
        {"length 9,999 reads 300 bytes", 9999, "b.jpg", 1, 0, 0, false}, // zero bytes follow the name
        {"negative length is empty", -5, "a.jpg", 1, 0, 0, false},
        {"slash", 5, "a/jpg", 1, 0, 0, false},
        {"backslash", 5, "a\\jpg", 1, 0, 0, false},
        {"zero byte", 5, std::string("a\0jpg", 5), 1, 0, 0, false},
        {"present 2", 5, "a.jpg", 1, 2, 1, false},
        {"negative cells", 5, "a.jpg", 1, 1, -1, false},
        {"free", 5, "a.jpg", 0, 1, 1, false},
        {"in use 7", 5, "a.jpg", 7, 1, 1, false},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        std::string rec(thumbrecord::size, '\0');
        auto* r = reinterpret_cast<uint8_t*>(rec.data());
        r[0] = uint8_t(c.inuse);
        setrecordint(r, thumbrecord::namelength, c.namelength);
        std::memcpy(r + thumbrecord::name, c.name.data(), c.name.size());
        r[thumbrecord::present] = uint8_t(c.present);
        setrecordint(r, thumbrecord::cells, c.cells);
        EXPECT_EQ(recordsound(r), c.sound);
    }
    // With no zero byte in the name field, the expected length comes purely from capping 9,999 at
    // the field's 300 bytes.
    std::string rec(thumbrecord::size, 'x');
    setrecordint(reinterpret_cast<uint8_t*>(rec.data()), thumbrecord::namelength, 9999);
    EXPECT_EQ(recordname(reinterpret_cast<uint8_t*>(rec.data())).size(), 300u);
}

TEST(ThumbnailRecord, NewRecordsGoAfterTheLastWholeOne) {
    EXPECT_EQ(appendoffset(0), 12);
    EXPECT_EQ(appendoffset(12), 12);
    EXPECT_EQ(appendoffset(12 + 30334), 12 + 30334);
    EXPECT_EQ(appendoffset(12 + 30334 + 100), 12 + 30334); // a torn tail is overwritten
}

class ThumbnailCacheFile : public testsupport::temproottest {};

TEST_F(ThumbnailCacheFile, RecordIsWrittenWholeBeforeItsInUseByte) {
    ASSERT_TRUE(writeheaderonlyfile("C:\\zrthumbs.db"));
    EXPECT_EQ(get("zrthumbs.db"), "zrthumbs.v01");
    plat::sys::file f;
    ASSERT_TRUE(f.opennofollow("C:\\zrthumbs.db", plat::sys::openmode::readwrite));
    EXPECT_TRUE(hasthumbheader(f));
    std::string rec(thumbrecord::size, '\0');
    fillrecord(reinterpret_cast<uint8_t*>(rec.data()), "a.jpg", 1, 2);
    ASSERT_TRUE(writerecord(f, 12, reinterpret_cast<uint8_t*>(rec.data())));
    f.close();
    const std::string file = get("zrthumbs.db");
    ASSERT_EQ(file.size(), size_t(12 + thumbrecord::size));
    EXPECT_EQ(file[12], '\x01');
    // fillrecord is not told an offset, so the 12 at byte 329 is put there by writerecord.
    EXPECT_EQ(file.substr(12 + 329, 4), std::string("\x0C\x00\x00\x00", 4)); // its own offset
}

TEST_F(ThumbnailCacheFile, HeaderOnlyFileReplacesALinkInsteadOfItsTarget) {
    put("target.txt", "keep me");
    ASSERT_TRUE(temp.run("ln -s target.txt zrthumbs.db"));
    plat::sys::file f;
    EXPECT_FALSE(f.opennofollow("C:\\zrthumbs.db", plat::sys::openmode::read));
    // Writing through the link would put the header into target.txt; the checks below show that
    // the link itself was replaced.
    ASSERT_TRUE(writeheaderonlyfile("C:\\zrthumbs.db"));
    EXPECT_EQ(get("target.txt"), "keep me");
    EXPECT_FALSE(plat::sys::issymboliclink("C:\\zrthumbs.db"));
}

} // namespace
} // namespace tolvex
