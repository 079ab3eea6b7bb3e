// The object properties page: an image (failed, overridden, a cursor with its hot spot), a link
// and the page itself, with everything the page supplied written as text.
#include "tests/pageviewer/viewerfixture.h"

#include "imaging/formats/bitmapenhanced.h"
#include "tests/shell/pages/pagefixture.h"

#include <gtest/gtest.h>

namespace tolvex::testing {
namespace {

// Fixture over the viewer that asks for the properties markup of whatever hoveritem points at. An
// item index picks the image, link or data page, and -1 picks the page itself, so a test sets up
// the items first, then hoveritem, then calls properties().
class PropertiesPage : public viewertest {
protected:
    std::string properties() {
        std::string out;
        viewer->propertiespage(out);
        return out;
    }
    // Clears the document before adding the item, so the new image has index 0. The tests rely on
    // that when they write to item 0 and expect "Item Id" 0. Both hoveritem and hoverimage are
    // set, as if the pointer were over the picture.
    int imageitem(const std::string& src, int w, int h) {
        viewer->cleardocument();
        const int i = viewer->additem(itemimagekind);
        viewer->items.itemsrc.set(i, src);
        viewer->items.itemwidth[i] = w;
        viewer->items.itemheight[i] = h;
        viewer->hoveritem = i;
        viewer->hoverimage = src;
        return i;
    }
};

// The tag the image and link pages are expected to start with. Those pages are compared as whole
// strings, so a change to this tag in the viewer must be made here too.
const std::string body = "<body wordwrap=false bgcolor=background text=font link=font alink=alink>";

TEST_F(PropertiesPage, ImagesFailedOverriddenAndACursorWithItsHotSpot) {
    // No resource is registered for this address, so size and format are expected as Unknown and
    // there is no "Data Id" row. The width of 1200 checks the thousands separator: height comes
    // first, giving "30h x 1,200w".
    imageitem("http://*/missing.bmp", 1200, 30);
    viewer->items.itemlink.set(0, "http://*/next.html");
    EXPECT_EQ(properties(), body + "<h2><img src=http://*/world32.tep>Image Properties</h2><hr>\r\n"
                                   "<li>Address<tabto width=40%>http://*/missing.bmp\r\n"
                                   "<li>State<tabto width=40%>live\r\n"
                                   "<li>Size<tabto width=40%>Unknown\r\n"
                                   "<li>Actual Format<tabto width=40%>Unknown\r\n"
                                   "<li>Dimensions<tabto width=40%>30h x 1,200w\r\n"
                                   "<li>Color Depth<tabto width=40%>-\r\n"
                                   "<li>Transparent<tabto width=40%>No\r\n"
                                   "<li>Cells<tabto width=40%>1\r\n"
                                   "<li>Delay<tabto width=40%>-\r\n"
                                   "<li>Filters<tabto width=40%>-\r\n"
                                   "<li>Link Url<tabto width=40%>http://*/next.html\r\n"
                                   "<li>Item Id<tabto width=40%>0\r\n");
    const std::string cursor = "*/overridden.0/pointer.cur";
    imageitem(cursor, 4, 6);
    auto picture = std::make_unique<tbitmapenhanced>(4, 6);
    picture->info.format = "CUR";
    // The stored hot spot is 3 across and 5 down. The page is expected to show each value plus
    // one, height first, so "6h x 4w".
    picture->info.hotx = 3;
    picture->info.hoty = 5;
    picture->info.transparent = 1;
    picture->info.delay = 70;
    picture->info.frames = 2;
    // The resource must carry the same address as the item, since that is how the page can tie the
    // item to its data. The index returned is the number expected in the "Data Id" row.
    const int n = viewer->addresource(cursor, false);
    // 326 characters of filler give the expected size of "326 b".
    viewer->resdata[size_t(n)] = std::string(326, 'c');
    // Ownership of the picture moves to the viewer here, so all its info fields have to be filled
    // in before this call.
    viewer->setresourceimage(n, std::move(picture));
    // A filter text with angle brackets, which must come out as &lt;gray&gt; and not as a tag.
    viewer->items.itemfilters.set(0, "<gray>");
    const std::string page = properties();
    EXPECT_NE(page.find("<li>State<tabto width=40%>internally overridden\r\n"
                        "<li>Size<tabto width=40%>326 b\r\n"
                        "<li>Actual Format<tabto width=40%>CUR - Cursor\r\n"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<li>Dimensions<tabto width=40%>6h x 4w\r\n"
                        "<li>Hot Spot<tabto width=40%>6h x 4w\r\n"
                        "<li>Color Depth<tabto width=40%>24 bbp\r\n"
                        "<li>Transparent<tabto width=40%>Yes\r\n"
                        "<li>Cells<tabto width=40%>2\r\n"
                        "<li>Delay<tabto width=40%>70 ms\r\n"
                        "<li>Colors<tabto width=40%>1\r\n"
                        "<li>Filters<tabto width=40%>&lt;gray&gt;\r\n"
                        "<li>Link Url<tabto width=40%>-\r\n"
                        "<li>Item Id<tabto width=40%>0\r\n"
                        "<li>Data Id<tabto width=40%>" +
                        std::to_string(n) + "\r\n"),
              std::string::npos)
        << page;
}

TEST_F(PropertiesPage, LinksAndOtherItems) {
    parse("<html><body><a href=\"http://*/a.html?x=<b>\">word</a> plain");
    // The parser decides the item numbers, so the link is searched for. Without any link the loop
    // stops at lastitem, and the comparison of the link page below fails.
    int link = 0;
    while (link < viewer->lastitem && !viewer->items.itemislink[size_t(link)])
        ++link;
    viewer->hoveritem = link;
    EXPECT_EQ(properties(), body +
                                "<h2><img src=http://*/world32.tep>Link Properties</h2><hr>\r\n"
                                "<li>Link Url<tabto width=40%>http://*/a.html?x=&lt;b&gt;\r\n"
                                "<li>Item Id<tabto width=40%>" +
                                std::to_string(link) + "\r\n");
    // The last item is the plain text after the link, neither image nor link, so the page falls
    // back to the "Data Properties" title.
    viewer->hoveritem = viewer->lastitem;
    EXPECT_NE(properties().find("Data Properties</h2>"), std::string::npos);
}

TEST_F(PropertiesPage, ThePageItselfWithMetaValuesAndTheServerHeader) {
    viewer->currentaddressvalue = "host/index.html";
    // Two meta tags share the name k, so the second is listed as "k (1)". The first holds an image
    // tag in its value, to be shown as text. The body has three words, the one inside the link
    // included, and one link.
    viewer->source = "<html><head><meta name=k content=\"<img src=http://*/uc.run?x>\"><meta name=k content=two>"
                     "</head><body>one two <a href=x.html>three</a>";
    parse(viewer->source);
    // A header line with a tag in it. Each header line is expected to be escaped and to end in a
    // <br>.
    viewer->replyheader = "HTTP/1.1 200 OK\r\nX-Test: <script>\r\n";
    viewer->hoveritem = -1;
    const std::string page = properties();
    EXPECT_NE(page.find("<h2><img src=http://*/world32.tep>Page Properties</h2><hr>\r\n"
                        "<li>Address<tabto width=40%>http://host/index.html\r\n"
                        "<li>Proxy Used<tabto width=40%>-\r\n"
                        "<li>Go Address<tabto width=40%>-\r\n"
                        "<li>Background Sound<tabto width=40%>-\r\n"
                        "<li>Size<tabto width=40%>" +
                        std::to_string(viewer->source.size()) +
                        " b\r\n"
                        "<li>Word Count<tabto width=40%>3\r\n"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<li>Plain Text<tabto width=40%>No\r\n"), std::string::npos);
    EXPECT_NE(page.find("<li>Links<tabto width=40%>1\r\n<li>Images<tabto width=40%>0 / 0 loaded, 0 internally "
                        "overridden\r\n"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<br><br><h2>Meta Values</h2><hr>\r\n"
                        "<li>k<tabto width=40%>&lt;img src=http://*/uc.run?x&gt;\r\n"
                        "<li>k (1)<tabto width=40%>two\r\n"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<br><br><h2>Server Header</h2><hr>\r\nHTTP/1.1 200 OK<br>\r\nX-Test: "
                        "&lt;script&gt;<br>\r\n"),
              std::string::npos);
    // Parsed, the page holds no image and no link but what the viewer wrote.
    parse(page);
    for (size_t i = 0; i < viewer->items.count(); ++i) {
        EXPECT_EQ(viewer->items.itemislink[i], 0) << i;
        if (viewer->items.itemkind[i] == itemimagekind && viewer->items.itemsrc.at(i) != "*/bullet.tep") {
            EXPECT_EQ(viewer->items.itemsrc.at(i), "*/world32.tep");
        }
    }
    // Shown in a page window 450 wide and 320 high, titled, until its button closes it.
    int width = 0, height = 0;
    std::string caption, shown;
    // Runs while the dialog is open and copies what it sees into the outer variables, because the
    // window is gone by the time the checks run.
    const dialogstep look = [&](tvirtualdlg& d) {
        width = d.bounds().right - d.bounds().left;
        height = d.bounds().bottom - d.bounds().top;
        caption = d.caption();
        shown = pagemarkup(d);
    };
    // Built again because parse(page) has replaced the document, so the earlier page string no
    // longer describes it. It is taken before the dialog opens to compare with what the dialog
    // shows.
    const std::string expected = properties();
    answering({look, press(7)}, [&] {
        viewer->showproperties();
        return 0;
    });
    EXPECT_EQ(width, 450);
    EXPECT_EQ(height, 320);
    EXPECT_EQ(caption, "Properties");
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(runningdialog(), nullptr);
}

TEST_F(PropertiesPage, PlainTextDocument) {
    // Set before parse, so that the words are taken as plain text from the start.
    viewer->plainsource = true;
    parse("just words here");
    viewer->hoveritem = -1;
    const std::string page = properties();
    EXPECT_NE(page.find("<li>Plain Text<tabto width=40%>Yes\r\n"), std::string::npos);
    EXPECT_NE(page.find("<li>Links<tabto width=40%>0\r\n"), std::string::npos);
}

} // namespace
} // namespace tolvex::testing
