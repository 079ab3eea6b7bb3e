/*
 * Feeds header texts to tnetsession::formboundary and checks the multipart boundary it hands back.
 * A row's expected boundary also sets its expected return value: an empty one means the call must
 * return false.
 */
#include "net/services/netservices.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

TEST(tnetsession, TakesTheTokenAfterTheMultipartType) {
    // A blank ends the token, so "zz next" gives "zz", and the end of the text ends it too, as for
    // "q".
    struct {
        std::string header, boundary;
    } cases[] = {
        {"POST /up HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=----abc\r\n\r\n", "----abc"},
        {"content-type: MULTIPART/FORM-DATA;\tboundary=zz next\r\n", "zz"},
        {"Content-Type: multipart/form-data; boundary=q", "q"},
        {"Content-Type: application/x-www-form-urlencoded\r\n", ""},
        {"Content-Type: multipart/form-data\r\n", ""},
        {"Content-Type: multipart/form-data; boundary=\r\n", ""},
        {"X-Content-Type: multipart/form-data; boundary=no\r\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The stale value shows that a failing call empties the output.
        std::string boundary = "old";
        EXPECT_EQ(tnetsession::formboundary(c.header, boundary), !c.boundary.empty()) << c.header;
        EXPECT_EQ(boundary, c.boundary) << c.header;
    }
}

} // namespace
} // namespace tolvex
