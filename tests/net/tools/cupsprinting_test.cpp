// Printing through a scheduler of the test's own: queues of a small PostScript printer that the
// test describes and of the Generic PDF driver, read back with poppler-utils and ghostscript.
#include "net/tools/tools.h"

#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "tests/net/tools/ppm.h"
#include "tests/support/privatecups.h"
#include "tests/support/processstate.h"

#include <sstream>

namespace tolvex {
namespace {

// A6 and A4 with their printable areas, 150 dpi.
const char* const smallppd = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "SMALL.PPD"
*Manufacturer: "Test"
*Product: "(Small)"
*ModelName: "Small"
*ShortNickName: "Small"
*NickName: "Small"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*OpenUI *PageSize/Page Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A6
*PageSize A6/A6: "<</PageSize[298 420]/ImagingBBox null>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A6
*PageRegion A6/A6: "<</PageSize[298 420]/ImagingBBox null>>setpagedevice"
*PageRegion A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A6
*ImageableArea A6/A6: "12 12 286 408"
*ImageableArea A4/A4: "18 18 577 824"
*DefaultPaperDimension: A6
*PaperDimension A6/A6: "298 420"
*PaperDimension A4/A4: "595 842"
*OpenUI *Resolution/Resolution: PickOne
*OrderDependency: 20 AnySetup *Resolution
*DefaultResolution: 150dpi
*Resolution 150dpi/150 dpi: ""
*CloseUI: *Resolution
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
)ppd";
// The cups-filters package installs this file. SetUp checks that it can be read before it makes a
// queue from it.
const char* const genericpdf = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

// Points of a printable area at the resolution, to the nearest device pixel.
int pixels(double points, int dpi) {
    // The cast drops the fraction, so adding 0.5 first rounds a positive value to the nearest
    // pixel: 274 points at 150 dpi are 570.83 and give 571.
    return int(points / 72 * dpi + 0.5);
}

// Red on the left half, blue on the right.
plat::bitmap twocolours(int width, int height) {
    plat::bitmap b(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A pixel takes three bytes in the order blue, green, red, so the left half sets p[2]
            // to become red and the right half sets p[0] to become blue.
            uint8_t* p = b.row(y) + x * 3;
            // Integer division gives the middle column of an odd width to the blue half: a width
            // of 571 has 285 red columns and 286 blue ones.
            p[0] = x < width / 2 ? 0 : 255;
            p[2] = x < width / 2 ? 255 : 0;
            p[1] = 0;
        }
    return b;
}

class CupsPrinting : public frameworktest {
protected:
    std::unique_ptr<privatecups> cups;
    // Held as a member so that the environment changes last as long as the test.
    std::vector<std::unique_ptr<testsupport::scopedenv>> env;
    ttools* tools = nullptr;
    // Indices into the printer list, with -1 for a queue that was not found. SetUp ends the test
    // unless both are found.
    int small = -1, pdf = -1;

    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so no test sees a null cups or tools.
        if (geteuid() != 0) GTEST_SKIP() << "starting a private cupsd needs root";
        cups = std::make_unique<privatecups>();
        ASSERT_EQ(cups->problem, "");
        ASSERT_EQ(::access(genericpdf, R_OK), 0) << "cups-filters' Generic PDF driver is missing";
        env = cups->clientenvironment();
        cups->write("small.ppd", smallppd);
        cups->addqueue("small", cups->path("small.ppd"));
        // The A6 default keeps this queue's page close to that of the small one, and the sizes
        // expected below depend on it.
        cups->addqueue("gpdf", genericpdf, "-o PageSize=A6");
        cups->run("/usr/sbin/lpadmin -d small");
        tmisc* misc = getmisc();
        // The default printer is asked for only after lpadmin has set it, and the list is loaded
        // only after both queues exist.
        misc->sethasprinter(misc->defaultprinter());
        tools = trootobject::createinslot<ttools>(&toolsslot);
        tools->loadlocalprinters();
        // The queues are looked up by name, so that no test depends on the order in which they are
        // listed.
        for (int i = 0; i < tools->printercount; ++i) {
            if (tools->names[size_t(i)] == "small") small = i;
            if (tools->names[size_t(i)] == "gpdf") pdf = i;
        }
        ASSERT_GE(small, 0) << cups->run("/usr/bin/lpstat -t");
        ASSERT_GE(pdf, 0);
    }
    bool print(int printer, bool greyscale = false, int copies = 1) {
        // Width and height come multiplied by 10000. The picture thus has exactly the pixels of
        // the printable area, 571 x 825 for the small queue.
        const int w = int(tools->printerwidth(printer) / 10000), h = int(tools->printerheight(printer) / 10000);
        plat::bitmap picture = twocolours(w, h);
        std::string error;
        const bool printed = tools->printimage(printer, &picture, error, copies, 1, 1, false, greyscale, "test page");
        // Ties the error text to the result on each call: empty after success, "Task failed" after
        // a failure. The refusal tests rely on this check.
        EXPECT_EQ(error, printed ? "" : "Task failed");
        return printed;
    }
};

TEST_F(CupsPrinting, TheQueuesAreListedWithTheDefaultAndTheirPrintablePages) {
    EXPECT_EQ(tools->printercount, 2);
    EXPECT_EQ(tools->defaultindex, small);
    std::string title;
    tools->defaultprinterdescription(title);
    // The number in brackets counts from one, so index 0 reads "small [1]".
    EXPECT_EQ(title, "small [" + std::to_string(small + 1) + "]");
    // The resolution is the queue's default: 150 dpi from the test's description, the 600 dpi
    // the Generic PDF driver names.
    EXPECT_NEAR(tools->printerwidth(small) / 10000, pixels(286 - 12, 150), 1);
    // Bottom and top edge of A6 in the description's ImageableArea: 396 points at 150 dpi are 825
    // pixels.
    EXPECT_NEAR(tools->printerheight(small) / 10000, pixels(408 - 12, 150), 1);
    // The driver's A6 leaves 261 x 348 points, which at 600 dpi are 2175 x 2900 pixels.
    EXPECT_NEAR(tools->printerwidth(pdf) / 10000, pixels(279 - 18, 600), 1);
    EXPECT_NEAR(tools->printerheight(pdf) / 10000, pixels(384 - 36, 600), 1);
}

TEST_F(CupsPrinting, APageBecomesOnePdfPageHoldingOneImageOfThePageSize) {
    ASSERT_TRUE(print(pdf));
    // The scheduler works on the job after print() has returned, so the output is read only once
    // it is idle.
    ASSERT_TRUE(cups->idle());
    const std::string info = commandoutput("pdfinfo " + cups->path("out/gpdf"));
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    // A6, 105 x 148 mm; the driver's filter rounds it to whole points.
    double pagewidth = 0, pageheight = 0;
    const size_t size = info.find("Page size:");
    // The position is used as an offset into the text below, so a missing line has to end the test
    // here.
    ASSERT_NE(size, std::string::npos) << info;
    std::sscanf(info.c_str() + size, "Page size: %lf x %lf", &pagewidth, &pageheight);
    // 105 mm are 297.6 points and 148 mm are 419.5. The tolerance covers the rounding, and a
    // failed scan leaves 0 and is caught too.
    EXPECT_NEAR(pagewidth, 105 / 25.4 * 72, 1.5);
    EXPECT_NEAR(pageheight, 148 / 25.4 * 72, 1.5);
    const std::string images = commandoutput("pdfimages -list " + cups->path("out/gpdf"));
    std::istringstream lines(images);
    std::string line;
    // The first two lines, the heading and its rule, are dropped so that count covers images
    // alone.
    std::getline(lines, line);
    std::getline(lines, line);
    int count = 0, width = 0, height = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string page, num, type;
        fields >> page >> num >> type >> width >> height;
        ++count;
    }
    EXPECT_EQ(count, 1) << images;
    EXPECT_EQ(width, tools->printerwidth(pdf) / 10000);
    EXPECT_EQ(height, tools->printerheight(pdf) / 10000);
    // Three copies are three pages.
    ASSERT_TRUE(print(pdf, false, 3));
    ASSERT_TRUE(cups->idle());
    // The job is read from the same path as the one before, so the new page count also shows that
    // its output took the old one's place.
    EXPECT_NE(commandoutput("pdfinfo " + cups->path("out/gpdf")).find("Pages:           3\n"), std::string::npos);
}

TEST_F(CupsPrinting, ThePrintedPageShowsTheColoursAndOnlyGreysInGreyscale) {
    for (bool greyscale : {false, true}) {
        SCOPED_TRACE(greyscale ? "greyscale" : "colour");
        ASSERT_TRUE(print(small, greyscale));
        ASSERT_TRUE(cups->idle());
        // At 36 dpi a pixel is two points, so the page of 298 x 420 points becomes 149 x 210
        // pixels. The samples at a quarter and three quarters of the width lie well inside the two
        // halves.
        const ppm page = readppm(commandoutput("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r36 -sOutputFile=- " +
                                               cups->path("out/small")));
        ASSERT_GT(page.width, 0);
        const int y = page.height / 2;
        const uint8_t* left = page.at(page.width / 4, y);
        const uint8_t* right = page.at(page.width * 3 / 4, y);
        if (greyscale) {
            for (const uint8_t* p : {left, right}) {
                EXPECT_NEAR(p[0], p[1], 8);
                EXPECT_NEAR(p[1], p[2], 8);
                // White paper has equal channels too, so the upper bound is what shows that the
                // halves were printed.
                EXPECT_LT(p[0], 200);
            }
        } else {
            EXPECT_GT(left[0], 200);
            EXPECT_LT(left[2], 60);
            EXPECT_LT(right[0], 60);
            EXPECT_GT(right[2], 200);
        }
    }
}

TEST_F(CupsPrinting, RefusingOrDeletedQueuesFailAndAStoppedOneHoldsTheJob) {
    cups->run("/usr/sbin/cupsreject small");
    EXPECT_FALSE(print(small));
    // The error text names the queue that failed.
    EXPECT_NE(tools->printerrortext.find("small: "), std::string::npos);
    cups->run("/usr/sbin/cupsaccept small");
    // A disabled queue still accepts jobs but does not print them. It has to accept again first,
    // or the print would fail as it did above.
    cups->run("/usr/sbin/cupsdisable small");
    EXPECT_TRUE(print(small));
    EXPECT_NE(cups->run("/usr/bin/lpstat -o small"), "");
    cups->run("/usr/sbin/lpadmin -x gpdf");
    // The list is not loaded again here, so pdf is still the index found in SetUp although its
    // queue is gone.
    EXPECT_FALSE(print(pdf));
}

} // namespace
} // namespace tolvex
