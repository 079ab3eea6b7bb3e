#include "core/general/numbertexts.h"

#include <gtest/gtest.h>

using namespace tolvex;

TEST(NumberTexts, Thousands) {
    EXPECT_EQ(thousands(1234567), "1,234,567");
    EXPECT_EQ(thousands(-1000), "-1,000");
    EXPECT_EQ(thousands(999), "999");
    EXPECT_EQ(thousands(0), "0");
    EXPECT_EQ(thousands(INT32_MIN), "-2,147,483,648");
    EXPECT_EQ(thousands64(12345678LL * 10000), "12,345,678");
    EXPECT_EQ(thousandsep64(".", -1234LL * 10000), "-1.234");
}

TEST(NumberTexts, NumbertextCutsAndPads) {
    struct row {
        const char* text;
        int decimals;
        bool separators;
        const char* out;
    };
    const row rows[] = {
        {"3.14159", 2, false, "3.14"},
        {"2", 3, false, "2.000"},
        {"1234.5", 1, true, "1,234.5"},
        {"1234.5", 0, true, "1,234"},
        {"0.99", 1, false, "0.9"},
        {"1.5", 15, false, "1.5000000000"},
        {"-1234567.25", 2, true, "-1,234,567.25"},
        {"-0.5", 1, true, "-0.5"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(numbertext(r.text, r.decimals, r.separators), r.out) << r.text;
    EXPECT_EQ(numbertext64(12345000, 2, true), "1,234.50");
}

TEST(NumberTexts, Percentages) {
    EXPECT_DOUBLE_EQ(percent(1, 4), 25.0);
    EXPECT_DOUBLE_EQ(percent(-3, 4), 0.0);
    EXPECT_DOUBLE_EQ(percent(5, 0), 100.0);
    EXPECT_DOUBLE_EQ(percent64(50, 200), 25.0);
    EXPECT_EQ(percenttext(33.333, 1, true), "33.3%");
    EXPECT_EQ(percenttext(150, 2, false), "100.00");
    EXPECT_EQ(percenttext(-4, 1, true), "0.0%");
    EXPECT_EQ(percenttext(12.345, 3, false), "12.340"); // two decimals first, halves to even
    EXPECT_EQ(percenttext(0.005, 2, false), "0.00");
    EXPECT_EQ(percenttext2(66.666, true), "66.67%");
}

TEST(NumberTexts, ChoiceHelpers) {
    EXPECT_EQ(intif(5, false), 0);
    EXPECT_EQ(textif("a", true), "a");
    EXPECT_EQ(chooseint(1, 2, true), 2);
    EXPECT_EQ(choosetext("a", "b", false), "a");
    EXPECT_EQ(ifempty2("", "f"), "f");
    EXPECT_EQ(divif(9, 2, true), 4);
    EXPECT_EQ(divif(9, 0, true), 0);
    EXPECT_EQ(divif(9, 0, false), 9);
    EXPECT_EQ(booltochar(true), '1');
}
