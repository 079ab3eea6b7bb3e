// The image converter on the headless back end inside a temporary root: new names and their
// styles, names that would collide, the pasted list, slices with pause and resume, the status
// page, and every target format read back by ImageMagick.
#include "tools/imageconverter/imageconverter.h"

#include "core/general/shellopen.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/timers/tickclock.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imagefiles.h"
#include "platform/sys/paths.h"
#include "platform/sys/time.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "tests/shell/pages/pagefixture.h"
#include "tests/support/commandoutput.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/pages/virtualpages.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tolvex {
namespace {

namespace fs = std::filesystem;

// Runs the converter on small files in a temporary root and checks the names, counters, markup and
// pictures that come out. Files enter the page's list by drop or paste, and each tick converts a
// slice of them into the user folder; other tests call convertfile directly and skip the list. The
// fixture replaces the clock and the shell opener, so slices end predictably and opened folders
// are only recorded. Paths for ImageMagick pass through a shell in single quotes, so they must not
// contain that character themselves.
std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

class ImageConverter : public testing::pagetest {
protected:
    testsupport::temporaryroot root;
    timageconverter* page = nullptr;
    std::vector<std::string> opened;
    // Static because the tick source lambdas capture nothing. The value carries over from one test
    // to the next in the same process, so tests may rely on differences in time but not on a
    // starting value.
    static inline uint32_t clockms = 1000;

    void SetUp() override {
        pagetest::SetUp();
        plat::sys::settickSource([] { return clockms; });
        resettickclock();
        auto* pages = dynamic_cast<tvirtualpages*>(form->addcontrol(nullptr, "pages", "", 3));
        page = timageconverter::create(form.get(), 500);
        ASSERT_NE(page, nullptr);
        int slot = -1;
        pages->addpage("Converter", "", slot, page, tvirtualpages::kindpage, "");
        page->shake = 0; // shaking only pauses
        // Records the target and reports success, so nothing is really opened and the slice test
        // can count the end actions.
        setshellopener([this](const std::string& target, const std::string&) {
            opened.push_back(target);
            return true;
        });
    }
    void TearDown() override {
        // The form goes first, while the fake clock and opener are still in place. The opener
        // holds a pointer to this fixture and has to be taken out before the fixture is gone.
        form.reset();
        setshellopener(nullptr);
        plat::sys::settickSource(nullptr);
        resettickclock();
        plat::win::headless::setclipboardraw("", "");
        pagetest::TearDown();
    }
    // The host's path of the folder that receives the converted files. It ends in a separator, so
    // names are appended directly.
    std::string work() { return plat::sys::nativepath(tmisc::userfolder()); }
    // The other direction: turns a host path into the form the page takes in its list and in
    // convertfile.
    std::string sys(const std::string& native) { return plat::sys::systempath(native); }
};

TEST_F(ImageConverter, NewNamesFollowTheStyleAndNeverReplaceAFile) {
    // Style 0 keeps the name's letters, 1 makes them small, 2 capital, and 3 gives each word a
    // capital but the extension small letters, so "ICO" becomes "ico". Only the part after the
    // last dot is replaced: "two.dots.Png" keeps "two.dots". A name without a dot just gets the
    // extension added.
    const struct {
        const char* source;
        const char* extension;
        int style;
        const char* name;
    } rows[] = {
        {"C:\\in\\Holiday Photo.JPG", "gif", 3, "Holiday Photo.gif"},
        {"C:\\in\\Holiday Photo.JPG", "gif", 2, "HOLIDAY PHOTO.GIF"},
        {"C:\\in\\Holiday Photo.JPG", "gif", 1, "holiday photo.gif"},
        {"C:\\in\\Holiday Photo.JPG", "gif", 0, "Holiday Photo.gif"},
        {"C:\\in\\holiday photo.jpg", "ICO", 3, "Holiday Photo.ico"},
        {"C:\\in\\no extension", "bmp", 0, "no extension.bmp"},
        {"C:\\in\\two.dots.Png", "ppm", 0, "two.dots.ppm"},
        {"C:\\in\\\xC4rger.jpg", "gif", 2, "\xC4RGER.GIF"}, // ASCII letters only
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(timageconverter::convertedname(r.source, r.extension, r.style), r.name);
    }
    // "a.jpg" and "a.bmp" both to gif: the second gets a number before its extension.
    root.put("in/a.bmp", "");
    plat::bitmap b(3, 2);
    b.clear(plat::rgb(1, 2, 3));
    std::string error;
    ASSERT_TRUE(saveimagefile(&b, "C:\\in\\a.bmp", error)) << error;
    ASSERT_TRUE(saveimagefile(&b, "C:\\in\\a.jpg.bmp", error)) << error;
    fs::rename(root.n("in/a.jpg.bmp"), root.n("in/a.jpg")); // a BMP under a JPEG name loads by content
    page->extension = "gif";
    // The order decides the names: a.jpg comes first and takes a.gif, so a.bmp finds it taken and
    // becomes "a (2).gif".
    for (const char* source : {"C:\\in\\a.jpg", "C:\\in\\a.bmp"}) {
        ASSERT_TRUE(page->convertfile(source, error)) << source << " " << error;
    }
    EXPECT_TRUE(fs::exists(work() + "a.gif"));
    EXPECT_TRUE(fs::exists(work() + "a (2).gif"));
    std::string target;
    // With both names in use the next free number is 3. The full path comes back through the last
    // argument.
    ASSERT_TRUE(timageconverter::freetarget(tmisc::userfolder(), "a.gif", target));
    EXPECT_EQ(target, tmisc::userfolder() + "a (3).gif");
}

TEST_F(ImageConverter, APastedListGivesItsPathsAndSaysSoWhenThereAreNone) {
    root.put("home/u/b.gif", "");
    const std::string home = root.n("home/u/");
    // Four of the eight lines count: the drive path, the server path, the absolute host path and
    // the file URL without a host name, whose %20 becomes a space. Plain words, relative paths and
    // the URL naming another host are dropped. Only b.gif was created, so a path need not exist to
    // be listed.
    const std::string text = "hello\r\n./x.jpg\r\nC:\\a.jpg\r\n\\\\server\\share\\n.gif\r\n" + home + "b.gif\r\nfile://" +
                             home + "c%20d.png\r\nfile://elsewhere.example/c.png\r\nrelative/d.gif";
    const std::vector<std::string> want = {"C:\\a.jpg", "\\\\server\\share\\n.gif", sys(home + "b.gif"),
                                           sys(home + "c d.png")};
    EXPECT_EQ(timageconverter::pastednames(text), want);

    plat::win::headless::setclipboardraw("text", text);
    page->pastelist();
    EXPECT_EQ(std::vector<std::string>(page->files.begin(), page->files.end()), want);
    EXPECT_TRUE(page->statuschanged);

    // Lines without a single path: the error page; no text at all: nothing.
    page->files.clear();
    using namespace tolvex::testing;
    std::string markup;
    plat::win::headless::setclipboardraw("text", "hello\r\n./x.jpg");
    // The first step copies the dialog's markup while it is open, the second answers it. The comma
    // expression gives the callback a true result, whatever pastelist itself returns.
    answering({look([&](tvirtualdlg& d) { markup = pagemarkup(d); }), press(7)},
              [&] { return page->pastelist(), true; });
    EXPECT_NE(markup.find("No filenames found within list"), std::string::npos) << markup;
    EXPECT_TRUE(page->files.empty());
}

TEST_F(ImageConverter, SlicesStopOnPauseAndGoOnWithTheNextFile) {
    plat::bitmap b(2, 2);
    b.clear(plat::rgb(50, 60, 70));
    std::string error;
    // Creates the "in" folder, so that the picture can be saved into it.
    root.put("in/x", "");
    ASSERT_TRUE(saveimagefile(&b, "C:\\in\\good.bmp", error));
    root.put("in/notimage.txt", "plain words");
    // The length is given because the bytes contain zeros; without it the string would end after
    // the seventh byte. The 13 bytes are the signature and screen header, which announce a colour
    // table that never follows.
    root.put("in/cut.gif", std::string("GIF89a\x02\x00\x02\x00\x80\x00\x00", 13));
    // Failures count and the next file follows: a folder, a non-image file, a truncated GIF.
    for (const char* name : {"C:\\in\\", "C:\\in\\notimage.txt", "C:\\in\\cut.gif"})
        page->dropfile(form.get(), name, 0, 0, "");
    // With the three failing entries this makes 150 files, one and a half slices.
    for (int i = 0; i < 147; ++i)
        page->dropfile(form.get(), "C:\\in\\good.bmp", 0, 0, "");
    page->tick(); // the clock stands still: one slice of 100 files
    // The counters are kept in units of msfixed. Failures count as processed too: the first slice
    // is 3 failures and 97 good pictures, which leaves 50 in the list.
    EXPECT_EQ(page->processed, 100 * msfixed);
    EXPECT_EQ(page->errors, 3 * msfixed);
    EXPECT_EQ(page->files.size(), 50u);
    // The end actions wait until the list is empty, so the folder must not be opened between
    // slices.
    EXPECT_TRUE(opened.empty());
    page->click(page->pauselink);
    EXPECT_TRUE(page->paused);
    // A tick while paused takes nothing from the list but still brings the status text up to date.
    page->tick();
    EXPECT_EQ(page->files.size(), 50u);
    EXPECT_NE(page->statustext.find("<blink><b>Paused</b></blink>"), std::string::npos);
    page->click(page->pauselink);
    page->tick();
    EXPECT_TRUE(page->files.empty());
    EXPECT_EQ(page->processed, 150 * msfixed);
    EXPECT_EQ(page->errors, 3 * msfixed);
    // The first copy has no number and the second gets (2), so the copy numbered 97 is the last
    // good one of the first slice.
    EXPECT_TRUE(fs::exists(work() + "good (97).bmp"));
    // The end actions ran once: the work folder opened.
    EXPECT_EQ(opened, std::vector<std::string>{tmisc::userfolder()});
    // Ticks go on after the work is done; an empty list must not run the end actions again.
    page->tick();
    EXPECT_EQ(opened.size(), 1u);
    // A slice also ends once 200 ms have passed.
    for (int i = 0; i < 3; ++i)
        page->dropfile(form.get(), "C:\\in\\good.bmp", 0, 0, "");
    // Each reading of the clock moves it on by a second, so the limit is passed as soon as it is
    // checked. One file is still converted, which shows that a slice makes progress however slow
    // the work is.
    plat::sys::settickSource([] { return clockms += 1000; }); // every conversion seems to take long
    page->tick();
    EXPECT_EQ(page->files.size(), 2u);
}

TEST_F(ImageConverter, TheStatusPageIsTheDesignedMarkup) {
    // Only the state and the number of remaining files vary; the counters are fixed at the values
    // set below. The target line expects the format the page starts with, as this test sets no
    // extension.
    const auto golden = [](const std::string& state, int remaining) {
        return "<html>\r\n<body wordwrap=false background=background.gif bgcolor=background text=font link=link "
               "alink=alink>\r\n<h2>Conversion Status</h2><hr>\r\n<arrow>State<tabto width=40%>" +
               state +
               "<br>\r\n<arrow>Target Format<tabto width=40%>Bitmap (bmp)<br>\r\n<arrow>Errors Encountered<tabto "
               "width=40%>1,234<br>\r\n<arrow>Files Processed<tabto width=40%>5,678<br>\r\n<arrow>Files "
               "Remaining<tabto width=40%>" +
               std::to_string(remaining) +
               "<br>\r\n\r\n<br>\r\n<b><u>Tip</u></b>\r\n<p wordwrap=true><img src=\"http://*/info.tep\">Drag and "
               "drop image files here to convert, or, alternatively paste in a plain text list of image filenames "
               "to convert.</p><br>\r\n</body>\r\n</html>\r\n";
    };
    page->errors = 1234 * msfixed;
    page->processed = 5678 * msfixed;
    EXPECT_EQ(page->statusmarkup(), golden("Idle", 0));
    // These files don't exist: the markup only needs the length of the list. Paused must win over
    // converting while files are waiting.
    page->files = {"C:\\a.bmp", "C:\\b.bmp"};
    EXPECT_EQ(page->statusmarkup(), golden("<b>Converting...</b>", 2));
    page->paused = true;
    EXPECT_EQ(page->statusmarkup(), golden("<blink><b>Paused</b></blink>", 2));
}

TEST_F(ImageConverter, EveryTargetReadsBackInImageMagick) {
    // The sources, made by ImageMagick; the picture of 200 colours (20 x 10 steps) by us.
    plat::bitmap colours(37, 23);
    // Integer division makes the steps: x * 20 / 37 runs from 0 to 19 and y * 10 / 23 from 0 to 9,
    // so there are 20 * 10 = 200 different colours. That fits a GIF's 256, so even this target can
    // be compared exactly.
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            colours.setpixel(x, y, plat::rgb(x * 20 / 37 * 12, y * 10 / 23 * 25, 90));
    std::string error;
    root.put("in/x", "");
    ASSERT_TRUE(saveimagefile(&colours, "C:\\in\\colours.bmp", error)) << error;
    const std::string in = root.n("in/");
    ASSERT_TRUE(root.run("/usr/bin/convert -size 37x23 gradient: -colorspace gray -depth 8 in/grey.pgm && "
                         "/usr/bin/convert -size 37x23 pattern:checkerboard -threshold 50% in/bw.pbm && "
                         "/usr/bin/convert -size 16x16 xc:'#204060' -fill '#f0a000' -draw 'rectangle 4,4 11,11' "
                         "-depth 8 in/icon.ico && "
                         "/usr/bin/convert -size 8x6 xc:none -fill red -draw 'rectangle 0,0 3,5' "
                         "\\( -size 8x6 xc:none -fill blue -draw 'rectangle 4,0 7,5' \\) -loop 0 in/anim.gif"));
    // Pixels as 8-bit PPM, the same for any format that holds them.
    const auto pixels = [](const std::string& file) {
        // Takes only the first frame and leaves transparency out. Error text is thrown away, so an
        // unreadable file gives an empty string, which the loop checks for before comparing.
        return commandoutput("/usr/bin/convert " + quoted(file) + "[0] -alpha off -depth 8 ppm:- 2>/dev/null");
    };
    // same: ImageMagick reads the source's pixels; psnr: at least 35 dB (the "jpeg" writer's
    // quality 100; "jpg" is written at quality 50 and is only read back); readable: any pixels.
    enum check { same, psnr, readable };
    const struct {
        const char* source;
        const char* target;
        check kind;
    } rows[] = {
        {"colours.bmp", "bmp", same}, {"colours.bmp", "gif", same},     {"colours.bmp", "ppm", same},
        {"colours.bmp", "jpeg", psnr}, {"colours.bmp", "jpg", readable}, {"colours.bmp", "ico", readable}, {"colours.bmp", "pgm", readable},
        {"grey.pgm", "bmp", same},    {"grey.pgm", "gif", same},        {"grey.pgm", "ppm", same},
        {"grey.pgm", "pgm", same},    {"grey.pgm", "jpg", readable},        {"bw.pbm", "bmp", same},
        {"bw.pbm", "gif", same},      {"bw.pbm", "ppm", same},          {"bw.pbm", "pgm", same},
        {"bw.pbm", "pbm", same},      {"bw.pbm", "xbm", same},          {"icon.ico", "bmp", same},
        {"icon.ico", "ppm", same},    {"icon.ico", "ico", same},        {"anim.gif", "gif", readable},
        {"colours.bmp", "xbm", readable}, {"icon.ico", "pbm", readable},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.source) + " to " + r.target);
        page->extension = r.target;
        const std::string source = sys(in + r.source);
        ASSERT_TRUE(page->convertfile(source, error)) << error;
        // Works out the expected name separately with style 0; the sources have small letters, so
        // their names come through unchanged.
        const std::string out = work() + timageconverter::convertedname(source, r.target, 0);
        ASSERT_TRUE(fs::exists(out));
        const std::string got = pixels(out);
        ASSERT_FALSE(got.empty()) << "ImageMagick reads no pixels";
        if (r.kind == same) {
            // Both sides are read by ImageMagick, so a mistake shared by the program's own reader
            // and writer can't hide.
            EXPECT_EQ(got, pixels(in + r.source));
        }
        if (r.kind == psnr) {
            // compare writes the figure to its error stream, hence the redirection. An error
            // message instead of a number reads as 0 and fails the limit.
            const std::string db = commandoutput("/usr/bin/compare -metric PSNR " + quoted(in + r.source) + " " + quoted(out) +
                                          " null: 2>&1");
            EXPECT_GE(std::atof(db.c_str()), 35.0) << db;
        }
        // Matters most for anim.gif: a file left from this loop would make the later conversion
        // write "anim (2).gif", and the frame count would look at the old one.
        fs::remove(out);
    }
    // An animation keeps its two frames, and with static on only the first; make transparent
    // gives a GIF with a transparent colour.
    const std::string anim = sys(in + "anim.gif"), out = work() + "anim.gif";
    // identify prints one line for each frame, so the line count is the frame count; wc adds the
    // newline in the expected text.
    const auto frames = [&] { return commandoutput("/usr/bin/identify " + quoted(out) + " | wc -l"); };
    page->extension = "gif";
    ASSERT_TRUE(page->convertfile(anim, error)) << error;
    EXPECT_EQ(frames(), "2\n");
    fs::remove(out);
    page->staticimages = 1;
    page->transparentmode = 2;
    ASSERT_TRUE(page->convertfile(anim, error)) << error;
    EXPECT_EQ(frames(), "1\n");
    EXPECT_EQ(commandoutput("/usr/bin/identify -format '%A' " + quoted(out)), "True");
    fs::remove(out);
    // The static setting stays on, so there is one frame and identify answers once. The same
    // source now has to come out without transparency.
    page->transparentmode = 1;
    ASSERT_TRUE(page->convertfile(anim, error)) << error;
    EXPECT_EQ(commandoutput("/usr/bin/identify -format '%A' " + quoted(out)), "False");
}

} // namespace
} // namespace tolvex
