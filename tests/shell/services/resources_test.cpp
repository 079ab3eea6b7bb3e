/*
 * Checks that named resources load and that encoded constants unfold to their bytes. loadresource
 * finds a name in either letter case, and decodevalue rewrites its argument in place according to
 * the prefix before the first colon, reaching the same resources through res:. setdataresource
 * registers component streams, which are then read by both routes.
 */
#include <gtest/gtest.h>

#include "core/io/tio.h"
#include "core/services/resources.h"
#include "imaging/codecs/ico.h"
#include "core/services/resources.h"
#include "core/services/shellservices.h"

namespace {

using namespace tolvex;

TEST(resources, themainiconisa32pixelclockfacewithitscornerskeyedout) {
    std::string icon, error;
    ASSERT_TRUE(loadresource("MainIcon", icon, error)) << error;
    // 22 bytes is the least an icon file can have before its image data: a 6-byte header and one
    // 16-byte directory entry.
    ASSERT_GE(icon.size(), 22u);
    EXPECT_EQ(icon.substr(0, 4), std::string("\0\0\1\0", 4)); // an icon file
    tbitmapenhanced picture;
    ASSERT_TRUE(readico(&picture, 32, error, icon)) << error;
    EXPECT_EQ(picture.width(), 32);
    EXPECT_EQ(picture.height(), 32);
    EXPECT_NE(picture.pixel(10, 22), picture.pixel(0, 0)); // the face against the keyed corner

    // Starts non-empty to prove that a failed load clears the output.
    std::string other = "left";
    EXPECT_FALSE(loadresource("nosuchresource", other, error));
    EXPECT_EQ(other, "");
    EXPECT_EQ(error, "Not found");
}

TEST(resources, constantsdecodebytheirprefix) {
    tio io;
    std::string packed = "abc", error;
    ASSERT_TRUE(io.deflateraw(packed, error));
    std::string icon;
    ASSERT_TRUE(loadresource("mainicon", icon, error));
    // Text without a prefix counts as base64, and c64 is base64 over raw deflate data. Only the
    // first colon splits, so RAW:a:b keeps a:b.
    const struct {
        std::string constant, decoded;
    } cases[] = {{"", ""},
                 {"raw:abc", "abc"},
                 {"RAW:a:b", "a:b"},
                 {"b64:YWJj", "abc"},
                 {"YWJj", "abc"},
                 {"c64:" + io.base64encode(packed, 0), "abc"},
                 {"res:mainicon", icon},
                 {"res:none", ""}};
    for (const auto& c : cases) {
        std::string text = c.constant;
        tmisc::decodevalue(text);
        EXPECT_EQ(text, c.decoded) << c.constant;
    }
}

TEST(resources, anunknownprefixstopstheprogram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string text = "zzz:data";
    EXPECT_EXIT(tmisc::decodevalue(text), ::testing::ExitedWithCode(1), "");
}

TEST(resources, dataresourcesgivethevalueoftheircomponentstream) {
    int length = 0;
    // Static storage keeps the stream alive after the test, as long as the registration may last.
    static std::string stream;
    ASSERT_TRUE(tmisc::tpfheader(length, stream, true, "TResData"));
    ASSERT_TRUE(tmisc::tpfint(length, stream, 3, "Tag"));
    ASSERT_TRUE(tmisc::tpftext(length, stream, "the help text", "Value"));
    ASSERT_TRUE(tmisc::tpffinish(length, stream));
    setdataresource("HelpText", stream);
    std::string data, error;
    ASSERT_TRUE(loadresource("helptext", data, error)) << error;
    EXPECT_EQ(data, "the help text");
    std::string text = "res:HELPTEXT";
    tmisc::decodevalue(text);
    EXPECT_EQ(text, "the help text");

    // The length byte 8 covers the class name, and the stream ends there, with no Value to give.
    static const std::string broken = "TPF0\x08TResData";
    setdataresource("broken", broken);
    EXPECT_FALSE(loadresource("broken", data, error));
    EXPECT_EQ(error, "Not found");
}

} // namespace
