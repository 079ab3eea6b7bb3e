#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/startup/programvalues.h"
#include "platform/win/headless.h"
#include "tests/toolkit/dialogs/dialogtest.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/lists/virtuallist.h"
#include "toolkit/popups/poplist.h"
#include "toolkit/text/virtualdroplist.h"

namespace tolvex {
namespace {

using testing::answering;
using testing::clickon;
using testing::look;
using testing::stroke;

class FormModal : public testing::dialogtest {
protected:
    tvirtualdlg dialog;
    tvirtualdropliststatic* hour = nullptr;

    void SetUp() override {
        dialogtest::SetUp();
        dialog.addbutton("&OK", "", "", 1);
        hour = dynamic_cast<tvirtualdropliststatic*>(
            dialog.adddropliststatic("Hour", 0, "|00|01|02|03|04|05|06|07|08|09|10|11", ""));
        ASSERT_NE(hour, nullptr);
    }
    // A dialog step: opens the hour list with a click and runs the actions one a round inside the
    // list's own loop. A list still open after them is closed, so that a fault fails instead of
    // hanging. Nothing runs the event loop once the list has closed: the dialog's loop goes on
    // with what the list's ending left.
    testing::dialogstep inlist(std::vector<std::function<void()>> actions, bool& leftopen) {
        return look([this, actions, &leftopen](tvirtualdlg& d) {
            ASSERT_TRUE(d.active) << "the list opens in a dialog that has the activation";
            auto steps = std::make_shared<std::vector<std::function<void()>>>(actions);
            steps->push_back([this, &leftopen] {
                leftopen = hour->popup != nullptr;
                if (leftopen) hour->closepopup();
            });
            auto next = std::make_shared<std::function<void(size_t)>>();
            *next = [steps, weak = std::weak_ptr<std::function<void(size_t)>>(next)](size_t i) {
                if (i >= steps->size()) return;
                (*steps)[i]();
                if (auto again = weak.lock()) plat::app::post([again, i] { (*again)(i + 1); });
            };
            plat::app::post([next] { (*next)(0); });
            clickon(hour);
        });
    }
    // A click on a row of the open list, which must hang below the dialog's lower edge.
    std::function<void()> clickrow(int row) {
        return [this, row] {
            ASSERT_NE(hour->popup, nullptr);
            const tpoplist& list = *hour->popup;
            const plat::rect b = list.bounds(), c = list.list->clientrectonform();
            const plat::point p{b.left + c.left + 10, b.top + c.top + row * list.list->effectiverowheight + 3};
            ASSERT_GT(p.y, dialog.bounds().bottom);
            using plat::win::headless::injectmouse;
            using plat::win::headless::mouseaction;
            injectmouse(mouseaction::down, plat::win::mousebutton::left, p.x, p.y);
            injectmouse(mouseaction::up, plat::win::mousebutton::left, p.x, p.y);
        };
    }
    static std::function<void()> key(unsigned long sym) {
        return [sym] { plat::win::headless::injectkeystroke(sym); };
    }
};

// A list opened inside a dialog's modal run takes the keys and clicks while it is open and ends
// only itself, both in the own loop (whose window a window manager activates again only later)
// and in the standard nested run; afterwards the dialog's own Escape and Enter rules apply.
TEST_F(FormModal, AListInsideADialogEndsOnlyItselfAndTheDialogKeepsItsInput) {
    struct action {
        const char* what;
        std::vector<std::function<void()>> inputs;
        int index;
    };
    const std::vector<action> actions = {
        {"Escape closes the list", {key(XK_Escape)}, 0},
        {"Return picks the row under the cursor", {key(XK_Down), key(XK_Down), key(XK_Return)}, 2},
        {"a click picks a row below the dialog", {clickrow(9)}, 9},
    };
    for (const bool ownloop : {true, false})
        for (const action& a : actions)
            for (const auto& [endkey, result] : {std::pair{XK_Escape, 2}, std::pair{XK_Return, 1}}) {
                SCOPED_TRACE(std::string(ownloop ? "own loop: " : "standard run: ") + a.what +
                             (endkey == XK_Escape ? ", then Escape" : ", then Return"));
                softclose = ownloop;
                plat::win::headless::deferactivation(ownloop);
                hour->setitemindex(0);
                bool leftopen = false, running = false;
                // The first step runs as the run starts, before the dialog has its activation.
                const bool accepted = answering({look([](tvirtualdlg&) {}), inlist(a.inputs, leftopen),
                                                 look([&](tvirtualdlg& d) {
                                                     running = &d == &dialog && d.isvisible();
                                                 }),
                                                 stroke(endkey)},
                                                [&] { return dialog.execute(); });
                EXPECT_FALSE(leftopen) << "the list did not react";
                EXPECT_TRUE(running) << "the dialog ended with the list";
                EXPECT_EQ(hour->index, a.index);
                EXPECT_EQ(dialog.modalresult, result);
                EXPECT_EQ(accepted, result == 1);
            }
}

} // namespace
} // namespace tolvex
