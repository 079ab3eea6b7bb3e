/*
 * Checks how the viewer turns the addresses in a document into resources. Most tests set
 * currentaddressvalue, against which relative addresses are resolved, then parse a small page and
 * read the resulting tables: resource addresses, pending lists, overrides and the gourl target.
 * The base has to be set before parsing, because the addresses are resolved during it. The file
 * name helpers are called directly, without a document.
 */
#include "pageviewer/viewer/pageviewer.h"

#include "core/containers/tdynamicvars.h"
#include "tests/pageviewer/viewerfixture.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using PageResources = testing::viewertest;

TEST_F(PageResources, FileNamesOfAddresses) {
    // The query is cut at the "?", then the part after the last slash is kept. The "#" before the
    // query belongs to the name and becomes "_".
    EXPECT_EQ(tpageviewer::addressfilename("h/a/b#c.gif?x=1#y"), "b_c.gif");
    EXPECT_EQ(tpageviewer::addressfilename("c\\d\\e.png"), "e.png");
    EXPECT_EQ(tpageviewer::pagefilename("h/a/", false), "index.html");
    // The flag decides about a name without an extension: "plain" becomes index.html when it is
    // true and stays as it is when false.
    EXPECT_EQ(tpageviewer::pagefilename("plain", true), "index.html");
    EXPECT_EQ(tpageviewer::pagefilename("plain", false), "plain");
}

TEST_F(PageResources, RegisteredInItemOrderThenIconBackgroundAndSound) {
    viewer->currentaddressvalue = "h/";
    parse("<html><link rel=icon href=i.ico><bgsound src=s.mid><body background=bg.gif>"
          "<img src=a.gif><img src=b.gif><img src=a.gif>");
    const std::vector<std::string> expected = {"h/a.gif", "h/b.gif", "h/i.ico", "h/bg.gif", "h/s.mid"};
    EXPECT_EQ(viewer->resaddress, expected);
    // The same image twice is one resource but waited for twice.
    EXPECT_EQ(viewer->pendingimages, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(viewer->pendingpage, (std::vector<int32_t>{1, 2, 3}));
    // The lookup ignores case, and an empty address gives -1.
    EXPECT_EQ(viewer->resourceindex("H/B.GIF"), 1);
    EXPECT_EQ(viewer->resourceindex(""), -1);
}

TEST_F(PageResources, OverridesRewriteTheAddressAndFollowPointers) {
    viewer->currentaddressvalue = "h/";
    parse("<html><override name=x value=0><override name=y value=1><override name=z value=2>"
          "<override name=\"pic.gif?q=1#f\" value=data><override name=a value=\"ptr:pic.gif?q=1#f\">"
          "<override name=p value=ptr:q><override name=q value=ptr:p><body>"
          "<img src=\"pic.gif?q=1#f\"><img src=a><img src=dir/><img src=p>");
    const auto& t = viewer->items;
    EXPECT_EQ(t.itemsrc.at(0), "*/overridden.3/pic.gif");
    EXPECT_EQ(t.itemsrc.at(1), "*/overridden.3/a");
    EXPECT_EQ(t.itemsrc.at(2), "h/dir/");
    // Two pointers at each other stop after 31 steps, at one of the two.
    const int p = viewer->findoverride("p");
    EXPECT_TRUE(p == 5 || p == 6);
    EXPECT_EQ(viewer->findoverride(""), -1);
    EXPECT_EQ(viewer->findoverride("none"), -1);
}

TEST_F(PageResources, TheFirstGourlImageIsMarkedFirst) {
    viewer->currentaddressvalue = "h/";
    // The plain a.gif is resource 0, so the first image with a gourl is resource 1. The gourl of
    // c.gif must not replace the one already found.
    parse("<html><body><img src=a.gif><img src=b.gif gourl=next.html><img src=c.gif gourl=other.html>");
    EXPECT_EQ(viewer->gourl, "h/next.html");
    EXPECT_TRUE(viewer->gourlpending);
    EXPECT_EQ(viewer->firstresource, 1);
}

} // namespace
} // namespace tolvex
