// The log statistics report: access-log lines as the server writes them, the counting rules,
// the report page against a golden text, and hostile logs that must stay inert text.
#include "pageviewer/logstats/logstats.h"

#include "pageviewer/markup/itemtable.h"
#include "tests/pageviewer/viewerfixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace tolvex::testing {
namespace {

// Binary mode keeps the line ends as stored, which the byte-for-byte comparison with the golden
// text needs. A file that can't be opened gives an empty string, so callers must check for that
// where it matters.
std::string readsource(const std::string& path) {
    std::ifstream in(std::string(TOLVEX_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An access line in the server's format with the given request, status, bytes and referrer.
std::string logline(const std::string& client, const std::string& request, const std::string& status,
                    const std::string& bytes, const std::string& referrer = "-") {
    // The date is fixed because the date range tests expect exactly this one. The line ends in CR
    // LF, so several can simply be joined into a log.
    return client + " - - [01/Feb/2012:14:03:07 +0100] \"" + request + "\" " + status + " " + bytes + " \"" + referrer +
           "\" \"curl/7.88\" \"transaction-time: 1 ms\"\r\n";
}

std::string repeated(const std::string& line, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += line;
    return out;
}

// Each row gives a line, whether it counts as read, and every output. The outputs are checked for
// refused lines too: the line cut before its bytes is not read, yet its status 200 and target /e
// are still delivered.
TEST(LogLine, FieldsAreReadAsTheServerWritesThem) {
    struct row {
        const char* why;
        std::string line;
        bool read;
        const char *client, *referrer;
        int64_t bytes;
        int32_t status;
        const char *target, *method;
    };
    // Bytes come back in ten-thousandths, so 5000 in the log is 50000000 here. A target is cut at
    // the first "?" or "#", whichever comes first: "/y#z?q" gives "/y". A request of "-" gets
    // status 900 and 0 bytes whatever the line says. Oversized bytes clamp one whole unit below
    // the largest that fits, to 922337203685476 times 10000.
    const row rows[] = {
        {"a served request", logline("10.0.0.1", "GET /a/b.zip HTTP/1.1", "200", "5000", "http://h/p.html"), true,
         "10.0.0.1", "http://h/p.html", 50000000, 200, "/a/b.zip", "GET"},
        {"query and anchor are cut", logline("::1", "GET /x.html?a=1#b HTTP/1.0", "206", "7"), true, "::1", "-", 70000,
         206, "/x.html", "GET"},
        {"anchor alone is cut", logline("h", "GET /y#z?q HTTP/1.0", "200", "1"), true, "h", "-", 10000, 200, "/y",
         "GET"},
        {"a HEAD request's bytes \"-\" count 0", logline("h", "HEAD / HTTP/1.1", "200", "-"), true, "h", "-", 0, 200,
         "/", "HEAD"},
        {"negative bytes count 0", logline("h", "GET / HTTP/1.1", "200", "-5"), true, "h", "-", 0, 200, "/", "GET"},
        {"request \"-\" is a GET of ?", logline("h", "-", "400", "12", "http://r/"), true, "h", "-", 0, 900, "?",
         "GET"},
        {"a line ending at its bytes is read", "h - - [d] \"GET /e HTTP/1.1\" 304 0", true, "h", "-", 0, 304, "/e",
         "GET"},
        {"a line cut before its bytes is not", "h - - [d] \"GET /e HTTP/1.1\" 200", false, "h", "-", 0, 200, "/e",
         "GET"},
        {"a line without quotes is not", "abc", false, "abc", "-", 0, 0, "", ""},
        {"a referrer with a quote ends at it", logline("h", "GET / HTTP/1.1", "200", "3", "a\"><img src=x>"), true, "h",
         "a", 30000, 200, "/", "GET"},
        {"huge numbers clamp", logline("h", "GET / HTTP/1.1", "99999999999", "99999999999999999999"), true, "h", "-",
         (INT64_MAX / 10000 - 1) * 10000, INT32_MAX, "/", "GET"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.why);
        std::string client, referrer, target, method;
        // Starting from -1 shows that the parser sets both numbers itself, since even the line
        // without quotes must give 0 for them.
        int64_t bytes = -1;
        int32_t status = -1;
        std::string line = r.line;
        // The parser is given a line without its line end, so the CR LF that logline adds is taken
        // off first.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        EXPECT_EQ(parselogline(line, client, referrer, bytes, status, target, method), r.read);
        EXPECT_EQ(client, r.client);
        EXPECT_EQ(referrer, r.referrer);
        EXPECT_EQ(bytes, r.bytes);
        EXPECT_EQ(status, r.status);
        EXPECT_EQ(target, r.target);
        EXPECT_EQ(method, r.method);
    }
}

// The date lies between the first "]" and the nearest "[" before it, so "h [a [01/Feb/2012:1:2]
// x]" gives the inner one. Slashes become dashes and the first colon becomes a comma and a space,
// while later colons stay. Empty brackets still count as a date, an empty one.
TEST(LogLine, DatesAreTakenFromTheBracketsBeforeTheFirstClosingOne) {
    const std::pair<const char*, const char*> rows[] = {
        {"h - - [01/Feb/2012:14:03:07 +0100] \"GET /\"", "01-Feb-2012, 14:03:07 +0100"},
        {"h [a [01/Feb/2012:1:2] x]", "01-Feb-2012, 1:2"},
        {"h []", ""},
        {"no colon [a/b]", "a-b"},
    };
    for (const auto& [line, date] : rows) {
        SCOPED_TRACE(line);
        // The old content "x" must be replaced on success and cleared on failure, so a caller
        // never keeps the date of an earlier line.
        std::string out = "x";
        EXPECT_TRUE(logdatetext(line, out));
        EXPECT_EQ(out, date);
    }
    // These fail for three reasons: no brackets at all, a closing bracket that comes before any
    // opening one, and an opening one that is never closed.
    for (const char* line : {"h - - no date", "h ] [x]", "h [x"}) {
        SCOPED_TRACE(line);
        std::string out = "x";
        EXPECT_FALSE(logdatetext(line, out));
        EXPECT_EQ(out, "");
    }
}

class LogStats : public viewertest {
protected:
    void SetUp() override {
        viewertest::SetUp();
        // The report builds its links from this address: the log's own link and the seven section
        // links that the hostile log test expects.
        viewer->currentaddressvalue = "c/logs/access.log";
    }
    // The report's markup, with the time it took written as "#".
    std::string report(const std::string& log) {
        std::string out;
        // An answer of "(none)" can't be mistaken for report markup, so a test can tell a refused
        // log from an empty result.
        if (!viewer->logstatsreport(log, out)) return "(none)";
        return withouttime(out);
    }
    // The time differs from run to run, so whatever stands between the label and the next rule is
    // replaced by "#". Text without the label comes back unchanged. The golden file must therefore
    // hold "#" in that place as well.
    static std::string withouttime(std::string text) {
        const std::string label = "Compilation Time<tabto width=30%>";
        const size_t at = text.find(label);
        if (at != std::string::npos) {
            const size_t end = text.find("<hr>", at);
            text.replace(at + label.size(), end - at - label.size(), "#");
        }
        return text;
    }
    // The row of a section whose first cell is the text.
    static std::string rowof(const std::string& report, const std::string& section, const std::string& first) {
        // The search starts at the section's anchor, because the same text can be the first cell
        // of a row in an earlier section.
        const size_t start = report.find("<a name=\"" + section + "\"></a>");
        if (start == std::string::npos) return "(no section)";
        // The line break before and the tab stop after make the text match a whole first cell, not
        // a part of one. The 2 added and taken off below drop that line break from the result.
        const size_t at = report.find("\r\n" + first + "<tabto", start);
        if (at == std::string::npos) return "(no row)";
        return report.substr(at + 2, report.find("<hr>", at) - at - 2);
    }
};

TEST_F(LogStats, ReportPageMatchesTheGoldenText) {
    std::string text = readsource("tests/pageviewer/data/logs/access.log");
    // An unreadable log would come back empty and give an empty page, so it is ruled out before
    // the comparison.
    ASSERT_FALSE(text.empty());
    // The text is replaced in place: the log goes in and the report page comes out.
    viewer->logstatspage(text);
    EXPECT_EQ(withouttime(text), readsource("tests/pageviewer/data/golden/lstats.html"));
}

// The cells after the name are complete downloads, partial ones, other requests, the file's size
// and all bytes sent. The size is the largest full transfer seen, and a transfer within 100 bytes
// of it is complete too: three of 5000 and one of 4950 give 4 complete and 19,950 bytes. In "1
// (3)" the number in brackets is the estimate, one complete download plus two for the 160 partial
// requests of 10 bytes each.
TEST_F(LogStats, FilesCountFullPartialAndOtherDownloads) {
    struct row {
        const char* why;
        std::string log;
        const char* file; // the expected row of the file
    };
    const auto get = [](const std::string& target, const std::string& status, const std::string& bytes) {
        return logline("h", "GET " + target + " HTTP/1.1", status, bytes);
    };
    const row rows[] = {
        {"three complete and one within 100 bytes",
         repeated(get("/f.bin", "200", "5000"), 3) + get("/f.bin", "200", "4950"),
         "/f.bin<tabto width=40%>4<tabto width=50%>0<tabto width=60%>0<tabto width=70%>5,000<tabto "
         "width=82%>19,950"},
        {"a smaller first transfer becomes another request", get("/f.bin", "200", "500") + get("/f.bin", "200", "5000"),
         "/f.bin<tabto width=40%>1<tabto width=50%>0<tabto width=60%>1<tabto width=70%>5,000<tabto width=82%>5,500"},
        {"a later smaller transfer counts nowhere", get("/f.bin", "200", "5000") + get("/f.bin", "200", "10"),
         "/f.bin<tabto width=40%>1<tabto width=50%>0<tabto width=60%>0<tabto width=70%>5,000<tabto width=82%>5,010"},
        {"160 partial requests add two to the estimate",
         get("/f.bin", "200", "100") + repeated(get("/f.bin", "206", "10"), 160),
         "/f.bin<tabto width=40%>1 (3)<tabto width=50%>160<tabto width=60%>0<tabto width=70%>100<tabto "
         "width=82%>1,700"},
        {"a HEAD request and an error are other requests",
         logline("h", "HEAD /f.bin HTTP/1.1", "200", "-") + get("/f.bin", "404", "300"),
         "/f.bin<tabto width=40%>0<tabto width=50%>0<tabto width=60%>2<tabto width=70%>0<tabto width=82%>300"},
        {"a long target is shortened", get("/" + std::string(30, 'a') + std::string(30, 'b') + ".bin", "200", "1"),
         "/aaaaaaaaaaaaaaaaaaa...bbbbbbbbbbbbbbbb.bin<tabto width=40%>1<tabto width=50%>0<tabto width=60%>0<tabto "
         "width=70%>1<tabto width=82%>1"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.why);
        const std::string out = report(r.log);
        // The name is cut from the expected row up to its first "<", so a row must start with the
        // name exactly as the report shows it, shortened where that applies.
        const std::string first = std::string(r.file).substr(0, std::string(r.file).find('<'));
        EXPECT_EQ(rowof(out, "5", first), r.file);
    }
}

TEST_F(LogStats, VisitorsAndReferrersListTheTopThousandAndHugeSumsSaturate) {
    std::string log;
    for (int i = 0; i < 1001; ++i)
        log += logline("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256), "GET / HTTP/1.1", "200", "1",
                       "http://r/" + std::to_string(i));
    // Two clamped amounts and a third close to the limit would overflow 64 bits when added. The
    // sum must stop at INT64_MAX, which divided by 10000 shows as 922,337,203,685,477.
    log += repeated(logline("10.9.9.9", "GET /big HTTP/1.1", "200", "99999999999999999999"), 2) +
           logline("10.9.9.9", "GET /big HTTP/1.1", "200", "922337203685470");
    const std::string out = report(log);
    EXPECT_NE(out.find("Unique Visitors<tabto width=30%>1,002<hr>"), std::string::npos);
    EXPECT_NE(out.find("Hits<tabto width=30%>1,004<hr>"), std::string::npos);
    const auto rowsin = [&](const std::string& from, const std::string& to) {
        const size_t a = out.find(from), b = out.find(to);
        int n = 0;
        // Each row ends in one rule, so rules are counted from the section's start to the next
        // mark. The loop also ends when no more are found, since npos is not below the end
        // position.
        for (size_t at = out.find("<hr>", a); at < b; at = out.find("<hr>", at + 1))
            ++n;
        return n - 1; // less the title row
    };
    EXPECT_EQ(rowsin("<a name=\"6\">", "<a name=\"7\">"), 1000);
    // Section 7 is the last one, so the end of the body closes it instead of another anchor.
    EXPECT_EQ(rowsin("<a name=\"7\">", "</body>"), 1000);
    // The heaviest visitor first; its sum stops at the largest value instead of wrapping.
    EXPECT_NE(out.find("<b>IP / Address</b><hr>\r\n3<tabto width=30%>922,337,203,685,477<tabto width=50%>10.9.9.9<hr>"),
              std::string::npos);
    EXPECT_EQ(out.find("10.0.3.232<hr>"), std::string::npos); // the 1,001st visitor with one hit
}

TEST_F(LogStats, HostileLinesStayInertText) {
    // Each line puts markup or a command address into another field: client, target, status or
    // referrer. The report has to carry all of them without their becoming items of the page.
    const std::string log = logline("<img src=x>", "GET [raw]<b>x</b> HTTP/1.1", "200", "1", "a\"><img src=x>") +
                            logline("h", "[raw]<a href=http://*/uc.remove>", "200", "1", "http://*/uc.remove") +
                            logline("h", "GET /a HTTP/1.1", "200", "1", "http://host/a\"b") +
                            logline("h", "GET /b HTTP/1.1", "200", "1", "[raw]<img src=http://*/uc.remove>") +
                            logline("h", "GET /c HTTP/1.1", "[raw]<img src=y>", "1", "C:\\Windows\\x.exe") +
                            logline("h", "GET /d HTTP/1.1", "200", "1", "http://host/a b\x01<>");
    // With this set, parsing turns the log into its report first, so the items checked below are
    // those of the report page.
    viewer->logstats = true;
    parse(log);
    std::set<std::string> links, images;
    std::string words;
    for (size_t i = 0; i < viewer->items.count(); ++i) {
        const uint8_t kind = viewer->items.itemkind[i];
        if (!viewer->items.itemlink.at(i).empty()) links.insert(viewer->items.itemlink.at(i));
        if (kind == itemimagekind) images.insert(viewer->items.itemsrc.at(i));
        if (kind == itemword) words += viewer->items.itemtext.at(i) + " ";
        // Only these kinds may appear. Markup from the log that produced an item of another kind
        // would fail here and print its number.
        EXPECT_TRUE(kind == itemword || kind == itemimagekind || kind == itemrule || kind == itemlinebreak ||
                    kind == itemblockbreak || kind == itemtabstop || kind == itemanchor || kind == itemnone ||
                    kind == itemwrapoff)
            << int(kind);
    }
    // Addresses in their normal form: only the report's own links and the web referrers. A quote
    // ends the referrer field, so "http://host/a\"b" reads as "http://host/a".
    EXPECT_EQ(images, (std::set<std::string>{"*/stats32.tep"}));
    // The first link opens the log itself. In the last one the space, the control byte and the
    // angle brackets are percent-encoded: " " becomes %20, "\x01" becomes %01 and "<>" becomes
    // %3C%3E. The command address used as a referrer is missing on purpose: it may show as words
    // but not as a link.
    std::set<std::string> expected{"*/uc.lview?c:\\logs\\access.log", "*/uc.view?http://host/a",
                                   "*/uc.view?http://host/a%20b%01%3C%3E"};
    for (int i = 1; i <= 7; ++i)
        expected.insert("c/logs/access.log#" + std::to_string(i));
    // Whole sets are compared, so one extra link fails the test just as a missing one does.
    EXPECT_EQ(links, expected);
    // The markup of the log shows as words.
    for (const char* text : {"[raw]<b>x</b>", "<img", "[raw]<img", "C:\\Windows\\x.exe", "http://*/uc.remove"}) {
        SCOPED_TRACE(text);
        EXPECT_NE(words.find(text), std::string::npos);
    }
}

TEST_F(LogStats, OnlyReadLinesCountAndTheLastLineGivesTheLastDate) {
    // One line is read among comment lines, an empty line and a blank one. The dates in the
    // comment lines must not start the range, but the unfinished last line still gives the closing
    // date without counting as a hit.
    const std::string log = "#[01/Jan/2000:00:00:00 +0000]\r\n" + logline("h", "GET / HTTP/1.1", "200", "1") +
                            "\r\n// [02/Jan/2000:00:00:00 +0000]\r\n \r\nx [03/Mar/2012:10:00:00 -0100] \"GET /\r\n";
    const std::string out = report(log);
    EXPECT_NE(out.find("Hits<tabto width=30%>1<hr>"), std::string::npos);
    EXPECT_NE(out.find("Date Range<tabto width=30%>01-Feb-2012, 14:03:07 +0100 ... 03-Mar-2012, 10:00:00 -0100<hr>"),
              std::string::npos);
    // Without any date both ends of the range are shown as "-".
    EXPECT_NE(report("h no date\r\n").find("Date Range<tabto width=30%>- ... -<hr>"), std::string::npos);
    // When the last line has no date, the latest one found before it closes the range.
    EXPECT_NE(report(logline("h", "GET / HTTP/1.1", "200", "1") + "h \"GET /x\r\n")
                  .find("Date Range<tabto width=30%>01-Feb-2012, 14:03:07 +0100 ... 01-Feb-2012, 14:03:07 +0100<hr>"),
              std::string::npos);
}

// The page shown counts the bytes of the log itself.
TEST_F(LogStats, TheShownReportGivesTheLogsOwnSize) {
    const std::string log = logline("h", "GET /a HTTP/1.1", "200", "1") + logline("h", "GET /b HTTP/1.1", "200", "1");
    viewer->logstats = true;
    // The source holds the log and the rebuild turns it into the report. The size shown must be
    // that of the log, not of the longer markup made from it.
    viewer->source = log;
    viewer->rebuild(true, true);
    std::string words;
    for (size_t i = 0; i < viewer->items.count(); ++i)
        if (viewer->items.itemkind[i] == itemword) words += viewer->items.itemtext.at(i) + " ";
    // The space between two words is a word item of its own and the loop adds a space after each
    // item, so "Log Size" comes out with three spaces.
    EXPECT_NE(words.find("Log   Size " + std::to_string(log.size()) + " "), std::string::npos) << words;
}

TEST_F(LogStats, AnEmptyLogGivesNoReport) {
    std::string text;
    // Here the text stays empty instead of becoming a page without rows, and the report function
    // returns false.
    viewer->logstatspage(text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(report(""), "(none)");
}

// No time is measured. Work that grew with the square of the input would show as a run that hardly
// ends, while the checks make sure that such input is still counted correctly.
TEST_F(LogStats, HugeLogsStayLinear) {
    // One 10 MB line whose referrer is the whole rest, and 1,000,000 one-byte lines.
    const std::string huge = logline("h", "GET /" + std::string(10 << 20, 't') + " HTTP/1.1", "200", "1",
                                     "http://h/" + std::string(10 << 20, 'r'));
    std::string out = report(huge);
    EXPECT_NE(out.find("Unique Referrers<tabto width=30%>1<hr>"), std::string::npos);
    EXPECT_NE(out.find("/ttttttttttttttttttt...tttttttttttttttttttt<tabto"), std::string::npos);
    // A line holding only "x" has no quoted request, so a million of them must still give 0 hits.
    out = report(repeated("x\n", 1000000));
    EXPECT_NE(out.find("Hits<tabto width=30%>0<hr>"), std::string::npos);
}

} // namespace
} // namespace tolvex::testing
