// The shell's extension factory: which control each keyword makes, whether a caption label comes
// first, and what it leaves of the caption and the settings slot for the toolkit's factory.
#include "audio/media/virtualmovieplayer.h"
#include "audio/pages/audioplay.h"
#include "audio/pages/audioplaycompact.h"
#include "audio/pages/audiorecord.h"
#include "audio/pages/monitorvolume.h"
#include "audio/pages/virtualvolume.h"
#include "audio/player/virtualmusicplayer.h"
#include "net/security/filtertextviews.h"
#include "pageviewer/help/helpviewers.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/sound/mediadevice.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/factory/controlfactory.h"
#include "toolkit/nav/virtualnav.h"
#include "toolkit/pages/virtualpages.h"
#include "tools/imageviewer/browserbasic.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

// Gives each test a form with a pages control and a fake media device, so the audio controls can
// be made without sound hardware.
class ExtensionControls : public testing::pagetest {
protected:
    void SetUp() override {
        pagetest::SetUp();
        // The fake is installed before the test makes its controls. The fixture keeps a shared
        // pointer to it as well.
        fake = std::make_shared<plat::sound::fakemediadevice>();
        plat::sound::usemediadevice(fake);
        pages = static_cast<tvirtualpages*>(add("pages"));
    }
    void TearDown() override {
        // The form goes first, while the fake device is still installed, so that its controls are
        // destroyed before the device is taken away.
        form.reset();
        plat::sound::usemediadevice(nullptr);
        pagetest::TearDown();
    }
    // Calls the extension factory directly, without the toolkit's factory around it. Caption, slot
    // and made are passed by reference because the factory changes them, and those changes are
    // what the tests examine.
    bool make(const std::string& keyword, std::string& caption, int& slot, tvirtualcontrol*& made) {
        return createextensioncontrol(form.get(), keyword, caption, "", placerow, nullptr, {}, slot, 1, "", "", made);
    }
    std::shared_ptr<plat::sound::fakemediadevice> fake;
    tvirtualpages* pages = nullptr;
};

// True for T and for classes derived from it, and false for a null control, since dynamic_cast of
// null gives null.
template <class T> bool is(tvirtualcontrol* c) {
    return dynamic_cast<T*>(c) != nullptr;
}

TEST_F(ExtensionControls, EachKeywordMakesItsControlAndLeavesCaptionAndSlotAsItsRowSays) {
    struct row {
        const char* keyword;
        bool (*kind)(tvirtualcontrol*);
        // Whether a label showing the caption is added to the root ahead of the control.
        bool labelfirst;
        // Whether the caller's caption string survives the call; if not, it must come back empty.
        bool captionkept;
        int slotafter; // the slot given is 600
    };
    // For example, MONVOL starts with "&Things" and 600 and must leave an empty string and -1,
    // while PAGEVIEWER leaves both as they were and adds a label.
    const row rows[] = {
        {"SECURITYFILTER", &is<tvirtualsecurityfilter>, true, true, 600},
        {"FILTERSNIPPET", &is<tvirtualfiltersnippet>, true, true, 600},
        {"PAGEVIEWER", &is<tpageviewer>, true, true, 600},
        {"PAGEVIEWERHELP", &is<tpageviewerhelp>, true, true, 600},
        {"PAGEVIEWERSTATUS", &is<tpageviewerstatus>, true, true, 600},
        {"NAV", &is<tvirtualnav>, false, true, 600},
        {"MUSICPLAYER", &is<tvirtualmusicplayer>, false, false, -1},
        {"MOVIEPLAYER", &is<tvirtualmovieplayer>, false, true, 600},
        {"AUDIOVOLUME", &is<tvirtualvolume>, false, true, 600},
        {"AUDIOPLAY", &is<taudioplay>, false, true, 600},
        {"AUDIORECORD", &is<taudiorecord>, false, true, 600},
        // These declare slot 600 themselves, so the toolkit's factory must not.
        {"AUDIOPLAYCOMPACT2", &is<taudioplaycompact>, false, false, -1},
        {"MONVOL", &is<tmonitorvolume>, false, false, -1},
        {"BROWSEBASIC", &is<tvirtualbrowserbasic>, false, false, -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.keyword);
        // The form is shared by all rows and its children pile up, so the count is taken afresh
        // for each row. It is also the index at which a new label would stand: with 7 children
        // before, the label is item 7.
        const int before = root()->children->count();
        std::string caption = "&Things";
        int slot = 600;
        tvirtualcontrol* made = nullptr;
        ASSERT_TRUE(make(r.keyword, caption, slot, made));
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(r.kind(made));
        EXPECT_EQ(caption, r.captionkept ? "&Things" : "");
        EXPECT_EQ(slot, r.slotafter);
        // The growth counts labels alone, because the factory does not put the made control itself
        // among the root's children.
        const int labels = root()->children->count() - before;
        EXPECT_EQ(labels, r.labelfirst ? 1 : 0);
        // The check above does not stop the test when it fails, so the count is tested again
        // before the item is fetched.
        if (r.labelfirst && labels == 1) {
            auto* label = dynamic_cast<tvirtuallabelb*>(root()->children->item(before));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->caption(), "&Things");
        }
        // A control without a parent has nobody to free it, so the test does. One that already has
        // a parent is left to it.
        if (made->parent == nullptr) tvirtualcontrol::freecontrol(made);
    }
    // The image viewer takes the caption as its tab and the slot for its state.
    auto* viewer = dynamic_cast<tvirtualbrowserbasic*>(pages->page(pages->count() - 1));
    // The viewer was made by the last row, so its page is the last one: a new row after
    // BROWSEBASIC that adds a page would break this lookup.
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->sysptr, 600);
    EXPECT_EQ(viewer->tabbutton != nullptr ? viewer->tabbutton->caption() : "", "&Things");
}

TEST_F(ExtensionControls, UnknownKeywordsAndAMissingFormGiveFalse) {
    // Lower-case "nav" fails where "NAV" succeeds above, so the factory matches case exactly. The
    // last row has a known keyword but no form.
    const struct {
        const char* keyword;
        bool withform;
    } rows[] = {{"NOSUCHCONTROL", true}, {"nav", true}, {"HIDDEN", true}, {"", true}, {"NAV", false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.keyword);
        std::string caption = "x";
        int slot = 5;
        tvirtualcontrol* made = nullptr;
        EXPECT_FALSE(createextensioncontrol(r.withform ? form.get() : nullptr, r.keyword, caption, "", placerow,
                                            nullptr, {}, slot, 1, "", "", made));
        // A refusal must leave all three reference arguments untouched, so that the caller can go
        // on to try the keyword elsewhere with the same values.
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(slot, 5);
        EXPECT_EQ(caption, "x");
    }
}

// Through the toolkit's factory: a lower-case keyword arrives upper-cased, the label comes first
// and the viewer keeps the caption; the keeper shows no caption and holds its slot.
TEST_F(ExtensionControls, TheToolkitFactoryReachesItUpperCased) {
    tvirtualcontrol* viewer = add("pageviewer", "&Page");
    ASSERT_TRUE(is<tpageviewer>(viewer));
    EXPECT_EQ(viewer->caption(), "&Page");
    const int at = root()->children->indexof(viewer);
    // The label is looked up one place before the viewer, so the viewer must not be the first
    // child.
    ASSERT_GT(at, 0);
    EXPECT_TRUE(is<tvirtuallabelb>(root()->children->item(at - 1)));

    tvirtualcontrol* keeper =
        form->newcontrol("monvol", "&Volume", "", "", placerow, nullptr, {}, 600, tvirtualstorage::typeint, "", "");
    ASSERT_TRUE(is<tmonitorvolume>(keeper));
    EXPECT_EQ(keeper->caption(), "");
    // The slot reaches the control although the extension factory hands back -1 for this keyword.
    EXPECT_EQ(keeper->sysptr, 600);
}

TEST_F(ExtensionControls, TheHelpViewersShowTheOptionsText) {
    std::string caption;
    int slot = -1;
    tvirtualcontrol* made = nullptr;
    // The text after the caption is the options argument. Both viewers must take it as their
    // markup, unchanged.
    ASSERT_TRUE(createextensioncontrol(form.get(), "PAGEVIEWERSTATUS", caption, "Ready", placerow, nullptr, {}, slot, 1,
                                       "", "", made));
    auto* status = dynamic_cast<tpageviewerstatus*>(made);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->internalmarkup, "Ready");
    EXPECT_TRUE(status->generated);
    EXPECT_EQ(status->preset, 4);
    // The made pointer is reused here, which is why the status viewer is kept in a pointer of its
    // own until both are freed at the end.
    ASSERT_TRUE(createextensioncontrol(form.get(), "PAGEVIEWERHELP", caption, ".bTopic", placerow, nullptr, {}, slot, 1,
                                       "", "", made));
    auto* help = dynamic_cast<tpageviewerhelp*>(made);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->internalmarkup, ".bTopic");
    EXPECT_EQ(help->helptitle, "");
    EXPECT_TRUE(help->loadwhenshown);
    for (tvirtualcontrol* c : {static_cast<tvirtualcontrol*>(status), made})
        if (c->parent == nullptr) tvirtualcontrol::freecontrol(c);
}

} // namespace
} // namespace tolvex
