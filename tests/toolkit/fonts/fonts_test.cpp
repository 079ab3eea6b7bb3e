/*
 * Checks the font list, which merges names from a screen source and a printer source into one
 * sorted list with a flag beside each name. Most cases inject both sources as functions, so the
 * results don't depend on the machine; the last asks the shared service for the real families.
 */
#include "toolkit/fonts/fonts.h"

#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using names = std::vector<std::string>;

// A list over injected sources, with or without a default printer.
class fonts : public frameworktest {
protected:
    // The printer setting lives on the shared misc service rather than on the list, so it would
    // otherwise carry over into later tests.
    void TearDown() override {
        if (tmisc* misc = getmisc()) misc->sethasprinter(false);
    }
    // The printer setting and both sources must be in place before setsource, because changing the
    // source is what fills the list. Source 1 takes screen fonts, 2 printer fonts and 3 both.
    static std::unique_ptr<tfonts> listof(names screen, names printer, bool hasprinter, uint8_t source) {
        getmisc()->sethasprinter(hasprinter);
        auto fonts = std::make_unique<tfonts>();
        fonts->screenfonts = [screen] { return screen; };
        fonts->printerfonts = [printer] { return printer; };
        fonts->setsource(source);
        return fonts;
    }
    static std::vector<std::pair<std::string, int>> entries(const tfonts& f) {
        std::vector<std::pair<std::string, int>> out;
        for (int i = 0; i < f.count; ++i)
            out.emplace_back(f.names->item(i), f.flags->item(i));
        return out;
    }
};

TEST_F(fonts, MergesScreenAndPrinterFontsSortedOnce) {
    auto fonts = listof({"Zeta", "Arial", "Courier New", "arial"}, {"Courier New", "Beta", "Zeta"}, true, 3);
    using e = std::pair<std::string, int>;
    // The flags combine the origins: "Courier New" is in both lists, so 1 + 2 = 3. "arial" folds
    // into "Arial" despite the case.
    EXPECT_EQ(entries(*fonts), (std::vector<e>{{"Arial", 1}, {"Beta", 2}, {"Courier New", 3}, {"Zeta", 3}}));
    EXPECT_EQ(fonts->fontnames(), "Arial\r\nBeta\r\nCourier New\r\nZeta\r\n");

    // Without a default printer only the screen fonts count, also when printer fonts are asked.
    EXPECT_EQ(entries(*listof({"Zeta", "Arial"}, {"Beta"}, false, 3)), (std::vector<e>{{"Arial", 1}, {"Zeta", 1}}));
    EXPECT_EQ(entries(*listof({"Zeta"}, {"Beta"}, true, 2)), (std::vector<e>{{"Beta", 2}}));
    EXPECT_EQ(entries(*listof({"Zeta"}, {"Beta"}, true, 1)), (std::vector<e>{{"Zeta", 1}}));
}

TEST_F(fonts, NamesLoseLineBreaksTabsAndNuls) {
    // The explicit length of 11 keeps the text after the embedded NUL, where a plain literal would
    // end.
    EXPECT_EQ(tfonts::cleanname(std::string("Tw\r\no\tLi\0ne", 11)), "TwoLine");
    // Names are cleaned before they are merged: "Sans\r\n" becomes a duplicate of "Sans", and
    // "\r\n" becomes empty and is dropped, leaving two.
    auto fonts = listof({"Sans\r\n", "Sans", "Mo\tno", "\r\n"}, {}, false, 1);
    EXPECT_EQ(fonts->fontnames(), "Mono\r\nSans\r\n");
    EXPECT_EQ(fonts->count, 2);
}

TEST_F(fonts, RefreshesOnlyWhenTheSourceChanges) {
    names screen = {"Alpha"};
    auto fonts = std::make_unique<tfonts>();
    EXPECT_EQ(fonts->source, 0);
    EXPECT_EQ(fonts->count, 0);
    // Captured by reference, so the later push_back is visible to the source and a stale list can
    // be told from a refreshed one.
    fonts->screenfonts = [&screen] { return screen; };
    fonts->setsource(1);
    screen.push_back("Beta");
    fonts->setsource(1);
    EXPECT_EQ(fonts->fontnames(), "Alpha\r\n");
    fonts->refresh();
    EXPECT_EQ(fonts->fontnames(), "Alpha\r\nBeta\r\n");
}

TEST_F(fonts, TheServiceListsTheInstalledFamilies) {
    tfonts* fonts = getfonts();
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(fonts->source, 3);
    EXPECT_GT(fonts->count, 0);
    EXPECT_NE(fonts->names->indexof(0, "Liberation Sans", false), -1);
}

} // namespace
} // namespace tolvex
