// The program "/pserver" as a user starts it, headless, printing through a private cupsd: curl
// posts a print job and uploads through the web panel; poppler reads the printed PDF.
#include "tests/support/childprocess.h"
#include "tests/support/commandoutput.h"
#include "tests/support/privatecups.h"
#include "tests/support/temproot.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace tolvex {
namespace {

// Runs a real server process and judges it from outside, by its HTTP replies and by the PDF the
// print queue leaves at out/gpdf. The test first skips if root, a tool, the PPD or port 21999 is
// not available. It then starts cupsd, adds the queue and launches the server, in that order,
// because the server receives the cupsd socket through its environment. Both print jobs are read
// back from the same output path, once as a raw post and once as a form upload.
const char* const genericpdf = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

// The -H option drops the header line of ss, so any output at all means that a socket is listening
// on the port.
bool portopen(int port) {
    return !commandoutput("ss -tlnH 'sport = :" + std::to_string(port) + "'").empty();
}

// The colour at a point of the first page rendered at 20 dpi, as "r g b".
std::string pagecolour(const std::string& pdf, double fx, double fy) {
    // Without an output name pdftoppm writes the picture to stdout. At 20 dpi an A6 page is only
    // about 83 by 117 pixels.
    const std::string ppm = commandoutput("pdftoppm -r 20 -f 1 -l 1 " + pdf);
    if (ppm.size() < 20 || ppm.compare(0, 2, "P6") != 0) return "no page";
    size_t at = 2;
    int values[3] = {0, 0, 0};
    // Reads width, height and maximum level, the three decimal numbers that follow "P6" in the
    // header.
    for (int& v : values) {
        while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at])))
            ++at;
        size_t end = at;
        while (end < ppm.size() && std::isdigit(static_cast<unsigned char>(ppm[end])))
            ++end;
        v = std::atoi(ppm.substr(at, end - at).c_str());
        at = end;
    }
    // Exactly one whitespace byte ends the header. Skipping more could swallow pixel bytes that
    // happen to look like blanks.
    ++at;
    const int w = values[0], h = values[1];
    // Rows are stored top down with three bytes per pixel. On an 83 by 117 page, the point (0.5,
    // 0.25) is row 29, column 41, so (29 * 83 + 41) * 3 = 7344 bytes past the header.
    const size_t p = at + (size_t(fy * h) * size_t(w) + size_t(fx * w)) * 3;
    if (p + 2 >= ppm.size()) return "outside";
    // A middling level becomes 9, which matches neither digit the test expects. The cast matters
    // because a signed char would make bright bytes negative.
    auto level = [&](size_t i) { return uint8_t(ppm[i]) > 160 ? 1 : uint8_t(ppm[i]) < 90 ? 0 : 9; };
    return std::to_string(level(p)) + " " + std::to_string(level(p + 1)) + " " + std::to_string(level(p + 2));
}

TEST(PrintServerCups, AJobPostedWithCurlIsPrintedAndThePanelTakesUploads) {
    if (geteuid() != 0) GTEST_SKIP() << "starting a private cupsd needs root";
    for (const char* tool : {"curl", "pdfinfo", "pdftoppm"})
        if (commandoutput(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " is not installed";
    if (::access(genericpdf, R_OK) != 0) GTEST_SKIP() << "cups-filters' Generic PDF driver is missing";
    // A server already listening there would answer the requests below in place of the one under
    // test.
    if (portopen(21999)) GTEST_SKIP() << "another print server holds port 21999";
    const std::string program =
        std::filesystem::path(std::filesystem::read_symlink("/proc/self/exe")).parent_path().parent_path().string() +
        "/tolvex";
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    privatecups cups;
    ASSERT_EQ(cups.problem, "");
    cups.addqueue("gpdf", genericpdf, "-o PageSize=A6");
    cups.run("/usr/sbin/lpadmin -d gpdf");
    testsupport::scratchfolder folder;
    const std::string dir = folder.path();
    std::filesystem::create_directories(dir + "/home");
    // A picture red on top and blue below, as BMP and JPEG (the framework reads no PNG), and a text file.
    ASSERT_EQ(commandoutput("/usr/bin/convert -size 40x60 xc:red -size 40x60 xc:blue -append " + dir + "/a.bmp && " +
                            "/usr/bin/convert " + dir + "/a.bmp " + dir + "/a.jpg && echo ok"),
              "ok\n");
    std::ofstream(dir + "/a.txt") << "plain words\n";
    childprocess server({"/usr/bin/env", "HOME=" + dir + "/home", "XDG_RUNTIME_DIR=" + dir + "/home",
                         "TOLVEX_BACKEND=headless", "TOLVEX_NET=loopback", "TOLVEX_SOUND=null", "TOLVEX_PRINT=cups",
                         "CUPS_SERVER=" + cups.socket(), "ASAN_OPTIONS=detect_leaks=0", program, "/pserver"},
                        dir + "/server.log");
    // Sleeps for at most 600 * 50 ms, or 30 seconds, and leaves as soon as the port is open.
    for (int i = 0; i < 600 && !portopen(21999); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(portopen(21999)) << commandoutput("cat " + dir + "/server.log");
    const std::string url = "http://127.0.0.1:21999/";
    // With --data-binary curl sends the bitmap unchanged, whereas plain -d would strip line breaks
    // from the file.
    EXPECT_EQ(commandoutput("curl -s --data-binary @" + dir + "/a.bmp -H 'PO-Copies: 2' " + url + "raw.html"), "OK");
    const std::string pdf = cups.path("out/gpdf");
    for (int i = 0; i < 600 && !std::filesystem::exists(pdf); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The file can exist before it is complete, so the queue has to be idle before pdfinfo reads
    // it.
    ASSERT_TRUE(cups.idle());
    const std::string info = commandoutput("pdfinfo " + pdf);
    // Two copies of one page.
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
    EXPECT_EQ(pagecolour(pdf, 0.5, 0.25), "1 0 0");
    EXPECT_EQ(pagecolour(pdf, 0.5, 0.75), "0 0 1");

    std::string page = commandoutput("curl -s -F data=@" + dir + "/a.jpg " + url);
    EXPECT_NE(page.find("<font color=green>Image has been queued for printing</font>"), std::string::npos) << page;
    page = commandoutput("curl -s -F data=@" + dir + "/a.txt " + url);
    EXPECT_NE(page.find("<font color=red>Error: Unsupported image format</font>"), std::string::npos) << page;
    // The upload prints once, on the first printer.
    std::filesystem::remove(pdf);
    for (int i = 0; i < 600 && !std::filesystem::exists(pdf); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(cups.idle());
    EXPECT_NE(commandoutput("pdfinfo " + pdf).find("Pages:           1\n"), std::string::npos);
    // The body is discarded and only the status code is printed, so the comparison sees nothing
    // but "404".
    EXPECT_EQ(
        commandoutput("curl -s -o /dev/null -w '%{http_code}' --data-binary @" + dir + "/a.txt " + url + "raw.html"),
        "404");
}

} // namespace
} // namespace tolvex
