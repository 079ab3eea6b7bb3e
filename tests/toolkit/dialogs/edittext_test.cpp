#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "platform/app/app.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "tests/toolkit/dialogs/dialogtest.h"
#include "toolkit/dialogs/dlgform.h"
#include "toolkit/dialogs/edittext.h"
#include "toolkit/text/memo.h"

#include <functional>
#include <memory>
#include <vector>

namespace tolvex {
namespace {

namespace headless = plat::win::headless;
using plat::win::ssctrl;
using plat::win::ssshift;

class EditText : public testing::dialogtest {
protected:
    // The text editor window while it runs.
    static tdlgform* running() {
        for (auto it = openforms.rbegin(); it != openforms.rend(); ++it)
            if (auto* f = dynamic_cast<tdlgform*>(*it); f != nullptr && f->standardrun && f->isvisible()) return f;
        return nullptr;
    }
    // Runs the steps inside the editor's run, then the last one ends it.
    static bool during(std::vector<std::function<void(tdlgform&)>> steps, std::function<bool()> call) {
        auto shared = std::make_shared<std::vector<std::function<void(tdlgform&)>>>(std::move(steps));
        auto next = std::make_shared<std::function<void(size_t, int)>>();
        *next = [shared, next](size_t i, int waits) {
            if (i >= shared->size() || waits > 1000) return;
            tdlgform* form = running();
            if (form == nullptr) {
                plat::app::post([next, i, waits] { (*next)(i, waits + 1); });
                return;
            }
            (*shared)[i](*form);
            plat::app::post([next, i] { (*next)(i + 1, 0); });
        };
        plat::app::post([next] { (*next)(0, 0); });
        const bool result = call();
        *next = nullptr;
        plat::app::processmessages();
        return result;
    }
    static std::function<void(tdlgform&)> keys(std::vector<std::pair<unsigned long, uint8_t>> strokes) {
        return [strokes](tdlgform&) {
            for (const auto& [sym, shift] : strokes) headless::injectkeystroke(sym, shift);
        };
    }
    static std::function<void(tdlgform&)> typed(const std::string& text) {
        return [text](tdlgform&) {
            for (unsigned char c : text) headless::injectkeystroke(c);
        };
    }
    static std::function<void(tdlgform&)> click(bool ok) {
        return [ok](tdlgform& f) { testing::clickon(ok ? f.okbutton : f.cancelbutton); };
    }
};

TEST_F(EditText, TheScriptComesBackOnOkOnly) {
    // Type, go left, break the line, select back with Shift, cut it and paste it at the end.
    const std::vector<std::function<void(tdlgform&)>> script = {
        typed("abcd"),
        keys({{XK_Left, 0}, {XK_Left, 0}, {XK_Return, 0}}),
        keys({{XK_Up, 0}, {XK_End, 0}, {XK_Left, ssshift}, {XK_Left, ssshift}}),
        keys({{'x', ssctrl}, {XK_Down, 0}, {XK_End, 0}, {'v', ssctrl}}),
    };
    std::string text = "";
    auto withok = script;
    withok.push_back(click(true));
    EXPECT_TRUE(during(withok, [&] { return edittextdialog("", "", text, true, 0); }));
    EXPECT_EQ(text, "\r\ncdab");
    std::string kept = "kept";
    auto withcancel = script;
    withcancel.push_back(click(false));
    EXPECT_FALSE(during(withcancel, [&] { return edittextdialog("", "", kept, false, 1); }));
    EXPECT_EQ(kept, "kept");
    EXPECT_FALSE(during({keys({{XK_Escape, 0}})}, [&] { return edittextdialog("", "", kept, false, 1); }));
    EXPECT_EQ(kept, "kept");
}

TEST_F(EditText, TheFormTakesThePresetSizeCaptionAndPanel) {
    struct row {
        int preset, width, height;
    };
    // Preset 2 keeps the form's own 100 x 100, raised to a framework window's minimum width.
    for (const row& r : {row{0, 350, 250}, row{1, 550, 400}, row{2, 170, 100}}) {
        SCOPED_TRACE(r.preset);
        int w = 0, h = 0, panel = 0, okleft = 0, okwidth = 0;
        std::string caption;
        bool ontop = false;
        std::string text = "x";
        during({[&](tdlgform& f) {
                    w = f.width();
                    h = f.height();
                    caption = f.caption();
                    panel = f.panel->height;
                    okleft = f.okbutton->left;
                    okwidth = f.okbutton->width;
                    ontop = f.handle()->stayontop();
                },
                click(true)},
               [&] { return edittextdialog("", "Label", text, true, r.preset); });
        EXPECT_EQ(w, r.width);
        EXPECT_EQ(h, r.height);
        EXPECT_EQ(caption, "Text");
        EXPECT_EQ(panel, 27);
        EXPECT_EQ(okleft, 125);
        EXPECT_EQ(okwidth, 115);
        EXPECT_TRUE(ontop);
    }
}

TEST_F(EditText, CtrlAAndCopyPutTheWholeTextOnTheClipboard) {
    std::string text = "one\r\ntwo";
    EXPECT_TRUE(during({keys({{'a', ssctrl}, {'c', ssctrl}}), click(true)},
                       [&] { return edittextdialog("T", "", text, false, 0); }));
    std::string clip;
    ASSERT_TRUE(plat::win::getclipboardtext(clip));
    EXPECT_EQ(clip, "one\r\ntwo");
    EXPECT_EQ(text, "one\r\ntwo");
}

} // namespace
} // namespace tolvex
