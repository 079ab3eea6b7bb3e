// The print server in one process on the fake printing back end with two printers and the
// injected clock: jobs posted and clamped, the queue printed one job a tick, pause, failures,
// uploads through the panel page, capacity, announcements over loopback and the status page.
#include "tools/printserver/printserver.h"

#include "core/general/httpresponse.h"
#include "core/native/lanaddress.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "net/server/serverbasic.h"
#include "net/tools/tools.h"
#include "net/udp/udpbasic.h"
#include "platform/app/app.h"
#include "platform/gfx/bmp.h"
#include "platform/net/sockets.h"
#include "platform/print/print.h"
#include "platform/sys/paths.h"
#include "tests/net/udppeer.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtuallabel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace tolvex {
namespace {

// The first octet sits in the lowest byte, so 127 is the 7F at the right end of the number.
constexpr uint32_t localpeer = 0x0100007F;                       // 127.0.0.1
// Used as a sender outside the local network.
constexpr uint32_t farpeer = 8u | 8u << 8 | 8u << 16 | 8u << 24; // 8.8.8.8

// Writes three bytes a pixel, with values that differ along rows and between them, so a cut or
// shifted copy does not compare equal. For the default size the largest value is 40 * 3 + 17 =
// 137, which fits a byte.
std::string bmpdata(int w = 6, int h = 4) {
    plat::bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x)
            b.row(y)[x] = uint8_t(40 * y + x);
    std::string out;
    plat::encodebmp(b, out);
    return out;
}

// Drives the server without a real network client or printer: requests are handed to it as
// function calls, printed jobs are collected by the fake back end, and time passes only when a
// test advances the clock.
class PrintServer : public testing::pagetest {
protected:
    testsupport::temporaryroot root;
    tprintserver* server = nullptr;
    ttools* tools = nullptr;
    // Copied at construction, before SetUp changes them, and put back in TearDown.
    std::string savedtitle = apptitle, savedswitch = activeswitch;

    void SetUp() override {
        pagetest::SetUp();
        plat::net::setloopbackonly(true);
        apptitle = "Print Server";
        activeswitch = "/pserver";
        // With no interface reported the machine has no local network address. The check that
        // follows makes the change take effect, and the status page then reads "Offline".
        setinterfacesource([] { return std::vector<plat::sys::netinterface>{}; });
        checklanaddress();
        // Must be in place before the server is created. The first two numbers are the page's
        // width and height, as the announcement test shows, and the last flag makes a printer
        // refuse its jobs.
        plat::print::setfake(
            {{"First", {40, 60, 100, 1016, 1524, 0, 0}, false}, {"Second", {60, 40, 100, 1524, 1016, 0, 0}, false}},
            "First");
        getmisc()->sethasprinter(true);
        tools = trootobject::createinslot<ttools>(&toolsslot);
        form->addcontrol(nullptr, "pages", "", 3);
        server = tprintserver::create(form.get(), "", "", 500);
        ASSERT_NE(server, nullptr);
        server->server->setports("0");
        server->notifier->setports("0");
    }
    void TearDown() override {
        // Destroys the form with the server on it while the tools and the fake printers still
        // exist. The rounds of messages then let work that was already queued finish before these
        // go too.
        form.reset();
        for (int i = 0; i < 5; ++i)
            plat::app::processmessages();
        // The global slot is cleared before the object is deleted, so it never points at freed
        // memory.
        toolsslot = nullptr;
        delete tools;
        plat::print::clearfake();
        // Undoes the address forced by the announcement test; the interface source is restored
        // next, and the check after it works the address out afresh.
        forcelanaddress(0, "");
        setinterfacesource(nullptr);
        checklanaddress();
        apptitle = savedtitle;
        activeswitch = savedswitch;
        pagetest::TearDown();
    }
    struct reply {
        int status = 0;
        std::string header, body;
    };
    // Hands a request to the server and returns its answer. Header and body are passed in and
    // overwritten with the reply, and the sender's address is the only property of the connection
    // that is set.
    reply post(const std::string& target, const std::string& lines, const std::string& data,
               uint32_t peer = localpeer) {
        tclientremote connection;
        connection.clientaddress = peer;
        reply r;
        r.header = "POST " + target + " HTTP/1.0\r\nHost: x\r\n" + lines + "\r\n";
        r.body = data;
        bool pending = true;
        server->request(connection, r.header, pending, r.body);
        // The answer must be ready when the call returns; nothing here would wait for a later one.
        EXPECT_FALSE(pending);
        // An empty header means that the server gave no reply of its own, shown as status 0.
        r.status = r.header.empty() ? 0 : httpstatuscode(r.header);
        return r;
    }
    // Builds the multipart body a browser would send: the picture as the part "data", then the
    // pressed button as a second part, then the closing boundary. An empty button name leaves the
    // second part out.
    reply upload(const std::string& data, const std::string& button = "@print") {
        const std::string boundary = "XyZ";
        std::string body = "--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"data\"; filename=\"a\"\r\n\r\n" + data + "\r\n";
        if (!button.empty())
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + button + "\"\r\n\r\nPrint\r\n";
        body += "--" + boundary + "--\r\n";
        return post("/index.html", "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n", body);
    }
    std::string folder() {
        std::string f;
        server->jobfolder(f);
        return f;
    }
    void tick(int n = 1) {
        // Advances in separate steps of one second, because the server prints one job a tick and a
        // single long step would not be the same thing.
        for (int i = 0; i < n; ++i)
            advance(1000);
    }
};

// The stored name carries the options: four digits for greyscale, smooth, stretch and orientation,
// then copies, then printer. So "1010_1_1_" is greyscale and stretch on, smooth off, orientation
// 0, one copy on printer 1. Copies end up within 1 to 100 and orientation within 0 to 2, while a
// printer number beyond the two installed is refused rather than clamped.
TEST_F(PrintServer, PostedJobsAreStoredWithTheirOptionsClamped) {
    const std::string image = bmpdata();
    const struct {
        const char* lines;
        std::string body;
        int status;
        const char* stored; // the name's beginning; empty when nothing may be stored
    } rows[] = {
        {"", image, 200, "0000_1_1_"},
        {"PO-Copies: 0\r\n", image, 200, "0000_1_1_"},
        {"PO-Copies: 1000000\r\n", image, 200, "0000_100_1_"},
        {"PO-Copies: 99999999999999999999\r\n", image, 200, "0000_100_1_"},
        {"PO-Orientation: 7\r\n", image, 200, "0002_1_1_"},
        {"PO-Orientation: -3\r\n", image, 200, "0000_1_1_"},
        // Only exactly "1" turns an option on.
        {"PO-Greyscale: 1\r\nPO-Smooth: yes\r\nPO-Stretch: 1\r\n", image, 200, "1010_1_1_"},
        {"PO-PrinterIndex: 2\r\nPO-Copies: 3\r\n", image, 200, "0000_3_2_"},
        {"PO-PrinterIndex: 3\r\n", image, 404, ""},
        {"PO-PrinterIndex: 9\r\n", image, 404, ""},
        {"", "just some text", 404, ""},
        // Cut short at the cap or on the way: not the job that was sent.
        {"Content-Length: 9999\r\n", image, 404, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lines);
        // Empties the queue so that the single job found afterwards belongs to this row.
        server->deletejobs();
        const reply r = post("/raw.html", row.lines, row.body);
        EXPECT_EQ(r.status, row.status);
        if (row.status == 200) {
            EXPECT_EQ(r.body, "OK");
        }
        if (std::string(row.stored).empty()) {
            EXPECT_TRUE(server->joblist.empty());
            continue;
        }
        ASSERT_EQ(server->joblist.size(), 1u);
        // Searching backwards from position 0 tests only the beginning of the name; what follows
        // differs from job to job.
        EXPECT_EQ(server->joblist[0].rfind(row.stored, 0), 0u) << server->joblist[0];
        std::ifstream file(plat::sys::nativepath(folder() + server->joblist[0]), std::ios::binary);
        const std::string stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The picture is kept byte for byte, not converted on arrival.
        EXPECT_EQ(stored, image);
    }
    // A job in any folder, and outside the local network the empty reply (the connection's 403).
    server->deletejobs();
    EXPECT_EQ(post("/any/raw.html", "", image).status, 200);
    EXPECT_EQ(post("/raw.html", "", image, farpeer).status, 0);
    // Still one job: the request from the far address left nothing in the queue.
    EXPECT_EQ(server->joblist.size(), 1u);
    EXPECT_EQ(post("/other.html", "", image).status, 404);
}

// The three jobs differ in copies or printer, so the list of printed jobs shows their order.
TEST_F(PrintServer, JobsPrintOneATickOldestFirstAndPauseHoldsThem) {
    const std::string image = bmpdata();
    ASSERT_EQ(post("/raw.html", "PO-Copies: 2\r\n", image).status, 200);
    ASSERT_EQ(post("/raw.html", "PO-PrinterIndex: 2\r\n", image).status, 200);
    ASSERT_EQ(post("/raw.html", "PO-Copies: 3\r\n", image).status, 200);
    // Jobs of one millisecond do not overwrite each other.
    ASSERT_EQ(server->joblist.size(), 3u);
    // The same button pauses and resumes; the second press below lets the queue run again.
    server->onbutton(server->pausebutton);
    ASSERT_TRUE(server->paused());
    // Three ticks would have been enough to print the whole queue, so an empty list proves the
    // pause.
    tick(3);
    EXPECT_TRUE(plat::print::fakejobs().empty());
    EXPECT_NE(server->statustext.find("Print Jobs Pending<tabto width=30%>3<br>"), std::string::npos);
    EXPECT_NE(server->statustext.find(" - Paused"), std::string::npos);
    server->onbutton(server->pausebutton);
    const struct {
        const char* printer;
        int copies;
    } expected[] = {{"First", 2}, {"Second", 1}, {"First", 3}};
    // After tick i there are i + 1 printed jobs and 2 - i waiting, for example one printed and two
    // waiting after the first.
    for (size_t i = 0; i < 3; ++i) {
        tick();
        ASSERT_EQ(plat::print::fakejobs().size(), i + 1);
        EXPECT_EQ(plat::print::fakejobs()[i].printer, expected[i].printer);
        EXPECT_EQ(plat::print::fakejobs()[i].copies, expected[i].copies);
        EXPECT_EQ(plat::print::fakejobs()[i].title, "Print Server v2.00.480");
        EXPECT_EQ(server->joblist.size(), 2 - i);
    }
    // The counter grows by 10000 for a printed job, so three jobs give 30000.
    EXPECT_EQ(server->jobsprinted, 3 * 10000);
    // A printed job's file is removed as well as its entry in the list.
    EXPECT_TRUE(std::filesystem::is_empty(plat::sys::nativepath(folder())));
}

TEST_F(PrintServer, BadJobFilesAreDroppedWithoutCountingAndOthersIgnored) {
    // Places files straight into the job folder, past the checks made on a posted job. The server
    // learns of them through readjobs.
    auto write = [&](const std::string& name, const std::string& data) {
        std::ofstream(plat::sys::nativepath(folder() + name), std::ios::binary) << data;
    };
    write("1111_x_y_z.printjob", bmpdata());       // hand-made: one copy, printer 1
    write("0000_1_1_a.printjob", "not a picture"); // does not load
    write("notes.txt", "kept");
    write("0000_1_1_b.printjobs", "kept");
    server->readjobs();
    // Two of the four files count as jobs. The ending must be exactly ".printjob", so the text
    // file and the one with an extra "s" are passed over and must still exist at the end.
    ASSERT_EQ(server->joblist.size(), 2u);
    // The unreadable file uses up a tick of its own, hence two ticks for one printed job.
    tick(2);
    ASSERT_EQ(plat::print::fakejobs().size(), 1u);
    EXPECT_EQ(plat::print::fakejobs()[0].printer, "First");
    EXPECT_EQ(plat::print::fakejobs()[0].copies, 1);
    EXPECT_EQ(server->jobsprinted, 10000);
    // Failures are counted in ones, unlike the printed jobs.
    EXPECT_EQ(server->jobsfailed, 1);
    EXPECT_TRUE(server->joblist.empty());
    EXPECT_TRUE(std::filesystem::exists(plat::sys::nativepath(folder() + "notes.txt")));
    EXPECT_TRUE(std::filesystem::exists(plat::sys::nativepath(folder() + "0000_1_1_b.printjobs")));

    // A printer that refuses: the job goes, uncounted.
    plat::print::setfake({{"Jammed", {40, 60, 100, 1016, 1524, 0, 0}, true}}, "Jammed");
    write("0000_1_1_c.printjob", bmpdata());
    // Printer 1 in the name now means the refusing printer, since the installed list was replaced.
    server->readjobs();
    tick();
    EXPECT_TRUE(server->joblist.empty());
    EXPECT_EQ(server->jobsprinted, 10000);
    // The count goes on from the first half of the test: one picture that did not load and one
    // refused job.
    EXPECT_EQ(server->jobsfailed, 2);
}

// Whatever the name holds, the results stay in range. In "0107_0_2_2026y.printjob" orientation 7
// becomes 2 and 0 copies become 1. In "01_3.printjob" the missing digits count as 0, and the 3
// that runs straight into the ending gives one copy, not three.
TEST_F(PrintServer, JobNamesAreReadBackClamped) {
    const struct {
        const char* name;
        bool grey, smooth, stretch;
        int orientation, copies, printer;
    } rows[] = {
        {"1111_x_y_z.printjob", true, true, true, 1, 1, 1},
        {"0107_0_2_2026y.printjob", false, true, false, 2, 1, 2},
        {"0002_500_-4_s.printjob", false, false, false, 2, 100, 1},
        {"01_3.printjob", false, true, false, 0, 1, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        bool g = false, s = false, st = false;
        // The numbers start at -1, which no name may produce, so an output that was left unset
        // shows up.
        int o = -1, c = -1, p = -1;
        tprintserver::splitjobname(r.name, g, s, st, o, c, p);
        EXPECT_EQ(std::make_tuple(g, s, st, o, c, p),
                  std::make_tuple(r.grey, r.smooth, r.stretch, r.orientation, r.copies, r.printer));
    }
}

// The panel answers a visitor with a page, so success and failure are told by the message in the
// body and by whether the queue grew.
TEST_F(PrintServer, UploadsThroughThePanelPageShowTheirMessage) {
    reply r = upload(bmpdata());
    EXPECT_EQ(r.status, 200);
    EXPECT_NE(r.body.find("<b><font color=green>Image has been queued for printing</font></b><br>"), std::string::npos);
    ASSERT_EQ(server->joblist.size(), 1u);
    // The upload sends no print options, so the job takes the defaults.
    EXPECT_EQ(server->joblist[0].rfind("0000_1_1_", 0), 0u);
    r = upload("plain words");
    EXPECT_NE(r.body.find("<font color=red>Error: Unsupported image format</font>"), std::string::npos);
    // The refused text left the queue as it was.
    EXPECT_EQ(server->joblist.size(), 1u);
    // A form sent without the button (as curl -F data=@file does) is still an upload.
    r = upload(bmpdata(), "");
    EXPECT_NE(r.body.find("color=green"), std::string::npos);
    EXPECT_EQ(server->joblist.size(), 2u);
    // A plain visit shows the page without a message.
    r = post("/sub/index.html", "", "");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body.find("<font color="), std::string::npos);
    // The form's target has no folder, so it leads back to the same panel when the page was opened
    // below "/sub/".
    EXPECT_NE(r.body.find("action=\"index.html\""), std::string::npos);
    EXPECT_NE(r.body.find("<input type=submit name=\"@print\" value=\"Print\">"), std::string::npos);
    EXPECT_EQ(r.body.rfind("<html>\r\n<head>\r\n<title>Print Server - Web Panel</title>\r\n", 0), 0u);
}

// The folder is filled without calling readjobs, so the server itself must notice the waiting
// files when a request arrives. Both ways in refuse the job, the raw one by its status and the
// panel by its message.
TEST_F(PrintServer, AFullQueueTakesNoMoreJobs) {
    const std::string image = bmpdata();
    for (int i = 0; i < tprintserver::maxpending; ++i)
        std::ofstream(plat::sys::nativepath(folder() + "0000_1_1_" + std::to_string(1000 + i) + ".printjob"),
                      std::ios::binary)
            << image;
    EXPECT_EQ(post("/raw.html", "", image).status, 404);
    const reply r = upload(image);
    EXPECT_NE(r.body.find("<font color=red>Error: Capacity reached</font>"), std::string::npos);
    // The list holds exactly the files written here, so neither refused job got in.
    EXPECT_EQ(server->joblist.size(), size_t(tprintserver::maxpending));
    // The body cap holds a 24-bit bitmap of the largest page, at least the default.
    EXPECT_EQ(server->bodylimit(), tprintserver::minbodylimit);
}

// The whole text is compared, so a change in wording, order or line breaks must be made here too.
// The size beside a printer fits a 24-bit picture of its page: 40 * 60 * 3 = 7200 bytes, about
// 0.007 MB.
TEST_F(PrintServer, TheStatusPageIsGolden) {
    server->showstatus();
    EXPECT_EQ(server->statustext,
              "<html>\r\n"
              "<body wordwrap=true background=background.gif bgcolor=background text=font link=link alink=alink>\r\n"
              "<font size=+1><b>Status</b></font><br>\r\n"
              "<arrow> Intranet Access<tabto width=30%>Offline <img src=\"http://*/close.tep\"><br>\r\n"
              "<arrow> Print System<tabto width=30%>Online<br>\r\n"
              "<arrow> Print Jobs Pending<tabto width=30%>0<br>\r\n"
              "<arrow> Jobs Printed<tabto width=30%>0<br>\r\n"
              "<br>\r\n"
              "<font size=+1><b>Installed Printers</b></font><br>\r\n"
              "1. First [1]<tabto width=50%>60h x 40w @ 0.007 MB<br>\r\n"
              "2. Second [2]<tabto width=50%>40h x 60w @ 0.007 MB<br>\r\n"
              "</body>\r\n"
              "</html>\r\n");
    // With no job waiting there is nothing to delete, so the link is off.
    EXPECT_FALSE(server->deletelink->isenabled());
}

TEST_F(PrintServer, AnnouncementsSweepTheNetworkSkippingItsEdges) {
    server->settimer(0); // only the calls below announce
    // A listener on every loopback address stands for the hosts of the network.
    const int listener = ::socket(AF_INET, SOCK_DGRAM, 0);
    // The port stays 0, so the system picks a free one; it is read back after the bind and given
    // to the server as the port to announce to.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t length = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
    // The reading loop below relies on this: with nothing waiting, recvfrom returns -1 at once
    // instead of blocking the test.
    fcntl(listener, F_SETFL, O_NONBLOCK);
    server->announceport = ntohs(a.sin_port);
    server->notifier->setports(std::to_string(testing::freeudpport()));
    // The notifier sends the announcements, so it has to be listening before the first one is
    // made.
    server->notifier->startlistening();
    ASSERT_TRUE(server->notifier->islistening());
    // Gathers datagrams until the wanted number has come or 2000 rounds are over. A round lets the
    // server work, moves its clock by 5, empties the socket and then sleeps briefly in real time,
    // since delivery does not follow the injected clock.
    auto collect = [&](size_t wanted) {
        std::vector<std::pair<uint32_t, std::string>> got;
        for (int round = 0; round < 2000 && got.size() < wanted; ++round) {
            plat::app::processmessages();
            advance(5);
            char buffer[2048];
            sockaddr_in from{};
            socklen_t fl = sizeof from;
            for (ssize_t k;
                 (k = ::recvfrom(listener, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fl)) >= 0;)
                got.emplace_back(0, std::string(buffer, size_t(k)));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return got;
    };
    // Without a prefix: each printer once to 127.0.0.1.
    server->announce();
    auto got = collect(2);
    ASSERT_EQ(got.size(), 2u);
    // Width 40 and height 60 are the first two numbers given for this fake printer in SetUp.
    EXPECT_NE(got[0].second.find("title: First [1]\r\nstyle: print-image\r\nfilename: /raw.html\r\nwidth: 40\r\n"
                                 "height: 60\r\n"),
              std::string::npos)
        << got[0].second;
    // With a prefix ten host numbers a tick, 0 and 255 left out.
    forcelanaddress(0x0100007F, "127.0.0.");
    // Starts near the top so that one call has to wrap: it steps through 250 to 255, then 0 to 3,
    // which are ten numbers.
    server->announcementhost = 250;
    server->announce();
    // Asks for far more than should arrive, so the rounds run to their end and a surplus datagram
    // would be noticed.
    got = collect(100);
    // Eight hosts remain without the two edges, and both printers are announced to each, which
    // makes 16.
    EXPECT_EQ(got.size(), 2u * 8); // 250..254 and 1..3
    // The next call would go on from here, so the sweep covers the network over several ticks.
    EXPECT_EQ(server->announcementhost, 4);
    ::close(listener);
}

} // namespace
} // namespace tolvex
