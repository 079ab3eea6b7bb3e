/*
 * Checks a nesting counter, which reports true only for the outermost entry and its matching exit,
 * and the lookup that turns a word into its display label.
 */
#include "core/startup/units.h"

#include <gtest/gtest.h>

namespace {

using namespace tolvex;

TEST(units, eachunitworksonceandendsonlywhenbalanced) {
    unitcounter unit;
    EXPECT_TRUE(unit.enter());
    EXPECT_FALSE(unit.enter()); // a second initialisation
    // One entry is still open after this call, so the unit must not end yet.
    EXPECT_FALSE(unit.leave());
    EXPECT_TRUE(unit.leave());
    EXPECT_FALSE(unit.leave()); // nothing left to end
}

TEST(units, frameworklabelsbytheirgroup) {
    setframeworklabels();
    // Single letters stay as they are while kb becomes KB, so the labels follow no single
    // capitalisation rule.
    const struct {
        const char* word;
        const char* label;
    } cases[] = {{"bytes", "Bytes"},
                 {"read / write", "Read / Write"},
                 {"local printer(s)", "Local Printer(s)"},
                 {"h", "h"},
                 {"transaction-time", "transaction-time"},
                 {"client-ip", "client-ip"},
                 {"kb", "KB"},
                 {"TCP", "TCP"},
                 {"No help present", "No help present"},
                 {"AM", "AM"},
                 {"b", "b"},
                 {"nosuchlabel", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(frameworklabel(c.word), c.label) << c.word;
}

} // namespace
