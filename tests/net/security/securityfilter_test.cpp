/*
 * Checks how filter text becomes rules and how those rules then allow or refuse a request. A
 * filter is given its mode, then parse replaces its rules and their normal text, and only then do
 * decide and check give answers. In these tests mode 1 refuses what a rule matches, mode 2 refuses
 * what no rule matches, and mode 0 refuses nothing. decide takes the addresses, agent, referrer
 * and path ready made, while check takes them from raw request text. The last tests cover loading
 * from settings slots and the separate normal form of counted snippet lines.
 */
#include <gtest/gtest.h>

#include "core/general/textcodecs.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "core/timers/timerservice.h"
#include "net/security/securityfilter.h"
#include "tests/support/processstate.h"
#include "tests/support/services.h"

namespace tolvex {
namespace {

// The result is in the form that decide and the find methods take; it has to go through
// addressnumber before two addresses can be compared by order.
uint32_t ip(const std::string& text) {
    return texttoip(text);
}

// Each line in headers must bring its own CR LF, because the blank line that ends the header block
// is added directly after them.
std::string request(const std::string& target, const std::string& headers = "") {
    return "GET " + target + " HTTP/1.0\r\nHost: x\r\n" + headers + "\r\n";
}

TEST(tsecurityfilter, RuleLinesGetTheirNormalForm) {
    struct row {
        std::string line, normal;
    } rows[] = {
        {"10.0.0.1-10.50.50.50=*.mp3;*.exe;*.zip;", "i:10.0.0.1-10.50.50.50=*.mp3;*.exe;*.zip;"},
        {"10.50.50.50-10.0.0.1", "i:10.0.0.1-10.50.50.50=*"},
        {"i:10.0.0.300", "i:10.0.0.255=*"},
        {"I:localhost=*.exe", "i:127.0.0.1=*.exe"},
        {"1.2.3.4=", "i:1.2.3.4=*"},
        {"i:abc", ""},
        {"x:abc", ""},
        {"192.168.1.1-", ""},
        {" //x", "u://x=*"},
        {"// kept  as\twritten ", "// kept  as\twritten "},
        {"*Googlebot*", "u:*Googlebot*=*"},
        {"U: Some Bot\t= *.exe ; *.zip", "u:SomeBot=*.exe;*.zip"},
        {"R:*example.org*=/docs/*", "r:*example.org*=/docs/*"},
        {"u:\xA0robot\xA0", "u:robot=*"},
        {" \t\xA0 ", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.line);
        tsecurityfilter filter;
        filter.parse(r.line);
        // A dropped line leaves no empty line behind, whereas a kept one ends in CR LF even when
        // the input did not.
        EXPECT_EQ(filter.normaltext, r.normal.empty() ? "" : r.normal + "\r\n");
        // What a parse writes reads back the same.
        std::string again;
        // Normal text goes back into the settings, so a second pass must change nothing; otherwise
        // the stored rules would drift with each save.
        securityfiltertext(filter.normaltext, again);
        EXPECT_EQ(again, filter.normaltext);
    }
}

TEST(tsecurityfilter, ParseKeepsTheRulesOfEachKindInLineOrder) {
    tsecurityfilter filter;
    filter.mode = 2;
    // The input mixes CR LF with a bare LF and holds an empty line: both endings split lines, and
    // the empty line is left out of the normal text.
    filter.parse("// head\r\nr:*a*=/x/*\r\n10.0.0.2\r\nbot1\r\n\r\ni:10.0.0.9-10.0.0.1=*.gif\nu:bot2=*.txt\r\n");
    EXPECT_EQ(filter.normaltext,
              "// head\r\nr:*a*=/x/*\r\ni:10.0.0.2=*\r\nu:bot1=*\r\ni:10.0.0.1-10.0.0.9=*.gif\r\nu:bot2=*.txt\r\n");
    // The comment stays in the normal text but is not counted: one referrer, two address and two
    // agent rules make 5.
    EXPECT_EQ(filter.rulecount, 5);
    ASSERT_EQ(filter.rangestarts->count(), 2);
    EXPECT_EQ(filter.rangestarts->item(1), tsecurityfilter::addressnumber(ip("10.0.0.1")));
    EXPECT_EQ(filter.rangeends->item(1), tsecurityfilter::addressnumber(ip("10.0.0.9")));
    EXPECT_EQ(filter.addressmasks->item(1), "*.gif");
    EXPECT_EQ(filter.agentpatterns->item(1), "bot2");
    EXPECT_EQ(filter.referrermasks->item(0), "/x/*");
    EXPECT_EQ(filter.findaddress(ip("10.0.0.5")), 1);
    EXPECT_EQ(filter.findaddress(ip("10.0.0.10")), -1);
    // Parsing again replaces the rules instead of adding to them, and leaves the mode as it was
    // set.
    filter.parse("");
    EXPECT_EQ(filter.rulecount, 0);
    EXPECT_EQ(filter.normaltext, "");
    EXPECT_EQ(filter.mode, 2);
}

TEST(tsecurityfilter, AddressNumbersFollowTheNaturalOrder) {
    EXPECT_EQ(tsecurityfilter::addressnumber(ip("1.2.3.4")), (1LL * 16777216 + 2 * 65536 + 3 * 256 + 4) * 10000);
    EXPECT_EQ(tsecurityfilter::addressnumber(ip("255.255.255.255")), 4294967295LL * 10000);
    EXPECT_LT(tsecurityfilter::addressnumber(ip("9.255.255.255")), tsecurityfilter::addressnumber(ip("10.0.0.0")));
    uint32_t first = 0, last = 0;
    int64_t a = 0, b = 0;
    // A reversed range swaps the addresses and their numbers together, so first belongs to a and
    // last to b whatever order was typed.
    EXPECT_TRUE(tsecurityfilter::parserange("10.0.1.0-10.0.0.255", first, last, a, b));
    EXPECT_EQ(iptotext(first), "10.0.0.255");
    EXPECT_EQ(iptotext(last), "10.0.1.0");
    EXPECT_LT(a, b);
    EXPECT_FALSE(tsecurityfilter::parserange("10.0.0", first, last, a, b));
    EXPECT_FALSE(tsecurityfilter::parserange("10.0.0.1-x", first, last, a, b));
    EXPECT_TRUE(tsecurityfilter::isaddresstext("10.0.0.1-10.0.0.2"));
    EXPECT_FALSE(tsecurityfilter::isaddresstext(""));
    EXPECT_FALSE(tsecurityfilter::isaddresstext("10.0.0.1a"));
}

// With a rule count of 0 the mode is not applied. Without this exception mode 2 would refuse
// everybody as soon as the list held nothing but comments.
TEST(tsecurityfilter, AFilterWithoutRulesAllowsInEveryMode) {
    for (uint8_t mode : {0, 1, 2}) {
        tsecurityfilter filter;
        filter.mode = mode;
        filter.parse("// only a comment\r\n");
        EXPECT_TRUE(filter.decide(ip("10.0.0.1"), 0, "", "", "/x.exe")) << int(mode);
        EXPECT_TRUE(filter.check(ip("10.0.0.1"), request("/x.exe"))) << int(mode);
    }
    tsecurityfilter off;
    // This rule matches any agent and any path, and still a filter whose mode was never set must
    // let the request through.
    off.parse("*=*");
    EXPECT_TRUE(off.decide(ip("10.0.0.1"), 0, "a", "b", "/x"));
}

// One call of decide with its expected answer. An empty proxy means that the request has no proxy
// address.
struct decision {
    std::string client, proxy, agent, referrer, path;
    bool allowed;
};

void expectdecisions(tsecurityfilter& filter, const std::vector<decision>& rows) {
    for (const decision& d : rows) {
        SCOPED_TRACE(d.client + " " + d.proxy + " " + d.agent + " " + d.referrer + " " + d.path);
        // An empty proxy is passed as 0 directly, so the result does not depend on what texttoip
        // makes of an empty text.
        EXPECT_EQ(filter.decide(ip(d.client), d.proxy.empty() ? 0 : ip(d.proxy), d.agent, d.referrer, d.path),
                  d.allowed);
    }
}

// The path is matched without regard to case, so /song.MP3 falls under *.mp3. A kind whose rule
// does not refuse leaves the others to be tried: Browser finds the rule u:*=*.never, which does
// not fit /docs/a.html, and the referrer rule then refuses that path.
TEST(tsecurityfilter, DisallowModeRefusesWhatARuleMatches) {
    tsecurityfilter filter;
    filter.mode = 1;
    // The order of these lines matters. The single address comes before the range that contains
    // it, and *robot* before the catch-all agent; swapping either pair would change the expected
    // answers below.
    filter.parse("i:192.168.1.5=*.exe\r\n"
                 "i:192.168.1.0-192.168.1.255=*\r\n"
                 "i:10.0.0.1-10.50.50.50=*.mp3;*.zip\r\n"
                 "u:*robot*=*.xml\r\n"
                 "u:*=*.never\r\n"
                 "r:*bad.example*=/docs/*\r\n"
                 "i:172.16.0.1=/index.html\r\n");
    expectdecisions(filter, {
                                {"192.168.1.5", "", "", "", "/a.exe", false},
                                // Only the first rule holding the address counts.
                                {"192.168.1.5", "", "", "", "/a.zip", true},
                                {"192.168.1.6", "", "", "", "/a.zip", false},
                                {"10.20.0.1", "", "", "", "/song.MP3", false},
                                {"10.20.0.1", "", "", "", "/song.ogg", true},
                                {"10.60.0.1", "", "", "", "/song.mp3", true},
                                // The forwarding peer names the real client.
                                {"127.0.0.1", "10.20.0.1", "", "", "/song.mp3", false},
                                {"127.0.0.1", "10.60.0.1", "", "", "/song.mp3", true},
                                {"8.8.8.8", "", "A Robot/1.0", "", "/map.xml", false},
                                // The first agent rule found is the only one tried.
                                {"8.8.8.8", "", "A Robot/1.0", "", "/x.never", true},
                                {"8.8.8.8", "", "Browser", "", "/x.never", false},
                                {"8.8.8.8", "", "Browser", "http://bad.example/", "/docs/a.html", false},
                                {"8.8.8.8", "", "Browser", "http://good.example/", "/docs/a.html", true},
                                // "/" and a folder are tested as their index page.
                                {"172.16.0.1", "", "", "", "/", false},
                                {"172.16.0.1", "", "", "", "", false},
                                {"172.16.0.1", "", "", "", "/a/", true},
                            });
}

TEST(tsecurityfilter, AllowModeRefusesWhatNoRuleMatches) {
    tsecurityfilter filter;
    filter.mode = 2;
    filter.parse("i:192.168.1.0-192.168.1.255=*\r\n"
                 "i:10.0.0.9=/pub/*\r\n"
                 "u:*Googlebot*=*.html\r\n"
                 "r:*friend.example*=/docs/*\r\n");
    expectdecisions(filter, {
                                {"192.168.1.7", "", "", "", "/any/thing.exe", true},
                                {"192.168.1.7", "10.0.0.9", "", "", "/any/thing.exe", false},
                                {"192.168.1.7", "10.0.0.9", "", "", "/pub/a.txt", true},
                                {"192.168.1.7", "10.0.0.8", "", "", "/pub/a.txt", false},
                                // A client address rule that matches decides alone.
                                {"192.168.1.7", "10.0.0.8", "Googlebot", "", "/a.html", false},
                                {"10.0.0.9", "", "", "", "/priv/a.txt", false},
                                {"8.8.8.8", "", "x Googlebot y", "", "/a.html", true},
                                {"8.8.8.8", "", "x Googlebot y", "", "/a.gif", false},
                                {"8.8.8.8", "", "", "http://friend.example/", "/docs/x", true},
                                {"8.8.8.8", "", "", "http://friend.example/", "/other/x", false},
                                {"8.8.8.8", "", "", "", "/a.html", false},
                            });
}

// Asterisks count as wildcards only in the rule. If those in the sent text counted too, "*" would
// match every pattern and an agent could pick the rule that suits it.
TEST(tsecurityfilter, AnAgentCannotBringItsOwnWildcards) {
    tsecurityfilter filter;
    filter.mode = 1;
    filter.parse("u:*robot*=*");
    EXPECT_EQ(filter.findagent("*"), -1);
    EXPECT_EQ(filter.findagent("*o*"), -1);
    EXPECT_EQ(filter.findagent("my robot"), 0);
    EXPECT_TRUE(filter.check(ip("8.8.8.8"), request("/a", "User-Agent: *\r\n")));
    EXPECT_FALSE(filter.check(ip("8.8.8.8"), request("/a", "User-Agent: robot\r\n")));
    // An empty pattern matches only an empty text.
    filter.parse("u:=*.exe");
    EXPECT_EQ(filter.findagent(""), 0);
    // An agent of "*" finds the empty pattern just as an empty agent does, while "x" finds
    // nothing.
    EXPECT_EQ(filter.findagent("*"), 0);
    EXPECT_EQ(filter.findagent("x"), -1);
}

TEST(tsecurityfilter, EscapedAndDecoratedPathsDoNotPassADisallowRule) {
    tsecurityfilter filter;
    filter.mode = 1;
    filter.parse("i:127.0.0.1=*.exe;/private/*");
    const std::string targets[] = {
        "/setup.exe",      "/setup.exe?",         "/setup.exe?x=1", "/setup.%65xe",  "/SETUP.EXE",
        "/a/../setup.exe", "/a/%2e%2e/setup.exe", "/setup.exe#top", "/%2fprivate/x", "/public/..%2fprivate/x",
        "/private%2fx",    "/x/..%5cprivate/x",
    };
    for (const std::string& target : targets)
        EXPECT_FALSE(filter.check(ip("127.0.0.1"), request(target))) << target;
    // These two must pass, which shows that the refusals above come from the masks and not from
    // the address alone.
    EXPECT_TRUE(filter.check(ip("127.0.0.1"), request("/setup.txt?x=1")));
    EXPECT_TRUE(filter.check(ip("127.0.0.1"), request("/public/x")));
}

// Mode 2 is used so that a header which is missed or misread shows up as a refusal.
TEST(tsecurityfilter, CheckReadsTheRequestAndRefusesWhatItCannotRead) {
    tsecurityfilter filter;
    filter.mode = 2;
    filter.parse("r:*friend*=*\r\ni:10.0.0.0-10.255.255.255=*");
    EXPECT_TRUE(filter.check(ip("8.8.8.8"), request("/a", "Referer: http://friend/\r\n")));
    EXPECT_FALSE(filter.check(ip("8.8.8.8"), request("/a", "Referer: http://other/\r\n")));
    // The last line of a name counts, in any case.
    EXPECT_FALSE(filter.check(ip("8.8.8.8"), request("/a", "referer: http://friend/\r\nREFERER: http://x/\r\n")));
    EXPECT_FALSE(filter.check(ip("10.0.0.1"), request("/a", "Proxy-SourceIP: 8.8.8.8\r\n")));
    EXPECT_TRUE(filter.check(ip("10.0.0.1"), request("/a", "Proxy-SourceIP: 10.9.9.9\r\n")));
    // Header lines in a body are not header lines.
    EXPECT_FALSE(filter.check(ip("8.8.8.8"), request("/a") + "Referer: http://friend/\r\n"));
    // This address would be allowed for any path, so the refusal comes from the request line,
    // which has no HTTP version. Empty text is refused in the same way.
    EXPECT_FALSE(filter.check(ip("10.0.0.1"), "GET /a\r\n\r\n"));
    EXPECT_FALSE(filter.check(ip("10.0.0.1"), ""));
}

// The process's services and loop are restored after it: the timer service made here must not
// outlive the test under a later one.
class tsecurityfilterslots : public frameworktest {};

// load is given the slot of the mode and reads the rule text from the slot after it. A mode
// outside 0 to 2 is moved to the nearer end: 7 becomes 2 and -3 becomes 0.
TEST_F(tsecurityfilterslots, LoadTakesTheModeAndTheRuleTextFromTwoSlots) {
    // Both slots are emptied first so that the objects made here are new ones. The test owns them
    // and deletes them at its end in reverse order.
    timersslot = storageslot = nullptr;
    tmt* timers = trootobject::createinslot<tmt>(&timersslot, tmt::ticks::manual);
    tvirtualstorage* store = defaultsettings();
    store->define(700, tvirtualstorage::typeint, "0", "");
    store->define(701, tvirtualstorage::typetext, "", "");
    store->setint(700, 7);
    store->settext(701, "10.0.0.1 = *.exe");
    tsecurityfilter filter;
    filter.load(700);
    // EXPECT lets the test run on to the deletes below; a failing ASSERT would return before them.
    EXPECT_EQ(filter.mode, 2);
    EXPECT_EQ(filter.normaltext, "i:10.0.0.1=*.exe\r\n");
    store->setint(700, -3);
    filter.load(700);
    EXPECT_EQ(filter.mode, 0);
    delete store;
    delete timers;
}

// The text before the first "=" is a count only if it is a number, so "longer=abc" gets 1= in
// front while "12=a=b" stays. A count of 0 is raised to 1. Unlike the security filter, empty lines
// are kept and the last line gets no CR LF of its own.
TEST(filtersnippettext, CountedLinesGetTheirCount) {
    struct row {
        std::string text, normal;
    } rows[] = {
        {"abc", "1=abc"},
        {"0=abc", "1=abc"},
        {"3=abc", "3=abc"},
        {"// note", "// note"},
        {"12=a=b", "12=a=b"},
        {"longer=abc", "1=longer=abc"},
        {"5=", "5="},
        {"a [13,10] b", "1=a [13,10] b"},
        {"abc\r\n\r\n2=x\ny", "1=abc\r\n\r\n2=x\r\n1=y"},
    };
    for (const row& r : rows) {
        std::string normal;
        filtersnippettext(r.text, normal);
        EXPECT_EQ(normal, r.normal) << r.text;
    }
}

} // namespace
} // namespace tolvex
