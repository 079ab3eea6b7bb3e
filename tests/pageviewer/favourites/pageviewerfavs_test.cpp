// The favourite folders panel: its page from the list, and its commands reached by clicking the
// page's links, which point the dialog's file viewer or change the list.
#include "pageviewer/favourites/pageviewerfavs.h"
#include "tests/pageviewer/viewerfixture.h"
#include "tests/support/temproot.h"

#include "core/services/pagewindows.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "platform/sys/paths.h"

#include <gtest/gtest.h>

namespace tolvex::testing {
namespace {

class PageViewerFavs : public viewertest {
protected:
    testsupport::temporaryroot temp;
    tpageviewerfavs* favs = nullptr;
    const bool waswritable = datawritable, couldwrite = maywrite;

    void SetUp() override {
        viewertest::SetUp();
        datawritable = maywrite = true;
        savefavfolders("");
        temp.put("work/projects/a.txt", "a");
        viewer->setpreset(7);
        favs = new tpageviewerfavs(form.get(), viewer);
    }
    void TearDown() override {
        tvirtualcontrol* control = favs;
        tvirtualcontrol::freecontrol(control);
        datawritable = waswritable;
        maywrite = couldwrite;
        viewertest::TearDown();
    }
    // The list file as it lies in the settings folder below the private root.
    std::string stored() const {
        const std::string folder = plat::sys::nativepath(makerfolder("System\\Critical\\Settings\\"));
        return temp.get(folder.substr(temp.path().size() + 1) + "favfolders.txt");
    }
    std::string page() const {
        std::string out;
        favs->buildpage(out);
        return out;
    }
    // Clicks the link of the panel's page as the user does.
    void click(const std::string& link) {
        favs->tick();
        favs->activatelink(link, false);
        favs->tick();
        viewer->tick();
    }
};

const std::string start = "<html><body wordwrap=false bgcolor=background text=font link=font alink=alink>\r\n"
                          "<h2><img src=http://*/fav32.tep>Favourites</h2>";
const std::string edits = " <a href=\"http://*/uc.cmd?add\">Add</a>  <a href=\"http://*/uc.cmd?edit\">Edit</a> ";

TEST_F(PageViewerFavs, PageOfTheListAndOfAnEmptyOne) {
    EXPECT_EQ(page(), start + edits + "<hr>\r\n(Empty)</html>");
    savefavfolders("C:\\Work\\Projects\\\r\n\\\\server\\share\r\nX\r\nnot a path\r\nc:\\work\\projects\\\r\n"
                   "C:\\a\"b\\");
    EXPECT_EQ(page(), start + edits +
                          "<hr>\r\n"
                          " <a href=\"http://*/uc.cmd?C:\\Work\\Projects\\\"><img src=\"http://*/folder.tep\">(C:) "
                          "Projects</a><br>\r\n"
                          " <a href=\"http://*/uc.cmd?\\\\server\\share\\\"><img src=\"http://*/folder.tep\">(\\\\) "
                          "share</a><br>\r\n"
                          " <a href='http://*/uc.cmd?C:\\a\"b\\'><img src=\"http://*/folder.tep\">(C:) "
                          "a&quot;b</a><br>\r\n"
                          "</html>");
    // The file holds the paths in portable form.
    EXPECT_EQ(stored(), toportablepath("C:\\Work\\Projects\\") + "\r\n\\\\server\\share\\\r\n" +
                            toportablepath("C:\\a\"b\\") + "\r\n");
    // Read-only data: the list without the edit links; settings not writable: no list either.
    datawritable = false;
    EXPECT_EQ(page().find(edits), std::string::npos);
    EXPECT_NE(page().find("Projects</a>"), std::string::npos);
    maywrite = false;
    EXPECT_EQ(page(), start + "<hr>\r\n(Empty)</html>");
}

TEST_F(PageViewerFavs, LinksPointTheDialogAndAddMovesTheFolderToTheTop) {
    savefavfolders("C:\\other\\\r\nC:\\work\\projects\\\r\n");
    favs->showpage();
    click("http://*/uc.cmd?C:\\work\\projects\\");
    EXPECT_EQ(viewer->currentfolder(), "c:\\work\\projects\\");
    click("http://*/uc.cmd?add");
    EXPECT_EQ(loadfavfolders(), "C:\\work\\projects\\\r\nC:\\other\\\r\n");
    EXPECT_EQ(stored(), toportablepath("C:\\work\\projects\\") + "\r\n" + toportablepath("C:\\other\\") + "\r\n");
    EXPECT_NE(favs->internalmarkup.find("(C:) projects</a><br>\r\n <a href=\"http://*/uc.cmd?C:\\other\\\""),
              std::string::npos)
        << favs->internalmarkup;
}

} // namespace
} // namespace tolvex::testing
