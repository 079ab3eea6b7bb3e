/*
 * Checks how a tmanaged page splits its definition text into named values and how it reports
 * faults. The page is created with the text and a slot number, which ends up in sysptr, and the
 * values are then read by name through page->definition. Faults appear as message dialogs that
 * testing::answering acknowledges and records, while the list of headless message boxes must stay
 * empty.
 */
#include "toolkit/pages/managed.h"

#include <gtest/gtest.h>

#include "core/containers/tdynamictext.h"
#include "platform/win/headless.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/factory/pagefixture.h"

namespace tolvex {
namespace {

namespace headless = plat::win::headless;

class Managed : public testing::pagetest {
protected:
    void SetUp() override {
        testing::pagetest::SetUp();
        // Boxes left by an earlier test would make the checks for an empty list fail.
        headless::clearmessageboxes();
    }
};

TEST_F(Managed, TheFirstCharacterSeparatesTheDefinitionLines) {
    using namespace std::string_literals;
    struct row {
        std::string definition, a, b;
    };
    // In the third row ";" is the separator, so the "|" stays part of the value "x|y". The last
    // row needs the s suffix, because a plain literal would end at its first zero character.
    const row rows[] = {
        {"|a: 1|b: 2", "1", "2"},
        {"\na: 1\nb: 2", "1", "2"},
        {";a: x|y;b: 3", "x|y", "3"},
        {"\0a: 5\0b: 6"s, "5", "6"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.definition);
        const std::string& definition = r.definition;
        auto* page = tvirtualcontrol::create<tmanaged>(form.get(), definition, 12);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->definition, nullptr);
        EXPECT_EQ(page->definition->get("a"), r.a);
        EXPECT_EQ(page->definition->get("b"), r.b);
        EXPECT_EQ(page->sysptr, 12);
        EXPECT_EQ(page->border, 0);
        EXPECT_EQ(page->height, 250);
        page->freedefinition();
        EXPECT_EQ(page->definition, nullptr);
        // freecontrol takes its pointer by reference, so a variable of the base type is needed.
        tvirtualcontrol* c = page;
        tvirtualcontrol::freecontrol(c);
    }
    EXPECT_TRUE(headless::messageboxes().empty());
}

TEST_F(Managed, ANegativeSlotIsReportedAndTheMissingNamesToo) {
    std::vector<testing::messagerecord> shown;
    // The bad slot gives a message but does not stop the creation: the page exists and its
    // definition can be read.
    auto* page = testing::answering({testing::acknowledge(shown)},
                                    [&] { return tvirtualcontrol::create<tmanaged>(form.get(), "|a: 1", -1); });
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Error!");
    EXPECT_EQ(shown[0].text, "Index Out Of Range");
    EXPECT_EQ(page->definition->get("a"), "1");
    EXPECT_EQ(testing::answering({testing::acknowledge(shown)}, [&] { return page->definition->get("zz"); }), "");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[1].text.find("tmanaged - "), std::string::npos);
    EXPECT_NE(shown[1].text.find("zz"), std::string::npos);
    EXPECT_TRUE(headless::messageboxes().empty());
    tvirtualcontrol* c = page;
    tvirtualcontrol::freecontrol(c);
}

} // namespace
} // namespace tolvex
