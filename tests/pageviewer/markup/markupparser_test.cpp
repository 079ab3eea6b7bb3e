/*
 * Parses short pages on the fixture's viewer and compares the items they leave, mostly as one
 * string: texts() puts each item's text in brackets and dump() writes a line of fields for each
 * item. Other results are read from the viewer's own fields, such as the title, the stores and the
 * form state. Settings that parsing reads, such as the page address, the link colours and
 * showimages, have to be set before the parse. Several tests parse page after page on one viewer,
 * so a parse must replace what the last one left. The attribute reader and the text searches are
 * also called directly, with positions that count from one.
 */
#include "pageviewer/viewer/pageviewer.h"

#include "core/containers/tdynamictext.h"
#include "core/containers/tdynamicvars.h"
#include "core/io/tio.h"
#include "core/io/tzof.h"
#include "core/services/shellservices.h"
#include "tests/pageviewer/viewerfixture.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using MarkupParser = testing::viewertest;

// Words and blanks are separate items, and a tag ends a word even without a blank. CR LF makes one
// blank, a tab parts words without leaving an item, and 0xA0 merges with the blanks around it. An
// entity needs its semicolon, and a decoded "<" stays text and opens no tag.
TEST_F(MarkupParser, TextSeparatorsAndBlanks) {
    struct row {
        const char* page;
        const char* items;
    };
    const row rows[] = {
        // The blank after the LF is not merged: the LF came between.
        {"<body>a \n b", "[a][ ][ ][b]"},
        {"<body>a\r\nb", "[a][ ][b]"},
        {"<body>a\tb", "[a][b]"},
        {"<body>a  \xA0 b", "[a][ ][b]"},
        {"<body>&lt;b&gt;&amp", "[<b>&amp]"},
        {"<body>x<b>y</b>z", "[x][y][z]"},
        // A page whose "<body" is not at the first character hides what stands before it.
        {"hidden <html><body>shown", "[shown]"},
        {"<html>all <b>shown", "[all][ ][shown]"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.page);
        parse(r.page);
        EXPECT_EQ(texts(), r.items);
    }
}

// A page without markup is taken as plain source. Its LF becomes a line break item, at index 3
// here, where a markup page would get a blank.
TEST_F(MarkupParser, PlainTextBreaksLinesInTheFixedFont) {
    parse("one two\nthree");
    EXPECT_TRUE(viewer->plainsource);
    EXPECT_EQ(texts(), "[one][ ][two][\r\n][three]");
    EXPECT_EQ(viewer->items.itemfont[0], 1);
    EXPECT_EQ(viewer->items.itemkind[3], itemlinebreak);
}

TEST_F(MarkupParser, TagQuirksAsTheTableMatchesThem) {
    struct row {
        const char* page;
        const char* dump;
    };
    // The character after a tag's name matters: "<br/>" and "<br >" give nothing, and "<tabto>" is
    // ignored while "<tabto >" fills 100 percent. Sizes are clamped: a rule's 150% becomes 100,
    // its height -3 becomes 1 and its vspace 9000 becomes 1000, while an image's width stops at
    // 16384.
    const row rows[] = {
        {"<body><br/><br >", ""},
        {"<body><b x>a", "0 kind=101 text=\"a\" align=4 valign=3\n"},
        {"<body><pre>", "0 kind=105 text=\"\\r\\n\" align=4 valign=3 height=1\n"},
        {"<body><track>", "0 kind=104 text=\"\\r\\n\" align=4 valign=3\n"},
        {"<body><tabto>", ""},
        // A "link" tag without a blank after its name is a list item in the body.
        {"<body><link>", "0 kind=104 text=\"\\r\\n\" align=4 valign=3\n"
                         "1 kind=102 align=4 valign=3 imagealign=1 src=\"*/bullet.tep\" rawsrc=\"*/bullet.tep\"\n"},
        {"<body><tabto width=40>", "0 kind=1 align=4 valign=3 width=40\n"},
        {"<body><tabto >", "0 kind=1 align=4 valign=3 percent=100\n"},
        {"<body><dd>", "0 kind=104 text=\"\\r\\n\" align=4 valign=3\n1 kind=1 align=4 valign=3 width=32\n"},
        {"<body><center>", "0 kind=105 text=\"\\r\\n\" align=2 valign=3 height=1\n"},
        // The paragraph's break takes its own alignment; the closing one the alignment restored.
        {"<body><p align=right>x</p>",
         "0 kind=105 text=\"\\r\\n\" align=5 valign=3 height=1\n1 kind=101 text=\"x\" align=5 valign=3\n"
         "2 kind=105 text=\"\\r\\n\" align=4 valign=3 height=1\n"},
        {"<body><p wordwrap=false>",
         "0 kind=105 text=\"\\r\\n\" align=4 valign=3 height=1\n1 kind=9 align=4 valign=3\n"},
        {"<body><hr width=150% height=-3 align=left vspace=9000>",
         "0 kind=105 text=\"\\r\\n\" align=4 valign=3 height=1\n"
         "1 kind=103 align=4 valign=3 percent=100 height=1 vspace=1000\n"
         "2 kind=105 text=\"\\r\\n\" align=4 valign=3 height=1\n"},
        {"<body><img src=a.gif width=2147483647 height=-5>",
         "0 kind=102 align=4 valign=3 imagealign=1 width=16384 hspace=4 vspace=4 src=\"*/p/a.gif\" rawsrc=\"a.gif\"\n"},
        // An image without an address is not fetched: it is not found.
        {"<body><img alt=x>",
         "0 kind=102 align=4 valign=3 imagealign=1 width=32 height=32 hspace=4 vspace=4 status=404\n"},
        // The CRC-32 of "top".
        {"<body><a name=Top>", "0 kind=11 align=4 valign=3 color=517545930 src=\"top\"\n"},
        {"<body><input type=hidden name=n value=&lt;v>", "0 kind=10 text=\"<v\" align=4 valign=3 name=\"n\"\n"},
        {"<body><input type=radio>", "0 kind=106 align=4 valign=3 width=178 height=14\n"},
    };
    viewer->currentaddressvalue = "*/p/";
    for (const auto& r : rows) {
        SCOPED_TRACE(r.page);
        EXPECT_EQ(dump(r.page), r.dump);
    }
}

// The closing tag of a rule takes back the font pushed by the font tag, so the item after "a" is
// in font 0 again though no "</font>" was read.
TEST_F(MarkupParser, AClosingRuleTagPopsTheFont) {
    parse("<body><font size=7>a</hr>b");
    EXPECT_NE(viewer->items.itemfont[0], viewer->items.itemfont[1]);
    EXPECT_EQ(viewer->items.itemfont[1], 0);
}

TEST_F(MarkupParser, LinksColourTheirWordsAndShareOneCopy) {
    viewer->currentaddressvalue = "*/a/b.html";
    viewer->linkcolor = 0x0000FF;
    viewer->alinkcolor = 0x00FF00;
    parse("<body><a href=c.html>one two three</a> four");
    const auto& t = viewer->items;
    // Words and blanks alternate, so the three linked words are items 0, 2 and 4, and "four",
    // after the closing tag, is item 6.
    for (int i : {0, 2, 4}) {
        EXPECT_EQ(t.itemlink.at(i), "*/a/c.html");
        EXPECT_TRUE(t.itemislink[i]);
        EXPECT_EQ(t.itemcolor[i], 0x0000FFu);
        EXPECT_EQ(t.itemaltcolor[i], 0x00FF00u);
    }
    EXPECT_FALSE(t.itemislink[6]);
    EXPECT_EQ(t.itemlink.distinct(), 2u); // the empty text and the one link
}

// The first link is never closed. The named anchor ends it, so "out", item 2, is no link.
TEST_F(MarkupParser, AnAnchorWithOnlyANameClearsTheLink) {
    parse("<body><a href=x.html>in<a name=Top>out");
    const auto& t = viewer->items;
    EXPECT_EQ(t.itemkind[1], itemanchor);
    // An anchor item keeps the hash of its lower-cased name in the colour field. This is the
    // 517545930 that the dump of the tag table shows in decimal.
    EXPECT_EQ(t.itemcolor[1], 0x1ED91FCAu); // the CRC-32 of "top"
    EXPECT_FALSE(t.itemislink[2]);
}

TEST_F(MarkupParser, HeadFieldsTitleMetaAndResources) {
    viewer->currentaddressvalue = "h/p/index.html";
    parse("<html><head><title>A/B \"c\"</title><link rel=\"Shortcut Icon\" href=fav.ico>"
          "<meta name=a content=1><meta name=a content=2><meta http-equiv=b content=3><meta name=b content=4>"
          "<bgsound src=s.mid loop=infinite></head><body background=bg.gif blinkrate=-4 marginleft=5000>x");
    // Slashes are turned round and double quotes become hyphens.
    EXPECT_EQ(viewer->title, "A\\B -c-");
    EXPECT_EQ(viewer->faviconaddress, "h/p/fav.ico");
    EXPECT_EQ(viewer->faviconname, "fav.ico");
    EXPECT_EQ(viewer->soundaddress, "h/p/s.mid");
    // The word "infinite" is stored as 1.
    EXPECT_EQ(viewer->soundloop, 1);
    EXPECT_EQ(viewer->backgroundname, "bg.gif");
    // Numbers out of range are clamped, not refused: -4 becomes 0 here and the margin of 5000
    // becomes 1000.
    EXPECT_EQ(viewer->blinkrate, 0);
    EXPECT_EQ(viewer->marginleft, 1000);
    // A repeated name gets a number, so no value is lost. The number does not start again for each
    // name: the first repeat of "b" is (2). Names from http-equiv and from name share one list.
    EXPECT_EQ(viewer->metavalues->gettext(), "a: 1\r\na (1): 2\r\nb: 3\r\nb (2): 4\r\n");
}

// Without its closing tag an element is not skipped: only the tag goes and the rest is read as
// text, so a lost "-->" cannot hide the page. An open comment loses just its "<", which leaves the
// word "!--". "</scrip>" closes nothing, while "</SCRIPT>" does.
TEST_F(MarkupParser, UnclosedTitleCommentAndScriptReadOnAsText) {
    parse("<body><title>t");
    EXPECT_EQ(viewer->title, "");
    EXPECT_EQ(texts(), "[t]");
    parse("<body>a<!-- b");
    EXPECT_EQ(texts(), "[a][!--][ ][b]");
    parse("<body><script>x</scrip>");
    EXPECT_EQ(texts(), "[x]");
    parse("<body><!-- a -->b<script>c</SCRIPT>d<style>e</style>f");
    EXPECT_EQ(texts(), "[b][d][f]");
}

// The open quote takes in the ">", so the font tag never ends and "b c" is not shown. An image tag
// cut off by the end of the page adds no item.
TEST_F(MarkupParser, ATagWithoutItsEndEndsThePage) {
    parse("<body>a <font size=\"3>b c");
    EXPECT_EQ(texts(), "[a][ ]");
    parse("<body>a <img src=x");
    EXPECT_EQ(texts(), "[a][ ]");
}

// "raw:" keeps the rest as it is, "b64:" is base64 and "c64:" is base64 over deflated data; a
// value without a prefix is stored unchanged.
TEST_F(MarkupParser, StoresDecodeTheirPrefixInAnyCase) {
    tio* io = getio();
    ASSERT_NE(io, nullptr);
    std::string deflated;
    ASSERT_TRUE(zlibrun("inflated", deflated, true, {}, ""));
    const std::string page =
        "<html><store name=Raw value=\"raw:r\"><store name=b value=\"B64:" + io->base64encode("bytes", 0) +
        "\"><store name=c value=\"c64:" + io->base64encode(deflated, 0) +
        "\"><store name=p value=plain>"
        "<store name=bad value=\"c64:!!!\"><store value=x><override name=\"\" value=x>"
        "<override name=O value=v>";
    parse(page);
    EXPECT_EQ(viewer->stored->get("raw"), "r");
    EXPECT_EQ(viewer->stored->get("b"), "bytes");
    EXPECT_EQ(viewer->stored->get("c"), "inflated");
    EXPECT_EQ(viewer->stored->get("p"), "plain");
    // A value that cannot be decoded is stored empty under its name, so it is one of the five
    // entries. The store without a name is not.
    EXPECT_EQ(viewer->stored->get("bad"), "");
    EXPECT_EQ(viewer->stored->count(), 5);
    EXPECT_EQ(viewer->overrides->count(), 1);
    EXPECT_EQ(viewer->overrides->get("O"), "v");
}

TEST_F(MarkupParser, AValueInflatingPastItsBoundIsStoredEmpty) {
    tio* io = getio();
    std::string deflated;
    // One byte past the bound, the smallest size that has to be refused.
    ASSERT_TRUE(zlibrun(std::string(tpageviewer::maxinflatedvalue + 1, 'z'), deflated, true, {}, ""));
    parse("<html><store name=big value=\"c64:" + io->base64encode(deflated, 0) + "\">");
    // Shows that the entry is there, so the empty value below is a stored one.
    EXPECT_TRUE(viewer->stored->exists("big"));
    EXPECT_EQ(viewer->stored->get("big"), "");
}

TEST_F(MarkupParser, FormsAndFields) {
    parse("<body><form method=post action=go.cgi enctype=multipart/form-data>"
          "<input type=checkbox checked name=x value=1><input name=t value=v><form method=put>");
    // Each form tag raises the count, and its number marks the fields that follow: the checkbox
    // belongs to form 1. The unknown method "put" falls back to GET.
    EXPECT_EQ(viewer->formcount, 2);
    EXPECT_EQ(viewer->formmethod, "GET");
    const auto& t = viewer->items;
    // Form tags add no items. The assertion stops the test before the indexes below could run past
    // the end.
    ASSERT_EQ(t.count(), 2u);
    // The bare "checked" takes the value x as its own: the field has no name, yet is ticked.
    EXPECT_EQ(t.itemname.at(0), "");
    EXPECT_EQ(t.itemtext.at(0), "1");
    EXPECT_TRUE(t.itemselected[0]);
    EXPECT_EQ(t.itemform[0], 1);
    EXPECT_EQ(t.itemname.at(1), "t");
}

TEST_F(MarkupParser, ReadAttributesSplitsPairsAndKeepsTheWrittenValue) {
    viewer->currentaddressvalue = "*/a/b.html";
    tdynamicvars store;
    const std::string tag = "<img SRC='x y.gif' alt=\"a>b\" checked name=n Width = 4>rest";
    int position = 1;
    ASSERT_TRUE(viewer->readattributes(store, tag, static_cast<int>(tag.size()), position));
    EXPECT_EQ(tag[position - 1], '>');
    // The position counts from one and rests on the ">", so used as an index from zero it points
    // at the first character after the tag. The ">" inside the quoted alt did not end it.
    EXPECT_EQ(tag.substr(position), "rest");
    EXPECT_TRUE(viewer->tagclosed);
    // Names are lower-cased. An address is stored resolved, and its written form is kept under the
    // name with ".raw".
    EXPECT_EQ(store.get("src"), "*/a/x y.gif");
    EXPECT_EQ(store.get("src.raw"), "x y.gif");
    EXPECT_EQ(store.get("alt"), "a>b");
    EXPECT_EQ(store.get("checked"), "n");
    EXPECT_FALSE(store.exists("name"));
    EXPECT_EQ(store.get("width"), "4");
    position = 1;
    // The length of 11 covers the whole text. The quote never closes, so the call fails and
    // tagclosed is cleared.
    EXPECT_FALSE(viewer->readattributes(store, "<a href='x>", 11, position));
    EXPECT_FALSE(viewer->tagclosed);
}

// All three searches ignore case. From 2 the match is "ABC" at 4 to 6: skippast stops on its last
// character, 6, and skipto on its first, 4. With an end of 2 the three letters do not fit, and a
// failed search leaves the position alone. "abca" would match at 1, but the search starts at 5.
TEST_F(MarkupParser, SearchesCountFromOne) {
    const std::string text = "abcABC>abc";
    int position = 2;
    EXPECT_TRUE(tpageviewer::skippast("abc", text, 10, position));
    EXPECT_EQ(position, 6);
    position = 2;
    EXPECT_TRUE(tpageviewer::skipto("abc", text, 10, position));
    EXPECT_EQ(position, 4);
    position = 1;
    EXPECT_FALSE(tpageviewer::skipto("abc", text, 2, position));
    EXPECT_EQ(position, 1);
    EXPECT_TRUE(tpageviewer::hasword("BC", text, 10, 1));
    EXPECT_FALSE(tpageviewer::hasword("abca", text, 10, 5));
}

// The list item still brings its line break, but its bullet, like the other pictures, makes no
// item.
TEST_F(MarkupParser, WithoutImagesNoPictureItemsAndNoBackground) {
    viewer->showimages = false;
    parse("<body background=b.gif><img src=a.gif><li><dot><arrow>x");
    EXPECT_EQ(texts(), "[\r\n][x]");
    EXPECT_EQ(viewer->backgroundaddress, "");
}

TEST_F(MarkupParser, LongTextKeepsBlanksInsideWords) {
    std::string page = "a b\n";
    // With the first line the page is four characters over the long-text bound, so a line is no
    // longer split at blanks: two lines and a break make three items.
    page += std::string(tpageviewer::longtext, 'x');
    parse(page);
    ASSERT_EQ(viewer->items.count(), 3u);
    EXPECT_EQ(viewer->items.itemtext.at(0), "a b");
}

} // namespace
} // namespace tolvex
