/*
 * Sends small red and blue pictures through ttools::printimage to three fake printers and judges
 * the jobs these record. A picture from halves goes in, the fake back end keeps the finished page,
 * and lastjob hands that page to inked and pixel, which tell where the ink lies and which colour
 * ended up where. SetUp has to install the fake printers and set the printer flag before a test
 * prints, since printimage answers "No Printer" without the flag. The tests cover turning and
 * fitting, the job's options, and the choice of printer with its errors.
 */
#include "net/tools/tools.h"

#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "imaging/loading/imageload.h"
#include "platform/print/print.h"
#include "tests/support/processstate.h"

namespace tolvex {
namespace {

constexpr plat::color red = plat::rgb(255, 0, 0), blue = plat::rgb(0, 0, 255);

// Reads three bytes per pixel in the order blue, green, red, the same order halves writes. x and y
// must lie inside the bitmap.
plat::color pixel(const plat::bitmap& b, int x, int y) {
    const uint8_t* p = b.row(y) + x * 3;
    return plat::rgb(p[2], p[1], p[0]);
}

// A picture of two halves: red on top and blue below when tall, red left and blue right when wide.
plat::bitmap halves(bool wide) {
    // The sides are 2 to 1, which the expected boxes of the fitting test rely on when they halve a
    // page side.
    plat::bitmap b(wide ? 20 : 10, wide ? 10 : 20);
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const bool first = wide ? x < b.width() / 2 : y < b.height() / 2;
            const plat::color c = first ? red : blue;
            uint8_t* p = b.row(y) + x * 3;
            p[0] = uint8_t(plat::getb(c));
            p[1] = uint8_t(plat::getg(c));
            p[2] = uint8_t(plat::getr(c));
        }
    return b;
}

// The bounds of what is not white.
plat::rect inked(const plat::bitmap& b) {
    // Starts inside out, so the first inked pixel sets all four sides. A blank page keeps left at
    // the width and right at 0, which equals none of the expected boxes.
    plat::rect r{b.width(), b.height(), 0, 0};
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (pixel(b, x, y) != 0xFFFFFF) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                // Right and bottom lie one past the last inked pixel, so a fully covered 40 x 60
                // page gives 0, 0, 40, 60.
                r.right = std::max(r.right, x + 1);
                r.bottom = std::max(r.bottom, y + 1);
            }
    return r;
}

class PrintImage : public frameworktest {
protected:
    ttools* tools = nullptr;
    void SetUp() override {
        // Index 0 a tall page, 1 a wide one and the default, 2 refuses jobs.
        plat::print::setfake({{"Tall", {40, 60, 100, 1016, 1524, 0, 0}, false},
                              {"Wide", {60, 40, 100, 1524, 1016, 0, 0}, false},
                              {"Jammed", {40, 60, 100, 1016, 1524, 0, 0}, true}},
                             "Wide");
        getmisc()->sethasprinter(true);
        tools = trootobject::createinslot<ttools>(&toolsslot);
    }
    void TearDown() override { plat::print::clearfake(); }
    // Needs at least one recorded job, so tests assert that printing worked before they call it.
    // The jobs sit in a vector: a reference kept from here must not be used after another job is
    // added or the list is cleared.
    const plat::print::fakejob& lastjob() { return plat::print::fakejobs().back(); }
};

// Runs all 24 combinations of 2 pages, 2 picture shapes, 3 orientations and 2 fits, and works out
// the expected page from the same four values.
TEST_F(PrintImage, TheImageIsTurnedAndFittedToThePage) {
    for (int printer = 0; printer < 2; ++printer)
        for (bool wide : {false, true})
            for (int orientation = 0; orientation <= 2; ++orientation)
                for (int fit = 0; fit <= 1; ++fit) {
                    const bool widepage = printer == 1;
                    SCOPED_TRACE(testing::Message() << "page " << (widepage ? "wide" : "tall") << ", image "
                                                    << (wide ? "wide" : "tall") << ", orientation " << orientation
                                                    << ", fit " << fit);
                    plat::bitmap image = halves(wide);
                    std::string error;
                    ASSERT_TRUE(tools->printimage(printer, &image, error, 1, orientation, fit, false, false, "t"));
                    EXPECT_EQ(error, "");
                    const plat::bitmap& page = lastjob().picture;
                    ASSERT_EQ(page.width(), widepage ? 60 : 40);
                    ASSERT_EQ(page.height(), widepage ? 40 : 60);
                    // Orientation 0 turns the picture only when its shape differs from the page's,
                    // 1 leaves it upright and 2 turns it regardless. A wide picture on the tall
                    // page with orientation 0 is therefore turned and ends up tall.
                    const bool turned = orientation == 2 || (orientation == 0 && wide != widepage);
                    // Turned clockwise, the top goes right and the left goes up.
                    const bool nowwide = wide != turned;
                    const plat::rect box = inked(page);
                    if (fit == 1) {
                        EXPECT_EQ(box, (plat::rect{0, 0, page.width(), page.height()}));
                    } else {
                        // Without stretching, the picture keeps its 2 to 1 shape, touches two
                        // opposite page edges and is centred. On the 40 x 60 page a tall result is
                        // min(40, 30) = 30 wide and 60 high, so the box runs from 5 to 35 across;
                        // a wide one is 40 x 20 and runs from 20 to 40 down.
                        const int w = nowwide ? page.width() : std::min(page.width(), page.height() / 2);
                        const int h = nowwide ? std::min(page.height(), page.width() / 2) : page.height();
                        EXPECT_EQ(box, (plat::rect{(page.width() - w) / 2, (page.height() - h) / 2,
                                                   (page.width() - w) / 2 + w, (page.height() - h) / 2 + h}));
                    }
                    // Where red lies: top for a tall image, left for a wide one, and a quarter turn on.
                    const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
                    // A quarter of the box in from an edge is the middle of one colour half, well
                    // away from the seam. For the box 5, 0, 35, 60 red is read at (20, 15) and
                    // blue at (20, 44).
                    const int qx = box.width() / 4, qy = box.height() / 4;
                    // These points also serve a wide picture that was turned, because its red left
                    // half then lies on top.
                    plat::point redat{cx, box.top + qy}, blueat{cx, box.bottom - 1 - qy}; // tall, upright
                    if (!wide && turned) redat = {box.right - 1 - qx, cy}, blueat = {box.left + qx, cy};
                    if (wide && !turned) redat = {box.left + qx, cy}, blueat = {box.right - 1 - qx, cy};
                    EXPECT_EQ(pixel(page, redat.x, redat.y), red);
                    EXPECT_EQ(pixel(page, blueat.x, blueat.y), blue);
                    // The caller's picture is left as it was.
                    EXPECT_EQ(image.width(), wide ? 20 : 10);
                }
}

// Zero copies become one and an empty title becomes "untitled", while real values pass through
// unchanged.
TEST_F(PrintImage, GreyscaleSmoothCopiesAndTitleReachTheJob) {
    plat::bitmap image = halves(false);
    std::string error;
    ASSERT_TRUE(tools->printimage(0, &image, error, 0, 1, 1, false, true, ""));
    EXPECT_EQ(lastjob().copies, 1);
    EXPECT_EQ(lastjob().title, "untitled");
    EXPECT_EQ(lastjob().printer, "Tall");
    const plat::bitmap& grey = lastjob().picture;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            const plat::color c = pixel(grey, x, y);
            ASSERT_TRUE(plat::getr(c) == plat::getg(c) && plat::getg(c) == plat::getb(c)) << x << "," << y;
        }
    // A blank white page would pass the grey check above, so this proves that something was drawn.
    EXPECT_NE(pixel(grey, 20, 10), 0xFFFFFF);
    // Smoothing mixes the colours where the halves meet; without it there is no third colour.
    ASSERT_TRUE(tools->printimage(0, &image, error, 3, 1, 1, false, false, "page"));
    EXPECT_EQ(lastjob().copies, 3);
    EXPECT_EQ(lastjob().title, "page");
    // Stretched from 20 rows to 60, each source row fills three page rows. Row 30 is thus the
    // first blue one, right at the seam, where smoothing has to show.
    EXPECT_EQ(pixel(lastjob().picture, 20, 30), blue);
    ASSERT_TRUE(tools->printimage(0, &image, error, 1, 1, 1, true, false, "page"));
    const plat::color mixed = pixel(lastjob().picture, 20, 30);
    EXPECT_NE(mixed, blue);
    EXPECT_NE(mixed, red);
}

TEST_F(PrintImage, ThePrinterIsChosenAndFailuresAreReported) {
    plat::bitmap image = halves(false);
    const struct {
        const char* why;
        int index;
        bool printed;
        const char* error;
        const char* printer;
    } rows[] = {
        {"-1 takes the default", -1, true, "", "Wide"},
        {"an index past the printers takes the last one", 9, false, "Task failed", "Jammed"},
        {"a printer that refuses the job", 2, false, "Task failed", "Jammed"},
        {"the first printer", 0, true, "", "Tall"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        // Emptied for each row, so the count is 1 after a success and 0 after a refusal.
        plat::print::fakejobs().clear();
        std::string error;
        EXPECT_EQ(tools->printimage(row.index, &image, error, 1, 0, 0, false, false, "t"), row.printed);
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(plat::print::fakejobs().size(), row.printed ? 1u : 0u);
        // A refused row leaves the list empty, so lastjob may be called only after a success.
        if (row.printed) {
            EXPECT_EQ(lastjob().printer, row.printer);
        }
    }
    // The error argument holds just the general text; the printer's name is collected in
    // printerrortext, which still holds it after the successful last row.
    EXPECT_NE(tools->printerrortext.find("Jammed: "), std::string::npos);
    // No default printer: nothing is printed.
    getmisc()->sethasprinter(false);
    std::string error;
    // The fake printers are still installed and index 0 is valid, so the cleared flag alone stops
    // the job.
    EXPECT_FALSE(tools->printimage(0, &image, error, 1, 0, 0, false, false, "t"));
    EXPECT_EQ(error, "No Printer");
}

} // namespace
} // namespace tolvex
