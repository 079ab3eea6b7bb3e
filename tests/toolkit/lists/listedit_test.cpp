/*
 * Checks the editing commands of the list control: which ones it offers, what they do to lines and
 * clipboard, and how the right-click menu and Ctrl keys reach them. The fixture adds a freshly
 * built edit menu to the list that its base class puts on a window. Most tests set lines and a
 * selection, run a command and compare the whole text, in which each line ends in a carriage
 * return and line feed. The list starts read-only, so tests that change lines clear that flag
 * first.
 */
#include <gtest/gtest.h>

#include "core/startup/programvalues.h"
#include "tests/toolkit/dialogs/texteditorsteps.h"
#include "tests/toolkit/lists/listfixture.h"
#include "toolkit/menus/editmenu.h"
#include "toolkit/menus/virtualmenuitem.h"

namespace tolvex {
namespace {

using plat::win::mousebutton;

class ListEdit : public testing::listtest {
protected:
    void SetUp() override {
        listtest::SetUp();
        editmenu.clear();
        buildeditmenu(editmenu);
    }
    // Undoes SetUp in reverse: the menu entries are freed while the base fixture is still up.
    void TearDown() override {
        menus().freemenu(editmenu);
        editmenu.clear();
        listtest::TearDown();
    }
    std::string clipboard() {
        std::string text;
        plat::win::getclipboardtext(text);
        return text;
    }
    // The edit menu entries that are enabled now, by code.
    std::vector<int> enabledcodes() {
        std::vector<int> codes;
        // Entries with a tag of 0 carry no command code and are left out, so the result can be
        // compared with a plain list of codes.
        for (int index : tmenus::menuindexes(editmenu))
            if (const tmenuentry* e = menus().entry(index); e != nullptr && e->enabled && e->tag != 0)
                codes.push_back(e->tag);
        return codes;
    }
    // What the list offers, in menu order (Select All, Cut, Copy, Copy All, Paste, Delete, Upper,
    // Lower, Edit).
    std::string offers() const {
        std::string s;
        for (bool b : {list->canselectall(), list->cancut(), list->cancopy(), list->cancopyall(), list->canpaste(),
                       list->candelete(), list->canupper(), list->canlower(), list->canedit()})
            s += b ? '1' : '0';
        return s;
    }
};

TEST_F(ListEdit, AvailabilityFollowsTheMaskReadOnlyAndSelection) {
    list->setlines({"a", "b", "c"});
    list->setitemindex(1);
    EXPECT_EQ(offers(), "001100000"); // read-only: Copy and Copy All
    list->setmultiselect(true);
    EXPECT_EQ(offers(), "101100000");
    // Only the fifth place, Paste, stays 0, because the base fixture empties the clipboard before
    // the test.
    list->readonly = false;
    EXPECT_EQ(offers(), "111101111"); // Paste needs text on the clipboard
    plat::win::setclipboardtext("x");
    EXPECT_EQ(offers(), "111111111");
    list->selectall();
    EXPECT_EQ(list->selcount(), 3);
    EXPECT_FALSE(list->canselectall()); // everything is selected
    list->operations = oplower;
    EXPECT_EQ(offers(), "000000010"); // Lower without Upper
    // With no lines there is nothing to select, copy or change, so even with all nine low bits set
    // only Paste and Edit remain, in places five and nine.
    list->setlines({});
    list->operations = 0x01FF;
    EXPECT_EQ(offers(), "000010001");
}

TEST_F(ListEdit, PasteAppendsGoesAfterOneLineOrReplacesSeveral) {
    // The clip texts differ in their endings on purpose: x, x with a bare line feed and q with the
    // full pair each give one properly ended line and no blank line after it.
    struct row {
        const char* name;
        int anchor, cursor;
        const char* clip;
        const char* result;
    } rows[] = {
        {"no selection appends", -1, -1, "x", "a\r\nb\r\nx\r\n"},
        {"after the one selected line", 0, 0, "p\r\nq\r\n", "a\r\np\r\nq\r\nb\r\n"},
        {"replaces several", 0, 1, "x\n", "x\r\n"},
    };
    for (const row& r : rows) {
        list->readonly = false;
        list->setmultiselect(true);
        list->setlines({"a", "b"});
        // A cursor of -1 means no selection. The anchor is raised to 0 for that row, so the cursor
        // alone decides it.
        list->setstate(std::max(r.anchor, 0), r.cursor, false, 16, 2, 0);
        plat::win::setclipboardtext(r.clip);
        ASSERT_TRUE(list->paste()) << r.name;
        EXPECT_EQ(list->gettext(), r.result) << r.name;
    }
}

TEST_F(ListEdit, CutCopyDeleteAndCaseChangesWorkOnTheSelectedLines) {
    list->readonly = false;
    list->setmultiselect(true);
    list->setlines({"a", "b", "c", "d"});
    list->setstate(1, 2, false, 16, 4, 0);
    ASSERT_TRUE(list->cut());
    EXPECT_EQ(clipboard(), "b\r\nc\r\n");
    EXPECT_EQ(list->gettext(), "a\r\nd\r\n");
    EXPECT_EQ(list->cursor, 0);

    list->setlines({"Ab", "cD", "eF"});
    list->setstate(0, 1, false, 16, 3, 0);
    EXPECT_EQ(list->textbefore(), "");
    EXPECT_EQ(list->textselected(), "Ab\r\ncD\r\n");
    EXPECT_EQ(list->textafter(), "eF\r\n");
    ASSERT_TRUE(list->upper());
    EXPECT_EQ(list->gettext(), "AB\r\nCD\r\neF\r\n");
    list->setstate(2, 2, false, 16, 3, 0);
    ASSERT_TRUE(list->lower());
    EXPECT_EQ(list->gettext(), "AB\r\nCD\r\nef\r\n");
    ASSERT_TRUE(list->copy());
    EXPECT_EQ(clipboard(), "ef\r\n");
    ASSERT_TRUE(list->copyall());
    EXPECT_EQ(clipboard(), "AB\r\nCD\r\nef\r\n");
    list->setstate(0, 1, false, 16, 3, 0);
    ASSERT_TRUE(list->deletelines());
    EXPECT_EQ(list->gettext(), "ef\r\n");
    EXPECT_EQ(list->cursor, 0);
    // Edit opens the lines in the text editor window: Cancel keeps them, Ok takes the edit.
    EXPECT_TRUE(during({testing::typing("x"), testing::answereditor(false)}, [&] { return list->edit(); }));
    // edit returned true even though the editor was cancelled, so its result doesn't tell whether
    // the lines changed.
    EXPECT_EQ(list->gettext(), "ef\r\n");
    EXPECT_TRUE(during({testing::typing("x"), testing::answereditor(true)}, [&] { return list->edit(); }));
    EXPECT_EQ(list->gettext(), "xef\r\n");
}

TEST_F(ListEdit, TheRightClickMenuEnablesWhatTheListOffersAndRunsThePick) {
    list->setlines({"one", "two"});
    list->setitemindex(1);
    list->contextmenu = 1;
    std::vector<int> shown;
    bool copyenabled = false;
    during({[&] {},
            [&] {
                // Read while the menu is open, because the entries are disabled again once it
                // closes; the checks after the call could no longer see them.
                shown = enabledcodes();
                // A failed ASSERT leaves only this lambda, so the checks after the call still run.
                ASSERT_NE(list->contextmenu_, nullptr);
                tvirtualpage* page = list->contextmenu_->rowspage();
                for (int i = 0; i < page->children->count(); ++i) {
                    tvirtualcontrol* row = page->children->item(i);
                    // A row's tag leads to its menu entry, and tagof turns that into the command
                    // code compared here.
                    if (menus().tagof(row->tag) == editcopy) {
                        copyenabled = row->isenabled();
                        clickat(centre(row));
                    }
                }
            }},
           [&] {
               click(atrow(0), mousebutton::right);
               // The value has no meaning here; the action only has to return one, as the edit
               // calls do in the test above.
               return 0;
           });
    // A bare read-only list: Copy, Copy All and print markers.
    EXPECT_EQ(shown, (std::vector<int>{2, 9, 13}));
    EXPECT_TRUE(copyenabled);
    // The right click landed on row 0, yet the copied line is the one selected before, so opening
    // the menu doesn't move the selection.
    EXPECT_EQ(clipboard(), "two\r\n");
    EXPECT_EQ(list->contextmenu_, nullptr);
    EXPECT_TRUE(enabledcodes().empty()); // disabled again for the next control
}

TEST_F(ListEdit, CtrlShortcutsRunTheAvailableCommands) {
    list->setlines({"one", "two", "three"});
    list->setitemindex(1);
    press(XK_c, plat::win::ssctrl);
    EXPECT_EQ(clipboard(), "two\r\n");
    // In this read-only, single-selection list Ctrl+A copies all lines to the clipboard; Select
    // All isn't on offer.
    press(XK_a, plat::win::ssctrl);
    EXPECT_EQ(clipboard(), "one\r\ntwo\r\nthree\r\n");
    press(XK_d, plat::win::ssctrl); // read-only: not offered
    EXPECT_EQ(list->count, 3);
    EXPECT_FALSE(list->shortcut("CTRL+D"));
    list->readonly = false;
    EXPECT_TRUE(list->shortcut("ctrl+d"));
    EXPECT_EQ(list->gettext(), "one\r\nthree\r\n");
    EXPECT_FALSE(list->shortcut("CTRL+M")); // the context menu flag is off
    EXPECT_FALSE(list->shortcut("CTRL+Q"));
}

} // namespace
} // namespace tolvex
