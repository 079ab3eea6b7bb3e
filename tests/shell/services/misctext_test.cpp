#include "shell/services/shellservices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tolvex {
namespace {

TEST(MiscText, BytesTextGroupsWholeBytesAndAddsTheUnitWord) {
    struct {
        int64_t fixed;
        bool unit;
        const char* text;
    } cases[] = {
        {0, false, "0"},
        {9990000, true, "999 b"},
        {10000000, true, "1,000 b"},
        {12345678905000LL, false, "1,234,567,890"}, // the fraction is cut
        {-12345670000LL, true, "-1,234,567 b"},
    };
    tmisc misc;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(misc.bytestext(c.unit, c.fixed), c.text);
    }
    EXPECT_EQ(misc.shortpath("/home/a b/Track03.cda"), "/home/a b/Track03.cda");
}

} // namespace
} // namespace tolvex
