#include "net/security/filtertextviews.h"

#include <gtest/gtest.h>

#include "tests/toolkit/factory/pagefixture.h"

namespace tolvex {
namespace {

class FilterTextViews : public testing::pagetest {
protected:
    // The view a keyword makes on the root page, bound to a text slot.
    tvirtualbasetext* view(const std::string& keyword, int slot) {
        return dynamic_cast<tvirtualbasetext*>(
            form->newcontrol(keyword, "Rules", "", "", placerow, root(), {}, slot, tvirtualstorage::typetext));
    }
};

TEST_F(FilterTextViews, TextsGoIntoTheirSlotsAndComeBackInNormalForm) {
    struct normalcase {
        const char* keyword;
        std::string typed, stored;
    };
    const normalcase table[] = {
        {"SECURITYFILTER", "10.50.50.50-10.0.0.1=*.exe\r\n i:abc\r\n*bot*\r\n//keep me",
         "i:10.0.0.1-10.50.50.50=*.exe\r\nu:*bot*=*\r\n//keep me\r\n"},
        {"FILTERSNIPPET", "abc\r\n0=abc\r\n3=abc\r\n//c", "1=abc\r\n1=abc\r\n3=abc\r\n//c"},
    };
    int slot = 800;
    for (const normalcase& c : table) {
        SCOPED_TRACE(c.keyword);
        const int before = root()->children->count();
        tvirtualbasetext* v = view(c.keyword, slot);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(root()->children->count(), before + 2) << "a caption label comes first";
        EXPECT_EQ(v->sysptr, slot);
        v->settext(c.typed);
        v->settingsnotify(1);
        EXPECT_EQ(store->gettext(slot), c.stored);
        // Read back from the slot, the shown text takes the normal form too.
        store->settext(slot, c.typed);
        v->settext("");
        v->settingsnotify(2);
        EXPECT_EQ(store->gettext(slot), c.typed);
        // The view gives every line with its CR LF.
        const bool ended = c.stored.size() >= 2 && c.stored.compare(c.stored.size() - 2, 2, "\r\n") == 0;
        EXPECT_EQ(v->gettext(), ended ? c.stored : c.stored + "\r\n");
        ++slot;
    }
    EXPECT_NE(dynamic_cast<tvirtualsecurityfilter*>(view("SECURITYFILTER", slot)), nullptr);
    EXPECT_NE(dynamic_cast<tvirtualfiltersnippet*>(view("FILTERSNIPPET", slot + 1)), nullptr);
}

} // namespace
} // namespace tolvex
