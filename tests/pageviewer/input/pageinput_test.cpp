// Pointer input on the content page, selection, the page texts and find.
#include "tests/pageviewer/viewerfixture.h"

#include "platform/win/headless.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/look/appearance.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

namespace tolvex::testing {
namespace {

namespace headless = plat::win::headless;
using headless::mouseaction;
using plat::win::mousebutton;

// Pages are built item by item with sizes set by hand, so a test knows which item lies under a
// point without measuring text. The order is page, then word or additem, then layout, and after
// that the mouse helpers, which need the positions that layout fills in. Input is injected at
// window level and so takes the path from the window to the content page.
class PageInput : public viewertest {
protected:
    // The viewer in the window at 10, 100 (below the head bar), its content w x h with no bars.
    void page(int w, int h) {
        showinwindow();
        viewer->showvscroll = viewer->showhscroll = false;
        viewer->marginleft = viewer->marginright = viewer->margintop = 5;
        viewer->setbounds(10, 100, w, h);
    }
    // Returns the item's index, which the tests use for on and for the selection lists. The width
    // does not depend on the text: "three" is 30 pixels wide like "w". An empty link leaves the
    // item unmarked as a link.
    int word(const std::string& text, int w = 30, int h = 10, const std::string& link = "") {
        const int i = viewer->additem(itemword);
        viewer->items.itemtext.set(i, text);
        viewer->items.itemwidth[i] = w;
        viewer->items.itemheight[i] = h;
        if (!link.empty()) {
            viewer->items.itemislink[i] = 1;
            viewer->items.itemlink.set(i, link);
        }
        return i;
    }
    // A point of an item on the window.
    plat::point on(int i, int dx = 2, int dy = 2) const {
        // Item positions count from the top left of the page, so the scroll offset is taken off
        // and the content's place in the window added. An item at x 5 on an unscrolled page gives
        // c.left + 7 with the default dx of 2, which is inside a 30 x 10 word.
        const plat::rect c = viewer->content->clientrectonform();
        return {c.left + viewer->items.itemx[i] - viewer->hscrollpos() + dx,
                c.top + viewer->items.itemy[i] - viewer->vscrollpos() + dy};
    }
    static void mouse(mouseaction a, plat::point p, mousebutton b = mousebutton::left) {
        headless::injectmouse(a, b, p.x, p.y);
    }
    // The pointer is moved to the start before the press, so the viewer has seen it there. The
    // whole distance is then covered in one move, and with dx and dy 0 this is a plain click.
    void drag(plat::point from, int dx, int dy) {
        mouse(mouseaction::move, from);
        mouse(mouseaction::down, from);
        mouse(mouseaction::move, {from.x + dx, from.y + dy});
        mouse(mouseaction::up, {from.x + dx, from.y + dy});
    }
    std::vector<int> selected() const {
        std::vector<int> out;
        for (size_t i = 0; i < viewer->items.count(); ++i)
            if (viewer->items.itemselected[i]) out.push_back(static_cast<int>(i));
        return out;
    }
};

// What lies under the press decides the outcome. On an item, a move of one pixel still counts as a
// click and two pixels begin a selection. On empty space there is no such threshold: one pixel up
// already scrolls the page by one.
TEST_F(PageInput, ClicksFollowLinksButDragsSelectOrPan) {
    struct row {
        const char* what;
        bool onlink;
        int dx, dy;
        bool follows;
        bool selects;
        int scrolled;
    } rows[] = {
        {"a click", true, 0, 0, true, false, 0},
        {"a one-pixel move is still a click", true, 1, 0, true, false, 0},
        {"two pixels on an item select", true, 2, 0, false, true, 0},
        {"two pixels on empty space pan", false, 0, -2, false, false, 2},
        {"one pixel on empty space pans too", false, 0, -1, false, false, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        viewer->cleardocument();
        viewer->followed.clear();
        page(200, 40);
        const int link = word("go", 30, 10, "http://host/next.html");
        // Twenty lines outgrow the 40-pixel view, so the panning rows have somewhere to scroll to.
        for (int n = 0; n < 20; ++n) {
            word("w");
            viewer->additem(itemlinebreak);
        }
        viewer->layout();
        // The row that pans by two would otherwise leave its offset to the next one, which expects
        // to end at exactly 1.
        viewer->vscroll->setposition(0);
        const plat::rect c = viewer->content->clientrectonform();
        // The words of the first line end at x 65 and those below at 35, so x 150 is empty space.
        drag(r.onlink ? on(link) : plat::point{c.left + 150, c.top + 20}, r.dx, r.dy);
        EXPECT_EQ(!viewer->followed.empty(), r.follows);
        if (r.follows) {
            EXPECT_EQ(viewer->followed, "host/next.html"); // in normal form
        }
        EXPECT_EQ(!selected().empty(), r.selects);
        EXPECT_EQ(viewer->vscrollpos(), r.scrolled);
        // The release has to end both kinds of drag; a leftover anchor or panning flag would make
        // the next plain move select or scroll.
        EXPECT_EQ(viewer->selectanchor, -1);
        EXPECT_FALSE(viewer->panningy);
        viewer->unselectall();
    }
}

TEST_F(PageInput, ARightClickOpensThePageMenuAndKeepsTheSelection) {
    page(200, 40);
    const int first = word("one");
    word("two");
    viewer->layout();
    std::vector<int32_t> shown;
    // at(0) throws on an empty list, so a menu without entries fails the test too. Comparing the
    // whole vector also proves that the menu opened once.
    viewer->menushown = [&](const std::vector<tpageviewer::tmenuentry>& e) { shown.push_back(e.at(0).tag); };
    viewer->pickmenu = [](const std::vector<tpageviewer::tmenuentry>&) { return 0; };
    // The selection is written straight into the table, so the test does not rest on dragging. The
    // right press lands on the selected word itself.
    viewer->items.itemselected[size_t(first)] = 1;
    mouse(mouseaction::move, on(first));
    mouse(mouseaction::down, on(first), mousebutton::right);
    mouse(mouseaction::up, on(first), mousebutton::right);
    EXPECT_EQ(shown, std::vector<int32_t>{1002});
    EXPECT_EQ(selected(), std::vector<int>{first});
}

TEST_F(PageInput, ADragSelectsFromItsStartAndGoingBackKeepsWhatItPassed) {
    page(300, 60);
    for (int n = 0; n < 6; ++n)
        word("w" + std::to_string(n), 30, 10);
    viewer->layout();
    // The six words stand side by side on one line, starting at x 5, 35, 65 and so on, so each
    // index is one step to the right.
    const plat::point start = on(1);
    mouse(mouseaction::move, start);
    mouse(mouseaction::down, start);
    mouse(mouseaction::move, on(1, 4, 2)); // two pixels on: the selection starts at the press
    EXPECT_EQ(selected(), (std::vector<int>{1}));
    mouse(mouseaction::move, on(4));
    EXPECT_EQ(selected(), (std::vector<int>{1, 2, 3, 4}));
    // Moving back from word 4 to word 2 does not shrink the selection: words 3 and 4 stay in it.
    mouse(mouseaction::move, on(2));
    mouse(mouseaction::up, on(2));
    EXPECT_EQ(selected(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(viewer->hasselection());
    EXPECT_EQ(viewer->selectedtext(), "w1w2w3w4");
    // A plain press elsewhere clears it.
    mouse(mouseaction::down, on(5));
    mouse(mouseaction::up, on(5));
    EXPECT_TRUE(selected().empty());
}

// The addresses of a and c differ in case in the scheme, the host and the file name, and still
// count as the same link.
TEST_F(PageInput, LinksToTheSameAddressLightTogether) {
    page(300, 60);
    const int a = word("one", 30, 10, "http://host/Same.html");
    const int b = word("two", 30, 10, "http://host/other.html");
    const int c = word("three", 30, 10, "HTTP://HOST/same.html");
    viewer->layout();
    form->show();
    paintround();
    // Taken after a complete paint round, so that the difference further down counts just the
    // paints caused by the hover.
    const uint32_t paints = viewer->content->paints;
    mouse(mouseaction::move, on(a));
    paintround();
    // Only the two lit words were put on screen.
    const plat::region& shown = headless::lastpresentedregion(*form->handle());
    EXPECT_TRUE(shown.contains(on(a).x, on(a).y));
    EXPECT_TRUE(shown.contains(on(c).x, on(c).y));
    EXPECT_FALSE(shown.contains(on(b).x, on(b).y));
    EXPECT_EQ(viewer->content->paints - paints, 2u); // one paint per lit word, nothing whole
    EXPECT_TRUE(viewer->items.itemhover[a]);
    EXPECT_TRUE(viewer->items.itemhover[c]);
    EXPECT_FALSE(viewer->items.itemhover[b]);
    EXPECT_EQ(viewer->hoverlink, "http://host/Same.html");
    EXPECT_EQ(viewer->content->cursorkind, 1);
    EXPECT_EQ(form->hint, "http://host/Same.html");
    mouse(mouseaction::move, on(b));
    EXPECT_EQ(form->hint, "http://host/other.html"); // the hint follows the link
    EXPECT_FALSE(viewer->items.itemhover[a]);
    EXPECT_TRUE(viewer->items.itemhover[b]);
    const plat::rect r = viewer->content->clientrectonform();
    // The words end at x 95 near the top, so the bottom right corner is empty and the hover must
    // be dropped.
    mouse(mouseaction::move, {r.right - 2, r.bottom - 2});
    EXPECT_TRUE(viewer->hoverlink.empty());
    EXPECT_EQ(viewer->content->cursorkind, 0);
}

// Three notches give 3 line steps without a modifier, 30 with Shift and 300 with Alt, so the
// factors are 1, 10 and 100. A negative notch count scrolls down.
TEST_F(PageInput, WheelNotchesScrollByLineStepsTimesTheModifiersFactor) {
    struct row {
        uint8_t shift;
        int steps;
    } rows[] = {{0, 3}, {plat::win::ssshift, 30}, {plat::win::ssalt, 300}};
    wheelspeed = 1;
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.shift));
        viewer->cleardocument();
        page(200, 50);
        for (int n = 0; n < 5000; ++n) {
            word("w");
            viewer->additem(itemlinebreak);
        }
        viewer->layout();
        // Starting well inside the 5000 lines leaves room for the 300 steps of the last row; at
        // the end of the range the move would be cut short and the product would not match.
        viewer->vscroll->setposition(50000);
        const plat::rect c = viewer->content->clientrectonform();
        mouse(mouseaction::down, {c.left + 150, c.top + 20}); // the content takes the focus
        mouse(mouseaction::up, {c.left + 150, c.top + 20});
        const int before = viewer->vscrollpos();
        headless::injectwheel(-3, c.left + 150, c.top + 20, r.shift);
        EXPECT_EQ(viewer->vscrollpos() - before, r.steps * viewer->vscroll->linestep);
        EXPECT_EQ(viewer->wheeldepth, 0);
    }
}

TEST_F(PageInput, NavigationKeysGoToTheScrollBars) {
    page(200, 50);
    for (int n = 0; n < 500; ++n) {
        word("w");
        viewer->additem(itemlinebreak);
    }
    viewer->layout();
    const plat::rect c = viewer->content->clientrectonform();
    mouse(mouseaction::down, {c.left + 150, c.top + 20});
    mouse(mouseaction::up, {c.left + 150, c.top + 20});
    // The click before gave the content the focus, which the keys need. Page Down starts from
    // position 0, so the new position equals one page step.
    headless::injectkeystroke(XK_Next);
    EXPECT_EQ(viewer->vscrollpos(), viewer->vscroll->pagestep);
    headless::injectkeystroke(XK_End);
    EXPECT_EQ(viewer->vscrollpos(), viewer->vscroll->maximum);
    headless::injectkeystroke(XK_Home);
    EXPECT_EQ(viewer->vscrollpos(), 0);
}

// charofitem counts characters from 1: "ab" takes 1 and 2, the tab 3, the rule's 80 dashes 4 to 83
// and "c" 84. The item without text takes none. Index 5 is past the five items and gives -1.
TEST_F(PageInput, PageTextsMapCharactersToItems) {
    page(300, 60);
    word("ab");
    const int tab = viewer->additem(itemtabstop);
    const int rule = viewer->additem(itemrule);
    viewer->additem(itemnone);
    word("c");
    viewer->layout();
    EXPECT_EQ(viewer->itemcopytext(tab), "\t");
    EXPECT_EQ(viewer->itemcopytext(rule), std::string(80, '-'));
    const std::string text = viewer->pagetext();
    EXPECT_EQ(text, "ab\t" + std::string(80, '-') + "c");
    EXPECT_EQ(viewer->charofitem(0), 1);
    EXPECT_EQ(viewer->charofitem(1), 3);
    EXPECT_EQ(viewer->charofitem(3), 84); // the empty item: the next character's
    EXPECT_EQ(viewer->charofitem(5), -1);
    // charitem is indexed from 0, so entry 83 is character 84, the "c" of item 4.
    EXPECT_EQ(viewer->charitem[83], 4);
}

TEST_F(PageInput, FindWalksDownAndUpThroughThePageAndSaysWhenNothingFollows) {
    page(400, 200);
    // The blanks are items of their own, so the words have the even indexes 0 to 10. In the last
    // string the escape ends before the l, which is no hex digit, so the word starts with the
    // single byte C4.
    const char* words[] = {"Alpha", " ", "beta", " ", "ALPHA", " ", "gamma", " ", "alpha", " ", "\xC4lpha"};
    for (const char* w : words)
        word(w);
    viewer->layout();
    EXPECT_TRUE(viewer->findnext("alpha", false));
    EXPECT_EQ(selected(), (std::vector<int>{0}));
    EXPECT_TRUE(viewer->findnext("", false)); // reuses the last text
    EXPECT_EQ(selected(), (std::vector<int>{4}));
    EXPECT_TRUE(viewer->findnext("alpha", false));
    EXPECT_EQ(selected(), (std::vector<int>{8}));
    // Case is ignored for ASCII letters only: the last word does not match.
    EXPECT_FALSE(viewer->findnext("alpha", false));
    // The failed search kept its place at item 8, so going up finds item 4 next and not item 8
    // again.
    EXPECT_TRUE(viewer->findnext("alpha", true));
    EXPECT_EQ(selected(), (std::vector<int>{4}));
    EXPECT_TRUE(viewer->findnext("alpha", true));
    EXPECT_EQ(selected(), (std::vector<int>{0}));
    EXPECT_FALSE(viewer->findnext("alpha", true));
    EXPECT_EQ(viewer->lastsearch, "alpha");
    // A match across items selects them all.
    EXPECT_EQ(viewer->searchpage("beta alpha", true, false), 2);
    EXPECT_EQ(selected(), (std::vector<int>{2, 3, 4}));
}

TEST_F(PageInput, ExternalLinksAreListedOnceEach) {
    page(300, 60);
    word("a", 30, 10, "http://host/a.html");
    word("b", 30, 10, "http://host/a.html");
    word("c", 30, 10, "*/uc.savepage");
    word("d", 30, 10, "http://other/b.html");
    viewer->layout();
    EXPECT_TRUE(viewer->hasexternallinks());
    // The address shared by a and b appears once, and the internal uc.savepage command is left
    // out. Each entry ends with a line break, including the last.
    EXPECT_EQ(viewer->linklist(), "http://host/a.html\r\nhttp://other/b.html\r\n");
}

TEST_F(PageInput, IdleNeedsQuietTimeNoButtonAndNoSelection) {
    page(300, 60);
    word("a");
    viewer->layout();
    // Moving lastinput back stands in for waiting. The quiet time needed lies somewhere between
    // the two values tried, 50 and 200 units.
    viewer->lastinput = tickms() - 50 * msfixed;
    EXPECT_FALSE(viewer->userisidle());
    viewer->lastinput = tickms() - 200 * msfixed;
    EXPECT_TRUE(viewer->userisidle());
    viewer->selectall();
    EXPECT_FALSE(viewer->userisidle());
    // The selection is undone before the modal state is tried, so that the modal state alone must
    // keep the viewer from being idle.
    viewer->unselectall();
    viewer->setmodal(true);
    EXPECT_FALSE(viewer->userisidle());
    viewer->setmodal(false);
    EXPECT_TRUE(viewer->canshowproperties());
}

} // namespace
} // namespace tolvex::testing
