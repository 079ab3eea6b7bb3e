// Text to GIF with the graphical-text editor, the rate question and the save dialog stubbed:
// flashing and its rates, and the three formats saved, read back by our loader and ImageMagick.
#include "tools/texttogif/texttogif.h"

#include "core/startup/folders.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imagefiles.h"
#include "imaging/loading/imageload.h"
#include "tests/support/commandoutput.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/pages/virtualpages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace tolvex {
namespace {

constexpr plat::color red = 0x0000FF, white = 0xFFFFFF;

class TextToGif : public testing::pagetest {
protected:
    testsupport::temporaryroot root;
    ttexttogif* page = nullptr;
    int designs = 0;
    std::string answer; // the rate question's answer; empty cancels
    int questions = 0;
    std::string savepath; // the save dialog's answer
    std::string offered;  // the save dialog's formats and folder

    void SetUp() override {
        pagetest::SetUp();
        form->addcontrol(nullptr, "pages", "", 3);
        page = ttexttogif::create(form.get());
        ASSERT_NE(page, nullptr);
        page->designtext = [this](tbitmapenhanced* picture) {
            ++designs;
            // White shows where the text is not: the top-left colour turns transparent.
            picture->reset(6, 3, white);
            picture->setpixel(5, 1, red);
            return true;
        };
        page->askrate = [this](std::string& value) {
            ++questions;
            if (answer.empty()) return false;
            value = answer;
            return true;
        };
        page->asksavepath = [this](const std::string& formats, const std::string& folder, std::string& path) {
            offered = formats + "|" + folder + "|" + path;
            path = savepath;
            return true;
        };
        showandarrange();
    }
    // The preview's picture as our loader reads it.
    std::unique_ptr<tbitmapenhanced> shown() {
        auto picture = std::make_unique<tbitmapenhanced>();
        std::string data = page->preview->glyphtext, error;
        EXPECT_TRUE(loadimage(picture.get(), data, error)) << error;
        return picture;
    }
    bool enabled() {
        page->tick();
        return page->ratelink->isenabled() && page->saveaslink->isenabled();
    }
};

TEST_F(TextToGif, AFlashingTextHasABlackSecondHalfAndTwoFramesAtTheRate) {
    EXPECT_FALSE(enabled()); // nothing to rate or save yet
    page->onbutton(page->saveaslink);
    EXPECT_EQ(offered, "");
    page->onbutton(page->textlink);
    EXPECT_EQ(designs, 1);
    EXPECT_TRUE(enabled());
    EXPECT_EQ(page->preview->glyphtext.substr(0, 6), "GIF89a");
    const auto picture = shown();
    EXPECT_EQ(picture->width(), 12);
    EXPECT_EQ(picture->height(), 3);
    EXPECT_EQ(picture->info.frames, 2);
    EXPECT_EQ(picture->info.delay, 500);
    EXPECT_EQ(picture->pixel(5, 1), red);
    // The black half's own top-left colour is its key: the second frame is all transparent.
    for (int y = 0; y < 3; ++y)
        for (int x = 6; x < 12; ++x)
            EXPECT_EQ(picture->pixel(x, y), white);
}

TEST_F(TextToGif, TheRateAnswersLeadingNumberDecidesAndTheSameRateReencodesNothing) {
    page->edittext();
    const struct {
        const char* answer;
        int width, frames, delay;
        bool same; // the preview keeps its very bytes
    } cases[] = {
        {"500 - 2fps", 12, 2, 500, true}, // the rate it has
        {"250 - 4fps", 12, 2, 250, false},
        {"0 - Static", 6, 1, 0, false}, // halved back to the text alone
        {"fast", 6, 1, 0, true},        // no number: 0, which it has
        {"-100", 6, 1, 0, true},        // at least 0
        {"1000 - 1fps", 12, 2, 1000, false},
        {"", 12, 2, 1000, true}, // cancelled
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        answer = c.answer;
        const std::string before = page->preview->glyphtext;
        page->onbutton(page->ratelink);
        EXPECT_EQ(page->preview->glyphtext == before, c.same);
        const auto picture = shown();
        EXPECT_EQ(picture->width(), c.width);
        EXPECT_EQ(picture->info.frames, c.frames);
        if (c.frames > 1) {
            EXPECT_EQ(picture->info.delay, c.delay); // a still picture reads back a default
        }
    }
    answer = "0";
    page->onbutton(page->ratelink);
    page->onbutton(page->preview); // the rate applies to the next design too
    EXPECT_EQ(shown()->width(), 6);
}

TEST_F(TextToGif, SavesTheGifUnchangedAndTheOwnFormatsWithBothFrames) {
    page->edittext();
    savepath = "C:\\out\\flash.gif";
    std::filesystem::create_directories(root.n("out"));
    page->onbutton(page->saveaslink);
    EXPECT_NE(offered.find(" (gif)\r\n"), std::string::npos);
    EXPECT_NE(offered.find(" (san)\r\n"), std::string::npos);
    EXPECT_NE(offered.find(" (ean)\r\n|"), std::string::npos);
    EXPECT_NE(offered.find("Files\\Animations\\|"), std::string::npos);
    EXPECT_EQ(offered.substr(offered.rfind('|') + 1), windowsdrive() + "Untitled.gif");
    EXPECT_EQ(root.get("out/flash.gif"), page->preview->glyphtext);
    EXPECT_EQ(page->savename, savepath);
    const std::string file = root.n("out/flash.gif");
    EXPECT_EQ(commandoutput("/usr/bin/identify -format '%w %T;' '" + file + "' 2>&1"), "6 50;6 50;");
    for (const char* name : {"flash.san", "flash.ean"}) {
        SCOPED_TRACE(name);
        savepath = std::string("C:\\out\\") + name;
        page->onbutton(page->saveaslink);
        tbitmapenhanced picture;
        std::string error;
        ASSERT_TRUE(loadimagefile(&picture, savepath, error)) << error;
        EXPECT_EQ(picture.width(), 12);
        EXPECT_EQ(picture.info.frames, 2);
        EXPECT_EQ(picture.pixel(5, 1), red);
        EXPECT_EQ(picture.pixel(11, 1), white);
    }
}

} // namespace
} // namespace tolvex
