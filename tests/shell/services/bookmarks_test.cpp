/*
 * Checks the bookmark and favourite folder lists handled by tmisc: how their text is cleaned and
 * stored, how the pages list them, and what a choice on such a page does. The lists live in text
 * files of the settings folder, so a test first saves a list and then reads the file, loads it
 * back or builds a page from it. The window tests run the modal call inside answering, where a
 * step follows a link or passes on its command text; there "11" starts a choice that ends the
 * window, and "10" an action such as adding a line.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/general/textroutines.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "pageviewer/viewer/pageviewer.h"
#include "pageviewer/viewer/tabbedviewers.h"
#include "platform/sys/paths.h"
#include "tests/shell/pages/pagefixture.h"
#include "tests/support/processstate.h"
#include "tests/toolkit/dialogs/dialogtest.h"
#include "toolkit/forms/virtualform.h"

namespace tolvex {
namespace {

class Bookmarks : public frameworkroottest, public testing::dialogenvironment {
protected:
    // Without maywrite nothing is stored and the lists read as empty, so it is switched on for the
    // tests and off again in TearDown.
    void SetUp() override {
        setup();
        maywrite = datawritable = true;
    }
    void TearDown() override {
        maywrite = datawritable = false;
        teardown();
    }
    // Set when the fixture is constructed, which comes before SetUp runs, so getmisc has to work
    // without the prepared folders.
    tmisc& misc = *getmisc();
    std::string stored(const char* name) {
        // makerfolder answers in the program's own path form; nativepath makes it a path below
        // root, and cutting root.size() + 1 characters removes the root and its slash. With a root
        // of "/tmp/r", 7 characters go and "/tmp/r/a/" becomes "a/".
        return get(plat::sys::nativepath(makerfolder("System\\Critical\\Settings\\")).substr(root.size() + 1) + name);
    }
};

TEST_F(Bookmarks, BookmarkLinesAreCleanedOnSaveAndLoad) {
    // file is the expected text on disk and also what loading gives back. In the second row "A*b"
    // and "a*B" count as one bookmark, and the first spelling stays.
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
    // With true the answer holds addresses alone; "plain" has no star, so the whole line is its
    // address.
    misc.loadbookmarks(true, addresses);
    EXPECT_EQ(addresses, "c:\\index.htm\r\nplain\r\n");
    tmisc::splitbookmark("Home*c:\\a*b", title, address);
    EXPECT_EQ(title + "|" + address, "Home|c:\\a*b");
    // With 1 the star becomes "#" and double quotes stay, which keeps a title from being split;
    // with 0 the star stays and double quotes become single ones. Angle brackets turn round in
    // both.
    EXPECT_EQ(tmisc::bookmarkpart("a*<\"b\">", 1), "a#(\"b\")");
    EXPECT_EQ(tmisc::bookmarkpart("a*<\"b\">", 0), "a*('b')");
}

TEST_F(Bookmarks, FavouritesKeepOnlyFoldersInPortableForm) {
    // The maker folder's drive, written in portable form (lower case when it is the program's).
    const std::string own = makerfolder("").substr(0, 1);
    // Of this input "junk" is dropped, each kept entry ends in a backslash, and the "PICS" line is
    // left out as a duplicate of "Pics" because case does not count.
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
    // The link carries the whole folder with its closing backslash, while the shown text puts the
    // drive in front in brackets and drops that backslash: "D:\a\" would read "(D:) a".
    EXPECT_EQ(misc.favfoldersmarkup("D:\\x\\"),
              "<html><body wordwrap=false bgcolor=background text=font link=font alink=alink>\r\n<h2><img "
              "src=http://*/fav32.tep>Favourite Folders</h2> <a href=\"http://*/uc.cmd?10[addpath]D:\\x\\\">Add</a>  "
              "<a href=\"http://*/uc.cmd?10[editpaths]\">Edit</a> <hr>\r\n<a "
              "href=\"http://*/uc.cmd?11D:\\a&lt;b&gt;&amp;&quot;c\\\"> <img src=http://*/folder.tep>(D:) "
              "a&lt;b&gt;&amp;&quot;c</a><br>\r\n</html>");
    // The command receives the folder unescaped.
    std::string folder = "D:\\x\\";
    // folder works both ways: it goes in as the current folder and comes back as the one chosen,
    // here the text after "11".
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

// A tabbed host of viewers as the bookmarks page sees one: its tabs and the tabs it was asked
// to open.
class tabbedhost : public tvirtualpage, public ttabbedviewers {
public:
    explicit tabbedhost(tvirtualform* form) : tvirtualpage(form) {}
    tpageviewer* current() override { return tabs.empty() ? nullptr : tabs[selected]; }
    tpageviewer* page(int index) override { return index >= 0 && index < count() ? tabs[index] : nullptr; }
    int count() override { return int(tabs.size()); }
    // Records the request and adds no tab, so count stays the same while a list of bookmarks is
    // opened.
    bool newpage(const std::string& address, bool select) override {
        opened.push_back({address, select});
        return true;
    }
    std::vector<tpageviewer*> tabs;
    size_t selected = 0;
    std::vector<std::pair<std::string, bool>> opened;
};

// A viewer showing a page with the title at the address (the address is taken as it is), freed
// with the holder.
struct viewers {
    std::vector<tvirtualcontrol*> made;
    // A holder has to be declared after the form its controls were made for; it is then destroyed
    // first, and the controls are freed while the form still exists.
    ~viewers() {
        for (tvirtualcontrol*& c : made)
            tvirtualcontrol::freecontrol(c);
    }
};
tpageviewer* viewerat(viewers& holder, tvirtualform* form, const std::string& title, const std::string& address) {
    auto* viewer = new tpageviewer(form);
    holder.made.push_back(viewer);
    viewer->title = title;
    viewer->currentaddressvalue = address;
    return viewer;
}

// The hrefs of the page window's links, in page order.
std::vector<std::string> links(tvirtualdlg& dialog) {
    std::vector<std::string> out;
    tpageviewer* viewer = testing::pageviewerof(dialog);
    if (viewer != nullptr) viewer->tick();
    // Neighbouring items with one address, such as a link's picture and its text, count once: a,
    // a, b gives a, b. The same address further down is listed again. Without a viewer the list
    // stays empty.
    for (size_t i = 0; viewer != nullptr && i < viewer->items.count(); ++i)
        if (viewer->items.itemislink[i] && !viewer->items.itemlink.at(i).empty() &&
            (out.empty() || out.back() != viewer->items.itemlink.at(i)))
            out.push_back(viewer->items.itemlink.at(i));
    return out;
}

TEST_F(Bookmarks, TheBookmarksPageOffersAddAddAllOpenAllAndEdit) {
    misc.savebookmarks("Home*c:\\index.htm\r\nA<b>&\"c*http://x/?a=1&b=2\r\n");
    const std::string top = "<html><body wordwrap=false bgcolor=background text=font link=font alink=alink>\r\n"
                            "<h2><img src=http://*/fav32.tep>Bookmarks</h2> ";
    // The second title is changed twice: saving makes its angle brackets round and its double
    // quote single, then the page escapes the ampersand that is left.
    const std::string entries = "<hr>\r\n<a href=\"http://*/uc.cmd?11c:\\index.htm\"> <img src=http://*/fav.tep>Home"
                                "</a><br>\r\n<a href=\"http://*/uc.cmd?11http://x/?a=1&amp;b=2\"> <img "
                                "src=http://*/fav.tep>A(b)&amp;'c</a><br>\r\n</html>";
    const std::string edit = "<a href=\"http://*/uc.cmd?10[editbookmarks]\">Edit</a>";
    EXPECT_EQ(misc.bookmarksmarkup("", "", false), top + edit + entries);
    // The first argument is the current page's line and feeds Add Page, the second holds the lines
    // of the open pages and feeds Add All, and true allows Open All when there is more than one
    // bookmark.
    EXPECT_EQ(misc.bookmarksmarkup("P*c:\\p.htm", "P*c:\\p.htm\r\nQ*c:\\q.htm", true),
              top + "<a href=\"http://*/uc.cmd?10[addbookmark]P*c:\\p.htm\">Add Page</a> | " +
                  "<a href=\"http://*/uc.cmd?10[addbookmark]P*c:\\p.htm\r\nQ*c:\\q.htm\">Add All</a> | " +
                  "<a href=\"http://*/uc.cmd?11[openallbookmarks]\">Open All</a> | " + edit + entries);
    // One bookmark: nothing to open all.
    misc.savebookmarks("Home*c:\\index.htm");
    EXPECT_EQ(misc.bookmarksmarkup("", "", true).find("Open All"), std::string::npos);
    // With the settings not writable: the empty entry.
    maywrite = false;
    EXPECT_NE(misc.bookmarksmarkup("", "", true).find("<hr>\r\n(Empty)</html>"), std::string::npos);
}

TEST_F(Bookmarks, ABookmarkLineIsMadeSafeForTheList) {
    auto form = std::make_unique<tvirtualform>();
    viewers made;
    struct row {
        std::string title, address, line;
    } rows[] = {
        {"Home", "c:\\index.htm", "Home*c:\\index.htm"},
        {"a*b <i>", "c:\\x\"y<z>.htm", "a#b (i)*c:\\x'y(z).htm"}, // "*" in a title would split it wrongly
        {"", "c:\\plain.txt", "Untitled*c:\\plain.txt"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.line);
        std::string line;
        tmisc::bookmarkline(viewerat(made, form.get(), r.title, r.address), line);
        EXPECT_EQ(line, r.line);
    }
    std::string line = "old";
    tmisc::bookmarkline(nullptr, line);
    EXPECT_EQ(line, "");
}

TEST_F(Bookmarks, ShowBookmarksOpensTheChosenOneOrAllInNewTabs) {
    auto form = std::make_unique<tvirtualform>();
    viewers made;
    misc.savebookmarks("One*c:\\1.htm\r\nTwo*c:\\2.htm\r\nThree*c:\\3.htm\r\n");
    auto* host = new tabbedhost(form.get());
    made.made.push_back(host);
    host->tabs = {viewerat(made, form.get(), "P", "c:\\p.htm"), viewerat(made, form.get(), "Q", "c:\\q.htm")};
    // With the second tab selected, Add Page must carry Q, which a page simply taken from the
    // first tab would not.
    host->selected = 1;
    std::vector<std::string> seen;
    int width = 0, height = 0;
    const testing::dialogstep look = [&](tvirtualdlg& d) {
        seen = links(d);
        width = d.bounds().right - d.bounds().left;
        height = d.bounds().bottom - d.bounds().top;
    };
    // "open all" from the tabbed host: every bookmark in a new tab, none selected.
    const testing::dialogstep openall = [&](tvirtualdlg& d) {
        testing::pageviewerof(d)->activatelink("http://*/uc.cmd?11[openallbookmarks]", false);
    };
    EXPECT_TRUE(testing::answering({look, openall}, [&] { return misc.showbookmarks(nullptr, host); }));
    EXPECT_EQ(width, 500);
    EXPECT_EQ(height, 300);
    ASSERT_GE(seen.size(), 4u);
    // The add links carry (in the viewer's normal form of the address) the current page's line and the lines of all
    // tabs.
    EXPECT_EQ(seen[0], "*/uc.cmd?10[addbookmark]Q*c:\\q.htm");
    EXPECT_EQ(seen[1], "*/uc.cmd?10[addbookmark]P*c:\\p.htm\r\nQ*c:\\q.htm");
    EXPECT_EQ(seen[2], "*/uc.cmd?11[openallbookmarks]");
    EXPECT_EQ(host->opened, (std::vector<std::pair<std::string, bool>>{
                                {"c:\\1.htm", false}, {"c:\\2.htm", false}, {"c:\\3.htm", false}}));
    // A single viewer: the chosen bookmark opens in it; closed with the button, nothing opens.
    tpageviewer* single = viewerat(made, form.get(), "S", "c:\\s.htm");
    std::string asked;
    const testing::dialogstep choose = [&](tvirtualdlg& d) {
        seen = links(d);
        testing::pageviewerof(d)->activatelink("http://*/uc.cmd?11c:\\2.htm", false);
    };
    // The chosen bookmark is really loaded in the single viewer, so the file must exist behind
    // drive c.
    put("2.htm", "<html>two</html>");
    EXPECT_TRUE(testing::answering({choose}, [&] { return misc.showbookmarks(nullptr, single); }));
    single->tick();
    EXPECT_EQ(single->currentaddressvalue, "c/2.htm"); // the normal form of c:\2.htm
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                            [](const std::string& l) { return l.find("openallbookmarks") != std::string::npos; }),
              0); // one page: no "open all"
    EXPECT_FALSE(testing::answering({testing::press(7)}, [&] { return misc.showbookmarks(nullptr, single); }));
    // With no viewer to open a bookmark in, the call returns without a window, so no answering is
    // needed.
    EXPECT_FALSE(misc.showbookmarks(nullptr, nullptr));
    // "add page" stores the line first.
    std::string text = "10[addbookmark]S*c:\\s.htm";
    misc.pagecommand(nullptr, text);
    std::string list;
    misc.loadbookmarks(false, list);
    // Position 0 alone can match here: the added line must come first, with One right after it.
    EXPECT_EQ(list.rfind("S*c:\\s.htm\r\nOne*", 0), 0u) << list;
}

} // namespace
} // namespace tolvex
