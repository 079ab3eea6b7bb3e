#include "toolkit/text/virtualdroplist.h"

#include <gtest/gtest.h>

#include "tests/toolkit/text/textfixture.h"
#include "toolkit/text/virtualedit.h"

namespace tolvex {
namespace {

class VirtualDropListStatic : public testing::texttest {};

TEST_F(VirtualDropListStatic, KeysMoveTheChoiceAndAlwaysCallThePickHandler) {
    auto* list = make<tvirtualdropliststatic>("dropliststatic", "|red|green|blue");
    ASSERT_NE(list, nullptr);
    int picks = 0;
    list->onpick = {[](void* d, tobjectex*) { ++*static_cast<int*>(d); }, &picks};
    EXPECT_EQ(list->caption(), "1. red");
    focus(list);
    struct row {
        unsigned long sym;
        const char* caption;
    } rows[] = {
        {XK_Down, "2. green"}, {XK_End, "3. blue"},  {XK_Down, "3. blue"}, {XK_Home, "1. red"},
        {XK_Up, "1. red"},     {XK_Next, "3. blue"}, {XK_Prior, "1. red"}, {XK_Right, "2. green"},
    };
    int expected = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.caption);
        press(r.sym);
        EXPECT_EQ(list->caption(), r.caption);
        EXPECT_EQ(picks, ++expected); // also when clamped at an end
    }
    type("b"); // typed characters do nothing
    EXPECT_EQ(list->caption(), "2. green");
    EXPECT_EQ(picks, expected);
}

TEST_F(VirtualDropListStatic, TheIndexIsClampedIntoTheChoices) {
    auto* list = make<tvirtualdropliststatic>("dropliststatic", "|a|b|c");
    ASSERT_NE(list, nullptr);
    list->setitemindex(7);
    EXPECT_EQ(list->itemindex(), 2);
    EXPECT_EQ(list->itemtext(), "c");
    list->setitems("only");
    EXPECT_EQ(list->itemindex(), 0);
    EXPECT_EQ(list->caption(), "1. only");
    list->setitems("");
    EXPECT_EQ(list->itemindex(), -1);
    EXPECT_EQ(list->itemtext(), "");
    list->index = -3;
    EXPECT_EQ(list->itemindex(), 0);
    list->setitems("x\r\nY\r\n");
    list->selecttext("y");
    EXPECT_EQ(list->itemindex(), 1);
    list->selecttext("none");
    EXPECT_EQ(list->itemindex(), 0);
    list->setpagesize(-4);
    EXPECT_EQ(list->pagesize, 1);
}

} // namespace
} // namespace tolvex
