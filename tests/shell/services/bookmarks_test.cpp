#include <gtest/gtest.h>

#include "core/general/textroutines.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "platform/sys/paths.h"
#include "tests/shell/pages/pagefixture.h"
#include "tests/support/processstate.h"
#include "tests/toolkit/dialogs/dialogtest.h"

namespace tolvex {
namespace {

class Bookmarks : public frameworkroottest, public testing::dialogenvironment {
protected:
    void SetUp() override {
        setup();
        maywrite = datawritable = true;
    }
    void TearDown() override {
        maywrite = datawritable = false;
        teardown();
    }
    tmisc& misc = *getmisc();
    std::string stored(const char* name) {
        return get(plat::sys::nativepath(makerfolder("System\\Critical\\Settings\\")).substr(root.size() + 1) + name);
    }
};

TEST_F(Bookmarks, BookmarkLinesAreCleanedOnSaveAndLoad) {
    struct row {
        std::string text, file;
    } rows[] = {
        {"Home*c:\\index.htm\r\nx\r\n\r\n", "Home*c:\\index.htm\r\n"}, // one character and empty lines dropped
        {"<b>*\"q\"\r\nA*b\r\na*B\r\n", "(b)*'q'\r\nA*b\r\n"},         // brackets, quotes, case duplicates
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        misc.savebookmarks(r.text);
        EXPECT_EQ(stored("bookmarks.txt"), r.file);
        std::string loaded;
        misc.loadbookmarks(false, loaded);
        EXPECT_EQ(loaded, r.file);
    }
    std::string addresses, title, address;
    misc.savebookmarks("Home*c:\\index.htm\r\nplain\r\n");
    misc.loadbookmarks(true, addresses);
    EXPECT_EQ(addresses, "c:\\index.htm\r\nplain\r\n");
    tmisc::splitbookmark("Home*c:\\a*b", title, address);
    EXPECT_EQ(title + "|" + address, "Home|c:\\a*b");
    EXPECT_EQ(tmisc::bookmarkpart("a*<\"b\">", 1), "a#(\"b\")");
    EXPECT_EQ(tmisc::bookmarkpart("a*<\"b\">", 0), "a*('b')");
}

TEST_F(Bookmarks, FavouritesKeepOnlyFoldersInPortableForm) {
    // The maker folder's drive, written in portable form (lower case when it is the program's).
    const std::string own = makerfolder("").substr(0, 1);
    misc.savefavfolders("junk\r\nD:\r\n" + own + ":\\Pics\r\n" + own + ":\\PICS\\\r\n//note\r\n\\\\host\\share");
    EXPECT_EQ(stored("favfolders.txt"),
              "D:\\\r\n" + toportablepath(own + ":\\Pics\\") + "\r\n//note\\\r\n\\\\host\\share\\\r\n");
    std::string loaded;
    misc.loadfavfolders(loaded);
    EXPECT_EQ(loaded, "D:\\\r\n" + own + ":\\Pics\\\r\n//note\\\r\n\\\\host\\share\\\r\n");
}

TEST_F(Bookmarks, WithoutWritingBothListsAreEmptyAndAddingWritesNothing) {
    maywrite = false;
    misc.savebookmarks("Home*c:\\index.htm");
    misc.savefavfolders("C:\\a");
    std::string list = "left";
    misc.loadbookmarks(false, list);
    EXPECT_EQ(list, "");
    misc.loadfavfolders(list);
    EXPECT_EQ(list, "");
    EXPECT_EQ(stored("bookmarks.txt"), "");
    EXPECT_NE(misc.favfoldersmarkup("").find("<hr>\r\n(Empty)</html>"), std::string::npos);
}

TEST_F(Bookmarks, TheFavouritesPageEscapesNamesAndAnswersTheChosenFolder) {
    misc.savefavfolders("D:\\a<b>&\"c");
    EXPECT_EQ(misc.favfoldersmarkup("D:\\x\\"),
              "<html><body wordwrap=false bgcolor=background text=font link=font alink=alink>\r\n<h2><img "
              "src=http://*/fav32.tep>Favourite Folders</h2> <a href=\"http://*/uc.cmd?10[addpath]D:\\x\\\">Add</a>  "
              "<a href=\"http://*/uc.cmd?10[editpaths]\">Edit</a> <hr>\r\n<a "
              "href=\"http://*/uc.cmd?11D:\\a&lt;b&gt;&amp;&quot;c\\\"> <img src=http://*/folder.tep>(D:) "
              "a&lt;b&gt;&amp;&quot;c</a><br>\r\n</html>");
    // The command receives the folder unescaped.
    std::string folder = "D:\\x\\";
    EXPECT_TRUE(testing::answering({testing::look([&](tvirtualdlg& d) {
                                       std::string text = "11D:\\a<b>&\"c\\";
                                       misc.pagecommand(testing::pageviewerof(d), text);
                                   })},
                                   [&] { return misc.choosefavfolder(nullptr, folder); }));
    EXPECT_EQ(folder, "D:\\a<b>&\"c\\");
    // Closed with its button: the folder comes back empty.
    EXPECT_FALSE(testing::answering({testing::press(7)}, [&] { return misc.choosefavfolder(nullptr, folder); }));
    EXPECT_EQ(folder, "");
    // "[addpath]" puts the folder first.
    std::string text = "[addpath]E:\\new";
    misc.pagebracketcommand(nullptr, text);
    std::string list;
    misc.loadfavfolders(list);
    EXPECT_EQ(list, "E:\\new\\\r\nD:\\a<b>&\"c\\\r\n");
}

} // namespace
} // namespace tolvex
