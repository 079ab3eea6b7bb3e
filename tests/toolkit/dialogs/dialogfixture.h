// Answering the framework's dialogs in tests: a routine that opens a dialog runs its modal
// loop, and the steps given here run inside that loop, each on the dialog then running (a step
// waits for the next dialog when none runs). Steps answer the way a user does: injected clicks
// on the bar's buttons, keys and typed text on the headless back end.
//
//     bool answer = answering({press(answeryes)}, [] { return askquery("Sure?"); });
#pragma once

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/startup/programvalues.h"
#include "platform/app/app.h"
#include "platform/win/headless.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/text/virtualbasetext.h"

namespace tolvex::testing {

using dialogstep = std::function<void(tvirtualdlg&)>;

// The newest shown dialog whose modal run is under way; none.
inline tvirtualdlg* runningdialog() {
    for (auto it = openforms.rbegin(); it != openforms.rend(); ++it) {
        auto* dialog = dynamic_cast<tvirtualdlg*>(*it);
        if (dialog != nullptr && !dialog->dying && dialog->isvisible() && (dialog->standardrun || dialog->ownloop))
            return dialog;
    }
    return nullptr;
}

// Runs the call; the steps run one after the other inside the dialogs it opens. A step that
// finds no dialog running waits some rounds of the loop, then gives up (a failure).
template <class F> auto answering(std::vector<dialogstep> steps, F call) {
    struct state {
        std::vector<dialogstep> steps;
        size_t next = 0;
        int waited = 0;
        bool stopped = false;
    };
    auto s = std::make_shared<state>();
    s->steps = std::move(steps);
    auto run = std::make_shared<std::function<void()>>();
    *run = [s, weak = std::weak_ptr<std::function<void()>>(run)] {
        if (s->stopped || s->next >= s->steps.size()) return;
        tvirtualdlg* dialog = runningdialog();
        if (dialog == nullptr) {
            if (++s->waited > 2000) {
                ADD_FAILURE() << "no dialog ran for step " << s->next;
                s->stopped = true;
                return;
            }
        } else {
            s->waited = 0;
            s->steps[s->next++](*dialog);
        }
        if (auto again = weak.lock()) plat::app::post([again] { (*again)(); });
    };
    plat::app::post([run] { (*run)(); });
    auto result = call();
    s->stopped = true;
    EXPECT_EQ(s->next, s->steps.size()) << "steps left unused";
    plat::app::processmessages();
    return result;
}

// The centre of a control on the screen.
inline plat::point screencentre(const tvirtualcontrol* c) {
    const plat::rect b = c->form->bounds();
    return {b.left + (c->visiblerect.left + c->visiblerect.right) / 2,
            b.top + (c->visiblerect.top + c->visiblerect.bottom) / 2};
}

inline void clickon(const tvirtualcontrol* c) {
    using namespace plat::win::headless;
    const plat::point p = screencentre(c);
    injectmouse(mouseaction::down, plat::win::mousebutton::left, p.x, p.y);
    injectmouse(mouseaction::up, plat::win::mousebutton::left, p.x, p.y);
}

// The bar's button with the result kind; none.
inline tvirtualcontrol* barbutton(tvirtualdlg& dialog, int result) {
    if (dialog.buttonbar == nullptr) return nullptr;
    for (int i = 0; i < dialog.buttonbar->children->count(); ++i) {
        tvirtualcontrol* c = dialog.buttonbar->children->item(i);
        if (c->modalresult == result) return c;
    }
    return nullptr;
}

// Clicks the bar's button with the result kind (a failure when there is none).
inline dialogstep press(int result) {
    return [result](tvirtualdlg& dialog) {
        tvirtualcontrol* button = barbutton(dialog, result);
        ASSERT_NE(button, nullptr) << "no button for result " << result;
        clickon(button);
    };
}

// A key stroke (a keysym, with shift bits) to the dialog.
inline dialogstep stroke(unsigned long sym, uint8_t shift = 0) {
    return [sym, shift](tvirtualdlg&) { plat::win::headless::injectkeystroke(sym, shift); };
}

// The characters of the text typed one by one.
inline dialogstep type(const std::string& text) {
    return [text](tvirtualdlg&) {
        for (unsigned char c : text) plat::win::headless::injectkeystroke(c);
    };
}

// Ends the run with a result as a window of the program could.
inline dialogstep endwith(int result) {
    return [result](tvirtualdlg& dialog) { dialog.endmodal(result); };
}

// The text of a message dialog (its first text view), without the line end the view adds.
inline std::string messagetext(tvirtualdlg& dialog) {
    if (dialog.mainbody == nullptr) return {};
    for (int i = 0; i < dialog.mainbody->children->count(); ++i)
        if (auto* view = dynamic_cast<tvirtualbasetext*>(dialog.mainbody->children->item(i))) {
            std::string text = view->gettext();
            if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
            return text;
        }
    return {};
}

// Reads a message (its title and text into the record) and presses OK.
struct messagerecord {
    std::string title, text;
};
inline dialogstep acknowledge(std::vector<messagerecord>& into) {
    return [&into](tvirtualdlg& dialog) {
        into.push_back({dialog.caption(), messagetext(dialog)});
        press(1)(dialog);
    };
}

// Looks at the dialog without answering it.
inline dialogstep look(std::function<void(tvirtualdlg&)> f) {
    return f;
}

} // namespace tolvex::testing
