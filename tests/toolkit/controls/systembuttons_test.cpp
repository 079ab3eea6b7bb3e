/*
 * Checks the buttons that act on the whole program: applying settings, restoring defaults,
 * resetting the appearance and leaving. The buttons call functions held in the shared
 * systemactions() object, which a test may replace to see what ran. Where they are left in place,
 * the real actions work on the page's controls and its settings store.
 */
#include "toolkit/controls/systembuttons.h"

#include <gtest/gtest.h>

#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/factory/pagefixture.h"

namespace tolvex {
namespace {

// Notes the settings phases it is told about.
class phaseprobe : public tvirtualcontrol {
public:
    explicit phaseprobe(tvirtualform* owner) : tvirtualcontrol(owner) {}
    std::string phases;
    // One digit for each call, so the order of phases can be compared as text; this holds for
    // phases 0 to 9.
    void settingsnotify(int phase) override { phases += char('0' + phase); }
};

class SystemButtons : public testing::pagetest {
protected:
    // The replaced actions hold references to local variables of a test that has ended, so they
    // must be dropped before anything can call them again.
    void TearDown() override {
        resetsystemactions();
        testing::pagetest::TearDown();
    }
};

TEST_F(SystemButtons, ApplyWritesEveryBoundControlThenAppliesTheSettings) {
    auto* probe = tvirtualcontrol::create<phaseprobe>(form.get());
    tvirtualcontrol* tick = root()->addsettingchild("tick", "", "", "0", tvirtualstorage::typeflag, 730, {}, placerow);
    // This changes the control but not yet its slot, which is why the store still reads false
    // until the button is clicked.
    dynamic_cast<tvirtualtick*>(tick)->setchecked(true);
    EXPECT_FALSE(store->getbool(730));
    add("sb-apply")->click();
    EXPECT_TRUE(store->getbool(730));
    EXPECT_EQ(probe->phases, "123");
    tvirtualcontrol* c = probe;
    tvirtualcontrol::freecontrol(c);
}

TEST_F(SystemButtons, EachKindRunsItsAction) {
    std::string ran;
    tsystemactions& actions = systemactions();
    actions.apply = [&] { ran += 'a'; };
    actions.defaults = [&] { ran += 'd'; };
    actions.defaultappearance = [&] { ran += 'p'; };
    actions.exit = [&] { ran += 'x'; };
    int clicks = 0;
    // The sb- and sl- keywords lead to the same kinds of action, and the letters show that they
    // ran in the order of the list.
    for (const char* keyword : {"sb-apply", "sl-defaults", "sb-defaultappearance", "sl-quit"})
        form->addcontrol(keyword, "", "", "", placerow, nullptr, testing::counter(clicks))->click();
    EXPECT_EQ(ran, "adpx");
    EXPECT_EQ(clicks, 4); // the click handler runs first

    tvirtualcontrol* disabled = add("sb-exit");
    disabled->setenabled(false);
    disabled->click();
    EXPECT_EQ(ran, "adpx");
}

TEST_F(SystemButtons, TheDefaultsAskFirstAndTheQuestionIsCancelled) {
    root()->addsettingchild("tick", "", "", "0", tvirtualstorage::typeflag, 731, {}, placerow);
    // The slot's default is "0", so a reset that went through despite the cancel would show as
    // false.
    store->setbool(731, 1);
    // The defaults ask twice and the appearance once; each first question is cancelled.
    tvirtualcontrol* defaults = add("sb-defaults");
    // One answer is supplied for one question: cancelling the first means that the second is not
    // asked.
    testing::answering({testing::press(2)}, [&] {
        defaults->click();
        return 0;
    });
    tvirtualcontrol* appearance = add("sb-defaultappearance");
    testing::answering({testing::press(2)}, [&] {
        appearance->click();
        return 0;
    });
    EXPECT_TRUE(store->getbool(731));
    // A kind without a button has an empty caption.
    EXPECT_EQ(systembuttoncaption(9), "");
}

} // namespace
} // namespace tolvex
