#include "toolkit/text/virtualedit.h"

#include <gtest/gtest.h>

#include "tests/toolkit/text/textfixture.h"

namespace tolvex {
namespace {

class VirtualEdit : public testing::texttest {};

TEST_F(VirtualEdit, TypingAppendsBackspaceDropsDeleteClearsAndCursorKeysDoNothing) {
    auto* edit = make<tvirtualedit>("edit");
    ASSERT_NE(edit, nullptr);
    int changes = 0;
    edit->onchanged = {[](void* d, tobjectex*) { ++*static_cast<int*>(d); }, &changes};
    focus(edit);
    type("abc");
    EXPECT_EQ(edit->gettext(), "abc");
    EXPECT_EQ(changes, 3);
    press(XK_BackSpace);
    EXPECT_EQ(edit->gettext(), "ab");
    for (unsigned long sym : {XK_Left, XK_Home, XK_End, XK_Right, XK_Up, XK_Down}) {
        press(sym);
        EXPECT_EQ(edit->gettext(), "ab") << sym;
    }
    press(XK_Delete);
    EXPECT_EQ(edit->gettext(), "");
    press(XK_BackSpace); // nothing left to drop
    EXPECT_EQ(edit->gettext(), "");
}

TEST_F(VirtualEdit, TheMaximumLengthCutsNeverRefuses) {
    auto* edit = make<tvirtualedit>("edit");
    ASSERT_NE(edit, nullptr);
    focus(edit);
    edit->setmaxlength(-5);
    EXPECT_EQ(edit->maxlength(), 0);
    EXPECT_EQ(edit->effectivemaxlength(), 2147483647);
    edit->setmaxlength(3);
    type("abcd");
    EXPECT_EQ(edit->gettext(), "abc");
    edit->setmaxlength(2);
    EXPECT_EQ(edit->gettext(), "ab");
    edit->setmaxlength(10);
    plat::win::setclipboardtext(std::string(1 << 20, 'x'));
    ASSERT_TRUE(edit->paste());
    EXPECT_EQ(edit->gettext(), std::string(10, 'x'));
    edit->settext("\r\n\r\nb\r\nc");
    EXPECT_EQ(edit->gettext(), "b");
}

} // namespace
} // namespace tolvex
