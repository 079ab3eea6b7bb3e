/*
 * Hands small packs to loadpack and reads the viewer's fields to see which page it asks for and
 * which settings it takes over. The first test covers the choice of start page by file name and
 * then ticks the viewer to the served page. The second passes a settings text with the pack, whose
 * values must win over the arguments of the call.
 */
#include "pageviewer/viewer/pageviewer.h"

#include "core/containers/tdynamictext.h"
#include "core/services/shellservices.h"
#include "net/web/virtualfiles.h"
#include "tests/pageviewer/testfiles.h"
#include "tests/pageviewer/viewerfixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tolvex {
namespace {

using PackOpen = testing::viewertest;

using testing::archiveof;

TEST_F(PackOpen, TheStartPageIsTheIndexElseTheOnlyRootFile) {
    // Listing order does not decide: index.html wins though index.htm comes before it. A page in a
    // sub-folder does not count against the single root page. With two root pages and no index,
    // the folder's own address is requested.
    const struct {
        std::vector<std::pair<std::string, std::string>> files;
        const char* opens;
    } rows[] = {
        {{{"a.html", "a"}, {"index.htm", "i"}, {"index.html", "I"}}, "*/internalfolder/index.html"},
        {{{"a.html", "a"}, {"index.htm", "i"}}, "*/internalfolder/index.htm"},
        {{{"only.html", "o"}, {"sub/b.html", "b"}}, "*/internalfolder/only.html"},
        {{{"a.html", "a"}, {"b.html", "b"}}, "*/internalfolder/"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.opens);
        viewer->loadpack(archiveof(r.files), "*", false, nullptr);
        EXPECT_EQ(viewer->requestaddress, r.opens);
        EXPECT_EQ(viewer->offerindex, 0);
    }
    // The pack's own page is served from the internal folder.
    viewer->loadpack(archiveof({{"index.html", "<title>packed</title>words"}}), "*", true, nullptr);
    EXPECT_EQ(viewer->homeaddress, "http://*/internalfolder/index.html");
    EXPECT_EQ(viewer->indexaddress, "http://*/internalfolder/");
    EXPECT_EQ(viewer->offerhome, 1);
    EXPECT_EQ(viewer->offerindex, 1);
    // The request made by loadpack is carried out over these ticks, so status and source are read
    // after them.
    viewer->tick();
    viewer->tick();
    EXPECT_EQ(viewer->statuscode, 200);
    EXPECT_EQ(viewer->source, "<title>packed</title>words");
}

TEST_F(PackOpen, SettingsSetTheStartFileTheOptionsAndTheTitle) {
    tdynamictext settings;
    settings.settext("exestartfile: b.html\r\nexeprint: 0\r\nexesize: 0\r\nexeindex: 1\r\nexetitle: My/Title\r\n");
    viewer->loadpack(archiveof({{"a.html", "a"}, {"b.html", "b"}}), "a.html", false, &settings);
    // The setting replaces the a.html given in the call.
    EXPECT_EQ(viewer->startfile, "b.html");
    EXPECT_EQ(viewer->requestaddress, "*/internalfolder/b.html");
    EXPECT_EQ(viewer->exeprint, 0);
    EXPECT_EQ(viewer->exeindex, 1);
    EXPECT_EQ(viewer->execopy, 0); // not given: false
    EXPECT_EQ(viewer->packtitle, "My-Title");
    // Follows from "exesize: 0": a window that may not be resized gets a fixed frame.
    EXPECT_EQ(form->fixedframe, 1);
}

} // namespace
} // namespace tolvex
