// The image properties page: its rows for a cursor-type picture, a JPEG, a plain bitmap and data
// that does not decode, and the page window it opens in.
#include <gtest/gtest.h>

#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "imaging/transfer/imagetransfer.h"
#include "tests/shell/pages/pagefixture.h"
#include "tests/support/processstate.h"
#include "tests/toolkit/dialogs/dialogtest.h"

namespace tolvex {
namespace {

// Puts two small pictures in the temporary folder, which the tests then open under C:\, and joins
// that with what is needed to run page windows.
class ImageProperties : public frameworkroottest, public testing::dialogenvironment {
protected:
    void SetUp() override {
        setup();
        // The icon's name holds < and > so that the address row has something to escape; the
        // quotes keep the shell from reading them as redirections. The JPEG is 5 wide and 4 high,
        // so swapped dimensions would show. Without the converter at this path the setup fails and
        // no test body runs.
        ASSERT_TRUE(
            temp.run("/usr/bin/convert -size 16x16 xc:blue 'a<b>.ico' && /usr/bin/convert -size 5x4 xc:red x.jpg"));
    }
    void TearDown() override { teardown(); }
    tmisc& misc = *getmisc();
};

// What stands before the first row on every properties page; rows() starts from it.
const std::string head = "<body wordwrap=false bgcolor=background text=font link=font alink=alink><h2><img "
                         "src=http://*/world32.tep>Image Properties</h2><hr>\r\n";

// Builds the expected page from name and value pairs in the order given. Nothing is escaped here,
// so callers must write values already escaped, as with "a&lt;b&gt;.ico". The comparison is of
// whole strings, so a missing, extra or moved row fails it.
std::string rows(const std::vector<std::pair<std::string, std::string>>& list) {
    std::string out = head;
    for (const auto& [name, value] : list)
        out += "<li>" + name + "<tabto width=40%>" + value + "\r\n";
    return out;
}

TEST_F(ImageProperties, RowsFollowThePictureKind) {
    const std::string ico = "C:\\a<b>.ico", jpg = "C:\\x.jpg";
    // The size is read from the file itself, because the number of bytes the converter writes is
    // not fixed by the test. It is widened to 64 bits before it is multiplied by 10000 for
    // bytestext.
    const int64_t icosize = int64_t(get("a<b>.ico").size());
    // The file names the data; the address row escapes it. The hot spot row shows for ICO (whose
    // directory holds the planes and bit count there) and not for a JPEG.
    EXPECT_EQ(tmisc::imagepropertiesmarkup(nullptr, ico, ico), rows({{"Address", "C:\\a&lt;b&gt;.ico"},
                                                                     {"Size", tmisc::bytestext(true, icosize * 10000)},
                                                                     {"Actual Format", "ICO - Icon"},
                                                                     {"Dimensions", "16h x 16w"},
                                                                     {"Hot Spot", "33h x 2w"},
                                                                     {"Color Depth", "32 bbp"},
                                                                     {"Transparent", "No"},
                                                                     {"Cells", "1"},
                                                                     {"Delay", "-"},
                                                                     {"Colors", "1"}}));
    // Height comes before width in the text: the 5 by 4 picture reads "4h x 5w". Its colour depth
    // is 24 against the icon's 32.
    EXPECT_EQ(tmisc::imagepropertiesmarkup(nullptr, jpg, jpg),
              rows({{"Address", "C:\\x.jpg"},
                    {"Size", tmisc::bytestext(true, int64_t(get("x.jpg").size()) * 10000)},
                    {"Actual Format", "JPG - Optimised Jpeg"},
                    {"Dimensions", "4h x 5w"},
                    {"Color Depth", "24 bbp"},
                    {"Transparent", "No"},
                    {"Cells", "1"},
                    {"Delay", "-"},
                    {"Colors", "1"}}));
    // A plain bitmap; an address that does not exist gives no address or size rows.
    plat::bitmap plain(1200, 3);
    // One pixel that differs from the rest makes the expected colour count 2. The width of 1200 is
    // there to show the thousands separator.
    plain.setpixel(0, 0, plat::rgb(1, 2, 3));
    EXPECT_EQ(tmisc::imagepropertiesmarkup(&plain, "C:\\none.bmp", ""), rows({{"Actual Format", "BMP - Bitmap"},
                                                                              {"Dimensions", "3h x 1,200w"},
                                                                              {"Color Depth", "24 bbp"},
                                                                              {"Transparent", "No"},
                                                                              {"Cells", "1"},
                                                                              {"Delay", "-"},
                                                                              {"Colors", "2"}}));
    // Data that does not decode: empty values.
    EXPECT_EQ(tmisc::imagepropertiesmarkup(nullptr, "", "not a picture"), rows({{"Actual Format", "-"},
                                                                                {"Dimensions", "0h x 0w"},
                                                                                {"Color Depth", "-"},
                                                                                {"Transparent", "No"},
                                                                                {"Cells", "1"},
                                                                                {"Delay", "-"}}));
    // An animated picture carries its own record.
    tvirtualbitmapanimated animated;
    std::string error;
    // Loaded from the same JPEG, so the dimensions are known. The picture is then passed with an
    // empty address and empty data, which leaves the object itself as the only source of the row.
    ASSERT_TRUE(animated.loadfromfile(jpg, error)) << error;
    // Only the dimensions row is looked for; the other rows of an animated picture are not pinned
    // down here.
    EXPECT_NE(tmisc::imagepropertiesmarkup(&animated, "", "").find("<li>Dimensions<tabto width=40%>4h x 5w\r\n"),
              std::string::npos);
}

TEST_F(ImageProperties, ThePageWindowIs450By320WithACountdown) {
    int width = 0, height = 0, countdown = 0;
    std::string markup;
    // Runs while the window is open and copies what it sees into locals, since the window is gone
    // by the time the checks below run.
    const testing::dialogstep look = [&](tvirtualdlg& d) {
        width = d.bounds().right - d.bounds().left;
        height = d.bounds().bottom - d.bounds().top;
        markup = testing::pagemarkup(d);
        // If the window has no button 7, the countdown stays 0 and the check for 120 fails instead
        // of the test reading through a null pointer.
        if (tvirtualcontrol* close = testing::barbutton(d, 7)) countdown = close->countdown;
    };
    // The steps run in order against the window that the function opens: first look, then press
    // button 7 to close it. The returned 0 only gives answering a result to pass on.
    testing::answering({look, testing::press(7)}, [&] {
        misc.imagepropertiespage(nullptr, nullptr, "C:\\x.jpg", "C:\\x.jpg");
        return 0;
    });
    EXPECT_EQ(width, 450);
    EXPECT_EQ(height, 320);
    EXPECT_EQ(countdown, 120);
    // The window must show exactly what imagepropertiesmarkup builds from the same arguments, so
    // the contents of the rows are left to the test above.
    EXPECT_EQ(markup, tmisc::imagepropertiesmarkup(nullptr, "C:\\x.jpg", "C:\\x.jpg"));
    // Neither picture nor data: no window at all.
    misc.imagepropertiespage(nullptr, nullptr, "C:\\x.jpg", "");
    // This call is made outside answering, so no step would close a window if one opened. An
    // address without data is not enough to open it.
    EXPECT_EQ(testing::runningdialog(), nullptr);
}

} // namespace
} // namespace tolvex
