// The password-protected content viewer on the headless back end: sealing and revealing
// through its masked prompts, the links the tick enables, the error pages, and that a typed
// password reaches no file, no standard error output and no diagnostics text.
#include "tools/safeviewer/viewersafe.h"

#include "core/diag/debug.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imageformats.h"
#include "imaging/loading/imageload.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/app/app.h"
#include "platform/win/headless.h"
#include "tests/shell/pages/pagefixture.h"
#include "tests/support/stderrcapture.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/pages/virtualpages.h"
#include "core/general/textroutines.h"
#include "tools/safeviewer/sealedtext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tolvex {
namespace {

using namespace tolvex::testing;

// The leak test searches files, standard error output and diagnostics for exactly this text, so it
// has to be something that would not turn up there by itself.
const std::string password = "Kestrel-Quill-8291";

// Each test gets a fresh form with the viewer as the page of a page control. The helpers call the
// page's own seal and reveal and answer the prompts these open. Link states are worth checking
// only after settle, because the page's tick sets them.
class ViewerSafe : public pagetest {
protected:
    // Program paths on drive C land in this folder: a file written as C:\pic.bmp is read back with
    // root.get("pic.bmp").
    testsupport::temporaryroot root;
    tviewersafe* page = nullptr;

    void SetUp() override {
        pagetest::SetUp();
        auto* pages = dynamic_cast<tvirtualpages*>(form->addcontrol(nullptr, "pages", "", 3));
        page = tvirtualcontrol::create<tviewersafe>(form.get());
        ASSERT_NE(page, nullptr);
        int slot = -1;
        pages->addpage("Safe", "", slot, page, tvirtualpages::kindpage, "");
        showandarrange();
    }
    void TearDown() override {
        // The form is dropped before the base teardown, and the clipboard is reset once the page
        // can no longer write to it, so nothing carries over into the next test.
        form.reset();
        plat::win::headless::setclipboardraw("", "");
        pagetest::TearDown();
    }
    // Lets the viewer load what it was given, then runs the tick.
    void settle() {
        // Loading needs both the clock and the message queue to move. The loop ends as soon as
        // both flags are down and gives up after 500 rounds of 20 ms, which is 10 s on the
        // injected clock.
        for (int i = 0; i < 500 && (page->viewer->loadrequested || page->viewer->loading); ++i) {
            advance(20);
            plat::app::processmessages();
        }
        // A failed ASSERT leaves only this helper, so the tick is skipped but the calling test
        // goes on.
        ASSERT_FALSE(page->viewer->loadrequested || page->viewer->loading);
        page->tick();
    }
    // The script types the password and presses button 1. The comma makes the lambda yield true
    // whatever the page did, so the result says nothing about success; tests look at
    // page->content() afterwards.
    bool seal(const std::string& typed) {
        return answering({type(typed), press(1)}, [&] { return page->seal(page->encodelink), true; });
    }
    // Only one question is answered here. Cases where reveal shows an error or asks again need a
    // longer script of their own.
    bool reveal(const std::string& typed) {
        return answering({type(typed), press(1)}, [&] { return page->reveal(page->decodelink), true; });
    }
    // Builds a small BMP file in memory: 3 by 2 pixels with one pixel set in the middle of the
    // second row. A failed save is reported, but the data is still returned.
    static std::string picture() {
        tbitmapenhanced b;
        b.setsize(3, 2);
        b.setpixel(1, 1, plat::rgb(200, 10, 30));
        b.info.format = "BMP";
        std::string data, error;
        EXPECT_TRUE(saveimage(&b, data, error)) << error;
        return data;
    }
};

TEST_F(ViewerSafe, SealingThenRevealingGivesTheShownContentBack) {
    const struct {
        const char* kind;
        std::string content;
    } rows[] = {
        {"text", "plain words\r\nand a second line\r\n"},
        {"markup", "<html><body><b>bold</b></body></html>"},
        {"text picture", "T1#..\r\n#..#\r\n"},
        {"image", picture()},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.kind);
        page->showcontent(r.content);
        // The comparison at the end uses what the viewer holds, not what it was given, since the
        // two can differ: the picture goes in as BMP and is held as ean or anm.
        const std::string shown = page->content();
        ASSERT_FALSE(shown.empty());
        if (std::string(r.kind) == "image") {
            std::string format;
            uint8_t binary = 1, a = 1, b = 1;
            ASSERT_TRUE(imageformatof(shown, format, binary, a, b));
            // Shown, and sealed, in the program's own image form.
            EXPECT_TRUE(sametext(format, "ean") || sametext(format, "anm")) << format;
        }
        settle();
        // The two links exclude each other: plain content can only be encoded, and after sealing
        // the states are swapped.
        EXPECT_TRUE(page->encodelink->isenabled());
        EXPECT_FALSE(page->decodelink->isenabled());
        seal(password);
        const std::string sealed = page->content();
        ASSERT_TRUE(issealed(sealed));
        // Sealing replaces the content, so the viewer has to load again and the tick has to run
        // before the links reflect the sealed text.
        settle();
        EXPECT_FALSE(page->encodelink->isenabled());
        EXPECT_TRUE(page->decodelink->isenabled());
        reveal(password);
        // The match is exact, so the line break that ends the first row's text has to survive the
        // round trip too.
        EXPECT_EQ(page->content(), shown);
    }
}

TEST_F(ViewerSafe, AnImageIsSavedThroughThePictureSaveDialog) {
    page->showcontent(picture());
    // Stands in for the user choosing a file: it sets the path and returns true for accepted.
    setfiledialoganswer([](bool, const std::string&, std::string& path) {
        path = "C:\\pic.bmp";
        return true;
    });
    page->onbutton(page->savelink);
    // The answer function stays installed until it is replaced, so it is removed before any check
    // can fail.
    setfiledialoganswer(nullptr);
    EXPECT_TRUE(isimagedata(root.get("pic.bmp")));
    // BM is the signature that opens a BMP file. The page holds the picture as ean or anm, so
    // these bytes show that saving converted it.
    EXPECT_EQ(root.get("pic.bmp").substr(0, 2), "BM");
    EXPECT_EQ(page->lastfilename, "C:\\pic.bmp");
}

TEST_F(ViewerSafe, EncodeStaysOffForEmptyContent) {
    page->showcontent("");
    settle();
    EXPECT_FALSE(page->encodelink->isenabled());
    EXPECT_FALSE(page->decodelink->isenabled());
}

TEST_F(ViewerSafe, PasswordAndCipherErrorsShowAsPagesAndKeepTheSealedText) {
    page->showcontent("the content");
    seal(password);
    const std::string sealed = page->content();
    std::vector<std::string> errors;
    // An empty answer is asked again; a wrong one is refused.
    answering({press(1), readpage(errors), type("wrong"), press(1), readpage(errors)},
              [&] { return page->reveal(page->decodelink), true; });
    // Both pages come from one call of reveal: the empty answer leads back to the question, while
    // the wrong password ends the call. The count is asserted first because the next lines index
    // the vector.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Error\nA password is required to view secured content");
    EXPECT_EQ(errors[1], "Error\nAccess Denied");
    EXPECT_EQ(page->content(), sealed);
    // A cancelled question changes nothing.
    answering({press(2)}, [&] { return page->reveal(page->decodelink), true; });
    EXPECT_EQ(page->content(), sealed);
    // A block cut short is the cipher's error; a header alone was revealed already.
    const std::string cut = sealed.substr(0, sealed.find("\r\n") + 40);
    // The cut keeps the header line and 40 characters from its end on: 2 for the line break and 38
    // of the sealed block. The header is still recognised, so the password is asked before the
    // damage is found.
    page->showcontent(cut);
    errors.clear();
    answering({type(password), press(1), readpage(errors)}, [&] { return page->reveal(page->decodelink), true; });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Error\nData corrupt");
    EXPECT_EQ(page->content(), cut);
    page->showcontent("[Safe]--{ Password protected content - 0 b }\r\n");
    errors.clear();
    // The script holds no password step: a header with nothing after it is refused before any
    // question.
    answering({readpage(errors)}, [&] { return page->reveal(page->decodelink), true; });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Error\nContent already revealed");
}

TEST_F(ViewerSafe, ABlockAmongNotesIsRevealed) {
    page->showcontent("secret");
    seal(password);
    // The argument is built from the sealed text before showcontent replaces it. Revealing then
    // swaps the whole content, notes included, for the revealed text.
    page->showcontent("Hi,\r\nthe note:\r\n\r\n" + page->content() + "\r\nbye\r\n");
    reveal(password);
    EXPECT_EQ(page->content(), "secret");
}

TEST_F(ViewerSafe, TheTypedPasswordReachesNoFileNoErrorOutputAndNoDiagnostics) {
    // Capturing starts before the file is opened, so output from loading, sealing and revealing is
    // all collected.
    testsupport::stderrcapture capture;
    root.put("notes.txt", "words to seal");
    page->openfile("C:\\notes.txt");
    seal(password);
    reveal(password);
    // Shows that the password really was used; without this the searches below could pass because
    // nothing had happened.
    EXPECT_EQ(page->content(), "words to seal");
    const std::string errors = capture.restore();
    EXPECT_EQ(errors.find(password), std::string::npos);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(bytes.find(password), std::string::npos) << entry.path();
    }
    // Without a diagnostics object there is no text to search and this part is skipped.
    if (tdebug* debug = getdebug()) {
        for (const std::string* text : {&debug->laststatus, &debug->fittedtext, &debug->lastbusy})
            EXPECT_EQ(text->find(password), std::string::npos);
    }
}

} // namespace
} // namespace tolvex
