/*
 * Checks that page numbers 0 to 3 give the maker's addresses and the numbers just outside that
 * range an empty string, and that opening a page starts a new instance with the viewer switch and
 * the address. A recording function replaces the starter and keeps the arguments for inspection.
 */
#include "core/native/makerpages.h"

#include "core/services/getters.h"
#include "core/services/shellservices.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolvex {
namespace {

TEST(MakerPages, AddressesUnscrambleAndTheProductPageEndsInItsName) {
    EXPECT_EQ(makerpageaddress(0), "https://www.orvelvavuzeruvuz.example/");
    EXPECT_EQ(makerpageaddress(1), "https://www.orvelvavuzeruvuz.example/contact/");
    EXPECT_EQ(makerpageaddress(2), "https://www.orvelvavuzeruvuz.example/products/tolvex.html");
    EXPECT_EQ(makerpageaddress(3), "https://www.orvelvavuzeruvuz.example/language/");
    EXPECT_EQ(makerpageaddress(4), "");
    EXPECT_EQ(makerpageaddress(-1), "");
}

TEST(MakerPages, EachOpensInTheViewerOfANewInstance) {
    std::vector<std::vector<std::string>> started;
    getmisc()->setstarter([&](const std::vector<std::string>& args) {
        started.push_back(args);
        return true;
    });
    openmakersite();
    openproductpage();
    // The recorder holds a reference to a local vector, so it is taken out before an assertion can
    // leave the test.
    getmisc()->setstarter(nullptr);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_NE(started[0].back().find("/view"), std::string::npos);
    EXPECT_NE(started[0].back().find("https://www.orvelvavuzeruvuz.example/"), std::string::npos);
    EXPECT_NE(started[1].back().find("tolvex.html"), std::string::npos);
}

} // namespace
} // namespace tolvex
