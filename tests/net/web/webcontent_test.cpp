/*
 * Compares the HTML pages, form buttons, resource data and images of the web classes with exact
 * expected text or pixels. Expected error pages are put together by a helper, which takes just the
 * body line from the builder itself and spells out the rest. The image tests write the produced
 * bytes into a test folder and have ImageMagick read them back, so that a second decoder judges
 * them. Texts are compared byte for byte, line breaks included, so a change of markup has to be
 * made here as well.
 */
#include <gtest/gtest.h>

#include "core/containers/tdynamicvars.h"
#include "core/general/colors.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "net/web/html.h"
#include "net/web/htmltemplate.h"
#include "net/web/resdata.h"
#include "net/web/wec.h"
#include "tests/imaging/codecs/codectools.h"

namespace tolvex {
namespace {

// The page the error service must give: the fixed lines around the status, text and message.
std::string expectedpage(const std::string& status, const std::string& strong, const std::string& message) {
    std::string body;
    // The body line is borrowed from a freshly built page, so its attributes can change without
    // touching the expected text. The 404 page serves merely as a source; any status with the same
    // body line would do.
    twec::buildpage(404, "HTTP", "", "").swap(body);
    // The 9 is the length of the closing head tag with its line break, 7 + 2, so the search
    // position lands on the first character of the body line.
    const size_t from = body.find("</head>\r\n") + 9;
    const std::string bodyline = body.substr(from, body.find("\r\n", from) - from);
    std::string page = "<html>\r\n<head>\r\n<title>HTTP Error " + status + "</title>\r\n";
    page += "<meta name=\"robots\" content=\"noindex,nofollow\">\r\n";
    page += "<meta http-equiv=\"content-type\" content=\"text/html; charset=iso-8859-1\">\r\n";
    page += "</head>\r\n" + bodyline + "\r\n<h2>HTTP Error " + status + "</h2>\r\n";
    page += "<p><strong>" + strong + "</strong></p>\r\n";
    // An empty message leaves out the whole paragraph instead of giving an empty one.
    if (!message.empty()) page += "<p>" + message + "</p>\r\n";
    page += "\r\n<hr><i>" + agentname + "</i>\r\n\r\n</body>\r\n</html>\r\n";
    return page;
}

TEST(twec, EveryErrorPageHasItsGoldenText) {
    twec wec;
    wec.create();
    struct row {
        int status;
        std::string strong, message;
    } rows[] = {
        {401, "401 Authorization Required: Incorrect user name/password",
         "Server could not verify that you are authorized to access the requested resource."},
        {403, "403 Access Forbidden", ""},
        {404, "404 Not Found", "Requested resource could not be found."},
        {400, "400 Bad Request", ""},
        {405, "405 Method Not Allowed", ""},
        {416, "416 Requested Range Not Satisfiable", ""},
        {504, "504 Gateway Timeout", ""},
        {910, "910 Task Failed", ""},
    };
    for (const row& r : rows) {
        std::string page;
        ASSERT_TRUE(wec.pagefor(r.status, page)) << r.status;
        EXPECT_EQ(page, expectedpage(std::to_string(r.status), r.strong, r.message));
    }
    // Status 500 has no page of its own here: the call reports false and also empties the string,
    // so the old text cannot be mistaken for a page.
    std::string page = "old";
    EXPECT_FALSE(wec.pagefor(500, page));
    EXPECT_EQ(page, "");
    std::string link = "x";
    twec::linkline(link);
    EXPECT_EQ(link, "");
}

TEST(twec, SubCodesAndEscapedTexts) {
    // A four-digit status carries a sub code: 4031 gives 403 in the title and 403.1 in the strong
    // line. Angle brackets in the two texts turn into braces, so they cannot form tags.
    EXPECT_EQ(twec::buildpage(4031, "HTTP", "a <b> c", "x<y>"),
              expectedpage("403", "403.1 Access Forbidden: x{y}", "a {b} c"));
}

TEST(thtmltemplate, EndsFormsWithNamedButtons) {
    std::string text = "previous";
    // The text is replaced, not appended to, so "previous" is gone. The last argument puts the
    // line break in front of the buttons.
    thtmltemplate::endformbuttons({"save", "delete"}, text, true);
    EXPECT_EQ(text, "<br>\r\n<input type=submit name=\"@save\" value=\"Save\">\r\n &nbsp; "
                    "<input type=submit name=\"@delete\" value=\"Delete\">\r\n</form>\r\n");
    thtmltemplate::endform("ok", text, false);
    EXPECT_EQ(text, "<input type=submit name=\"@ok\" value=\"Ok\">\r\n</form>\r\n");

    tdynamicvars vars;
    EXPECT_EQ(thtmltemplate::pressedbutton(vars), "");
    vars.set("name", "x");
    EXPECT_EQ(thtmltemplate::pressedbutton(vars), "");
    // A button is recognised by the "@" before its name, so "name" alone gave nothing. With two of
    // them set the first one counts, and "@Save" comes back as "save", without the sign and in
    // lower case.
    vars.set("@Save", "Save");
    vars.set("@delete", "Delete");
    EXPECT_EQ(thtmltemplate::pressedbutton(vars), "save");
}

TEST(tresdata, DeliversTheValueOfAComponentStream) {
    int length = 0;
    std::string stream;
    // Each step continues the same stream and length, so the header must come first and the finish
    // last. Tag stands before Value to show that the reader gets past another property.
    ASSERT_TRUE(tmisc::tpfheader(length, stream, true, "TResData"));
    ASSERT_TRUE(tmisc::tpfint(length, stream, 7, "Tag"));
    ASSERT_TRUE(tmisc::tpftext(length, stream, "the resource text", "Value"));
    ASSERT_TRUE(tmisc::tpffinish(length, stream));
    std::string variable;
    // The object keeps the address of the variable and writes through it, both on reading and in
    // setvalue. The variable is declared first and therefore outlives it.
    tresdata data(false, &variable);
    ASSERT_TRUE(data.readcomponent(stream));
    EXPECT_EQ(variable, "the resource text");
    EXPECT_EQ(data.getvalue(), "the resource text");
    data.setvalue("new");
    EXPECT_EQ(variable, "new");
    EXPECT_FALSE(data.readcomponent("not a stream"));
}

class thtmlstrips : public testing::toolfolder {};

TEST_F(thtmlstrips, ImageMagickReadsTheStrips) {
    // The lowest byte is red: 0xC8 is 200, 0x64 is 100 and 0x3C is 60.
    const tcolor scheme = 0x3C64C8; // red 200, green 100, blue 60
    put("window.gif", thtml::windowstrip(scheme, 200));
    const std::string window = magickrgba("window.gif");
    ASSERT_EQ(window.size(), 200u * 4);
    const tcolor end = blendcolor(66, shiftcolor(scheme, 10), scheme); // 199 / 3 = 66 percent
    // Pixels come as four bytes each, so the last of 200 starts at 199 * 4 = 796, and the color is
    // taken apart from its low byte upwards.
    EXPECT_EQ(static_cast<uint8_t>(window[199 * 4]), end & 255);
    EXPECT_EQ(static_cast<uint8_t>(window[199 * 4 + 1]), (end >> 8) & 255);
    EXPECT_EQ(static_cast<uint8_t>(window[199 * 4 + 2]), (end >> 16) & 255);
    EXPECT_EQ(static_cast<uint8_t>(window[0]), 200);

    put("background.gif", thtml::backgroundstrip(scheme, 100));
    const std::string background = magickrgba("background.gif");
    ASSERT_EQ(background.size(), 100u * 4);
    // Three bytes leave out the fourth, the alpha value, which is not compared.
    auto row = [&](int i) { return background.substr(static_cast<size_t>(i) * 4, 3); };
    EXPECT_EQ(row(0), "\xFF\xFF\xFF");
    EXPECT_EQ(row(99), "\xFF\xFF\xFF");
    // The strip is a mirror image: pixel 0 equals 99, and the two middle ones, 49 and 50, equal
    // each other.
    for (int k = 0; k < 50; ++k)
        EXPECT_EQ(row(k), row(99 - k)) << k;
    const tcolor middle = blendcolor(78, scheme, clwhite); // trunc(49 / 100 x 160)
    EXPECT_EQ(static_cast<uint8_t>(row(49)[0]), middle & 255);
}

TEST_F(thtmlstrips, TheMainIconComesInThreeFormats) {
    thtml html;
    const std::string gif = html.iconimage("ICON.GIF");
    ASSERT_FALSE(gif.empty());
    // A bare format and a file name with that ending give the same bytes, in either letter case.
    // An unsupported format gives an empty string, which iconreply further down turns into a 404.
    EXPECT_EQ(html.iconimage("gif"), gif);
    EXPECT_EQ(html.iconimage("x.Gif"), gif);
    EXPECT_EQ(html.iconimage("png"), "");
    for (const char* format : {"ico", "gif", "jpg"}) {
        put(std::string("icon.") + format, html.iconimage(format));
        EXPECT_TRUE(run(std::string("/usr/bin/identify icon.") + format)) << format;
    }
    std::string header, body;
    html.iconreply("favicon.ico", header, body);
    EXPECT_EQ(body, html.iconimage("ico"));
    EXPECT_NE(header.find("HTTP/1.0 200 OK"), std::string::npos);
    html.iconreply("icon.png", header, body);
    EXPECT_NE(header.find("HTTP/1.0 404"), std::string::npos);
}

} // namespace
} // namespace tolvex
