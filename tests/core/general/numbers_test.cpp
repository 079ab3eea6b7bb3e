#include "core/general/numbers.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

TEST(Numbers, TextToIntReadsLeadingDigits) {
    struct row {
        const char* text;
        int32_t want;
    } rows[] = {
        {"", 0},
        {"-", 0},
        {"12a3", 12},
        {"1-2", -12},
        {"-42", -42},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
        {"12 3", 12},
        {" 7", 0},
        {"+5", 0},
        {"0012", 12},
        {"99999999999999999999999999", 2147483647},
    };
    for (const auto& r : rows)
        EXPECT_EQ(texttoint(r.text), r.want) << r.text;
}

TEST(Numbers, TextToFixedKeepsFourDecimalsAndRoundsTheFifthToEven) {
    struct row {
        const char* text;
        int64_t want;
    } rows[] = {
        {"", 0},        {"12.5", 125000}, {"0.12346", 1235}, {"0.1234999", 1235}, {"-3", -30000},
        {"0.00005", 0}, {"0.00015", 2},   {"0.00016", 2},    {"1.2.3", 12000},    {"3-.5", -35000},
        {"1x5", 10000}, {".5", 5000},     {"-0.00005", 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(texttofixed(r.text), r.want) << r.text;
}

TEST(Numbers, TextToFloatAddsTheFractionWithTheSign) {
    EXPECT_EQ(texttofloat("-1.5"), -1.5L);
    EXPECT_EQ(texttofloat("12"), 12.0L);
    EXPECT_NEAR(static_cast<double>(texttofloat("3.14159265")), 3.14159265, 1e-12);
    EXPECT_EQ(texttofloat("2."), 2.0L);
    EXPECT_EQ(texttofloat("abc"), 0.0L);
}

TEST(Numbers, StrToFloatSafeTakesOnlyPlainFloats) {
    EXPECT_EQ(strtofloatsafe(" 1.5e2 "), 150.0L);
    EXPECT_EQ(strtofloatsafe("+2"), 2.0L);
    EXPECT_EQ(strtofloatsafe("-.25"), -0.25L);
    for (const char* bad : {"", "abc", "1.5x", "inf", "nan", "0x10", "1e", "."})
        EXPECT_EQ(strtofloatsafe(bad), 0.0L) << bad;
}

TEST(Numbers, NumToTextDecCutsAndTrims) {
    struct row {
        int decimals;
        long double x;
        const char* want;
    } rows[] = {
        {2, 1.999L, "1.99"},
        {3, 2.5L, "2.5"},
        {0, -7.8L, "-7"},
        {18, 0.1L, "0.1"},
        {18, 0.1, "0.1"},
        {5, 100.0L, "100"},
        {0, -0.5L, "0"},
        {4, 1e-5L, "0"},
        {18, 1e20L, "100000000000000000000"},
        {18, 1.0L / 3, "0.333333333333333333"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(numtotextdec(r.decimals, r.x), r.want) << r.decimals;
    EXPECT_EQ(numtotext(12345 / 10000.0L), "1.2345");
    EXPECT_EQ(numtotext(static_cast<long double>(1.0 / 0.0)), "0");
    EXPECT_EQ(wholepart(-7.8L), -7.0L);
    EXPECT_EQ(wholepart(123.999L), 123.0L);
}

} // namespace
} // namespace tolvex
