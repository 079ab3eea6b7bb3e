/*
 * Checks how the page viewer reads, rewrites and answers addresses. An address has a normal form,
 * with forward slashes and no plain HTTP scheme, and a full form for display and opening; kinds,
 * link joining and anchors are tested on these. The later tests send addresses of the program's
 * own "*" host through the resolver, which returns content directly. Most tests are tables whose
 * rows run on one viewer from the fixture, so state set before a loop holds for all its rows.
 */
#include "pageviewer/viewer/pageviewer.h"

#include "core/containers/tdynamicvars.h"
#include "imaging/loading/imageload.h"
#include "imaging/formats/bitmapenhanced.h"
#include "platform/win/win.h"
#include "net/web/virtualfiles.h"
#include "tests/pageviewer/viewerfixture.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using PageAddresses = testing::viewertest;

TEST_F(PageAddresses, NormalFullFormsAndKinds) {
    struct row {
        const char* written;
        const char* normal;
        const char* full;
        int kind;
    };
    // The kinds are 0 for empty, 1 for the "*" host, 2 for a drive path and 3 for anything else.
    // In the path with dot steps, "." is dropped, ".." takes "b" away and the doubled separator
    // becomes one, which leaves c/a/B.txt. Port 80 is dropped from a plain HTTP address while 8080
    // stays.
    const row rows[] = {
        {"", "", "", 0},
        {"*", "*/", "http://*/", 1},
        {"http://*/", "*/", "http://*/", 1},
        {"HTTP://*/Internal.html", "*/Internal.html", "http://*/Internal.html", 1},
        // Only the drive letter changes case.
        {"C:\\Files\\", "c/Files/", "c:\\Files\\", 2},
        {"c:\\", "c/", "c:\\", 2},
        {"c:\\a\\.\\b\\..\\\\B.txt", "c/a/B.txt", "c:\\a\\B.txt", 2},
        {"c:\\my files\\a b.html?x y", "c/my files/a b.html?x y", "c:\\my files\\a b.html?x y", 2},
        {"c:\\a#b\\x.html", "c/a#b/x.html", "c:\\a#b\\x.html", 2},
        {"http://host:80/a/b.html", "host/a/b.html", "http://host/a/b.html", 3},
        {"host:8080/a//b.html?q=1&amp;r=2", "host:8080/a/b.html?q=1&r=2", "http://host:8080/a/b.html?q=1&r=2", 3},
        {"http://host/a b/c d.html", "host/a b/c d.html", "http://host/a b/c d.html", 3},
        // Another scheme stays in every form, so that no client sends it as plain HTTP.
        {"https://h/x", "https://h/x", "https://h/x", 3},
        {"FTP://h:21/x", "FTP://h:21/x", "FTP://h:21/x", 3},
        {"/x", "/x", "http:///x", 3},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.written);
        std::string normal, full;
        viewer->normaladdress(r.written, normal);
        viewer->fulladdress(r.written, full);
        EXPECT_EQ(normal, r.normal);
        EXPECT_EQ(full, r.full);
        // The kind is read from the normal form, not from the address as written.
        EXPECT_EQ(tpageviewer::addresskind(normal), r.kind);
    }
}

TEST_F(PageAddresses, FolderAndFileAddresses) {
    EXPECT_EQ(viewer->folderkind("c:\\files\\"), 2);
    // The closing separator decides: the same path without it counts as a file.
    EXPECT_EQ(viewer->folderkind("c:\\files"), 0);
    EXPECT_EQ(viewer->folderkind("*"), 1);
    EXPECT_TRUE(viewer->isfolderaddress("c:\\files\\"));
    EXPECT_FALSE(viewer->isfileaddress("c:\\files\\"));
    EXPECT_TRUE(viewer->isfileaddress("c:\\files"));
    // The folder and file tests accept drive paths only, so an address on the "*" host is neither,
    // even with a closing slash.
    EXPECT_FALSE(viewer->isfolderaddress("*/folder/"));
    EXPECT_FALSE(viewer->isfileaddress("http://host/a"));
}

TEST_F(PageAddresses, LinksJoinToTheCurrentPage) {
    struct row {
        const char* current;
        const char* link;
        const char* joined;
    };
    const row rows[] = {
        {"*/a/b.html", "page2.html", "*/a/page2.html"},
        {"*/a/b.html", "/x.html", "*/x.html"},
        {"*/a/b.html", "#top", "*/a/b.html#top"},
        {"*/a/b.html#old", "#top", "*/a/b.html#top"},
        {"*/a/b.html", "../c/d.html", "*/c/d.html"},
        {"host:8080/a/b.html", "c.html?x=1", "host:8080/a/c.html?x=1"},
        {"host:8080/a/b.html", "/c.html", "host:8080/c.html"},
        {"host/a/", "http://other/x", "other/x"},
        {"host/a/", "c:\\d\\e.txt", "c/d/e.txt"},
        {"c/files/a.html", "b.html", "c/files/b.html"},
        {"*/a/b.html", "mailto:someone", "http://*/uc.mailto?someone"},
        {"*/a/b.html", "MailTo:x", "http://*/uc.mailto?x"},
        {"*/a/b.html", "", ""},
        {"*/a/b.html", "page.html?go=http://x/", "*/a/page.html?go=http://x/"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.current) + " + " + r.link);
        // Set directly, so that joining is tested without loading a page.
        viewer->currentaddressvalue = r.current;
        std::string out;
        viewer->joinaddress(r.link, out);
        EXPECT_EQ(out, r.joined);
    }
}

TEST_F(PageAddresses, AnchorsSplitOnlyInTheLastStep) {
    struct row {
        const char* address;
        const char* rest;
        const char* anchor;
    };
    // A "#" starts an anchor only when no slash or question mark follows it. In c:\a#b\x.html it
    // belongs to a folder name, and in h/a.html#y?x the query comes after it, so both stay whole.
    const row rows[] = {
        {"*/a/b.html#top", "*/a/b.html", "top"},
        {"c:\\a#b\\x.html", "c/a#b/x.html", ""},
        {"h/a.html?x#y", "h/a.html?x", "y"},
        {"h/a.html#y?x", "h/a.html#y?x", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.address);
        std::string rest, anchor;
        viewer->withoutanchor(r.address, rest);
        viewer->anchorof(r.address, anchor);
        EXPECT_EQ(rest, r.rest);
        EXPECT_EQ(anchor, r.anchor);
    }
}

TEST_F(PageAddresses, CurrentFolderAndQuery) {
    // The slash inside the query must not count, or the folder would come out as
    // c/files/a.html?x/.
    viewer->currentaddressvalue = "c/files/a.html?x/y";
    std::string out;
    viewer->currentfolderaddress(out);
    EXPECT_EQ(out, "c/files/");
    viewer->currentfolderpath(out);
    EXPECT_EQ(out, "c:\\files\\");
    viewer->currentaddressvalue = "host";
    viewer->currentfolderaddress(out);
    // A host without any slash is its own folder and gains the slash, so that a link can be added
    // to it.
    EXPECT_EQ(out, "host/");
    // Only the first question mark separates; later ones belong to the query.
    EXPECT_EQ(querytext("a?b?c"), "b?c");
    EXPECT_EQ(querytext("a"), "");
}

TEST_F(PageAddresses, WithoutOpenAllOnlyLocalPathsHomeAndCommandsOpen) {
    viewer->openall = false;
    EXPECT_TRUE(viewer->canopen(""));
    EXPECT_TRUE(viewer->canopen("http://*/"));
    EXPECT_TRUE(viewer->canopen("http://*/uc.home"));
    EXPECT_TRUE(viewer->canopen("c:\\x.txt"));
    EXPECT_FALSE(viewer->canopen("http://host/"));
    // Being on the "*" host is not enough: the home page and command addresses open, other
    // internal pages do not.
    EXPECT_FALSE(viewer->canopen("*/blank.html"));
}

TEST_F(PageAddresses, ResolverAnswersItsVocabulary) {
    viewer->showmarkup("<html>mine");
    viewer->stored->set("pic", "stored bytes");
    viewer->overrides->set("a.gif", "override bytes");
    // This entry names another entry instead of holding bytes, so asking for it as data must find
    // nothing.
    viewer->overrides->set("b.gif", "PTR:a.gif");
    struct row {
        const char* address;
        bool found;
        const char* content;
    };
    // Names are found in any letter case, and a query or a backslash in the address does no harm.
    // The number 99999999999 does not fit 32 bits and must give a plain miss.
    const row rows[] = {
        {"http://*/internal.html", true, "<html>mine"},
        {"http://*/Internal.html?any", true, "<html>mine"},
        {"http://*/blank.html", true, "<html><head></head><body>"},
        {"http://*/stored/PIC", true, "stored bytes"},
        {"http://*/stored/none", false, ""},
        {"http://*/overridden.0/a.gif", true, "override bytes"},
        {"http://*/overridden.0\\a.gif", true, "override bytes"},
        {"http://*/overridden.1/b.gif", false, ""}, // a pointer is not data
        {"http://*/overridden.2/c.gif", false, ""},
        {"http://*/overridden.99999999999/c.gif", false, ""},
        {"http://*/internalfolder/docs/none.txt", false, ""},
        {"http://*/$999999.tep", false, ""},
        {"http://*/nil", false, ""},
        {"http://*/unknown", false, ""},
    };
    // With plain notices a miss leaves the output empty; otherwise it would hold a page of text.
    viewer->plainnotices = true;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.address);
        // Old text in the output shows that the resolver overwrites it even when it finds nothing.
        std::string out = "stale";
        EXPECT_EQ(viewer->resolve(r.address, "", out), r.found);
        EXPECT_EQ(out, r.content);
    }
    // Each call must take back the level it added, on a miss as well, or later calls would run
    // into the depth limit.
    EXPECT_EQ(viewer->resolvedepth, 0);
}

TEST_F(PageAddresses, ResolverMakesTheBackgroundStripsAndTheProgramIcons) {
    struct row {
        const char* address;
        int width, height; // 0: any size
    };
    // The strips are one pixel thick and span the screen in the other direction, so the expected
    // sizes come from the running system.
    const int screenwidth = plat::win::screenwidth(), screenheight = plat::win::screenheight();
    const row rows[] = {
        {"http://*/background.gif", 1, screenheight}, {"http://*/Background", 1, screenheight},
        {"http://*/window.gif", screenwidth, 1},      {"http://*/window", screenwidth, 1},
        {"http://*/icon.gif", 0, 0},                  {"http://*/icon.ico", 0, 0},
        {"http://*/icon.jpg", 0, 0},                  {"http://*/exeicon.ico", 0, 0},
        {"http://*/orgicon.ico", 0, 0},               {"http://*/icon16.san", 16, 16},
        {"http://*/exeicon20.san", 20, 20},           {"http://*/orgicon16.san", 16, 16},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.address);
        std::string out, error;
        ASSERT_TRUE(viewer->resolve(r.address, "", out));
        tbitmapenhanced picture;
        // Loading the bytes proves that they are a real picture, whatever format the address
        // names.
        ASSERT_TRUE(loadimage(&picture, out, error)) << error;
        if (r.width > 0) {
            EXPECT_EQ(picture.width(), r.width);
            EXPECT_EQ(picture.height(), r.height);
        }
    }
    std::string out = "stale";
    viewer->plainnotices = true;
    // The .san icons are found at 16 and 20 pixels; 24 is a miss and must not be scaled from
    // another size.
    EXPECT_FALSE(viewer->resolve("http://*/icon24.san", "", out));
    EXPECT_EQ(out, "");
}

TEST_F(PageAddresses, ResolverTriesTheFallbackAndElseGivesTheNotFoundNotice) {
    viewer->showmarkup("fallback page");
    std::string out;
    // The second address is tried only because the first is unknown.
    EXPECT_TRUE(viewer->resolve("*/unknown", "*/internal.html", out));
    EXPECT_EQ(out, "fallback page");
    // The result is false although the output is filled: the notice is there to be shown, so
    // callers must go by the result and not by the text.
    EXPECT_FALSE(viewer->resolve("*/nil", "", out));
    EXPECT_NE(out.find("404 not found"), std::string::npos);
    viewer->plainnotices = true;
    EXPECT_FALSE(viewer->resolve("", "", out));
    EXPECT_EQ(out, "");
}

TEST_F(PageAddresses, ResolverPastOneHundredLevelsAnswersAtOnce) {
    viewer->showmarkup("page");
    // Depth 100 still answers and 101 does not, which pins the limit from both sides. The refused
    // call must leave the depth as it was, since it added no level.
    viewer->resolvedepth = 101;
    std::string out = "stale";
    EXPECT_FALSE(viewer->resolve("*/internal.html", "", out));
    EXPECT_EQ(out, "");
    EXPECT_EQ(viewer->resolvedepth, 101);
    viewer->resolvedepth = 100;
    EXPECT_TRUE(viewer->resolve("*/internal.html", "", out));
    EXPECT_EQ(viewer->resolvedepth, 100);
}

TEST_F(PageAddresses, AddressesOverTheLimitCountAsEmpty) {
    std::string out = "x";
    // The two characters in front bring the address to two over the limit. It is dropped whole
    // instead of being cut, as a cut address would point elsewhere.
    viewer->normaladdress("h/" + std::string(tpageviewer::maxaddress, 'a'), out);
    EXPECT_EQ(out, "");
}

} // namespace
} // namespace tolvex
