/*
 * Checks how tmisc reads and edits header lines held in plain strings, and which status codes it
 * takes as redirects. Names are passed with their colon and blank, as "Host: ", and match without
 * regard to case.
 */
#include "core/services/shellservices.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

TEST(tmisc, HeaderValueTakesTheLastNonBlankLineOfTheHeader) {
    // The search ends at the empty line, so "Host: body" is not seen. Of three A lines the last is
    // blank, so the value is "2" from the second.
    struct {
        std::string header, name, value;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n", "content-type: ", "text/html"},
        {"A: 1\r\nA: 2\r\nA:   \r\n\r\n", "a: ", "2"},
        {"Location:  /x  \n\n", "Location: ", "/x"},
        {"Host: h\r\n\r\nHost: body\r\n", "Host: ", "h"},
        {"X-Host: h\r\n", "Host: ", ""},
        // HTTP allows no blank after the colon: the name's own blank is not asked for.
        {"Host:h\r\n", "Host: ", "h"},
        {"Range:bytes=0-9\r\n\r\n", "range: ", "bytes=0-9"},
        {"Content-Length:10\r\n\r\n", "content-length: ", "10"},
        {"Content-Lengthy: 10\r\n\r\n", "content-length: ", ""},
        {"", "Host: ", ""},
    };
    for (const auto& c : cases) {
        std::string value = "old";
        EXPECT_EQ(tmisc::headervalue(c.header, c.name, value), !c.value.empty()) << c.header;
        EXPECT_EQ(value, c.value) << c.header;
    }
}

TEST(tmisc, SetAndPutHeaderReplaceOrAddWithinTheHeader) {
    // Only the first match is replaced, and it takes the caller's spelling: "b: 2" turns into "B:
    // 9" while "B: 3" stays.
    std::string block = "A: 1\r\nb: 2\r\nB: 3\r\n";
    tmisc::setheader(block, "B: ", "9");
    EXPECT_EQ(block, "A: 1\r\nB: 9\r\nB: 3\r\n");
    tmisc::setheader(block, "C: ", "4");
    EXPECT_EQ(block, "A: 1\r\nB: 9\r\nB: 3\r\nC: 4\r\n");
    // A block without a final line break gets one before the new line is added.
    block = "A: 1";
    tmisc::setheader(block, "C: ", "4");
    EXPECT_EQ(block, "A: 1\r\nC: 4\r\n");

    // Without overwrite a filled line stays, but a blank one is still replaced. A new line goes in
    // front of the empty line and ends in CR LF even where the message uses LF alone.
    struct {
        std::string message;
        bool overwrite;
        std::string result;
    } cases[] = {
        {"GET / HTTP/1.0\r\n\r\nX: body", false, "GET / HTTP/1.0\r\nX: v\r\n\r\nX: body"},
        {"GET / HTTP/1.0\r\nx: old\r\n\r\n", false, "GET / HTTP/1.0\r\nx: old\r\n\r\n"},
        {"GET / HTTP/1.0\r\nx: old\r\n\r\n", true, "GET / HTTP/1.0\r\nX: v\r\n\r\n"},
        {"GET / HTTP/1.0\r\nX: \r\n\r\n", false, "GET / HTTP/1.0\r\nX: v\r\n\r\n"},
        {"GET / HTTP/1.0\n\nbody", true, "GET / HTTP/1.0\nX: v\r\n\nbody"},
    };
    for (const auto& c : cases) {
        std::string message = c.message;
        tmisc::putheader(message, "X: ", c.overwrite, "v");
        EXPECT_EQ(message, c.result) << c.message;
    }
}

TEST(tmisc, RedirectStatuses) {
    for (int status : {300, 301, 302, 303, 307})
        EXPECT_TRUE(tmisc::isredirectstatus(status)) << status;
    for (int status : {200, 304, 305, 306, 308, 0, -301})
        EXPECT_FALSE(tmisc::isredirectstatus(status)) << status;
}

} // namespace
} // namespace tolvex
