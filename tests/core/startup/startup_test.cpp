#include <gtest/gtest.h>

#include "core/startup/programvalues.h"
#include "core/startup/startup.h"

namespace {

using namespace tolvex;

TEST(plaintempname, onlyaplainnameinthetemporaryfolderpasses) {
    const struct {
        const char* name;
        bool plain;
    } cases[] = {{"x", true},     {"a.b.txt", true}, {"..x", true},   {"", false},    {".", false},     {"..", false},
                 {"../x", false}, {"a/b", false},    {"a\\b", false}, {"C:x", false}, {"/etc/x", false}};
    for (const auto& c : cases)
        EXPECT_EQ(isplaintempname(c.name), c.plain) << c.name;
}

bool notready() {
    return false;
}

TEST(programcanclose, waitsforthemainpagesonlywhenasked) {
    alignas(16) static char stand[64]; // stands in for the main pages: never touched
    mainpages = reinterpret_cast<tvirtualform*>(stand);
    mainpagesready = &notready;
    EXPECT_FALSE(programcanclose(true));
    EXPECT_TRUE(programcanclose(false));
    mainpagesready = nullptr;
    EXPECT_TRUE(programcanclose(true));
    mainpages = nullptr;
    mainpagesready = &notready;
    EXPECT_TRUE(programcanclose(true));
    mainpagesready = nullptr;
}

} // namespace
