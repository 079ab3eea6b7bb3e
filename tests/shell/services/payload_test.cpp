/*
 * Builds program copies with a pack at their end and reads the packed data back. The helpers put a
 * copy together step by step, by enciphering the store, adding the "pay:" prefix and appending the
 * result to the program bytes, so a test can damage any one step. Reading runs the other way and
 * has to leave the data empty with an error text when a step fails. The last test runs the reader
 * that stops the process on failure in a child and checks what it showed on the way out.
 */
#include <gtest/gtest.h>

#include "core/general/tbt.h"
#include "core/services/shellservices.h"
#include "core/startup/builtinkeys.h"
#include "core/startup/folders.h"
#include "platform/win/headless.h"

#include <cstdio>
#include <cstdlib>

namespace {

using namespace tolvex;

// Stands for an executable; it only has to be free of a pack marker.
const std::string program = "ELF-program-bytes";
const std::string store = "a packed store\r\nwith \x00\x01 bytes";

std::string enciphered(const std::string& key, const std::string& text) {
    std::string result, error;
    // The final 1 enciphers. A failure here is reported with the cipher's error, but the caller
    // still goes on with the result.
    EXPECT_TRUE(tbtcrypttext(key, text, result, error, 1000, 1)) << error;
    return result;
}

std::string copywith(const std::string& content) {
    std::string copy, error;
    EXPECT_TRUE(tmisc::buildcopy("", content, copy, error, program)) << error;
    return copy;
}

// What the child shows on its way out; the parent reads it from standard error.
void tellboxesatexit() {
    // The handler runs when the stop ends the process through exit. Standard error is also what
    // the death test matches its pattern against.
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
    // Both outputs start filled, so the test sees that error is emptied on success and data
    // replaced.
    std::string data = "left", error = "left";
    ASSERT_TRUE(tmisc::readpayloadfrom(copywith("pay:" + enciphered(builtinkeys::packkey, store)), data, error));
    EXPECT_EQ(data, store);
    EXPECT_EQ(error, "");
}

TEST(ReadPayload, OtherContentGivesEmptyDataWithoutError) {
    // Content without the "pay:" prefix is a valid pack that simply carries no payload, so reading
    // succeeds.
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
    // Each row breaks a different step. Cutting the finished copy damages the pack itself, while
    // cutting the enciphered text before packing leaves a well-formed pack whose content does not
    // decipher.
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

TEST(BuildPayloadCopy, PackedDataReadsBackAndARepackReplacesThePack) {
    // The explicit length of 7 keeps the zero byte, and the long tail takes the data past 64 KB.
    const std::string binary = std::string("core\0\x01\xFF", 7) + std::string(70000, 'q');
    std::string first, error;
    ASSERT_TRUE(tmisc::buildpayloadcopy(program, binary, first, error)) << error;
    std::string data;
    ASSERT_TRUE(tmisc::readpayloadfrom(first, data, error)) << error;
    EXPECT_TRUE(data == binary);

    // Packing the packed program again keeps one pack: the new one.
    std::string second;
    ASSERT_TRUE(tmisc::buildpayloadcopy(first, "other data", second, error)) << error;
    // The first and the last marker found are the same one, so the old pack was removed before the
    // new one was added.
    EXPECT_EQ(second.find(packmarker()), second.rfind(packmarker()));
    EXPECT_EQ(second.compare(0, program.size(), program), 0);
    ASSERT_TRUE(tmisc::readpayloadfrom(second, data, error)) << error;
    EXPECT_EQ(data, "other data");

    std::string empty;
    // Empty data still makes a readable pack, unlike a program without one, which fails.
    ASSERT_TRUE(tmisc::buildpayloadcopy(program, "", empty, error)) << error;
    ASSERT_TRUE(tmisc::readpayloadfrom(empty, data, error)) << error;
    EXPECT_EQ(data, "");
}

TEST(BuildPayloadCopy, DamagedOrMissingPacksFailWithAnError) {
    std::string copy, error;
    ASSERT_TRUE(tmisc::buildpayloadcopy(program, store, copy, error)) << error;
    std::string flipped = copy;
    flipped[flipped.size() - 3] ^= 0x55;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no pack", program},
        {"cut inside the content", copy.substr(0, copy.size() - 9)},
        {"cut inside the marker", copy.substr(0, program.size() + 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string data = "left";
        // Cleared for each row, so an error left by the previous one cannot satisfy the check
        // below.
        error.clear();
        EXPECT_FALSE(tmisc::readpayloadfrom(c.bytes, data, error));
        EXPECT_EQ(data, "");
        EXPECT_NE(error, "");
    }
    // The cipher checks only the first byte of each block: a byte changed elsewhere deciphers,
    // but never to the data that was packed.
    std::string data;
    tmisc::readpayloadfrom(flipped, data, error);
    EXPECT_NE(data, store);
    // Without program bytes to carry it there is no copy.
    EXPECT_FALSE(tmisc::buildpayloadcopy(packmarker(), store, copy, error));
    EXPECT_EQ(copy, "");
    EXPECT_EQ(error, "Task failed");
}

TEST(ReadPayloadDeathTest, NoPackOrABadOneStopsAfterTheErrorPage) {
    // In this style the child starts the test binary again and runs this test up to the statement,
    // so the copies are built afresh there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string good = "pay:" + enciphered(builtinkeys::packkey, store);
    const std::string programs[] = {
        "",                                                     // the test executable carries none
        copywith(good.substr(0, good.size() - 7)),              // cut
        copywith("pay:" + enciphered("1234567890abcd", store)), // another key
    };
    for (const auto& bytes : programs) {
        // If readpayload returned, the child would end with status 5 through _Exit, which skips
        // the exit handler, and both the status check and the pattern would fail. The pattern
        // accepts either cause, since a missing pack and a wrong key need not give the same text.
        EXPECT_EXIT(
            {
                tellboxesatexit();
                std::string data;
                tmisc misc;
                misc.readpayload(data, bytes);
                std::fprintf(stderr, "went on\n");
                std::_Exit(5);
            },
            stopped, "box: Error\nThe clock data is missing or damaged.\n(Data corrupt|Access Denied)");
    }
}

} // namespace
