// The painter on the headless back end: the back buffer against pictures drawn here with the
// same canvas calls.
#include "tests/pageviewer/viewerfixture.h"

#include "imaging/filters/filters.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/pixels/stretch.h"
#include "pageviewer/painting/canvasbasic.h"
#include "platform/win/headless.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/look/appearance.h"

#include <gtest/gtest.h>

namespace tolvex::testing {
namespace {

// Colours hold red in the lowest byte: 0x0000FF is red and 0xFF0000 blue. The highlight is
// therefore an orange, unlike the colours the tests give their items.
constexpr plat::color white = 0xFFFFFF, black = 0, hilite = 0x00C0FF;

class PagePainter : public viewertest {
protected:
    // Stands for the window's pixels. It keeps its content from one paint to the next, which the
    // tests of partial painting and scrolling need.
    plat::bitmap screen{1, 1};

    void SetUp() override {
        viewertest::SetUp();
        // Cleared at both ends, so that a test which turns markers on leaves none for the next one
        // to paint.
        editingmarkers = printmarkers = false;
    }
    void TearDown() override {
        editingmarkers = printmarkers = false;
        viewertest::TearDown();
    }
    // Sets up a page whose client area is the full w by h, without scroll bars. The margins of 5
    // are the base of the coordinates worked out in the tests. A test that wants another margin or
    // colour must set it after this call and before layout.
    void page(int w, int h) {
        viewer->showvscroll = viewer->showhscroll = false;
        viewer->marginleft = viewer->marginright = viewer->margintop = 5;
        viewer->hilitecolor = hilite;
        viewer->setboundsex(0, 0, w, h, true);
        // A colour no page uses, so that a pixel the painter missed shows up in a comparison.
        screen.reset(w, h, 0x123456);
    }
    int item(int kind, int w, int h, uint32_t color = 0) {
        // The size is set by hand and no text is measured. The returned index stays good until
        // cleardocument; the position is known only after layout.
        const int i = viewer->additem(kind);
        viewer->items.itemwidth[i] = w;
        viewer->items.itemheight[i] = h;
        viewer->items.itemcolor[i] = color;
        return i;
    }
    // An image item showing a decoded picture held as a page resource.
    int image(int w, int h, std::unique_ptr<tbitmapenhanced> picture, const std::string& address = "a.bmp") {
        const int i = item(itemimagekind, w, h);
        viewer->items.itemsrc.set(i, address);
        // Loaded is the default here; tests of failed or pending images overwrite it afterwards.
        viewer->items.itemstatus[i] = 200;
        // Without a picture no resource is made, which serves items whose image is missing or was
        // registered before.
        if (picture) viewer->setresourceimage(viewer->addresource(address, false), std::move(picture));
        return i;
    }
    void paint() {
        plat::canvas canvas(screen);
        viewer->paintcontent(viewer->content, canvas);
    }
    // Where an item lies on the screen: its document position less the scroll positions. Layout
    // must have run, and the answer holds for the current scroll position only.
    plat::rect rectof(int i) const {
        const auto& t = viewer->items;
        const int x = t.itemx[i] - viewer->hscrollpos(), y = t.itemy[i] - viewer->vscrollpos();
        return {x, y, x + t.itemwidth[i], y + t.itemheight[i]};
    }
    // A picture of the content's size filled with the page colour.
    plat::bitmap blank() const {
        plat::bitmap b(screen.width(), screen.height());
        b.clear(static_cast<plat::color>(viewer->bgcolor));
        return b;
    }
    static void fill(plat::bitmap& b, const plat::rect& r, plat::color c) {
        plat::canvas canvas(b);
        canvas.brush = {c, plat::brushstyle::solid};
        canvas.fillrect(r);
    }
    // The number of pixels that differ, with the first one named.
    static ::testing::AssertionResult same(const plat::bitmap& actual, const plat::bitmap& expected) {
        // Counts all differing pixels but names the first alone, in reading order. The size
        // compared is that of the expected picture.
        int off = 0;
        std::string first;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                if (actual.pixel(x, y) != expected.pixel(x, y) && off++ == 0)
                    first = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
        if (off == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << off << " pixels differ, first at " << first;
    }
    // Takes the pixels row by row from the top left, w times h of them: for a 2 by 2 picture the
    // third colour is the lower left pixel.
    static std::unique_ptr<tbitmapenhanced> picture(int w, int h, const std::vector<plat::color>& pixels) {
        auto b = std::make_unique<tbitmapenhanced>(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                b->setpixel(x, y, pixels[y * w + x]);
        return b;
    }
};

TEST_F(PagePainter, RulesFillTheirRectangleAndSelectionTakesTheHighlight) {
    page(60, 40);
    const int plain = item(itemrule, 20, 3, 0x0000FF);
    // Puts the second rule on a line of its own, so the two rectangles cannot touch.
    item(itemlinebreak, 0, 0);
    const int chosen = item(itemrule, 30, 2, 0x00FF00);
    viewer->items.itemselected[chosen] = 1;
    viewer->layout();
    paint();
    plat::bitmap expected = blank();
    fill(expected, rectof(plain), 0x0000FF);
    // The selected rule is filled with the highlight in place of its own green, over the same
    // rectangle.
    fill(expected, rectof(chosen), hilite);
    EXPECT_TRUE(same(screen, expected));
    // The back buffer must hold the same picture as the screen, as later paints build on it.
    EXPECT_TRUE(same(viewer->backbuffer, expected));
}

TEST_F(PagePainter, ImagesAreCopiedStretchedKeyedAndFiltered) {
    const std::vector<plat::color> four = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
    struct row {
        const char* what;
        int w, h;
        bool transparent;
        const char* filters;
    } rows[] = {
        {"same size", 2, 2, false, ""},
        {"stretched", 8, 6, false, ""},
        {"stretched with the top-left colour as key", 8, 6, true, ""},
        {"filtered", 2, 2, false, "invert"},
        {"filtered with a key", 4, 4, true, "invert"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row starts from an empty document, or the images of earlier rows would still be
        // painted.
        viewer->cleardocument();
        viewer->resetparser();
        page(40, 30);
        // None of the picture's four colours, so pixels left out by the key show up as page
        // colour.
        viewer->bgcolor = 0x808000;
        viewer->layoutneeded = true;
        auto pic = picture(2, 2, four);
        pic->info.transparent = r.transparent;
        tbitmapenhanced reference(2, 2);
        // Copied before the picture is moved into the viewer; from then on it is the viewer's, and
        // the reference is what the test may filter.
        reference.assign(*pic);
        const int i = image(r.w, r.h, std::move(pic));
        viewer->items.itemfilters.set(i, r.filters);
        viewer->layout();
        paint();

        // The key is the top left colour, so in the keyed rows that corner of the picture lets the
        // page show through.
        const plat::color key = r.transparent ? four[0] : plat::clnone;
        if (*r.filters) {
            // Inverting red 0x0000FF gives 0xFFFF00, which no longer equals the key. The mask
            // therefore records which pixels were key before the filter runs, with 0 for those and
            // full white for the rest.
            plat::bitmap mask(2, 2, plat::pixelformat::pf8bit);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    mask.setpixel(x, y, reference.pixel(x, y) == key ? 0 : 0xFFFFFF);
            applyfilterskeyed(&reference, &mask, r.filters, key);
        }
        plat::bitmap expected = blank();
        const plat::rect place = rectof(i);
        // Stretching with the page as clip gives the same choice of source pixels as the painter's
        // own call.
        stretchcopyclipped(place, {0, 0, 40, 30}, key, &expected, &reference);
        EXPECT_TRUE(same(screen, expected));
        // The decoded picture itself stays untouched by filters.
        EXPECT_EQ(viewer->itemimageof(i)->pixel(0, 0), four[0]);
    }
}

TEST_F(PagePainter, AFailedImageShowsTheBrokenPictureClippedInAGreyFrameAndAPendingOneNothing) {
    page(40, 30);
    const int failed = image(10, 10, nullptr, "missing.bmp");
    // An error status and the 0 of the item below are what sets the two apart; neither has a
    // picture.
    viewer->items.itemstatus[failed] = 404;
    const int pending = image(10, 10, nullptr, "later.bmp");
    viewer->items.itemstatus[pending] = 0;
    viewer->layout();
    paint();
    plat::bitmap expected = blank();
    const plat::rect r = rectof(failed);
    {
        plat::bitmap work(10, 10);
        work.clear(white);
        const tbitmapenhanced& bad = *viewer->badimage;
        // The broken picture starts at (4,3) in a box of 10 by 10, so 6 columns and 7 rows of it
        // fit. Its top left colour counts as transparent and leaves the white ground.
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 6; ++x)
                if (bad.pixel(x, y) != bad.pixel(0, 0)) work.setpixel(4 + x, 3 + y, bad.pixel(x, y));
        plat::canvas c(work);
        c.brush = {0x808080, plat::brushstyle::solid};
        // Drawn after the picture, as the frame covers the picture's pixels in the last column and
        // row of the box.
        c.framerect({0, 0, 10, 10});
        plat::canvas e(expected);
        e.draw(r.left, r.top, work);
    }
    EXPECT_TRUE(same(screen, expected));
}

TEST_F(PagePainter, AHugeStretchedImagePaintsItsVisiblePartWithoutAHugeScratchBitmap) {
    page(64, 48);
    // At four bytes a pixel this size would need a bitmap of 1 GiB, if it were stretched as a
    // whole.
    const int i = image(16384, 16384, picture(2, 2, {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF}));
    viewer->layout();
    // Screen row 10 is now document row 8202, less the margin of 5 row 8197 of the image, just
    // past its middle at 8192. Column 10 is image column 5. That is the lower left source pixel,
    // blue.
    viewer->vscroll->setposition(8192);
    paint();
    // The scratch bitmap may be as large as the client area and no larger.
    EXPECT_LE(int64_t(viewer->imagework.width()) * viewer->imagework.height(), 64 * 48);
    // Row 8192 + y of the document lies in the lower half of the picture, column x < 8192 + 5
    // in its left half.
    EXPECT_EQ(screen.pixel(10, 10), 0xFF0000);
    // Column 2 lies in the left margin, which the image must not reach.
    EXPECT_EQ(screen.pixel(2, 10), static_cast<plat::color>(viewer->bgcolor));
    (void)i;
}

TEST_F(PagePainter, BackgroundTilesStayPutWhileTheDocumentScrolls) {
    page(20, 20);
    viewer->background = picture(2, 1, {0x0000FF, 0x00FF00});
    viewer->layoutneeded = true;
    // Forty lines of 10 rows are 400 rows in a client of 20, enough to scroll.
    for (int n = 0; n < 40; ++n) {
        item(itemword, 5, 10);
        item(itemlinebreak, 0, 0);
    }
    viewer->layout();
    paint();
    const plat::bitmap before = screen;
    // Thirteen is no multiple of the line height, so lines do not fall back onto their old places.
    viewer->vscroll->setposition(13);
    viewer->hscroll->setparams(0, 0, 0, false);
    paint();
    // The tables give the tile pixel for each client column and row. The tile repeats after two
    // columns and is one row high, so row 7 takes tile row 0.
    EXPECT_EQ(viewer->tilecolumns[0], 0);
    EXPECT_EQ(viewer->tilecolumns[1], 1);
    EXPECT_EQ(viewer->tilerows[7], 0);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(screen.pixel(x, 19), before.pixel(x, 19)) << x;
    EXPECT_EQ(screen.pixel(0, 19), 0x0000FF);
    EXPECT_EQ(screen.pixel(1, 19), 0x00FF00);
}

TEST_F(PagePainter, AOnePixelBackgroundMakesAOnePixelTile) {
    page(10, 10);
    viewer->background = picture(1, 1, {0x00FF00});
    viewer->layoutneeded = true;
    viewer->layout();
    paint();
    // The tile is not widened to a larger block: one column, and each entry of the row table below
    // is 0.
    EXPECT_EQ(viewer->tile.width(), 1);
    EXPECT_TRUE(std::all_of(viewer->tilerows.begin(), viewer->tilerows.end(), [](int v) { return v == 0; }));
    plat::bitmap expected = blank();
    expected.clear(0x00FF00);
    EXPECT_TRUE(same(screen, expected));
}

TEST_F(PagePainter, SelectedWordsFillTheirRectangleAndHoveredLinksTakeTheirOtherColour) {
    page(120, 30);
    const int word = viewer->addtextitem("word");
    const int link = viewer->addtextitem("link");
    // A link takes its other colour under the pointer; the word before it is selected instead, so
    // both cases stand in one picture.
    viewer->items.itemislink[link] = 1;
    viewer->items.itemcolor[link] = 0xFF0000;
    viewer->items.itemaltcolor[link] = 0x0000FF;
    viewer->items.itemselected[word] = 1;
    viewer->items.itemhover[link] = 1;
    viewer->layout();
    viewer->items.itemhover[link] = 1; // the visible range clears it
    paint();
    plat::bitmap expected = blank();
    {
        plat::canvas c(expected);
        // The viewer's own font is taken over, so that the letters drawn here match the painted
        // ones pixel by pixel.
        c.font = viewer->fonts[viewer->items.itemfont[word]]->font;
        c.brush = {hilite, plat::brushstyle::solid};
        // Selected text is black on the highlight, and the brush fills the whole rectangle of the
        // word, not just the part behind the letters.
        c.font.color = 0;
        c.textrect(rectof(word), rectof(word).left, rectof(word).top, "word");
        // The link has no ground of its own, so its text is drawn with a clear brush over the page
        // colour.
        c.brush.style = plat::brushstyle::clear;
        c.font.color = 0x0000FF;
        c.textrect(rectof(link), rectof(link).left, rectof(link).top, "link");
    }
    EXPECT_TRUE(same(screen, expected));
}

TEST_F(PagePainter, AHoverChangeRepaintsOnlyTheDirtyItemsAndMatchesAWholeRepaint) {
    page(160, 30);
    const int a = viewer->addtextitem("one");
    const int b = viewer->addtextitem("two");
    const int c = viewer->addtextitem("three");
    // "two" stays without a link, to show that an item between the lit ones is neither lit nor
    // painted.
    for (int i : {a, c}) {
        viewer->items.itemislink[i] = 1;
        viewer->items.itemlink.set(i, "same.html");
        viewer->items.itemaltcolor[i] = 0x0000FF;
    }
    viewer->layout();
    paint();
    // The pointer over "one" lights both links to the same address.
    ASSERT_TRUE(viewer->updatehover(rectof(a).left + 1, rectof(a).top + 1));
    EXPECT_EQ(viewer->hoverlink, "same.html");
    EXPECT_TRUE(viewer->items.itemhover[c]);
    EXPECT_FALSE(viewer->items.itemhover[b]);
    viewer->partialpaint = true;
    paint();
    // The two links and nothing else: updatehover marked them as dirty, and a partial paint goes
    // by those marks.
    EXPECT_EQ(viewer->paintedlast, 2);
    const plat::bitmap partial = screen;
    // Set again so that the whole repaint starts from the same hover state as the partial one.
    viewer->items.itemhover[a] = viewer->items.itemhover[c] = 1;
    viewer->partialpaint = false;
    // Without a valid back buffer the painter has to paint the visible range anew, which gives the
    // picture to compare with.
    viewer->backbuffervalid = false;
    paint();
    EXPECT_TRUE(same(partial, screen));
    EXPECT_EQ(viewer->content->tooltiptext, "[raw]same.html");
}

TEST_F(PagePainter, MarkerLinesStackUpwardsAndDoneEndsThem) {
    editingmarkers = true;
    struct row {
        const char* what;
        // One bit for each marker: 1 is done, 4 spelling, 32 remove. Done makes the painter leave
        // out the others, but their presence still makes its line three rows thick instead of one.
        uint8_t marks;
        std::vector<std::pair<int, plat::color>> lines; // offset above the bottom row, colour
    } rows[] = {
        {"done alone: one thin line", 1, {{0, 0x0A0A0A}}},
        {"done and spelling: the done line only, thick", 1 | 4, {{0, 0x0A0A0A}, {1, 0x0A0A0A}, {2, 0x0A0A0A}}},
        {"spelling and remove: stacked",
         4 | 32,
         {{0, 0x00FF00}, {1, 0x00FF00}, {2, 0x00FF00}, {3, 0x0000FF}, {4, 0x0000FF}, {5, 0x0000FF}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        viewer->cleardocument();
        page(40, 40);
        const int i = item(itemrule, 20, 20, 0xFFFFFF);
        viewer->items.itemmarks[i] = r.marks;
        viewer->layout();
        paint();
        plat::bitmap expected = blank();
        const plat::rect box = rectof(i);
        fill(expected, box, 0xFFFFFF);
        // With the bottom edge at b, offset 0 is the strip from b-1 to b, the item's last row, and
        // offset 5 the strip from b-6 to b-5. The second marker thus starts three rows above the
        // first.
        for (const auto& [up, color] : r.lines)
            fill(expected, {box.left, box.bottom - 1 - up, box.right, box.bottom - up}, color);
        EXPECT_TRUE(same(screen, expected));
    }
}

TEST_F(PagePainter, TheNotePopUpOpensAboveTheItemOrBelowItAtTheTop) {
    editingmarkers = true;
    for (int top : {0, 60}) {
        SCOPED_TRACE(top);
        viewer->cleardocument();
        page(200, 100);
        // Set after page, which puts the margin back to 5, and before layout, which places the
        // item by it. At 0 there is no room above the item, at 60 there is.
        viewer->margintop = top;
        const int i = item(itemrule, 20, 10, 0xFFFFFF);
        viewer->items.itemmarks[i] = 1 << tpageviewer::notemarker;
        viewer->items.itemnote.set(i, "check");
        viewer->layout();
        // Names the item under the pointer directly, after layout, so no pointer move is needed.
        viewer->hoveritem = i;
        paint();
        const plat::rect r = rectof(i);
        // Bottom edges are exclusive: r.bottom is the first row below the item and r.top - 1 the
        // last row above it. Both touch the item, so there is no gap in front of the frame.
        const int above = top == 0 ? r.bottom : r.top - 1;
        // The yellow box's frame lies right next to the item, above or below it.
        EXPECT_EQ(screen.pixel(r.left + 2, top == 0 ? r.bottom + 3 : r.top - 3), 0x00FFFF);
        EXPECT_EQ(screen.pixel(r.left, above), black);
    }
}

TEST_F(PagePainter, PrintMarksLineThePageBottomsInBlue) {
    printmarkers = true;
    page(100, 100);
    // With the margin of 5, three rules of 30 rows end at row 95. The fourth would end at 125,
    // beyond the page, and so moves to a second page.
    for (int n = 0; n < 4; ++n) {
        item(itemrule, 10, 30, 0xFFFFFF);
        item(itemlinebreak, 0, 0);
    }
    viewer->layout();
    paint();
    // Pages end at 95 and 195: one line across the client at row 95.
    for (int x : {0, 50, 99})
        EXPECT_EQ(screen.pixel(x, 95), 0xFF0000) << x;
    // "1/2" stands right-aligned just above the line.
    bool ink = false;
    // Looks for any pixel that is not page colour, so the check does not depend on the shapes of
    // the digits. The rules end at column 15, well left of the area searched.
    for (int y = 75; y < 95; ++y)
        for (int x = 70; x < 100; ++x)
            ink = ink || screen.pixel(x, y) != static_cast<plat::color>(viewer->bgcolor);
    EXPECT_TRUE(ink);
}

TEST_F(PagePainter, TheOutOfSyncNoticeIsARedBoxInTheMiddle) {
    page(300, 100);
    viewer->markingsstale = true;
    viewer->layout();
    paint();
    // Eight rows above the centre is still inside the box, while the corner checked next shows
    // that the rest of the page keeps its colour.
    EXPECT_EQ(screen.pixel(150, 50 - 8), 0x0000FF);
    EXPECT_EQ(screen.pixel(2, 2), static_cast<plat::color>(viewer->bgcolor));
}

TEST_F(PagePainter, ScrollingPaintsOnlyTheUncoveredBandAndEqualsAWholeRepaint) {
    page(200, 120);
    // Widths and colours change from line to line, so a band painted in the wrong place cannot
    // match by chance. The unsigned product may overflow, which simply wraps.
    for (int n = 0; n < 10000; ++n) {
        item(itemrule, 5 + n % 50, 12, static_cast<uint32_t>(n * 2654435761u) & 0xFFFFFF);
        item(itemlinebreak, 0, 0);
    }
    viewer->layout();
    viewer->vscroll->setposition(6000);
    paint();
    // Steps that turn the back buffer's ring past its seam, with bands on both sides of it. Each
    // line is a rule and its break; lines cut at the band's edges or at the seam paint too.
    const int steps[] = {36, 36, 36, 36, -60, 12, -24};
    std::vector<std::pair<int, plat::bitmap>> seen;
    int position = 6000;
    for (int step : steps) {
        SCOPED_TRACE(step);
        position += step;
        // The maximum is passed on unchanged, so only the position differs and the painter can
        // treat this as a plain scroll.
        viewer->vscroll->setparams(0, position, viewer->vscroll->maximum, true);
        paint();
        EXPECT_TRUE(viewer->shiftedlast);
        // A band of 36 rows holds three lines of two items, so at least 6 items are painted. Up to
        // 4 more are allowed for lines cut at the edges of the band or at the seam.
        EXPECT_GE(viewer->paintedlast, 2 * std::abs(step) / 12);
        EXPECT_LE(viewer->paintedlast, 2 * std::abs(step) / 12 + 4);
        // Kept for later, because the whole repaint to compare with would spoil the back buffer
        // that the next step builds on.
        seen.emplace_back(position, screen);
    }
    // A change to one item painted alone, the item lying across the seam.
    const int seam = 120 - viewer->ringtop;
    int across = -1;
    for (int i = viewer->firstvisible; i <= viewer->lastvisible && across < 0; ++i)
        if (viewer->items.itemkind[i] == itemrule && rectof(i).top < seam && rectof(i).bottom > seam) across = i;
    ASSERT_GE(across, 0);
    viewer->items.itemselected[across] = viewer->items.itemdirty[across] = 1;
    viewer->partialpaint = true;
    paint();
    // One item is dirty but counts twice, as it is painted once on each side of the seam.
    EXPECT_EQ(viewer->paintedlast, 2);
    const plat::bitmap changed = screen;
    viewer->backbuffervalid = false;
    paint();
    EXPECT_TRUE(same(changed, screen));
    // The kept pictures were taken before this selection, so it must go before they are compared.
    viewer->items.itemselected[across] = 0;
    for (const auto& [where, picture] : seen) {
        SCOPED_TRACE(where);
        viewer->vscroll->setparams(0, where, viewer->vscroll->maximum, true);
        viewer->backbuffervalid = false;
        paint();
        // The client of 120 rows shows ten lines of 12, which is 20 items: the least a whole
        // repaint can paint.
        EXPECT_GE(viewer->paintedlast, 20);
        EXPECT_TRUE(same(picture, screen));
    }

    // A selection made with a scroll (find) is no scroll alone: the repaint is whole.
    viewer->items.itemkind[2 * 5010] = itemword;
    viewer->items.itemtext.set(2 * 5010, "needle");
    ASSERT_EQ(viewer->searchpage("needle", true, false), 2 * 5010);
    paint();
    EXPECT_GE(viewer->paintedlast, 20);

    // With a background image every scroll repaints everything.
    viewer->background = picture(1, 1, {0x00FF00});
    viewer->layoutneeded = true;
    paint();
    viewer->vscroll->setparams(0, 6000, viewer->vscroll->maximum, true);
    paint();
    EXPECT_GE(viewer->paintedlast, 20);
}

// In a shown window a scroll moves the window's pixels and puts only what came free on screen;
// the screen then equals a whole repaint. A sibling lying over the content stops the move.
TEST_F(PagePainter, ScrollingInAWindowPresentsOnlyTheBandAndEqualsAWholeRepaint) {
    showinwindow();
    page(200, 120);
    for (int n = 0; n < 400; ++n) {
        item(itemrule, 5 + n % 50, 12, static_cast<uint32_t>(n * 2654435761u) & 0xFFFFFF);
        item(itemlinebreak, 0, 0);
    }
    viewer->setboundsex(20, 60, 200, 120, true); // clear of the head bar
    form->arrange();
    viewer->layout();
    plat::win::window& w = *form->handle();
    // Reads what was really put on screen, at the content's place in the form, and not the back
    // buffer, which could be right while the window is not.
    auto screenpart = [&] {
        const plat::rect r = viewer->content->clientrectonform();
        plat::bitmap out(r.width(), r.height());
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x)
                out.setpixel(x, y, plat::win::headless::presented(w).pixel(r.left + x, r.top + y));
        return out;
    };
    auto settle = [&] { // paints may ask for more paints: a few rounds
        // The first round runs even when nothing is marked dirty; the limit of five keeps a paint
        // that always asks for another from hanging the test.
        for (int round = 0; round < 5 && (round == 0 || form->hasdirty()); ++round)
            form->paintdirty();
        plat::win::flushpresents();
    };
    struct row {
        const char* what;
        int step;
        bool overlapped;
    } rows[] = {{"down three lines", 36, false}, {"up two lines", -24, false}, {"under a sibling", 36, true}};
    for (const auto& c : rows) {
        SCOPED_TRACE(c.what);
        tvirtualcontrol* over = nullptr;
        if (c.overlapped) {
            over = add("button", "over");
            // Without a placement the button stays where its bounds put it. The content covers
            // columns 20 to 220 and rows 60 to 180 of the form, so the button at (100,100) lies
            // over it.
            over->placement = placenone;
            over->setboundsex(100, 100, 40, 20, true);
            form->arrange();
        }
        viewer->vscroll->setposition(2400);
        // Each row starts from a whole repaint at the same position, so that the step below is the
        // one change to be presented.
        viewer->backbuffervalid = false;
        form->repaintwindow();
        settle();
        viewer->vscroll->setposition(2400 + c.step);
        settle();
        const plat::bitmap scrolled = screenpart();
        int64_t presented = 0; // pixels, of a 200 x 120 content
        for (const plat::rect& r : plat::win::headless::lastpresentedregion(w).rects())
            presented += int64_t(r.width()) * r.height();
        if (c.overlapped) { // its pixels would move along: a whole repaint
            // The whole content is 24000 pixels; 20900 are asked for, which leaves some slack at
            // the edges.
            EXPECT_GE(presented, 190 * 110);
        } else {
            EXPECT_TRUE(viewer->shiftedlast);
            // A step of 36 rows frees 200 * 36 = 7200 pixels, well below the half of 12000.
            EXPECT_LT(presented, 200 * 120 / 2);
            viewer->backbuffervalid = false;
            form->repaintwindow();
            settle();
            EXPECT_TRUE(same(scrolled, screenpart()));
        }
        // The button must be gone before the next row or the end of the test, and the form
        // arranged again without it.
        if (over != nullptr) tvirtualcontrol::freecontrol(over);
        form->arrange();
    }
}

TEST_F(PagePainter, BlinkingItemsHideOnTheirPhaseAndStayWhenBlinkingCannotRun) {
    showinwindow();
    page(60, 40);
    // Blinking runs only in a viewer that shows, so the window comes first.
    ASSERT_TRUE(viewer->isshowing());
    const int i = item(itemrule, 20, 10, 0x0000FF);
    viewer->items.itemblink[i] = 1;
    viewer->contentitems = 1;
    viewer->blinkrate = 500;
    viewer->layout();
    // The first tick hides blinking items and marks them for a repaint.
    EXPECT_TRUE(viewer->animationtick());
    EXPECT_TRUE(viewer->blinkphase);
    EXPECT_FALSE(viewer->animationtick()); // not due yet
    paint();
    EXPECT_TRUE(same(screen, blank()));
    viewer->blinkrate = 0; // blinking cannot run: the items show again and stay
    // Reports a change once, as the hidden item has to be painted again. The next call finds
    // nothing to do and answers false.
    EXPECT_TRUE(viewer->animationtick());
    EXPECT_FALSE(viewer->blinkphase);
    EXPECT_FALSE(viewer->animationtick());
    paint();
    plat::bitmap expected = blank();
    fill(expected, rectof(i), 0x0000FF);
    EXPECT_TRUE(same(screen, expected));
}

TEST_F(PagePainter, AnimationsAdvanceFramesAndTheGourlImageStopsOnItsLast) {
    showinwindow();
    page(60, 40);
    auto strip = picture(4, 1, {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF});
    // A strip of four cells side by side, each 1 by 1, so a frame number is also the column of its
    // colour.
    strip->info.frames = 4;
    strip->info.cellwidth = strip->info.cellheight = 1;
    strip->info.delay = 100;
    const int n = viewer->addresource("anim.gif", true);
    viewer->setresourceimage(n, std::move(strip));
    // The picture is already registered under this address, so the item gets none of its own.
    const int i = image(4, 4, nullptr, "anim.gif");
    viewer->gourl = "next.html";
    viewer->gourlpending = true;
    viewer->layout();
    std::vector<int> frames;
    for (int step = 0; step < 6; ++step) {
        // The clock moves by exactly one frame delay, so each tick is due for one frame.
        now += 100;
        viewer->animationtick();
        frames.push_back(viewer->resframe[n]);
    }
    // Frame 3 is the last. With an address waiting, the animation stays there instead of starting
    // over, and reaching it is what follows the address.
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 3, 3, 3}));
    EXPECT_EQ(viewer->followed, "next.html");
    EXPECT_FALSE(viewer->gourlpending);
    paint();
    EXPECT_EQ(screen.pixel(rectof(i).left, rectof(i).top), 0xFFFFFF); // the last frame stays
}

TEST_F(PagePainter, PrintPagePaintsOnePageAndRefusesOnesPastTheLast) {
    page(100, 100);
    for (int n = 0; n < 4; ++n) {
        item(itemrule, 10, 30, 0x0000FF);
        item(itemlinebreak, 0, 0);
    }
    viewer->layout();
    // An odd size and colour, so that the refused call can be seen to leave the target as it was.
    plat::bitmap target(7, 7);
    target.clear(0x123456);
    // Pages count from 0. Four lines of 30 rows fill two pages of 100, so 2 is the first number
    // past the end and 1 is the second page. From here on the name hides the fixture's page
    // method.
    int32_t page = 2;
    EXPECT_FALSE(viewer->printpage(&target, 0, page, 0));
    EXPECT_EQ(target.width(), 7);
    EXPECT_EQ(target.pixel(3, 3), 0x123456);
    page = 1;
    ASSERT_TRUE(viewer->printpage(&target, 0, page, 0));
    // Page 2 shows the fourth line from its top, then white.
    EXPECT_EQ(target.pixel(6, 10), 0x0000FF);
    EXPECT_EQ(target.pixel(6, 50), 0xFFFFFF);
    // Printing must not move what the viewer shows.
    EXPECT_EQ(viewer->vscrollpos(), 0);
}

TEST(CanvasBasic, ApplySetsOnlyWhatChangedAndEverythingOnANewCanvas) {
    plat::bitmap b(4, 4), other(4, 4);
    plat::canvas c(b), d(other);
    tcanvasbasic state;
    state.canvas = &c;
    state.apply();
    // The count only grows, so the later checks compare with this value instead of expecting a
    // fresh start.
    const int all = state.setcount;
    EXPECT_EQ(all, 8); // pen style, pen colour, brush style, brush colour, font name, size, style, colour
    EXPECT_EQ(c.brush.color, 0xFFFFFF);
    EXPECT_EQ(c.font.name, "arial");
    state.apply();
    EXPECT_EQ(state.setcount, all);
    state.fontname = "ARIAL"; // case alone is no change
    state.brushcolor = 0x00FF00;
    state.apply();
    // One more for the brush colour; the font name in capitals added nothing.
    EXPECT_EQ(state.setcount, all + 1);
    EXPECT_EQ(c.brush.color, 0x00FF00);
    // A clear brush keeps its colour unset; solid again sets it.
    state.brushstyle = 1;
    state.brushcolor = 0x0000FF;
    state.apply();
    EXPECT_EQ(c.brush.color, 0x00FF00);
    state.brushstyle = 0;
    state.apply();
    EXPECT_EQ(c.brush.color, 0x0000FF);
    // What was set before is remembered for the old canvas and says nothing about the new one, so
    // each property has to be set again.
    state.canvas = &d;
    const int before = state.setcount;
    state.apply();
    EXPECT_EQ(state.setcount - before, 8);
}

TEST(PageViewerFrames, FrameDelaysSnapToTwentiesFromFifty) {
    // Delays go down to a multiple of 20 and then up to at least 50: 119 gives 100 and 70 gives
    // 60, while 55 would give 40 and so becomes 50. Zero and negative delays end at 50 too.
    const std::pair<int, int> rows[] = {{0, 50}, {55, 50}, {70, 60}, {100, 100}, {-5, 50}, {119, 100}};
    for (const auto& [delay, expected] : rows)
        EXPECT_EQ(tpageviewer::framedelay(delay), expected) << delay;
}

// A viewer that does not show rests its repaint step at a second; its next paint brings back
// the 20 ms step, so a hidden viewer does not wake the program 50 times a second.
TEST_F(PagePainter, TheRepaintStepRestsWhileTheViewerIsHidden) {
    tmt* timers = gettimers();
    ASSERT_NE(timers, nullptr);
    ASSERT_NE(viewer->repainttimer, 0);
    EXPECT_EQ(timers->getinterval(viewer->repainttimer), 20 * msfixed);
    // Lets the step fire once while hidden; it is the step itself that finds the viewer hidden and
    // slows down.
    advance(20);
    EXPECT_EQ(timers->getinterval(viewer->repainttimer), 1000 * msfixed);
    showinwindow();
    // Gives the viewer an area to paint before the paint that restores the step.
    viewer->setboundsex(0, 0, 200, 100, true);
    paint();
    EXPECT_EQ(timers->getinterval(viewer->repainttimer), 20 * msfixed);
}

// An owner's mostly hidden viewer rests its 100 ms tick too, and showing brings it back.
TEST_F(PagePainter, AViewerAskedToRestWhileHiddenTicksOnceASecond) {
    tmt* timers = gettimers();
    ASSERT_NE(timers, nullptr);
    // Set before the first tick: the interval still reads 100 ms here and changes when the tick
    // next fires.
    viewer->resthidden = true;
    EXPECT_EQ(timers->getinterval(viewer->ticktimer), 100 * msfixed);
    advance(100);
    EXPECT_EQ(timers->getinterval(viewer->ticktimer), 1000 * msfixed);
    EXPECT_EQ(timers->getinterval(viewer->repainttimer), 1000 * msfixed);
    showinwindow();
    viewer->setboundsex(0, 0, 200, 100, true);
    // One paint brings back both timers, each to its own interval.
    paint();
    EXPECT_EQ(timers->getinterval(viewer->ticktimer), 100 * msfixed);
    EXPECT_EQ(timers->getinterval(viewer->repainttimer), 20 * msfixed);
}

} // namespace
} // namespace tolvex::testing
