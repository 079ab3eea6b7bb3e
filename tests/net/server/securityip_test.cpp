/*
 * Drives a per-address limit table on a frozen clock, so counts, refusals and elapsed times come
 * out exact. Requests go in through check, which counts them and says whether they are admitted;
 * replies go in through record, which adds their status and bytes. Since a reply is recorded after
 * its request was admitted, its error or bytes can refuse the next request at the earliest.
 */
#include "net/server/securityip.h"

#include "core/general/textcodecs.h"
#include "net/server/rawlog.h"
#include "serverfixture.h"

#include <sstream>
#include <vector>

namespace tolvex {
namespace {

class tsecurityiptest : public serverfixture {
protected:
    void SetUp() override {
        serverfixture::SetUp();
        freeze();
    }
    tsecurityip limits;
    uint32_t a = texttoip("10.0.0.7"), b = texttoip("10.0.0.8");

    // Byte counts go in multiplied by msfixed, the scale the byte limit is set in too. The refusal
    // count is dropped here; tests that need it call check themselves or read refusals(slot).
    bool admit(uint32_t address, int64_t bytes = 0) {
        int32_t refusals = 0;
        return limits.check(address, tsecurityip::nostatus, refusals, true, true, bytes * msfixed);
    }
};

TEST_F(tsecurityiptest, EachLimitRefusesOnceItIsPassed) {
    struct row {
        const char* name;
        int hits, errors;
        int64_t bytes;
        int requests;      // admitted requests before the one that must fail
        int32_t status;    // recorded after each request
        int64_t replysize; // bytes recorded after each request
    };
    // A limit refuses when the count is above it, not at it. The 101st hit counts itself and
    // exceeds 100. Five errors still admit the sixth request, whose own 404 makes six and stops
    // the seventh. 900 bytes after three replies pass, 1,200 after four do not.
    const std::vector<row> rows = {
        {"hits", 100, 0, 0, 100, 200, 0},
        {"errors", 0, 5, 0, 6, 404, 0},
        {"bytes", 0, 0, 1000, 4, 200, 300},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        tsecurityip fresh;
        fresh.sethitlimit(r.hits);
        fresh.seterrorlimit(r.errors);
        fresh.setbytelimit(r.bytes * msfixed);
        int32_t refusals = 0;
        for (int i = 0; i < r.requests; ++i) {
            ASSERT_TRUE(fresh.check(a, tsecurityip::nostatus, refusals, false, true, 0)) << "request " << i + 1;
            fresh.record(a, r.status, false, false, r.replysize * msfixed);
        }
        EXPECT_FALSE(fresh.check(a, tsecurityip::nostatus, refusals, false, true, 0));
        EXPECT_EQ(refusals, 1);
        EXPECT_FALSE(fresh.check(a, tsecurityip::nostatus, refusals, false, true, 0));
        EXPECT_EQ(refusals, 2);
        // Another address is not touched.
        EXPECT_TRUE(fresh.check(b, tsecurityip::nostatus, refusals, false, true, 0));
        EXPECT_EQ(refusals, 0);
    }
}

// Both edges of the range 200 to 399 are covered, with 199 and 400 just outside. nostatus is no
// error although 0 is one, so the two must not be mixed up.
TEST_F(tsecurityiptest, StatusesThatCountAsErrors) {
    const std::vector<std::pair<int32_t, bool>> cases = {{tsecurityip::nostatus, false},
                                                         {200, false},
                                                         {304, false},
                                                         {399, false},
                                                         {199, true},
                                                         {400, true},
                                                         {403, true},
                                                         {900, true},
                                                         {913, true},
                                                         {0, true}};
    for (const auto& [status, error] : cases) {
        SCOPED_TRACE(status);
        EXPECT_EQ(tsecurityip::iserror(status), error);
    }
}

TEST_F(tsecurityiptest, LimitsOfZeroNeverRefuseAndAddressZeroAlwaysIs) {
    for (int i = 0; i < 1000; ++i) {
        limits.record(a, 500, false, true, 1000000 * msfixed);
        ASSERT_TRUE(admit(a));
    }
    // Address 0 is refused even with no limit set and gets no slot, so it leaves no counts behind.
    EXPECT_FALSE(admit(0));
    EXPECT_EQ(limits.findslot(0, true), -1);
}

TEST_F(tsecurityiptest, AnAddressStartsFromZeroAfterItsWindow) {
    limits.sethitlimit(2);
    EXPECT_TRUE(admit(a));
    EXPECT_TRUE(admit(a));
    EXPECT_FALSE(admit(a));
    skip(86400000 - 1000);
    EXPECT_FALSE(admit(a)) << "still within the day";
    skip(2000);
    // 86,399 seconds were still inside the day; with 2 more the age is 86,401 and the count
    // restarts at this request. The refusals in between did not prolong the window.
    EXPECT_TRUE(admit(a));
    const int slot = limits.findslot(a, false);
    EXPECT_EQ(limits.hits(slot), 1);
    EXPECT_EQ(limits.refusals(slot), 0);
}

TEST_F(tsecurityiptest, AFullTableGivesTheSlotWithFewestHitsToTheNewcomer) {
    limits.setcapacity(3);
    const uint32_t c = texttoip("10.0.0.9"), d = texttoip("10.0.0.10");
    for (int i = 0; i < 3; ++i)
        admit(a);
    admit(b);
    admit(c);
    admit(c);
    admit(d);
    EXPECT_EQ(limits.findslot(b, false), -1) << "b had the fewest hits";
    // b came second and held slot 1. d takes it over with a count of its own: 1, not b's hit
    // carried on to 2.
    EXPECT_EQ(limits.findslot(d, false), 1);
    EXPECT_EQ(limits.hits(1), 1);
    EXPECT_EQ(limits.hits(limits.findslot(a, false)), 3);
}

TEST_F(tsecurityiptest, RefusalsAreLoggedAsBannedLines) {
    fixclock(2012, 2, 1, 14, 3, 7, 60);
    limits.sethitlimit(1);
    admit(a, 2048000);
    limits.record(a, 404, false, false, 0);
    EXPECT_EQ(getrawlog()->pendingbanned(), "");
    admit(a);
    EXPECT_EQ(getrawlog()->pendingbanned(),
              "10.0.0.7 [01/Feb/2012:14:03:07 +0100] 1 errors / 2 hits / 2,048,000 bytes\r\n");
}

TEST_F(tsecurityiptest, ReportPutsRefusedFirstThenMostHitsInTwoHundredRows) {
    limits.sethitlimit(5);
    const uint32_t c = texttoip("192.168.1.2");
    for (int i = 0; i < 2; ++i)
        admit(a);
    for (int i = 0; i < 4; ++i)
        admit(b);
    // The sixth request passes the limit of 5 and is refused, yet its hit and its bytes count: 6
    // times 1,500 gives the 9,000 in the report.
    for (int i = 0; i < 6; ++i)
        admit(c, 1500);
    limits.record(a, 404, false, false, 0);
    skip(61000);
    std::string text;
    limits.reporttable(true, "", text, "");
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // One heading line and 200 rows, although three addresses are in use. getline takes the
    // newline, so an unused row is left as a lone carriage return.
    ASSERT_EQ(lines.size(), 201u);
    EXPECT_EQ(lines[0], "IP\tErrors/Hits\tBandwidth\tTime\tState\t\r");
    EXPECT_EQ(lines[1], "192.168.1.2\t0/6\t9,000\t01m 01s 000ms\tBanned\r");
    EXPECT_EQ(lines[2], "10.0.0.8\t0/4\t0\t01m 01s 000ms\tAllowed\r");
    EXPECT_EQ(lines[3], "10.0.0.7\t1/2\t0\t01m 01s 000ms\tAllowed\r");
    for (size_t i = 4; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], "\r") << i;
}

} // namespace
} // namespace tolvex
