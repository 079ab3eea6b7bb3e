// Print runs through the dialog onto a scheduler of the test's own: a Generic PDF queue whose
// back end writes each job to a file of its own, read back with poppler-utils.
#include "net/tools/tools.h"

#include "tests/net/tools/ppm.h"
#include "tests/net/tools/printfixture.h"
#include "tests/support/commandoutput.h"
#include "tests/support/privatecups.h"

#include <sstream>

namespace tolvex {
namespace {

using namespace testing;

const char* const genericpdf = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

// The figures of one "pdfimages -list" row: width and height of the first image.
bool firstimage(const std::string& listing, int& width, int& height) {
    std::istringstream in(listing);
    std::string line;
    // Returns at the third line, so later images are not looked at. A listing without image rows,
    // or a row whose figures cannot be read, gives false.
    for (int n = 0; std::getline(in, line); ++n) {
        if (n < 2) continue; // the heading and its rule
        std::istringstream row(line);
        std::string page, num, type;
        return bool(row >> page >> num >> type >> width >> height);
    }
    return false;
}

// Each channel may be off by up to 23, which leaves room for conversion and scaling: white is
// still matched at 232 but not at 231.
bool near(const uint8_t* p, plat::color c) {
    return std::abs(p[0] - plat::getr(c)) < 24 && std::abs(p[1] - plat::getg(c)) < 24 &&
           std::abs(p[2] - plat::getb(c)) < 24;
}

class CupsPrintRun : public printruntest {
protected:
    std::unique_ptr<privatecups> cups;
    std::vector<std::unique_ptr<testsupport::scopedenv>> env;
    int queue = -1;

    void SetUp() override {
        // The base is set up before the skip, because googletest calls TearDown for a skipped test
        // as well. There cups is still null and env empty, and clearing them does nothing.
        printruntest::SetUp();
        if (geteuid() != 0) GTEST_SKIP() << "starting a private cupsd needs root";
        // Fake printers would stand in the way of the scheduler's own queue, so they go before the
        // list is loaded.
        plat::print::clearfake();
        cups = std::make_unique<privatecups>();
        ASSERT_EQ(cups->problem, "");
        ASSERT_EQ(::access(genericpdf, R_OK), 0) << "cups-filters' Generic PDF driver is missing";
        env = cups->clientenvironment();
        // A run may send many jobs, and a file for each lets the tests count them and look at them
        // one by one.
        cups->addperjobqueue("jobs", genericpdf, "-o PageSize=A6");
        cups->run("/usr/sbin/lpadmin -d jobs");
        getmisc()->sethasprinter(getmisc()->defaultprinter());
        tools->loadlocalprinters();
        for (int i = 0; i < tools->printercount; ++i)
            if (tools->names[size_t(i)] == "jobs") queue = i;
        ASSERT_GE(queue, 0) << cups->run("/usr/bin/lpstat -t");
    }
    void TearDown() override {
        // The scheduler goes first, while its environment still holds. Left to the destructors the
        // order would be the reverse, since env is declared after cups.
        cups.reset();
        env.clear();
        printruntest::TearDown();
    }
    // The printed files once the scheduler has finished them all.
    std::vector<std::string> printed() {
        // An ASSERT cannot be used in a function that returns a value, so after a failed wait the
        // files written so far are still returned.
        EXPECT_TRUE(cups->idle()) << cups->run("/usr/bin/lpstat -o");
        return cups->jobfiles("jobs");
    }
    // The first page of a printed file at a low resolution.
    ppm render(const std::string& pdf, int page = 1) {
        // Giving the same number as first and last page renders that page alone, and without an
        // output name pdftoppm writes it to standard output.
        return readppm(commandoutput("pdftoppm -r 24 -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                     " '" + pdf + "'"));
    }
    int pages(const std::string& pdf) {
        const std::string info = commandoutput("pdfinfo '" + pdf + "'");
        const size_t at = info.find("Pages:");
        // Six characters skip "Pages:", and atoi passes over the blanks behind it. -1 means that
        // pdfinfo printed no such line.
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
    }
};

TEST_F(CupsPrintRun, TwelvePicturesOfAPrintTextBecomeTwelveOnePagePdfsInOrder) {
    std::string text;
    for (int i = 0; i < 12; ++i) {
        text += picturefile("p" + std::to_string(i) + ".bmp", shade(i), 40, 60) + "\r\n";
        // A thirteenth line that is no picture follows the fourth. It must yield neither a job nor
        // a message, and the pictures after it must still print.
        if (i == 3) text += notapicture() + "\r\n";
    }
    tools->choices.number = true;
    tools->saveprintsettings();
    ASSERT_TRUE(printrun([&] { return tools->printtext(nullptr, text); }));
    // The streamed operand is evaluated only on failure, so messages[0] is not read while the list
    // is empty.
    EXPECT_TRUE(messages.empty()) << messages[0];
    const std::vector<std::string> files = printed();
    ASSERT_EQ(files.size(), 12u);
    const int width = int(tools->printerwidth(queue) / 10000), height = int(tools->printerheight(queue) / 10000);
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages(files[i]), 1);
        int w = 0, h = 0;
        ASSERT_TRUE(firstimage(commandoutput("pdfimages -list '" + files[i] + "'"), w, h));
        // The image has the size of the printable area and not that of the 40 x 60 picture: the
        // whole page is sent as one image.
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        const ppm page = render(files[i]);
        ASSERT_GT(page.width, 20);
        // Each picture has the shade of its index, so this check shows that the jobs kept the
        // order of the text.
        EXPECT_TRUE(near(page.at(page.width / 2, page.height / 3), shade(int(i))));
        // "/2" and up in the bottom right corner; the first page carries none.
        bool dark = false;
        // An A6 page at 24 dpi has roughly 100 x 140 pixels, so this searches about 17 x 14 of
        // them for a single dark one.
        for (int y = page.height * 85 / 100; y < page.height * 95 / 100; ++y)
            for (int x = page.width * 75 / 100; x < page.width * 92 / 100; ++x)
                dark = dark || page.at(x, y)[0] + page.at(x, y)[1] + page.at(x, y)[2] < 200;
        EXPECT_EQ(dark, i > 0);
    }
}

TEST_F(CupsPrintRun, CopiesGreyscaleAndFitReachTheJob) {
    const std::string picture = picturefile("wide.bmp", plat::rgb(230, 40, 40), 60, 40);
    tools->choices.copies = 2;
    tools->choices.greyscale = true;
    tools->choices.stretch = true;
    tools->saveprintsettings();
    ASSERT_TRUE(printrun([&] { return tools->printtext(nullptr, picture); }));
    const std::vector<std::string> files = printed();
    // Two copies are two pages of one job, not two jobs.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(pages(files[0]), 2);
    // The second page is looked at, so the settings are shown to hold for the further copy as
    // well.
    const ppm page = render(files[0], 2);
    ASSERT_GT(page.width, 20);
    // Stretched over the whole printable area in a shade of grey: no white corner is left.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{page.width / 2, page.height / 2},
                                                               {page.width / 8, page.height / 8},
                                                               {page.width * 7 / 8, page.height * 7 / 8}}) {
        const uint8_t* p = page.at(x, y);
        // Grey has to be exact here, unlike in near(). The bound of 200 rules out white paper,
        // whose channels are equal too.
        EXPECT_EQ(p[0], p[1]) << x << ", " << y;
        EXPECT_EQ(p[1], p[2]) << x << ", " << y;
        EXPECT_LT(p[0], 200) << x << ", " << y;
    }
}

TEST_F(CupsPrintRun, OrientationTurnsAWidePictureOnThePortraitPage) {
    const std::string picture = picturefile("wide.bmp", plat::rgb(40, 40, 230), 60, 40);
    // Fitted without turning, the wide picture leaves the top of the A6 page white.
    const struct {
        int orientation;
        bool turned;
    } cases[] = {{0, true}, {1, false}, {2, true}};
    // All three runs are queued before the files are read, so files[i] belongs to cases[i] through
    // the order of the jobs.
    for (const auto& c : cases) {
        tools->choices.orientation = c.orientation;
        tools->saveprintsettings();
        ASSERT_TRUE(printrun([&] { return tools->printtext(nullptr, picture); })) << c.orientation;
    }
    const std::vector<std::string> files = printed();
    ASSERT_EQ(files.size(), std::size(cases));
    for (size_t i = 0; i < files.size(); ++i) {
        const ppm page = render(files[i]);
        // The sheet stays portrait in each case; only the picture on it turns.
        ASSERT_GT(page.height, page.width) << i;
        // The sample lies about 42 points below the top edge, just inside the printable 261 x 348
        // points. Unturned, the picture is 261 x 174 and leaves that band white; turned, it is 232
        // x 348 and covers it.
        EXPECT_EQ(near(page.at(page.width / 2, page.height / 10), plat::rgb(255, 255, 255)), !cases[i].turned)
            << cases[i].orientation;
        // The middle is blue in each case, so a white top cannot come from an empty page.
        EXPECT_TRUE(near(page.at(page.width / 2, page.height / 2), plat::rgb(40, 40, 230))) << cases[i].orientation;
    }
}

} // namespace
} // namespace tolvex
