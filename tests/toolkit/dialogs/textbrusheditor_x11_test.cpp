// The text-brush editor on a real X server (the Xvfb display of the test script): text typed
// into its edit window through the server reaches the editor.
#include "core/services/getters.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "platform/app/app.h"
#include "platform/win/win.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogtest.h"
#include "toolkit/dialogs/dlgform.h"
#include "toolkit/dialogs/textbrusheditor.h"
#include "toolkit/fonts/fonts.h"
#include "toolkit/text/memo.h"
#include "toolkit/text/virtualtext.h"

// GoogleTest before Xlib: the X headers define macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "tests/platform/win/x11session.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <optional>

namespace tolvex {
namespace {

class X11TextBrushEditor : public frameworktest, public testing::dialogenvironment {
protected:
    void SetUp() override {
        if (x11session::testdisplay().empty()) GTEST_SKIP() << "TOLVEX_TEST_DISPLAY is not set";
        setup();
        std::string why;
        ASSERT_TRUE(session.start(why)) << why;
        probe = session.probe;
        rootfolder.emplace();
        saveddataroot = dataroot;
        savedmaywrite = maywrite;
        dataroot = "C:\\data\\";
        maywrite = true;
        tfonts* fonts = getfonts();
        fonts->screenfonts = [] { return std::vector<std::string>{"Arial"}; };
        fonts->refresh();
    }
    void TearDown() override {
        if (probe == nullptr) return;
        lasttextbrushfile.clear();
        delete fontsslot;
        dataroot = saveddataroot;
        maywrite = savedmaywrite;
        rootfolder.reset();
        session.stop();
        teardown();
    }
    template <class T> static T* openform() {
        for (tobjectex* f : openforms)
            if (auto* form = dynamic_cast<T*>(f); form != nullptr && !form->dying && form->isvisible()) return form;
        return nullptr;
    }
    // Whether the server gives the keyboard to the form's window.
    bool focused(tvirtualform* form) {
        if (form == nullptr || form->handle() == nullptr) return false;
        Window w = 0;
        int revert = 0;
        XGetInputFocus(probe, &w, &revert);
        return w == form->handle()->nativeid();
    }
    void clickon(tvirtualform* form, tvirtualcontrol* control) {
        const plat::rect r = control->clientrectonform(), b = form->bounds();
        XTestFakeMotionEvent(probe, DefaultScreen(probe), b.left + (r.left + r.right) / 2,
                             b.top + (r.top + r.bottom) / 2, CurrentTime);
        XTestFakeButtonEvent(probe, 1, True, CurrentTime);
        XTestFakeButtonEvent(probe, 1, False, CurrentTime);
        XSync(probe, False);
    }
    void type(KeySym key) {
        const KeyCode code = XKeysymToKeycode(probe, key);
        XTestFakeKeyEvent(probe, code, True, CurrentTime);
        XTestFakeKeyEvent(probe, code, False, CurrentTime);
        XSync(probe, False);
    }

    x11session session;
    Display* probe = nullptr;
    std::optional<testsupport::temporaryroot> rootfolder;
    std::string saveddataroot;
    bool savedmaywrite = false;
};

TEST_F(X11TextBrushEditor, TextTypedInTheEditWindowReachesTheEditor) {
    // A new picture without pixels, as the text-to-GIF page hands it over.
    plat::bitmap target;
    std::string typed;
    int step = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Each step waits for what the server reports, then acts; the deadline only ends a failed run.
    const int timer = plat::app::settimer(10, true, [&] {
        ttedlg* editor = openform<ttedlg>();
        tdlgform* edit = openform<tdlgform>();
        if (std::chrono::steady_clock::now() > deadline) {
            if (edit != nullptr) edit->endmodal(2);
            if (editor != nullptr) editor->endmodal(2);
            return;
        }
        if (step == 0 && focused(editor) && editor->textcontrol != nullptr) {
            step = 1;
            clickon(editor, editor->textcontrol); // opens the edit window
        } else if (step == 1 && focused(edit)) {
            step = 2; // first: the ticks below may run this timer again
            // Past the time after which an active window hands the keyboard to the modal one.
            for (int i = 0; i < 3; ++i)
                advance(600);
            XSync(probe, False);
            type(XK_h);
            type(XK_i);
        } else if (step == 2 && edit != nullptr && edit->memo != nullptr && edit->memo->text().size() >= 2) {
            step = 3;
            typed = edit->memo->text();
            edit->endmodal(1);
        } else if (step == 3 && edit == nullptr && editor != nullptr) {
            editor->endmodal(2);
        }
    });
    edittextbrushex(&target, true);
    plat::app::killtimer(timer);
    EXPECT_EQ(step, 3);
    EXPECT_EQ(typed, "hi");
    // The picture holds the rendering of the text.
    EXPECT_GT(target.width(), 4);
    EXPECT_GT(target.height(), 4);
}

} // namespace
} // namespace tolvex
