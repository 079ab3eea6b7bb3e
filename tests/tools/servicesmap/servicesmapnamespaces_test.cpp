// The map as a user starts it, on a private network: "tolvex /lsm" in one network namespace,
// two python3 nodes in others that answer its pings with service records (one of them sends
// hostile texts), and curl and, where installed, headless chromium reading the page from the
// map's namespace.
#include "tests/support/childprocess.h"
#include "tests/support/commandoutput.h"
#include "tests/support/netnamespaces.h"
#include "tests/support/temproot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace tolvex {
namespace {

// Drives the real program end to end: it bridges three namespaces, starts the map and two
// answering nodes, polls the page over HTTP until both nodes are listed, then checks the exact
// markup with curl and the parsed document with a browser. The fixture owns the network and the
// scratch folder, while the test body owns the child processes, so on every return the processes
// are destroyed before the namespaces and files they use. This prefix must agree in four places:
// the bridge, the joined hosts, the map's TOLVEX_NET setting and the addresses the nodes bind.
const std::string net = "10.231.8.";

// Answers every ping with its records, each second for as long as it runs.
const char* const nodescript = R"py(
import socket, struct, sys, time, os
me, stop, kind = sys.argv[1], sys.argv[2], sys.argv[3]
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind((me, 21998))
s.settimeout(0.2)
n = [0]
if kind == 'good':
    records = ['a: http://%s:8080/page.html\r\nl: Photo Album\r\nv: 2.5\r\nc: Pictures\r\n' % me]
else:
    records = ['a: http://%s/"><script>document.title="owned"</script>\r\nl: <b>x</b><img src=x onerror=alert(2)>\r\n'
               'v: %s\r\nc: <i>Hostile\r\n' % (me, '<' * 300),
               'a: http://name.example/\r\nl: ByName\r\n', 'a: javascript:alert(3)\r\nl: Script\r\n',
               'a: ftp://%s/\r\nl: Ftp\r\n' % me]
map = None
while not os.path.exists(stop):
    try:
        d, a = s.recvfrom(4096)
        p = d[9:]
        if p[:8] == b'LSMnode:' and len(p) >= 16:
            map = (socket.inet_ntoa(p[8:12]), struct.unpack('<I', p[12:16])[0])
            print('pinged', time.time(), map, flush=True)
    except socket.timeout:
        pass
    if map:
        for r in records:
            n[0] += 1
            s.sendto(b'u' + struct.pack('<II', n[0], 0x5EED) + r.encode(), map)
        time.sleep(0.5)
)py";

// A file that cannot be opened gives an empty string, so a failure message can include a log that
// was never written.
std::string fileof(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ServicesMapNamespaces : public ::testing::Test {
protected:
    testsupport::netnamespaces network{"tlm", net};
    testsupport::scratchfolder folder;

    std::string ns(const std::string& role) const { return network.name(role); }
    static bool sh(const std::string& command) { return testsupport::netnamespaces::sh(command); }
    bool join(const std::string& role, int host) { return network.join(role, host); }
    // The whole string goes to a shell, so redirections and quotes inside the command work, but a
    // redirection applies to the outer ip process as well.
    std::string inmap(const std::string& command) { return commandoutput("ip netns exec " + ns("m") + " " + command); }
};

TEST_F(ServicesMapNamespaces, BrowsersOfTheNetworkSeeTheAnnouncedServicesAsText) {
    // The skips come before anything is created, so an unsuitable machine reports a skipped test
    // and not a failed one.
    if (geteuid() != 0) GTEST_SKIP() << "making network namespaces needs root";
    if (commandoutput("command -v curl").empty()) GTEST_SKIP() << "curl is not installed";
    ASSERT_TRUE(sh("ip netns list")) << "ip (iproute2) is missing or cannot make namespaces";
    // Two parent_path calls drop the test's file name and its directory: a test at /b/tests/t
    // looks for /b/tolvex.
    const std::string program =
        std::filesystem::path(std::filesystem::read_symlink("/proc/self/exe")).parent_path().parent_path().string() +
        "/tolvex";
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    ASSERT_TRUE(network.makebridge());
    ASSERT_TRUE(join("m", 2) && join("g", 12) && join("h", 250));
    // The stop file must not exist yet, because both node scripts leave their loop as soon as they
    // see it.
    const std::string dir = folder.path(), stop = dir + "/stop";
    // HOME and XDG_RUNTIME_DIR of the map point here, so the folder has to exist before the map
    // starts.
    std::filesystem::create_directories(dir + "/home");
    std::vector<std::unique_ptr<childprocess>> children;
    // The variables are set by env inside the namespace, so they reach the map alone and not the
    // test's own environment.
    children.push_back(std::make_unique<childprocess>(
        std::vector<std::string>{"/usr/bin/ip", "netns", "exec", ns("m"), "/usr/bin/env", "HOME=" + dir + "/home",
                                 "XDG_RUNTIME_DIR=" + dir + "/home", "TOLVEX_BACKEND=headless",
                                 "TOLVEX_NET=netns:" + net + "0/24", "TOLVEX_SOUND=null", "TOLVEX_PRINT=none",
                                 "ASAN_OPTIONS=detect_leaks=0", program, "/lsm"},
        dir + "/map.log"));
    // Taken once the map process has been launched, so the printed times include the map's own
    // start.
    const auto start = std::chrono::steady_clock::now();
    // With "python3 -c" the script sees "-c" as argv[0], so the address, the stop path and the
    // kind arrive as argv[1] to argv[3].
    for (const auto& [role, kind] : {std::pair{"g", "good"}, std::pair{"h", "hostile"}})
        children.push_back(std::make_unique<childprocess>(
            std::vector<std::string>{"/usr/bin/ip", "netns", "exec", ns(role), "/usr/bin/env", "python3", "-c",
                                     nodescript, net + (std::string(role) == "g" ? "12" : "250"), stop, kind},
            dir + "/" + role + ".log"));
    const std::string url = "http://" + net + "2/";
    // Minus one means not seen yet. It keeps the loop running, and after a timeout it makes the
    // ASSERT_GE checks fail.
    double good = -1, hostile = -1;
    std::string page;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(90) && (good < 0 || hostile < 0)) {
        page = inmap("curl -s --max-time 5 " + url);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (good < 0 && page.find("Photo Album") != std::string::npos) good = seconds;
        // The node sends "<i>Hostile" as its category, but the page is expected to show
        // "{i}hostile", so the search is for the small letter.
        if (hostile < 0 && page.find("hostile") != std::string::npos) hostile = seconds;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    std::printf("listed host .12 after %.1f s, host .250 after %.1f s\n", good, hostile);
    ASSERT_GE(good, 0) << page << fileof(dir + "/map.log") << fileof(dir + "/g.log");
    ASSERT_GE(hostile, 0) << page << fileof(dir + "/h.log");
    // Each in its category, the hostile texts as text, the records with bad addresses ignored.
    EXPECT_NE(page.find("<font size=+2>Pictures</font><br>\r\n<a href=\"http://" + net +
                        "12:8080/page.html\">1. Photo Album</a> - <font size=1>v2.5</font><br>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<font size=+2>{i}hostile</font>"), std::string::npos) << page;
    // The two fields are neutralised differently: the address keeps its characters as entities
    // inside the href, while angle brackets in the title turn into braces.
    EXPECT_NE(page.find("<a href=\"http://" + net +
                        "250/&quot;&gt;&lt;script&gt;document.title=&quot;owned&quot;&lt;/script&gt;\">1. "
                        "{b}x{/b}{img src=x onerror=alert(2)}</a> - <font size=1>v" +
                        [] {
                            // The node sends 300 "<" as its version and 30 are expected, so the
                            // cut counts characters before escaping. The 30 entities take 120
                            // characters, and the closing tag right behind them proves that no
                            // more follow.
                            std::string v;
                            for (int i = 0; i < 30; ++i)
                                v += "&lt;";
                            return v;
                        }() +
                        "</font>"),
              std::string::npos)
        << page;
    // The search respects case: "Script" is the title of the javascript record and does not match
    // the "script" that appears escaped in the hostile address.
    for (const char* ignored : {"ByName", "Script", "Ftp", "<script", "<b>", "<img src=x", "<i>"})
        EXPECT_EQ(page.find(ignored), std::string::npos) << ignored;
    // Outside the local network nothing is served: 127.0.0.1 is the map's own loopback, which
    // counts as local, so the refusal is proven by the unit tests; here every path answers.
    EXPECT_EQ(inmap("curl -s -o /dev/null -w '%{http_code}' --max-time 5 " + url + "nothing.txt"), "404");

    const std::string chromium = commandoutput("command -v chromium");
    if (!chromium.empty()) {
        // Chromium refuses to run as root with its sandbox on, and this test has to be root.
        const std::string flags = " --headless --no-sandbox --disable-gpu --user-data-dir=" + dir + "/chromium ";
        // The dump is the document after parsing and after scripts have run, so it shows what the
        // markup did in a browser and not just how it was written.
        const std::string dom = inmap("chromium" + flags + "--dump-dom " + url + " 2>/dev/null");
        ASSERT_NE(dom.find("Photo Album"), std::string::npos) << dom;
        EXPECT_EQ(dom.find("<script"), std::string::npos) << dom;
        EXPECT_EQ(dom.find("<b>"), std::string::npos) << dom;
        // A real attribute is written out with quotes, whereas the harmless text reads
        // onerror=alert(2) without them, so the quote tells the two apart.
        EXPECT_EQ(dom.find("onerror=\""), std::string::npos) << dom;
        EXPECT_EQ(dom.find("owned</title>"), std::string::npos) << dom;
        const char* shot = std::getenv("TOLVEX_LSM_SCREENSHOT");
        if (shot != nullptr)
            inmap("chromium" + flags + "--window-size=900,600 --screenshot=" + std::string(shot) + " " + url +
                  " 2>/dev/null");
    } else {
        std::printf("chromium is not installed: the page was read by curl only\n");
    }
    // The temporary stream is closed at the end of this statement, so the file exists before the
    // children are destroyed.
    std::ofstream(stop) << "";
    children.clear();
}

} // namespace
} // namespace tolvex
