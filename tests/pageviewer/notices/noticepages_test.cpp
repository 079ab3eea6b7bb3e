// The pages the viewer writes itself, and the rebuild.
#include "tests/pageviewer/viewerfixture.h"

#include "core/general/textcodecs.h"
#include "imaging/formats/bitmapenhanced.h"
#include "toolkit/look/appearance.h"

#include <gtest/gtest.h>

namespace tolvex::testing {
namespace {

using NoticePages = viewertest;

// Builds the expected start of a notice. The tests compare whole strings, so spaces, line breaks
// and the order of attributes must agree with pagehead exactly.
const std::string head(const std::string& icon, const std::string& title) {
    return "<head>\r\n <title>" + title + "</title>\r\n <link rel=\"shortcut icon\" href=\"" + icon +
           "\">\r\n</head>\r\n<body wordwrap=false bgcolor=background text=font link=font alink=alink>\r\n";
}

// The last argument is added to the title after a space, giving "T 2". The icon "[none]" removes
// the whole link line and does not leave an empty address.
TEST_F(NoticePages, PageHeadsTakeTheirDefaultsAndDropTheIconForNone) {
    std::string out;
    viewer->blankpage(out);
    EXPECT_EQ(out, head("http://*/favicon.ico", "File Browser"));
    viewer->pagehead("[none]", "T", out, "2");
    EXPECT_EQ(out, "<head>\r\n <title>T 2</title>\r\n</head>\r\n<body wordwrap=false bgcolor=background text=font "
                   "link=font alink=alink>\r\n");
}

// Runs all the notices on one resource, changing its bytes or a flag between calls, so the order
// of the steps matters.
TEST_F(NoticePages, TheFourNoticesAndTheirPlainForms) {
    viewer->addresource("http://host/data.bin", false);
    // 1234 bytes show the thousands separator in the notice.
    viewer->resdata[0] = std::string(1234, '\x01');
    // The retry link of the no-content notice and the source of the image page both come from this
    // address, while notfoundnotice uses the address passed to it.
    viewer->currentaddressvalue = "http://host/data.bin";
    std::string out;
    viewer->datanotice(out);
    EXPECT_EQ(out, head("http://*/download32.tep", "Binary Content") +
                       "<h1><img src=\"http://*/download32.tep\" height=32>Binary Content</h1><br>\r\n"
                       "Requested page possesses binary data of 1,234 bytes<br>\r\n<br>\r\n<b>Options</b><br>\r\n"
                       "<a href=\"http://*/uc.savepage\"><img src=\"http://*/saveas.tep\" height=20>Save to "
                       "disk</a><br>\r\n"
                       "<a href=\"http://*/uc.viewexternally\"><img src=\"http://*/find.tep\" height=20>View with "
                       "external viewer</a><br>\r\n"
                       "<a href=\"http://*/uc.viewbinary\"><img src=\"http://*/new.tep\" height=20>View as "
                       "text</a><br>\r\n");
    viewer->nocontentnotice(out);
    EXPECT_EQ(out, head("http://*/error32.tep", "No Content") +
                       "<h1><img src=\"http://*/error32.tep\" height=32>No Content</h1><br>\r\n"
                       "Requested page has no content to display<br>\r\n"
                       "<a href=\"http://host/data.bin\"><img src=\"http://*/nav.tep\" height=20>Click here to try "
                       "again</a>, <a href=\"http://*/uc.proxydlg\">or check proxy settings</a><br>\r\n");
    viewer->notfoundnotice("http://host/x.html", out);
    EXPECT_EQ(out, head("http://*/error32.tep", "404 Not Found") +
                       "<h1><img src=\"http://*/error32.tep\" height=32>404 Not Found</h1><br>\r\n"
                       "Requested page could not be found<br>\r\n"
                       "<a href=\"http://host/x.html\"><img src=\"http://*/nav.tep\" height=20>Click here to try "
                       "again</a><br>\r\n<br>Page: http://host/x.html<br>\r\n");
    // The GIF signature makes datapage choose the image page. The size is 6 + 40 = 46 bytes.
    viewer->resdata[0] = std::string("GIF89a", 6) + std::string(40, '\0');
    viewer->datapage(out);
    EXPECT_EQ(out, head("http://*/image.tep", "Image") +
                       "<h1><img src=\"http://*/image.tep\" height=32>Image</h1><br>\r\n"
                       "Content is an image of 46 bytes<br>\r\n<img src=\"http://host/data.bin\"><br>\r\n");
    // Stays off to the end of the test, yet the plain form below still describes the image: the
    // flag governs only the caption in the markup.
    viewer->imagecaption = false;
    viewer->datapage(out);
    EXPECT_EQ(out.find("Content is an image"), std::string::npos);

    viewer->plainnotices = true;
    // The data is still the GIF, but datanotice says "Binary Content" because it does not choose
    // by content; datapage does.
    const std::pair<std::function<void(std::string&)>, std::string> plain[] = {
        {[&](std::string& o) { viewer->datanotice(o); }, "Binary Content"},
        {[&](std::string& o) { viewer->nocontentnotice(o); }, ""},
        {[&](std::string& o) { viewer->notfoundnotice("x", o); }, "404 Not Found"},
        {[&](std::string& o) { viewer->datapage(o); }, "Binary content is an image of 46 bytes"},
    };
    for (const auto& [make, expected] : plain) {
        // out still holds the text of the row before, so the empty result also shows that a notice
        // replaces its argument.
        make(out);
        EXPECT_EQ(out, expected);
    }
}

// Text gets the no-content page, as empty data does. Twenty control bytes make the data binary,
// but nineteen followed by three letters do not.
TEST_F(NoticePages, DataPagesChooseByContent) {
    viewer->addresource("http://host/d", false);
    std::string out;
    const std::pair<std::string, std::string> rows[] = {
        {"", "No Content"},
        {"plain text", "No Content"},
        {std::string(20, '\x02'), "Binary Content"},
        {std::string(19, '\x02') + "abc", "No Content"},
    };
    for (const auto& [data, title] : rows) {
        viewer->resdata[0] = data;
        viewer->datapage(out);
        EXPECT_NE(out.find("<title>" + title + "</title>"), std::string::npos) << title;
    }
}

// The address is treated differently in its two places. In the link, quote and space become %22
// and %20; in the visible line they stay. Angle brackets turn into braces in both, so neither can
// start a tag.
TEST_F(NoticePages, ANotFoundAddressCannotBecomeMarkupOrEndItsLink) {
    std::string out;
    viewer->notfoundnotice("http://host/a\"b<c> d", out);
    EXPECT_NE(out.find("<a href=\"http://host/a%22b{c}%20d\">"), std::string::npos) << out;
    EXPECT_NE(out.find("Page: http://host/a\"b{c} d<br>"), std::string::npos) << out;
    // The page parses into one link whose address is the whole encoded address.
    viewer->source = out;
    viewer->rebuild(true, false);
    bool found = false;
    // Items that are not links are passed over, and one link with the encoded part is enough.
    for (size_t i = 0; i < viewer->items.count(); ++i)
        if (viewer->items.itemislink[i] && viewer->items.itemlink.at(i).find("a%22b{c}%20d") != std::string::npos)
            found = true;
    EXPECT_TRUE(found);
}

// The first argument of rebuild drops the resources and the second lays the page out. This test
// varies only the first.
TEST_F(NoticePages, RebuildSetsThePageStateAndKeepsResourcesWithoutReset) {
    viewer->currentaddressvalue = "http://host/p.html";
    viewer->source = "<html><head><link rel=\"shortcut icon\" href=\"i.ico\"><bgsound src=\"s.mid\"></head>"
                     "<body>hello <img src=\"a.bmp\"></body></html>";
    viewer->rebuild(true, false);
    EXPECT_EQ(viewer->bgcolor, 0xFFFFFFu);
    EXPECT_EQ(viewer->marginleft, 5);
    EXPECT_EQ(viewer->linkcolor, 0xFF0000u);
    EXPECT_EQ(viewer->alinkcolor, 0x0000FFu);
    EXPECT_EQ(viewer->hilitecolor, static_cast<uint32_t>(standardcolors.hover));
    // The page takes index 0 of its own resource list, ahead of what its markup refers to.
    EXPECT_EQ(viewer->resaddress.front(), "http://host/p.html");
    ASSERT_GE(viewer->lastitem, 1);
    const size_t parsed = viewer->resaddress.size();
    // Copies, because the members are what the next rebuild might change.
    const std::string icon = viewer->faviconaddress, sound = viewer->soundaddress;
    const int n = viewer->addresource("a.bmp", false);
    viewer->setresourceimage(n, std::make_unique<tbitmapenhanced>(2, 2));
    const size_t resources = viewer->resaddress.size();

    // Parsing again without a reset must find the resources already listed: the count stays, and
    // the image set above is still reachable by its address.
    viewer->rebuild(false, false);
    EXPECT_EQ(viewer->resaddress.size(), resources);
    EXPECT_NE(viewer->imageforaddress("a.bmp"), nullptr);
    EXPECT_EQ(viewer->faviconaddress, icon);
    EXPECT_EQ(viewer->soundaddress, sound);
    EXPECT_GE(viewer->lastitem, 1);

    // After a reset the image is gone, and the same source gives the same count as the first time,
    // so repeated rebuilds do not add up.
    viewer->rebuild(true, false);
    EXPECT_EQ(viewer->imageforaddress("a.bmp"), nullptr);
    EXPECT_EQ(viewer->resaddress.size(), parsed);

    // Without an address the page takes the scheme's background.
    viewer->currentaddressvalue.clear();
    viewer->rebuild(true, false);
    EXPECT_EQ(viewer->bgcolor, static_cast<uint32_t>(standardcolors.background));
}

// The viewer is given a size first, since lines are broken to its width. The break tag makes two
// lines, and linetops is filled by rebuild alone, with no separate layout call.
TEST_F(NoticePages, RebuildWithLayoutLaysTheDocumentOut) {
    viewer->setboundsex(0, 0, 300, 200, true);
    viewer->currentaddressvalue = "http://host/p.html";
    viewer->source = "<body>a<br>b</body>";
    viewer->rebuild(true, true);
    EXPECT_EQ(viewer->linetops.size(), 2u);
    EXPECT_EQ(viewer->firstvisible, 0);
}

// The "[raw]" prefix goes in front of the unchanged address, so "<a>" reaches the tooltip as it
// was written.
TEST_F(NoticePages, TheHoverHintShowsTheLinkRaw) {
    viewer->hoverlink = "http://host/<a>";
    viewer->sethoverhint();
    EXPECT_EQ(viewer->content->tooltiptext, "[raw]http://host/<a>");
}

} // namespace
} // namespace tolvex::testing
