/*
 * Checks that shortpath gives back a path with a space in it, unchanged.
 */
#include "core/services/shellservices.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvex {
namespace {

TEST(MiscText, ShortPathIsThePathItself) {
    tmisc misc;
    EXPECT_EQ(misc.shortpath("C:\\home\\a b\\Track03.cda"), "C:\\home\\a b\\Track03.cda");
}

} // namespace
} // namespace tolvex
