#include <gtest/gtest.h>

#include "core/general/tbt.h"
#include "core/startup/builtinkeys.h"
#include "core/startup/folders.h"
#include "platform/win/headless.h"
#include "shell/services/shellservices.h"

#include <cstdio>
#include <cstdlib>

namespace {

using namespace tolvex;

const std::string program = "ELF-program-bytes";
const std::string store = "a packed store\r\nwith \x00\x01 bytes";

std::string enciphered(const std::string& key, const std::string& text) {
    std::string result, error;
    EXPECT_TRUE(tbtcrypttext(key, text, result, error, 1000, 1)) << error;
    return result;
}

std::string copywith(const std::string& content) {
    std::string copy, error;
    EXPECT_TRUE(tmisc::buildcopyfrom(program, "", content, copy, error)) << error;
    return copy;
}

// What the child shows on its way out; the parent reads it from standard error.
void tellboxesatexit() {
    std::atexit([] {
        for (const auto& box : plat::win::headless::messageboxes())
            std::fprintf(stderr, "box: %s\n", box.text.c_str());
    });
}

// Ended through the stop, not by running on.
bool stopped(int status) {
    return WIFEXITED(status) && WEXITSTATUS(status) != 5;
}

TEST(ReadPayload, PayContentGivesBackTheDecipheredStore) {
    std::string data = "left", error = "left";
    ASSERT_TRUE(tmisc::readpayloadfrom(copywith("pay:" + enciphered(builtinkeys::packkey, store)), data, error));
    EXPECT_EQ(data, store);
    EXPECT_EQ(error, "");
}

TEST(ReadPayload, OtherContentGivesEmptyDataWithoutError) {
    for (const std::string content : {"raw:something", "card", ""}) {
        SCOPED_TRACE(content);
        std::string data = "left", error = "left";
        EXPECT_TRUE(tmisc::readpayloadfrom(copywith(content), data, error));
        EXPECT_EQ(data, "");
        EXPECT_EQ(error, "");
    }
}

TEST(ReadPayload, UnreadableInputFailsWithTheStepsError) {
    const std::string good = "pay:" + enciphered(builtinkeys::packkey, store);
    const std::string whole = copywith(good);
    const struct {
        const char* what;
        std::string program;
    } cases[] = {
        {"no pack", program},
        {"pack cut short", whole.substr(0, whole.size() - 5)},
        {"content cut", copywith(good.substr(0, good.size() - 7))},
        {"another key", copywith("pay:" + enciphered("1234567890abcd", store))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string data = "left", error;
        EXPECT_FALSE(tmisc::readpayloadfrom(c.program, data, error));
        EXPECT_EQ(data, "");
        EXPECT_NE(error, "");
    }
}

TEST(ReadPayloadDeathTest, NoPackOrABadOneStopsAfterTheErrorPage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string good = "pay:" + enciphered(builtinkeys::packkey, store);
    const std::string programs[] = {
        "",                                                     // the test executable carries none
        copywith(good.substr(0, good.size() - 7)),              // cut
        copywith("pay:" + enciphered("1234567890abcd", store)), // another key
    };
    for (const auto& bytes : programs) {
        EXPECT_EXIT(
            {
                tellboxesatexit();
                std::string data;
                tmisc misc;
                misc.readpayload(data, bytes);
                std::fprintf(stderr, "went on\n");
                std::_Exit(5);
            },
            stopped, "box: The clock data is missing or damaged.\r\n(Data corrupt|Access Denied)");
    }
}

} // namespace
