#include "platform/print/pdfpage.h"
#include "platform/print/print.h"

#include "tests/support/commandoutput.h"
#include "tests/support/temproot.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Red on the left half, blue on the right, the left half's top ten rows green.
plat::bitmap picture(int width, int height) {
    plat::bitmap b(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = b.row(y) + x * 3; // blue, green, red
            p[0] = x < width / 2 ? 0 : 255;
            p[1] = 0;
            p[2] = x < width / 2 ? 255 : 0;
        }
    for (int y = 0; y < std::min(10, height); ++y)
        for (int x = 0; x < width / 2; ++x) {
            b.row(y)[x * 3 + 1] = 255;
            b.row(y)[x * 3 + 2] = 0;
        }
    return b;
}

TEST(PdfPage, OnePageOfTheMediaHoldsThePictureOverThePrintableArea) {
    const testsupport::scratchfolder folder;
    // A6 with 5 mm margins, the picture's 40 x 60 pixels stretched over the area.
    const plat::print::pdfplacement place{10500, 14800, 500, 500, 9500, 13800};
    const std::string pdf = plat::print::pdfpage(picture(40, 60), place);
    ASSERT_EQ(pdf.substr(0, 9), "%PDF-1.4\n");
    const std::string file = folder.path() + "/page.pdf";
    std::ofstream(file, std::ios::binary) << pdf;
    const std::string info = commandoutput("pdfinfo " + file + " 2>&1");
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       297.64 x 419.53 pts"), std::string::npos) << info;
    EXPECT_EQ(info.find("Syntax"), std::string::npos) << info;
    const std::string images = commandoutput("pdfimages -list " + file + " 2>&1");
    EXPECT_NE(images.find("image      40    60  rgb     3   8  image  no"), std::string::npos) << images;
    // Rendered at a pixel per millimetre.
    const std::string ppm = commandoutput("pdftoppm -scale-to-x 105 -scale-to-y 148 -singlefile " + file + " 2>/dev/null");
    int width = 0, height = 0, header = 0;
    ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %d %d 255%n", &width, &height, &header), 2);
    ASSERT_EQ(width, 105);
    ASSERT_EQ(height, 148);
    const auto at = [&](int x, int y) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(ppm.data()) + header + 1 + (y * width + x) * 3;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(2, 74), (std::vector<int>{255, 255, 255})); // margin
    EXPECT_EQ(at(25, 74), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(at(80, 74), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(at(25, 10), (std::vector<int>{0, 255, 0})); // the picture's first rows are at the top
    EXPECT_EQ(at(102, 145), (std::vector<int>{255, 255, 255}));
}

TEST(PdfPage, NoPictureGivesNoDocument) {
    EXPECT_EQ(plat::print::pdfpage(plat::bitmap(), {10500, 14800, 0, 0, 10500, 14800}), "");
    EXPECT_EQ(plat::print::pdfpage(plat::bitmap(4, 4, plat::pixelformat::pf8bit), {10500, 14800, 0, 0, 10500, 14800}), "");
}

TEST(Print, TheBackEndIsChosenByTheEnvironmentAndTheFakeRecordsJobs) {
    const testsupport::scopedenv none("TOLVEX_PRINT", "none");
    EXPECT_TRUE(plat::print::printers().empty());
    EXPECT_EQ(plat::print::defaultprinter(), "");
    plat::print::pageinfo page;
    EXPECT_FALSE(plat::print::page("any", page));
    std::string reason;
    EXPECT_FALSE(plat::print::printpage("any", picture(2, 2), "t", 1, reason));
    EXPECT_NE(reason, "");
    plat::print::setfake({{"One", {10, 20, 100, 254, 508, 0, 0}, false}, {"Two", {}, true}}, "One");
    EXPECT_EQ(plat::print::printers(), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(plat::print::defaultprinter(), "One");
    ASSERT_TRUE(plat::print::page("One", page));
    EXPECT_EQ(page.height, 20);
    EXPECT_TRUE(plat::print::printpage("One", picture(2, 2), "title", 0, reason));
    EXPECT_FALSE(plat::print::printpage("Two", picture(2, 2), "title", 1, reason));
    EXPECT_FALSE(plat::print::printpage("Three", picture(2, 2), "title", 1, reason));
    ASSERT_EQ(plat::print::fakejobs().size(), 1u);
    EXPECT_EQ(plat::print::fakejobs()[0].copies, 1);
    EXPECT_EQ(plat::print::fakejobs()[0].title, "title");
    EXPECT_EQ(plat::print::fakejobs()[0].picture.width(), 2);
    plat::print::clearfake();
    EXPECT_TRUE(plat::print::printers().empty());
}

TEST(Print, WithoutASchedulerThereIsNoPrinter) {
    const testsupport::scopedenv cups("TOLVEX_PRINT", "cups");
    const testsupport::scopedenv server("CUPS_SERVER", "127.0.0.1:" + std::to_string(freeport()));
    const testsupport::scopedenv printer("PRINTER", std::nullopt);
    const testsupport::scopedenv lpdest("LPDEST", std::nullopt);
    const testsupport::scopedenv home("HOME", "/nonexistent");
    EXPECT_TRUE(plat::print::printers().empty());
    EXPECT_EQ(plat::print::defaultprinter(), "");
    std::string reason;
    EXPECT_FALSE(plat::print::printpage("any", picture(2, 2), "t", 1, reason));
    EXPECT_NE(reason, "");
}

} // namespace
