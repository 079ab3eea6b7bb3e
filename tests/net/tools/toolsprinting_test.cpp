/*
 * Drives the sharing of printers in the tools service through its two lists. Announcement
 * datagrams enter through onannouncement and become records in printlist; a maintaining cycle
 * writes these to the printers file, and loadvirtualprinters reads such text into the
 * virtualprinters list. Records with address 0 are printers of this computer, and their port field
 * then holds a printer index. The last tests follow a title to its printer number and into the
 * HTTP request that carries the page.
 */
#include "net/tools/tools.h"

#include "core/io/tio.h"
#include "net/client/clientredirect.h"
#include "platform/print/print.h"
#include "platform/sys/files.h"
#include "tests/net/tools/toolsfixture.h"

#include <filesystem>
#include <fstream>

namespace tolvex {
namespace {

using testing::ip;

// Builds one datagram of key and value lines. Sizes are passed as text so that a test can send a
// fraction such as 4735.5, and the filename goes in unescaped, so a line break in it starts a new
// line of the datagram.
std::string announcement(const std::string& title, const std::string& width = "4735",
                         const std::string& height = "6775", const std::string& filename = "/raw.html") {
    return "title: " + title + "\r\nstyle: Print-Image\r\nfilename: " + filename + "\r\nheight: " + height +
           "\r\nwidth: " + width + "\r\n";
}

// An expired record leaves its slot empty and the others where they are, so records are counted by
// their inuse flag, which adds 1 when set.
int used(const ttoolitems& items) {
    int n = 0;
    for (const ttoolinfo& r : items)
        n += r.inuse;
    return n;
}

class PrinterSharing : public testing::toolstest {
protected:
    void TearDown() override {
        // The fake printers are held by the platform layer, outside this fixture, so they are
        // taken away here before a later test can see them.
        plat::print::clearfake();
        toolstest::TearDown();
    }
    // Two fake printers, the second the default: A4 portrait and a landscape page.
    void fakeprinters() {
        plat::print::setfake({{"Office", {2480, 3508, 300, 21000, 29700, 0, 0}, false},
                              {"Wide", {600, 400, 100, 15240, 10160, 0, 0}, false}},
                             "Wide");
        getmisc()->sethasprinter(true);
    }
    std::string printersfiletext() {
        std::string text, error;
        getio()->loadfile(ttools::printersfile(), text, error);
        return text;
    }
};

TEST_F(PrinterSharing, AnnouncementsBecomeRecordsAndBadOnesAreDropped) {
    const uint32_t a = ip(192, 168, 1, 20), b = ip(10, 0, 0, 7);
    tools->onannouncement(nullptr, a, 22005, announcement("Hall [1]"));
    ASSERT_EQ(used(tools->printlist), 1);
    const ttoolinfo& r = tools->printlist[0];
    EXPECT_EQ(r.title, "Hall [1]");
    EXPECT_EQ(r.style, "print-image");
    EXPECT_EQ(r.filename, "/raw.html");
    EXPECT_EQ(r.address, a);
    EXPECT_EQ(r.port, 22005);
    // Sizes are fixed-point numbers with four decimals: 4735 is held as 47,350,000, which leaves
    // room for 4735.5 as 47,355,000.
    EXPECT_EQ(r.width, 4735 * 10000);
    EXPECT_EQ(r.height, 6775 * 10000);
    // The rows run in order on one list, so records is a running total and not the effect of one
    // row. The height row shows a limit on a single side, since 100 x 100,000 is just 10 million
    // pixels, while 16384 x 16384 is about 268 million and breaks the pixel limit.
    const struct {
        const char* why;
        uint32_t sender;
        std::string datagram;
        int records;
    } rows[] = {
        {"the same title in other letters from the same computer updates it", a, announcement("HALL [1]"), 1},
        {"the same title from another computer is another record", b, announcement("Hall [1]"), 2},
        {"a sender outside the local network", ip(8, 8, 8, 8), announcement("Far"), 2},
        {"width 0", a, announcement("Zero", "0"), 2},
        {"height 100,000", a, announcement("Tall", "100", "100000"), 2},
        {"over 64 megapixels", a, announcement("Huge", "16384", "16384"), 2},
        {"a filename with a tab", a, announcement("Tab", "10", "10", "/raw\t.html"), 2},
        {"a filename with a blank", a, announcement("Blank", "10", "10", "/raw .html"), 2},
        {"a filename without its slash", a, announcement("Slash", "10", "10", "raw.html"), 2},
        {"an own printer (address 0)", 0, announcement("Desk [1]"), 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        tools->onannouncement(nullptr, row.sender, 22006, row.datagram);
        EXPECT_EQ(used(tools->printlist), row.records);
    }
    // The first row changed this from 22005: a record is found by sender and title, so a repeat
    // from another port updates it.
    EXPECT_EQ(tools->printlist[0].port, 22006);
    // A title of 5,000 characters is cut to 100, a style to 30.
    tools->onannouncement(nullptr, a, 22005,
                          "title: " + std::string(5000, 't') + "\r\nstyle: " + std::string(50, 's') +
                              "\r\nfilename: /raw.html\r\nwidth: 10\r\nheight: 10\r\n");
    EXPECT_EQ(tools->printlist[3].title, std::string(100, 't'));
    EXPECT_EQ(tools->printlist[3].style, std::string(30, 's'));
    // A line break ends the filename: what follows is another line, never part of a target.
    tools->onannouncement(nullptr, a, 22005, announcement("Header", "10", "10", "/raw.html\r\nX: y"));
    EXPECT_EQ(tools->printlist[4].filename, "/raw.html");
}

TEST_F(PrinterSharing, AFullListDropsFurtherPrinters) {
    // The titles all differ, so none is an update. The first 200 keep their slots and the other
    // 300 are dropped without pushing out an older one.
    for (int i = 0; i < 500; ++i)
        tools->onannouncement(nullptr, ip(192, 168, 1, 20), 22005, announcement("P" + std::to_string(i)));
    EXPECT_EQ(used(tools->printlist), 200);
    EXPECT_EQ(tools->printlist[199].title, "P199");
    EXPECT_EQ(tools->findrecord(ip(192, 168, 1, 21), "new"), -1);
}

TEST_F(PrinterSharing, ThePrintersFileListsTheRecordsAndLosesSilentOnes) {
    virtualprinters = true;
    cycle();
    ASSERT_TRUE(tools->maintaining());
    tools->onannouncement(nullptr, ip(192, 168, 1, 20), 22005, announcement("Hall [1]", "4735.5"));
    tools->onannouncement(nullptr, 0, 1, announcement("Desk [2]", "100", "200"));
    cycle();
    // The ip line is the address as one number with the first octet lowest: 192 + 168 * 256 + 1 *
    // 65,536 + 20 * 16,777,216 = 335,653,056. The own printer has ip 0 and its index, 1, as the
    // port.
    const std::string listed = "0.title: Hall [1]\r\n0.style: print-image\r\n0.ip: 335653056\r\n0.port: 22005\r\n"
                               "0.filename: /raw.html\r\n0.udp: 0\r\n0.width: 4735.5\r\n0.height: 6775\r\n"
                               "1.title: Desk [2]\r\n1.style: print-image\r\n1.ip: 0\r\n1.port: 1\r\n"
                               "1.filename: /raw.html\r\n1.udp: 0\r\n1.width: 100\r\n1.height: 200\r\n";
    EXPECT_EQ(printersfiletext(), listed);
    EXPECT_EQ(used(tools->virtualprinters), 2);
    // Renewed at 300 s, the remote record lives until 600 s after that; own ones never expire.
    now += 300000;
    tools->onannouncement(nullptr, ip(192, 168, 1, 20), 22005, announcement("Hall [1]", "4735.5"));
    // This is 599 s after the renewal, and the next step makes it 604 s. Had the renewal not reset
    // the age, the record would be 899 s old here and already gone.
    now += 599000;
    cycle();
    EXPECT_EQ(printersfiletext(), listed);
    now += 5000;
    cycle();
    // The surviving record keeps its number 1, because slots are not closed up when an earlier one
    // expires.
    EXPECT_EQ(printersfiletext(), listed.substr(listed.find("1.title")));
    EXPECT_EQ(used(tools->virtualprinters), 1);
}

TEST_F(PrinterSharing, TheOwnVirtualPrinterIsAnnouncedToTheMaintainer) {
    virtualprinter = virtualprinters = true;
    // Without a prefix the announcement goes to 127.0.0.1 alone.
    ASSERT_TRUE(rununtil([&] { return used(tools->printlist) == 1; }, 20000, 50));
    EXPECT_EQ(tools->printlist[0].title, " [" + std::to_string(tools->printportlow) + "]");
    EXPECT_EQ(tools->printlist[0].port, tools->printportlow);
    EXPECT_EQ(tools->printlist[0].address, ip(127, 0, 0, 1));
    EXPECT_EQ(tools->webpanelurl(), "");
    EXPECT_EQ(tools->announcementhost, 0);
    // With a prefix the sweep moves five hosts a tick: 127.0.0.1 is among the first five.
    forcelanaddress(ip(127, 0, 0, 1), "127.0.0.");
    // The list is emptied so that the wait below can end only on a fresh announcement, not on the
    // record from the first half.
    tools->printlist = {};
    ASSERT_TRUE(rununtil([&] { return used(tools->printlist) == 1; }, 20000, 50));
    EXPECT_EQ(tools->announcementhost % 5, 0);
    webservices = true;
    tools->tick();
    EXPECT_EQ(tools->webpanelurl(), "http://localhost:" + std::to_string(tools->printportlow) + "/");
}

TEST_F(PrinterSharing, LoadingThePrintersFileSkipsRecordsNoJobCanReach) {
    const std::string good = "5.title: Hall [1]\r\n5.style: print-image\r\n5.ip: 335653056\r\n5.port: 22005\r\n"
                             "5.filename: /raw.html\r\n5.udp: 1\r\n5.width: 100\r\n5.height: 200\r\n";
    // Gives a copy of a record with one value replaced. Passing the result of another call as t
    // changes two values, as the own printer's row does with ip and port. The key has to occur in
    // the text, because replace throws std::out_of_range when find returns npos.
    const auto withkey = [&](const std::string& key, const std::string& value, std::string t = {}) {
        if (t.empty()) t = good;
        const size_t at = t.find("5." + key + ": ");
        const size_t end = t.find("\r\n", at);
        return t.replace(at, end - at, "5." + key + ": " + value);
    };
    const struct {
        const char* why;
        std::string text;
        int records;
    } rows[] = {
        {"a record of the local network", good, 1},
        {"an own printer by its index", withkey("port", "0", withkey("ip", "0")), 1},
        {"ip 8.8.8.8", withkey("ip", std::to_string(int32_t(ip(8, 8, 8, 8)))), 0},
        {"port 70,000", withkey("port", "70000"), 0},
        {"port 0 of a remote printer", withkey("port", "0"), 0},
        {"a filename with a blank", withkey("filename", "/a b"), 0},
        {"width 0", withkey("width", "0"), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        tools->loadvirtualprinters(row.text, false);
        EXPECT_EQ(used(tools->virtualprinters), row.records);
    }
    tools->loadvirtualprinters(good, false);
    EXPECT_EQ(tools->virtualprinters[5].udp, 1);
    EXPECT_EQ(tools->virtualprinters[5].port, 22005);
    // A file of 10 MB is read up to 1 MiB: a record past it is not seen.
    std::string big = good;
    big += std::string(10 * 1024 * 1024, 'x') + "\r\n" + withkey("title", "Late").replace(0, 1, "6");
    std::string error;
    ASSERT_TRUE(getio()->savefile(ttools::printersfile(), big, error));
    tools->forcecycle = true;
    tools->tick();
    EXPECT_EQ(used(tools->virtualprinters), 1);
    EXPECT_EQ(tools->virtualprinters[5].title, "Hall [1]");
}

TEST_F(PrinterSharing, LocalPrintersJoinTheListAndServeAsTheFallback) {
    fakeprinters();
    tools->loadlocalprinters();
    ASSERT_EQ(tools->printercount, 2);
    EXPECT_EQ(tools->defaultindex, 1);
    std::string text;
    tools->defaultprinterdescription(text);
    EXPECT_EQ(text, "Wide [2]");
    tools->printerdescription(0, ", ", text);
    // The size is three bytes a pixel: 2480 * 3508 * 3 = 26,099,520 bytes, shown in millions and
    // cut after three decimals, since rounding would give 26.100.
    EXPECT_EQ(text, "Office [1], 3,508h x 2,480w @ 26.099 MB");
    EXPECT_EQ(tools->printersize(0), int64_t(2480) * 3508 * 3 * 10000);
    EXPECT_EQ(tools->printerwidth(7), 0);
    tools->printertitle(-1, text);
    EXPECT_EQ(text, "");
    ASSERT_EQ(used(tools->printlist), 2);
    EXPECT_EQ(tools->printlist[1].title, "Wide [2]");
    EXPECT_EQ(tools->printlist[1].port, 1);
    EXPECT_EQ(tools->printlist[1].address, 0u);
    // No printers heard and the dialog open: the dialog lists the local printers.
    tools->loadvirtualprinters("", true);
    ASSERT_EQ(used(tools->virtualprinters), 2);
    EXPECT_EQ(tools->virtualprinters[0].title, "Office [1]");
    EXPECT_EQ(tools->virtualprinters[0].port, 0);
    EXPECT_EQ(tools->virtualprinters[1].width, 600 * 10000);
}

TEST_F(PrinterSharing, ThePrinterIndexComesFromTheTitlesNumber) {
    fakeprinters();
    tools->loadlocalprinters();
    // The default printer has index 1, which makes the fallback visible: with zerobased set, a
    // number outside 1 to 2, a missing one, or one that does not end the line gives 1, while Hall
    // [1] gives 0.
    const struct {
        const char* line;
        bool zerobased;
        int index;
    } rows[] = {
        {"Hall [2]", false, 2}, {"Hall [2]", true, 1}, {"Hall [9]", true, 1},  {"Hall [0]", true, 1},
        {"Hall [1]", true, 0},  {"Hall", false, 1},    {"Hall [2] x", true, 1}, {"", true, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(tools->printerindexof(row.line, row.zerobased), row.index);
    }
}

TEST_F(PrinterSharing, RequestsCarryTheJobOptionsAndThePage) {
    useragent = "Agent/1";
    tools->pagebitmap.reset(2, 1, 0xFFFFFF);
    tools->job.printerline = "Hall [2]";
    tools->job.greyscale = true;
    tools->job.orientation = 2;
    tools->job.copies = 3;
    std::string request;
    tools->buildrequest(tools->printjobclient.get(), "/raw.html", request, "192.168.1.20:22005");
    const size_t blank = request.find("\r\n\r\n");
    ASSERT_NE(blank, std::string::npos);
    const std::string body = request.substr(blank + 4);
    EXPECT_EQ(request.substr(0, blank + 4),
              "POST /raw.html HTTP/1.0\r\nAccept: */*\r\nAccept-Language: en-us\r\nUser-Agent: Agent/1\r\n"
              "Host: 192.168.1.20:22005\r\nPO-Number: 0\r\nPO-Greyscale: 1\r\nPO-Smooth: 0\r\nPO-Stretch: 0\r\n"
              "PO-Orientation: 2\r\nPO-Copies: 3\r\nPO-PrinterIndex: 2\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n");
    EXPECT_GT(body.size(), 0u);
    EXPECT_EQ(tools->progresstotal, int64_t(body.size()));
    // The client passed in picks the kind of request. The download client gets a plain GET without
    // PO- lines or a body, although tools->job is still filled in.
    tools->buildrequest(tools->downloadclient.get(), "/a", request, "h");
    EXPECT_EQ(request, "GET /a HTTP/1.0\r\nAccept: */*\r\nAccept-Language: en-us\r\nUser-Agent: Agent/1\r\nHost: h\r\n\r\n");
}

} // namespace
} // namespace tolvex
