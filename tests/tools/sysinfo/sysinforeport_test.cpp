// The realtime report from one fixed snapshot: the seven pages against golden texts, the memory
// rows through equal, rise, fall and new peak, the table converter's stops and rows, the page
// number read from the stored text, and hostile outside values through the real status viewer.
#include "tools/sysinfo/sysinforeport.h"

#include "core/diag/frameworkstatistics.h"
#include "core/native/systemhelpers.h"
#include "core/timers/tickclock.h"
#include "pageviewer/help/helpviewers.h"
#include "pageviewer/markup/itemtable.h"
#include "tests/toolkit/factory/pagefixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace tolvex {
namespace {

// Checks the report from the outside in: whole pages against stored texts, then the helpers that
// make page numbers, escaped values, tables and memory rows, and at last the finished markup as a
// viewer parses it. Most tests start from the same fixed snapshot and pass it to buildreportpage
// with a fresh set of memory histories, because a memory row depends on the readings before it.
// The final test goes the other way and fills a snapshot from replaced global sources, which it
// has to put back. Times are written as milliseconds multiplied by this unit.
constexpr int64_t ms = msfixed;
constexpr uint64_t gib = uint64_t(1) << 30;

// Golden texts live beside this file; TOLVEX_UPDATE_GOLDENS=1 writes them afresh.
std::string goldenpath(int page) {
    // The last part of the data path is replaced: /src/tests/data gives
    // /src/tests/tools/sysinfo/golden/page3.txt for page 3.
    const std::string data = TOLVEX_TEST_DATA;
    return data.substr(0, data.rfind('/')) + "/tools/sysinfo/golden/page" + std::to_string(page) + ".txt";
}

std::string readfile(const std::string& path) {
    // A missing file reads as empty text, so an absent golden shows up as a mismatch with the
    // whole page in the message.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every value the report reads, fixed.
treportsnapshot fixedsnapshot() {
    treportsnapshot s;
    s.name = "Tolvex";
    s.activeprogram = "Tolvex v3.00.24100";
    s.commandline = "C:\\home\\user\\a&b.txt";
    s.category = "Accessories";
    s.mode = "Normal";
    s.modestate = "N";
    s.maywritesettings = true;
    s.mediumwritable = true;
    s.filename = "C:\\opt\\tolvex\\tolvex";
    s.filesize = 12345678;
    s.instanceid = "4242";
    s.basefolder = "C:\\home\\user\\.local\\share\\";
    s.rootfolder = "C:\\home\\user\\.local\\share\\Orvel Vavuzeruvuz\\";
    s.tempfolder = "C:\\run\\user\\1000\\";
    s.commontempfolder = "C:\\tmp\\";
    s.publisher = "Orvel Vavuzeruvuz";
    s.mainwidth = 580;
    s.mainheight = 640;
    s.screenwidth = 1280;
    s.screenheight = 1024;
    // Each line is a name, a tab and a text. The middle line has no tab, so the report also meets
    // a line it cannot split.
    s.statistics.componentlist = "Sockets\tnon-blocking, one loop\r\nno tab here\r\nImages\tGIF, JPEG, PNG";
    s.statistics.busysample = 3;
    s.statistics.busypercentage = 2;
    s.statistics.workerthreads = 4;
    s.statistics.timercount = 12;
    s.statistics.timerdue = 9;
    // Entries 1 and 2 are left unset between the used ones, and so is memory entry 0 below, so the
    // report meets gaps in these lists.
    s.statistics.objectkinds[0] = {"timers", 12};
    s.statistics.objectkinds[3] = {"sockets", 5};
    s.statistics.memory[1] = {"page buffers", 65536};
    tframeworkcounters& c = s.statistics.counters;
    c.virtualthreads = 2;
    c.virtualthreads2 = 3;
    c.virtualinstructions = 1234567;
    c.virtualimages = 7 * 10000;
    c.virtualanimations = 2 * 10000;
    c.virtualclicks = 31;
    c.virtualkeys = 47;
    c.fileremaps = 1;
    c.nativecontrolsinuse = 1;
    c.nativecontrolscreated = 3;
    c.nativecontrolsdestroyed = 2;
    c.controlsinuse = 150;
    c.controlscreated = 1200;
    c.controlsdestroyed = 1050;
    c.privateaddress = 0x1401A8C0; // 192.168.1.20
    c.privateonline = true;
    // Addresses hold their first part in the lowest byte: 7F, 00, 00, 01 read upwards give
    // 127.0.0.1.
    c.anyaddress = 0x0100007F;
    c.anyonline = true;
    c.lookups = 8;
    c.requestsout = 3;
    c.requestsin = 1500;
    c.bandwidthout = 2048;
    c.bandwidthin = 1048576;
    s.boottime = "Friday, 18 December 2026 04:00:00";
    // 3,723,004 ms is 1 hour, 2 minutes, 3 seconds and 4 ms, so each unit has a different value
    // and a swapped one would show.
    s.uptime = 3723004 * ms;
    s.idletime = 65000 * ms;
    s.systemimages = 6;
    s.lookupthreads = 1;
    s.mappings = 0;
    s.tickraw = 5000000 * ms;
    // This lies above 2^32 = 4,294,967,296 ms, so a tick cut to 32 bits would come out as
    // 5,032,704 and change the page.
    s.tick = 4300000000LL * ms;
    // Byte 1 parts the name from the description. The literals are split after \x01 because a hex
    // escape takes every hex digit that follows, so "\x011" would be one character.
    s.printers = {"Office\x01" "1,100h x 850w @ 2.5 mb", "Lab\x01" "600h x 400w @ 1.0 mb"};
    s.servers = {{"web server", "http://127.0.0.1:8080/"}, {"print server", "http://127.0.0.1:8081/"}};
    // Fields are parted by byte 1 and rows by a line feed. The third row has separators but no
    // text, which is the all-empty case of the table converter.
    s.sockettable = "slot\x01state\x01peer\x01sent\x01received\n"
                    "1\x01listening\x01" "0.0.0.0:8080\x01" "0\x01" "0\n"
                    "\x01\x01\x01\x01\n"
                    "2\x01open\x01" "127.0.0.1:40000\x01" "512\x01" "1024";
    s.traffictable = "address\x01hits\x01" "errors\x01refusals\x01" "bytes\x01last\x01state\n"
                     "127.0.0.1\x01" "20\x01" "1\x01" "0\x01" "4096\x01" "04:00\x01ok";
    // The figures are given by position, so their order must follow the members of the type. The
    // first, 5 GiB, does not fit in 32 bits.
    s.heap = {5 * int64_t(gib), 3 * int64_t(gib), 2 * int64_t(gib), 2 * int64_t(gib) + 100, 1000, 200, 800, 64, 0, 0};
    s.now = 100000 * ms;
    return s;
}

TEST(SysinfoReport, EachPageMatchesItsGoldenText) {
    const treportsnapshot s = fixedsnapshot();
    // The variable counts as set whatever its value, so even "0" rewrites the goldens.
    const bool update = std::getenv("TOLVEX_UPDATE_GOLDENS") != nullptr;
    for (int page = 0; page < reportpagecount; ++page) {
        SCOPED_TRACE(page);
        // A fresh history for each page makes every memory row a first reading, so the text does
        // not depend on the order of the pages.
        tmemoryhistories history{};
        const std::string text = buildreportpage(page, s, history);
        // The stream is closed at the end of the statement, so the comparison below already reads
        // the new text and an update run passes if the write worked.
        if (update) std::ofstream(goldenpath(page), std::ios::binary) << text;
        EXPECT_EQ(text, readfile(goldenpath(page)));
    }
}

TEST(SysinfoReport, EveryPageLinksAllSevenAndBoldsItsOwn) {
    const treportsnapshot s = fixedsnapshot();
    for (int page = 0; page < reportpagecount; ++page) {
        tmemoryhistories history{};
        const std::string text = buildreportpage(page, s, history);
        for (int n = 0; n < reportpagecount; ++n) {
            const std::string link = "[[a href=\"http://*/uc.str?" + std::to_string(n) + "\"]]";
            EXPECT_NE(text.find(link), std::string::npos) << page << " " << n;
            // The bold tag must stand directly before the link on the page's own number and on no
            // other, so one comparison checks both directions.
            EXPECT_EQ(text.find("[[b]]" + link) != std::string::npos, n == page) << page << " " << n;
        }
        // Only "network codes" has a blank in its name and no "Information" after it.
        EXPECT_EQ(text.find("Information[[/h1]]") != std::string::npos, page != 4) << page;
    }
}

// Numbers above the last page give the last page: "9" and "007" both end at 6, and so does a
// number too long for 64 bits. Text that is not purely digits gives page 0, so "3a" and " 3" are
// refused as a whole and not read as 3.
TEST(SysinfoReport, TheStoredTextPicksThePage) {
    const struct {
        const char* stored;
        int page;
    } cases[] = {{"", 0},  {"0", 0},   {"3", 3},   {"6", 6},   {"9", 6},  {"007", 6},
                 {"-3", 0}, {"abc", 0}, {"3a", 0}, {" 3", 0}, {"99999999999999999999", 6}};
    for (const auto& c : cases)
        EXPECT_EQ(reportpageof(c.stored), c.page) << c.stored;
}

TEST(SysinfoReport, OutsideValuesBecomeCharacterReferences) {
    const struct {
        const char* text;
        bool peer;
        const char* out;
    } cases[] = {
        {"[[img src=x]] $name$ C:\\x & y", false, "&#91;&#91;img src=x&#93;&#93; &#36;name&#36; C:\\x &#38; y"},
        {"C:\\bin\\sh http://h/", true, "C&#58;\\bin\\sh http&#58;//h/"},
        {"plain <b>", true, "plain <b>"}, // the converter escapes angles itself
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusliteral(c.text, c.peer), c.out) << c.text;
}

// The number of fields in the first row picks the stops for the whole table: five fields give 20,
// 40, 60 and 80%, seven give an uneven set, three give none. The first row also fixes how many
// fields later rows may show, so under a header of three the row 1, 2, 3, 4 comes out as "123".
TEST(SysinfoReport, TablesTakeTheirStopsFromTheFirstRow) {
    // Both rows get 150 fields, 50 more than the converter keeps, with a separator before every
    // field but the first.
    std::string wide, widerow;
    for (int i = 0; i < 150; ++i) {
        wide += std::string(i ? "\x01" : "") + "h";
        widerow += std::string(i ? "\x01" : "") + "v";
    }
    const struct {
        std::string table, markup;
    } cases[] = {
        {"a\x01" "b\x01" "c\x01" "d\x01" "e\n1\x01" "2\x01" "3\x01" "4\x01" "5",
         "[[hr]][[b]]a[[/b]][[tabto width=20%]][[b]]b[[/b]][[tabto width=40%]][[b]]c[[/b]][[tabto width=60%]][[b]]d"
         "[[/b]][[tabto width=80%]][[b]]e[[/b]][[hr]]1[[tabto width=20%]]2[[tabto width=40%]]3[[tabto width=60%]]4"
         "[[tabto width=80%]]5"},
        {"a\x01" "b\x01" "c\x01" "d\x01" "e\x01" "f\x01" "g",
         "[[hr]][[b]]a[[/b]][[tabto width=20%]][[b]]b[[/b]][[tabto width=31%]][[b]]c[[/b]][[tabto width=46%]][[b]]d"
         "[[/b]][[tabto width=55%]][[b]]e[[/b]][[tabto width=70%]][[b]]f[[/b]][[tabto width=78%]][[b]]g[[/b]]"},
        // Three fields: no stops at all; an all-empty row is a line break; later rows keep the stops.
        {"a\x01" "b\x01" "c\n\x01\n1\x01" "2\x01" "3\x01" "4",
         "[[hr]][[b]]a[[/b]][[b]]b[[/b]][[b]]c[[/b]][[br]][[hr]]123"},
        {"", "[[br]]"},
        {"x:y", "[[hr]][[b]]x&#58;y[[/b]]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tabletomarkup(c.table), c.markup) << c.table;
    // At most 100 columns, in the first row and every later one.
    const std::string markup = tabletomarkup(wide + "\n" + widerow);
    // Each "[[hr]]" holds one "h", which accounts for the two extra. A tab stop would add another
    // through the word "width", so the count also shows that so wide a table has no stops.
    EXPECT_EQ(std::count(markup.begin(), markup.end(), 'h'), 100 + 2); // two of "[[hr]]"
    // No tag in the markup contains a "v", so this counts the cells alone.
    EXPECT_EQ(std::count(markup.begin(), markup.end(), 'v'), 100);
}

// The four readings share one history and must stay in this order, since each is compared with the
// one before. A row shows the current value with its change, the peak with its change, and the
// time since the peak.
TEST(SysinfoReport, AMemoryRowMarksChangesAndNewPeaks) {
    tmemoryhistory h{};
    h.peaktime = 0;
    // Sizes in brackets use steps of 1000 and are cut, not rounded: 5,368,709,120 shows as 5.368
    // GB. The age is the reading's time less the peak's, so 10,999 after a peak at 1,000 gives 09s
    // 999ms.
    const auto row = [&](uint64_t value, int64_t at) {
        treportbuffer out;
        out.reportmemoryrow("x", value, h, at * ms);
        return out.finish();
    };
    // The first reading rises from nothing: a new peak.
    EXPECT_EQ(row(5 * gib, 1000),
              "[[hr]]x[[tabto width=35%]]5,368,709,120 [[font size=-1 color=red]](+) 5.368 GB[[/font]]"
              "[[tabto width=60%]]5,368,709,120 [[font size=-1 color=red]](+) 5.368 GB[[/font]]"
              "[[tabto width=85%]][[font color=red]]#[[/font]] 000ms");
    EXPECT_EQ(h.current, 5 * gib); // above 4 GiB, kept whole
    EXPECT_EQ(h.peaktime, 1000 * ms);
    // Equal: no marker; the "#" still shows at 9,999 ms after the peak.
    EXPECT_EQ(row(5 * gib, 10999),
              "[[hr]]x[[tabto width=35%]]5,368,709,120[[tabto width=60%]]5,368,709,120"
              "[[tabto width=85%]][[font color=red]]#[[/font]] 09s 999ms");
    // A fall, in plain small type; the peak stays and at 10,000 ms the "#" is gone.
    EXPECT_EQ(row(5 * gib - 1000, 11000),
              "[[hr]]x[[tabto width=35%]]5,368,708,120 [[font size=-1]](-) -1.0 KB[[/font]]"
              "[[tabto width=60%]]5,368,709,120[[tabto width=85%]]10s 000ms");
    // A new peak above the old one.
    EXPECT_EQ(row(5 * gib + 24, 12000),
              "[[hr]]x[[tabto width=35%]]5,368,709,144 [[font size=-1 color=red]](+) 1.0 KB[[/font]]"
              "[[tabto width=60%]]5,368,709,144 [[font size=-1 color=red]](+) 24 b[[/font]]"
              "[[tabto width=85%]][[font color=red]]#[[/font]] 000ms");
    // The last reading rises by 1,024 from the current value, shown as 1.0 KB, but by just 24 over
    // the old peak, so the two columns are compared with different bases.
    EXPECT_EQ(h.peak, 5 * gib + 24);
}

TEST(SysinfoReport, WithoutServersTheServicesListSaysNoneAndPrintersAreLeftOut) {
    treportsnapshot s = fixedsnapshot();
    s.servers.clear();
    s.printers.clear();
    tmemoryhistories history{};
    const std::string text = buildreportpage(1, s, history);
    // The heading, the rule and "(none)" are matched as one piece, so the placeholder must be the
    // first row under its own heading.
    EXPECT_NE(text.find("Shareable Services[[/b]][[/font]][[hr]](none)[[tabto width=42%]]"), std::string::npos);
    EXPECT_EQ(text.find("Local Printers"), std::string::npos);
}

// The status viewer's converter and parser over the system page with hostile peers' values.
class SysinfoReportViewer : public testing::pagetest {};

// Goes past the markup text to the parsed items, because escaping is right only if the viewer
// turns the references back into the original characters without acting on them.
TEST_F(SysinfoReportViewer, HostileValuesShowAsWrittenWithoutTagsVariablesOrLinks) {
    treportsnapshot s = fixedsnapshot();
    s.printers = {"[[img src=x]] $name$ C:\\bin\\sh http://h/\x01" "&amp; <i>"};
    s.servers = {{"<b>x]]", "http://h/[[hr]]"}};
    tmemoryhistories history{};
    // The same string goes through the converter and then the parser, so the items come from the
    // markup the report produced.
    std::string page = buildreportpage(1, s, history);
    auto* viewer = tpageviewerstatus::create(form.get(), "", nullptr);
    ASSERT_NE(viewer, nullptr);
    viewer->generated = true;
    viewer->makehtml(viewer, page);
    viewer->cleardocument();
    viewer->resetparser();
    viewer->parsepage(page);
    // A set is enough because the test asks whether a word occurs, not where or how often.
    std::set<std::string> words;
    int images = 0, anchors = 0;
    std::set<std::string> links;
    // The table keeps parallel lists, and one index reads the kind, text and link of the same
    // item.
    const titemtable& items = viewer->items;
    for (size_t i = 0; i < items.count(); ++i) {
        if (items.itemkind[i] == itemword) words.insert(items.itemtext.at(i));
        if (items.itemkind[i] == itemimagekind) ++images;
        if (items.itemkind[i] == itemanchor) ++anchors;
        if (items.itemislink[i] != 0) links.insert(items.itemlink.at(i));
    }
    // The parser splits at blanks, so the hostile image tag is expected as two words, "[[img" and
    // "src=x]]".
    for (const char* word : {"[[img", "src=x]]", "$name$", "C:\\bin\\sh", "http://h/", "&amp;", "<i>", "<b>x]]",
                             "http://h/[[hr]]"})
        EXPECT_TRUE(words.count(word)) << word;
    EXPECT_EQ(images, 0);
    // The only links are the seven page links of the header.
    for (const std::string& link : links)
        EXPECT_NE(link.find("uc.str?"), std::string::npos) << link;
    EXPECT_EQ(anchors, 0);
    tvirtualcontrol* c = viewer;
    tvirtualcontrol::freecontrol(c);
}

// The live reading takes the injected heap reader, clock and counters, then the hook.
TEST_F(SysinfoReportViewer, TheLiveSnapshotReadsTheInjectedSourcesThenTheHook) {
    // The counters are a global that other tests read, so the whole structure is saved here and
    // put back below.
    const tframeworkcounters saved = frameworkcounters;
    frameworkcounters.controlscreated = 77;
    // Nearly every figure differs, so a value read into the wrong member would be noticed. The
    // first and the ninth are checked below.
    setheapreader([] { return plat::sys::heapfigures{int64_t(5 * gib), 1, 2, 3, 4, 5, 6, 7, 8, 0}; });
    // The heap status is reset after each change of reader, here and again once the reader is
    // removed.
    resetheapstatus();
    int hooked = 0;
    // The hook holds references to locals of this test, so it has to be removed before the test
    // returns.
    setreportsnapshothook([&](treportsnapshot& s) {
        ++hooked;
        s.instanceid = "fixed";
    });
    // The snapshot is a copy, so it can be checked after the sources have been restored.
    const treportsnapshot s = readreportsnapshot();
    setreportsnapshothook(nullptr);
    setheapreader(nullptr);
    resetheapstatus();
    frameworkcounters = saved;
    EXPECT_EQ(s.heap.addressspace, int64_t(5 * gib));
    EXPECT_EQ(s.heap.overhead, 8);
    EXPECT_EQ(s.statistics.counters.controlscreated, 77);
    // The clock moves only when a test advances it, so the tick read now equals the one stored in
    // the snapshot.
    EXPECT_EQ(s.now, tickms());
    EXPECT_EQ(hooked, 1);
    // The hook's value survives, which shows that it runs after the snapshot has been filled and
    // can override it.
    EXPECT_EQ(s.instanceid, "fixed");
}

} // namespace
} // namespace tolvex
