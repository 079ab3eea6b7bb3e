#include <gtest/gtest.h>

#include "core/general/littleendian.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"

namespace {

using namespace tolvex;

std::string le32(uint32_t v) {
    std::string s;
    putle(s, v);
    return s;
}

TEST(buildcopy, onepackafterthebareprogramwithakindprefixedcontent) {
    const std::string program = "ELF-program-bytes";
    const std::string packed = program + packmarker() + le32(2) + "ab" + le32(8) + "raw:old!";
    const struct {
        std::string from, settings, content, stored;
    } cases[] = {
        {program, "$system$.switch: /ecc\r\n", "card", "raw:card"},
        {packed, "", "pay:\x01\x02", "pay:\x01\x02"}, // the old pack is dropped, not nested
        {program, "", "", "raw:"},
        {program, "", "ab:", "raw:ab:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        std::string copy, error;
        ASSERT_TRUE(tmisc::buildcopyfrom(c.from, c.settings, c.content, copy, error));
        EXPECT_EQ(copy, program + packmarker() + le32(uint32_t(c.settings.size())) + c.settings +
                            le32(uint32_t(c.stored.size())) + c.stored);
        std::string settings, payload;
        ASSERT_TRUE(readappendedpack(copy, settings, payload));
        EXPECT_EQ(settings, c.settings);
        EXPECT_EQ(payload, c.stored);
    }
}

TEST(buildcopy, nothingtocopyfromfails) {
    std::string copy = "left", error;
    EXPECT_FALSE(tmisc::buildcopyfrom(packmarker() + le32(0) + le32(0), "", "x", copy, error));
    EXPECT_EQ(copy, "");
    EXPECT_EQ(error, "Task failed");
}

} // namespace
