// The print server and the web server on a private network, as users start them: "tolvex
// /pserver" in namespace A printing through a private cupsd, an instance keeping the shared
// printers list in B (the LAN tools instance of the network tests, started from that test
// program), and "tolvex /wserver:" with a folder in C. From B, curl sends three pictures to the
// printer B's list names and fetches a file of C's site.
#include "tests/support/childprocess.h"
#include "tests/support/commandoutput.h"
#include "tests/support/netnamespaces.h"
#include "tests/support/privatecups.h"
#include "tests/support/temproot.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace tolvex {
namespace {

namespace fs = std::filesystem;

// Follows pictures through three child processes in separate namespaces. A's printer shows up in
// the state file that B writes; the test takes port and path from that record, posts from inside B
// with curl, and reads the PDFs that A's jobs produced. C is checked separately by fetching its
// files from B. The processes start without waiting for each other, so each result is polled for
// with a bounded number of tries. The prefix ends in a dot, so that host numbers 2 and 4 can be
// appended to form A's and C's addresses.
const std::string net = "10.231.9.";
const char* const genericpdf = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

// Gives an empty string when the file cannot be opened, which lets the caller poll a path before
// its writer has created it.
std::string fileof(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The colour in the middle of a PDF's first page as "r g b" levels (1 light, 0 dark).
std::string middlecolour(const std::string& pdf) {
    const std::string ppm = commandoutput("pdftoppm -r 10 -f 1 -l 1 '" + pdf + "'");
    std::istringstream in(ppm);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    // Output that is no picture leaves the sizes at zero, so it is reported here before any offset
    // is computed from them.
    if (magic != "P6" || w <= 0 || h <= 0) return "no page";
    // After the last number the read position is on the single whitespace byte that ends the
    // header, hence the + 1. For a page of 41 by 58 pixels the middle is row 29, column 20, which
    // is (29 * 41 + 20) * 3 = 3627 bytes further on.
    const size_t start = size_t(in.tellg()) + 1, p = start + (size_t(h / 2) * size_t(w) + size_t(w / 2)) * 3;
    if (p + 2 >= ppm.size()) return "outside";
    auto level = [&](size_t i) { return uint8_t(ppm[i]) > 160 ? "1" : uint8_t(ppm[i]) < 90 ? "0" : "?"; };
    return std::string(level(p)) + " " + level(p + 1) + " " + level(p + 2);
}

// The "n." record of a printers list whose ip is the address, as "port filename"; empty when none.
std::string recordfor(const std::string& list, int32_t ip) {
    std::map<std::string, std::string> values;
    std::istringstream in(list);
    std::string line;
    while (std::getline(in, line)) {
        // getline removes only the line feed, so a CRLF file would otherwise leave a carriage
        // return at the end of each value and spoil the comparison of the ip.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Splits at the first ": ", so a value may contain that pair itself. Lines without it are
        // ignored.
        const size_t colon = line.find(": ");
        if (colon != std::string::npos) values[line.substr(0, colon)] = line.substr(colon + 2);
    }
    // Tries the numbers 0 to 199 one by one, so gaps in the numbering do no harm and the lowest
    // matching record wins. The address is compared as signed decimal text.
    for (int i = 0; i < 200; ++i) {
        const std::string n = std::to_string(i) + ".";
        if (values.count(n + "ip") && values[n + "ip"] == std::to_string(ip))
            return values[n + "port"] + " " + values[n + "filename"];
    }
    return {};
}

TEST(PrintServerNamespaces, PicturesFromAnotherComputerArePrintedInOrderAndItsSiteIsServed) {
    if (geteuid() != 0) GTEST_SKIP() << "making network namespaces and a private cupsd needs root";
    for (const char* tool : {"curl", "pdftoppm", "ss"})
        if (commandoutput(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " is not installed";
    if (::access(genericpdf, R_OK) != 0) GTEST_SKIP() << "cups-filters' Generic PDF driver is missing";
    if (!testsupport::netnamespaces::sh("ip netns list")) GTEST_SKIP() << "ip (iproute2) cannot make namespaces";
    // The LAN test program is expected beside this executable, and the main program one folder
    // above.
    const fs::path tests = fs::read_symlink("/proc/self/exe").parent_path();
    const std::string program = tests.parent_path().string() + "/tolvex", lantests = tests.string() + "/test_net";
    ASSERT_TRUE(fs::exists(program) && fs::exists(lantests)) << program;
    testsupport::netnamespaces network("tpn", net);
    ASSERT_TRUE(network.makebridge());
    ASSERT_TRUE(network.join("a", 2) && network.join("b", 3) && network.join("c", 4));
    std::printf("running on network namespaces %s*\n", network.name("").c_str());
    privatecups cups;
    ASSERT_EQ(cups.problem, "");
    // One output file per job is what lets the test tell the three pictures apart and check their
    // order.
    cups.addperjobqueue("shared", genericpdf, "-o PageSize=A6");
    cups.run("/usr/sbin/lpadmin -d shared");

    testsupport::scratchfolder folder;
    const std::string dir = folder.path(), stop = dir + "/stop";
    for (const char* sub : {"a", "b", "c", "site/sub"})
        fs::create_directories(dir + "/" + sub);
    // The pattern repeats every 251 bytes, a prime length, so a lost or repeated block of a
    // power-of-two size shifts the rest and shows up in the comparison. It also contains zero
    // bytes and bytes above 127.
    std::string sitefile(300000, '\0');
    for (size_t i = 0; i < sitefile.size(); ++i)
        sitefile[i] = char(i * 13 % 251);
    std::ofstream(dir + "/site/sub/data.bin", std::ios::binary) << sitefile;
    std::ofstream(dir + "/site/.hidden") << "private";
    // The name "lime" is full green (0, 255, 0). "green" is (0, 128, 0) to ImageMagick, and its
    // middle level would read as "?" in middlecolour.
    for (const char* colour : {"red", "lime", "blue"})
        ASSERT_EQ(commandoutput("/usr/bin/convert -size 40x60 xc:" + std::string(colour) +
                                " -type TrueColor BMP3:" + dir + "/" + colour + ".bmp && echo ok"),
                  "ok\n");
    // Builds the argument list that runs a command inside a role's namespace with a home folder of
    // its own. Since env takes NAME=VALUE arguments until the first one that is not an assignment,
    // a command may begin with further variables, as all three uses below do.
    auto inns = [&](const std::string& role, std::vector<std::string> command) {
        std::vector<std::string> v = {"/usr/bin/ip",
                                      "netns",
                                      "exec",
                                      network.name(role),
                                      "/usr/bin/env",
                                      "TOLVEX_NET=netns:" + net + "0/24",
                                      "TOLVEX_SOUND=null",
                                      "TOLVEX_BACKEND=headless",
                                      "ASAN_OPTIONS=detect_leaks=0",
                                      "HOME=" + dir + "/" + role,
                                      "XDG_RUNTIME_DIR=" + dir + "/" + role};
        v.insert(v.end(), command.begin(), command.end());
        return v;
    };
    std::vector<std::unique_ptr<childprocess>> children;
    children.push_back(std::make_unique<childprocess>(
        inns("a", {"TOLVEX_PRINT=cups", "CUPS_SERVER=" + cups.socket(), program, "/pserver"}), dir + "/a.log"));
    // The instance is a test whose name starts with DISABLED_, so gtest needs the extra flag to
    // run it, and the filter keeps the other tests out. Its variables name the state file read
    // below and the stop file written at the end.
    children.push_back(std::make_unique<childprocess>(
        inns("b",
             {"TOLVEX_PRINT=none", "TOLVEX_LAN_ROLE=b", "TOLVEX_LAN_OUT=" + dir + "/b.state", "TOLVEX_LAN_STOP=" + stop,
              lantests, "--gtest_also_run_disabled_tests", "--gtest_filter=LanInstance.DISABLED_RunsUntilStopped"}),
        dir + "/b.log"));
    // The folder is passed in drive form with backslashes, so "/x/site/" becomes "C:\x\site\".
    std::string site = dir + "/site/";
    for (char& ch : site)
        if (ch == '/') ch = '\\';
    children.push_back(std::make_unique<childprocess>(inns("c", {"TOLVEX_PRINT=none", program, "/wserver:C:" + site}),
                                                      dir + "/c.log"));

    // A's printer reaches B's list over the network (bounded waits, not timing checks).
    const int32_t a = int32_t(2u << 24 | 9u << 16 | 231u << 8 | 10u);
    std::string record;
    for (int i = 0; i < 1200 && record.empty(); ++i) {
        record = recordfor(fileof(dir + "/b.state"), a);
        if (record.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(record.empty()) << fileof(dir + "/b.state") << fileof(dir + "/a.log");
    // The record is "port filename", cut at its first space.
    const std::string port = record.substr(0, record.find(' ')), target = record.substr(record.find(' ') + 1);
    EXPECT_EQ(target, "/raw.html");

    // Three pictures from B, printed in the order sent.
    const std::string url = "http://" + net + "2:" + port + target;
    // The empty Expect header stops curl from asking for a 100 Continue reply before it sends a
    // body. Each curl ends before the next starts, which fixes the order of sending.
    for (const char* colour : {"red", "lime", "blue"})
        EXPECT_EQ(commandoutput("ip netns exec " + network.name("b") + " curl -s -H 'Expect:' --data-binary @" + dir +
                                "/" + colour + ".bmp " + url),
                  "OK")
            << colour;
    std::vector<std::string> pdfs;
    for (int i = 0; i < 600 && pdfs.size() < 3; ++i) {
        pdfs = cups.jobfiles("shared");
        if (pdfs.size() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(cups.idle());
    // Lists the files again once the queue is idle, so that a surplus job would fail the exact
    // count.
    pdfs = cups.jobfiles("shared");
    ASSERT_EQ(pdfs.size(), 3u) << fileof(dir + "/a.log");
    EXPECT_EQ(middlecolour(pdfs[0]), "1 0 0");
    EXPECT_EQ(middlecolour(pdfs[1]), "0 1 0");
    EXPECT_EQ(middlecolour(pdfs[2]), "0 0 1");

    // C's site, read from B, byte for byte.
    const std::string from = "ip netns exec " + network.name("b") + " curl -s --max-time 5 http://" + net + "4/";
    // Nothing before this has waited for C's server, so early tries may fail. The five second
    // limit in the command keeps a single try from hanging.
    std::string got;
    for (int i = 0; i < 600 && got != sitefile; ++i) {
        got = commandoutput(from + "sub/data.bin");
        if (got != sitefile) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Compares inside EXPECT_TRUE so that a failure prints the size and the log, not 300,000 bytes
    // of binary data.
    EXPECT_TRUE(got == sitefile) << got.size() << " bytes\n" << fileof(dir + "/c.log");
    EXPECT_EQ(commandoutput(from + ".hidden -o /dev/null -w '%{http_code}'"), "404");

    // Opening the stream is enough to create the file. It comes before the children are destroyed,
    // while B's process still exists to notice it.
    std::ofstream(stop) << "";
    children.clear();
}

} // namespace
} // namespace tolvex
