/*
 * Runs edittextdialog on the headless back end with steps that type, press keys and look at the
 * open form. The text passes in and out through one string, which the dialog changes only when it
 * is accepted. The last step in each list closes the form, since the call does not return before
 * that. The tests cover the edited result, the form's size and layout, and the clipboard keys.
 */
#include "toolkit/dialogs/edittext.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "tests/toolkit/dialogs/dialogtest.h"
#include "tests/toolkit/dialogs/texteditorsteps.h"
#include "toolkit/dialogs/dlgform.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/text/memo.h"

namespace tolvex {
namespace {

using plat::win::ssctrl;
using plat::win::ssshift;
using testing::answereditor;
using testing::editorstep;
using testing::lookateditor;
using testing::runduring;
using testing::strokes;
using testing::typing;

class EditText : public testing::dialogtest {};

// The script turns "abcd" into "ab" and "cd" on two lines, with the caret before the c. Up and End
// move it behind the b, and two steps left with Shift select "ab". Cutting leaves an empty first
// line, and pasting behind "cd" gives "\r\ncdab".
TEST_F(EditText, TheScriptComesBackOnOkOnly) {
    // Type, go left, break the line, select back with Shift, cut it and paste it at the end.
    const std::vector<editorstep> script = {
        typing("abcd"),
        strokes({{XK_Left, 0}, {XK_Left, 0}, {XK_Return, 0}}),
        strokes({{XK_Up, 0}, {XK_End, 0}, {XK_Left, ssshift}, {XK_Left, ssshift}}),
        strokes({{'x', ssctrl}, {XK_Down, 0}, {XK_End, 0}, {'v', ssctrl}}),
    };
    // One way to close the form, and whether the call must then report the text as accepted.
    struct row {
        const char* name;
        editorstep end;
        bool accepted;
    };
    const std::vector<row> rows = {
        {"Ok", answereditor(true), true},
        {"Cancel", answereditor(false), false},
        {"Esc", strokes({{XK_Escape, 0}}), false},
        {"the head bar's close button", lookateditor([](tdlgform& f) {
             ASSERT_NE(f.header, nullptr);
             ASSERT_NE(f.header->head, nullptr);
             ASSERT_TRUE(f.header->head->closebutton->visible);
             EXPECT_NE(firstmainform(), &f); // made while no form is main, it still is not
             testing::clickon(f.header->head->closebutton);
         }),
         false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The result must not depend on word wrap, so each ending runs with it on and off.
        for (bool wrap : {true, false}) {
            std::string text = "";
            // A fresh copy of the script for each run, with the closing step added last, so that
            // every ending meets the same edits.
            std::vector<editorstep> steps = script;
            steps.push_back(r.end);
            EXPECT_EQ(runduring(steps, [&] { return edittextdialog("", "", text, wrap, 0); }), r.accepted);
            // After a refusal the string is still empty although the memo held edited text.
            EXPECT_EQ(text, r.accepted ? "\r\ncdab" : "");
        }
    }
}

TEST_F(EditText, TheFormTakesThePresetSizeCaptionAndPanel) {
    struct row {
        int preset, width, height;
    };
    // Preset 2 keeps the form's own 100 x 100, raised to a framework window's minimum width.
    for (const row& r : {row{0, 350, 250}, row{1, 550, 400}, row{2, 170, 100}, row{-1, 170, 100}}) {
        SCOPED_TRACE(r.preset);
        plat::rect bounds;
        // The label's bottom starts at -1 and the memo's top at 0, so the comparison below fails
        // when the form has no label or the step never ran.
        int panel = 0, panelbottom = 0, okleft = 0, okwidth = 0, buttonheight = 0, memotop = 0, labelbottom = -1;
        std::string caption;
        bool ontop = false, memofocused = false;
        std::string text = "x";
        runduring({lookateditor([&](tdlgform& f) {
                       // Everything is copied out inside the step and checked after the call, when
                       // the form is no longer open.
                       bounds = f.bounds();
                       caption = f.caption();
                       panel = f.panel->height;
                       panelbottom = f.panel->top + f.panel->height;
                       okleft = f.okbutton->left;
                       okwidth = f.okbutton->width;
                       buttonheight = f.cancelbutton->height;
                       memotop = f.memo->top;
                       if (f.label != nullptr) labelbottom = f.label->top + f.label->height;
                       memofocused = f.memo->hasfocus();
                       ontop = f.handle()->stayontop();
                   }),
                   answereditor(true)},
                  [&] { return edittextdialog("", "Label", text, true, r.preset); });
        // Preset -1 names no size of its own and ends up like preset 2, at 170 x 100.
        EXPECT_EQ(bounds.width(), r.width);
        EXPECT_EQ(bounds.height(), r.height);
        // Centred on the 1024 x 768 work area when no other form is current.
        EXPECT_EQ(bounds.left, (1024 - r.width) / 2);
        // An empty caption argument is replaced by "Text". The second run below passes a caption
        // and has it kept.
        EXPECT_EQ(caption, "Text");
        EXPECT_EQ(panel, 27);
        EXPECT_EQ(okleft, 125);
        EXPECT_EQ(okwidth, 115);
        EXPECT_EQ(buttonheight, 25);
        // The memo begins right where the label ends, with no gap.
        EXPECT_EQ(memotop, labelbottom);
        EXPECT_GT(panelbottom, memotop);
        EXPECT_TRUE(memofocused);
        EXPECT_TRUE(ontop);
    }
    std::string text;
    runduring({lookateditor([](tdlgform& f) {
                   EXPECT_EQ(f.caption(), "Notes");
                   // An empty label text creates no label at all, so code that uses the field has
                   // to expect null.
                   EXPECT_EQ(f.label, nullptr);
                   // Sized by the user: the panel keeps to the bottom, the memo fills the rest.
                   const plat::rect b = f.bounds();
                   f.setbounds({b.left, b.top, b.left + 600, b.top + 450});
                   // No layout call stands between the new bounds and these checks, so resizing
                   // alone has to move the panel and stretch the memo.
                   EXPECT_EQ(f.panel->top + f.panel->height, f.rootpage->clientheight());
                   EXPECT_EQ(f.memo->top + f.memo->height, f.panel->top);
                   EXPECT_EQ(f.memo->width, f.rootpage->clientwidth());
               }),
               answereditor(true)},
              [&] { return edittextdialog("Notes", "", text, false, 0); });
}

TEST_F(EditText, CtrlAAndCopyPutTheWholeTextOnTheClipboard) {
    std::string text = "one\r\ntwo";
    // Select all and copy leave the text as it was, so the string comes back unchanged on OK. The
    // line break reaches the clipboard as "\r\n".
    EXPECT_TRUE(runduring({strokes({{'a', ssctrl}, {'c', ssctrl}}), answereditor(true)},
                          [&] { return edittextdialog("T", "", text, false, 0); }));
    std::string clip;
    ASSERT_TRUE(plat::win::getclipboardtext(clip));
    EXPECT_EQ(clip, "one\r\ntwo");
    EXPECT_EQ(text, "one\r\ntwo");
}

} // namespace
} // namespace tolvex
