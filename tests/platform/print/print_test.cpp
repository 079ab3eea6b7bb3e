/*
 * Checks the PDF writer and the printer back ends. The PDF tests write a picture whose colours
 * tell left from right and top from bottom, then read the document back with the pdfinfo,
 * pdfimages and pdftoppm command line tools or with zlib, so the writer is judged by independent
 * readers. The print tests set environment variables before they ask for printers, then look at
 * what the chosen back end lists, accepts and records. The fake printers are shared state that
 * lasts until clearfake().
 */
#include "platform/print/pdfpage.h"
#include "platform/print/print.h"

#include "tests/support/commandoutput.h"
#include "tests/support/temproot.h"

#include <gtest/gtest.h>

#include <fstream>

#include <zlib.h>

namespace {

// Red on the left half, blue on the right, the left half's top ten rows green.
plat::bitmap picture(int width, int height) {
    plat::bitmap b(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = b.row(y) + x * 3; // blue, green, red
            // Integer division puts the odd column of an odd width on the blue side.
            p[0] = x < width / 2 ? 0 : 255;
            p[1] = 0;
            p[2] = x < width / 2 ? 255 : 0;
        }
    // The min keeps small pictures in bounds: for a height of 2 both rows of the left half turn
    // green.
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
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before the tools open it.
    std::ofstream(file, std::ios::binary) << pdf;
    // Standard error is merged in because pdfinfo reports damage there, in messages such as
    // "Syntax Error", which the last check on this output looks for.
    const std::string info = commandoutput("pdfinfo " + file + " 2>&1");
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    // Placement is in hundredths of a millimetre: 10500 is 105 mm, and 105 / 25.4 * 72 gives
    // 297.64 points.
    EXPECT_NE(info.find("Page size:       297.64 x 419.53 pts"), std::string::npos) << info;
    EXPECT_EQ(info.find("Syntax"), std::string::npos) << info;
    const std::string images = commandoutput("pdfimages -list " + file + " 2>&1");
    EXPECT_NE(images.find("image      40    60  rgb     3   8  image  no"), std::string::npos) << images;
    // Rendered at a pixel per millimetre.
    const std::string ppm = commandoutput("pdftoppm -scale-to-x 105 -scale-to-y 148 -singlefile " + file + " 2>/dev/null");
    int width = 0, height = 0, header = 0;
    // %n stores how many characters were read and is not counted in the result, hence 2. One
    // whitespace byte follows the 255, which is why at() adds 1.
    ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %d %d 255%n", &width, &height, &header), 2);
    ASSERT_EQ(width, 105);
    ASSERT_EQ(height, 148);
    const auto at = [&](int x, int y) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(ppm.data()) + header + 1 + (y * width + x) * 3;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(2, 74), (std::vector<int>{255, 255, 255})); // margin
    // The area starts at 5 mm and is 95 mm wide, so red gives way to blue at 52.5 mm.
    EXPECT_EQ(at(25, 74), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(at(80, 74), (std::vector<int>{0, 0, 255}));
    // Sixty rows over 138 mm make 2.3 mm a row, so the ten green rows reach from 5 to 28 mm. An
    // upside-down picture would show red here.
    EXPECT_EQ(at(25, 10), (std::vector<int>{0, 255, 0})); // the picture's first rows are at the top
    EXPECT_EQ(at(102, 145), (std::vector<int>{255, 255, 255}));
}

TEST(PdfPage, ALargePictureIsCompressedInPartsThatFormOneStream) {
    // 1,600 x 1,800 is 8.6 MB, two parts or more; rows of changing bytes so that no row repeats.
    plat::bitmap b(1600, 1800);
    uint32_t seed = 1;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width() * 3; ++x) {
            seed = seed * 1103515245 + 12345;
            b.row(y)[x] = uint8_t((seed >> 16) & 0x0F) + uint8_t(x / 64);
        }
    const std::string pdf = plat::print::pdfpage(b, {21000, 29700, 0, 0, 21000, 29700});
    const size_t start = pdf.find("/FlateDecode");
    ASSERT_NE(start, std::string::npos);
    // The 7 skips "stream\n" itself. Searching for the end from the back avoids a chance match
    // inside the compressed bytes, but relies on the picture being the last stream in the
    // document.
    const size_t from = pdf.find("stream\n", start) + 7, to = pdf.rfind("\nendstream");
    // The spare byte makes a stream that is too long show up, as a wrong length or a failed
    // uncompress, instead of exactly filling the buffer.
    std::vector<uint8_t> raw(size_t(b.width()) * b.height() * 3 + 1);
    uLongf length = uLongf(raw.size());
    ASSERT_EQ(uncompress(raw.data(), &length, reinterpret_cast<const Bytef*>(pdf.data() + from), uLong(to - from)), Z_OK);
    ASSERT_EQ(length, uLongf(raw.size() - 1));
    for (int y = 0; y < b.height(); y += 97)
        for (int x = 0; x < b.width(); x += 89) {
            const uint8_t* p = b.row(y) + x * 3;
            const uint8_t* q = raw.data() + (size_t(y) * b.width() + x) * 3;
            // The bitmap stores blue first and the PDF red first, so the outer two bytes swap.
            ASSERT_TRUE(q[0] == p[2] && q[1] == p[1] && q[2] == p[0]) << x << "," << y;
        }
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
    // The fake takes over although the environment still says "none", and clearfake() below brings
    // the empty list back.
    plat::print::setfake({{"One", {10, 20, 100, 254, 508, 0, 0}, false}, {"Two", {}, true}}, "One");
    EXPECT_EQ(plat::print::printers(), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(plat::print::defaultprinter(), "One");
    ASSERT_TRUE(plat::print::page("One", page));
    EXPECT_EQ(page.height, 20);
    // Zero copies is accepted and recorded as one, as the job list shows below.
    EXPECT_TRUE(plat::print::printpage("One", picture(2, 2), "title", 0, reason));
    // "Two" is listed but set to fail, and "Three" is not listed. Neither may leave a job behind,
    // so the count stays at 1.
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
    // CUPS can take a default printer from PRINTER, LPDEST or the user's options under HOME, so
    // settings of the machine running the test would otherwise leak into the result.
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
