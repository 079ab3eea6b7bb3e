/*
 * Checks that setcontrolpicture makes, refills and frees the picture behind its caller's pointer,
 * and that a picture's key colour stays out of what a form paints. The first test needs no shown
 * window: it judges by the count of live pictures and by the repaints a recording control is asked
 * for. The second puts the same small glyph on a page's controls and on a dialog's, forces a
 * repaint of the form concerned and counts pixels in its buffer.
 */
#include "toolkit/forms/formhelpers.h"

#include "core/services/counters.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "support/processstate.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/menus/virtualmenuitem.h"
#include "toolkit/pages/virtualheader.h"

#include <gtest/gtest.h>

#include <functional>

namespace tolvex {
namespace {

// A control that records its repaints.
class recordingcontrol : public tvirtualcontrol {
public:
    explicit recordingcontrol(tvirtualform* form) : tvirtualcontrol(form) {}
    bool canpaint() const override { return true; }
    // Counts without calling the base, so the number is the calls made on this control and nothing
    // is repainted.
    void invalidate() override { ++invalidations; }
    int invalidations = 0;
};

TEST(SetControlPicture, MakesReplacesAndFreesThePicture) {
    processstate state; // frees the timer service the form makes
    tvirtualform form_control;
    const int kind = objectkindvalue(okvirtualbitmapanimated); // the form's own pictures counted
    recordingcontrol control(&form_control);
    // Both settings are in place before the first call, because the expectations after it look for
    // them in the new picture.
    control.transparent = 1;
    control.glyphanimates = 0;
    tvirtualbitmapanimated* picture = nullptr;
    setcontrolpicture(picture, &control, "T1100100))))0000~0#");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(objectkindvalue(okvirtualbitmapanimated), kind + 1);
    EXPECT_EQ(picture->defaulttransparent, 1);
    EXPECT_FALSE(picture->animating());
    EXPECT_EQ(picture->strip().width(), 1);
    tvirtualbitmapanimated* first = picture;
    setcontrolpicture(picture, &control, "T1200100))))0000~0#");
    EXPECT_EQ(picture, first); // replaced in place
    EXPECT_EQ(picture->strip().width(), 2);
    EXPECT_EQ(objectkindvalue(okvirtualbitmapanimated), kind + 1);
    // Earlier calls may have asked for repaints too, so only growth from here on counts for the
    // removal.
    const int before = control.invalidations;
    setcontrolpicture(picture, &control, "");
    EXPECT_EQ(picture, nullptr);
    EXPECT_EQ(objectkindvalue(okvirtualbitmapanimated), kind);
    EXPECT_GT(control.invalidations, before);
    setcontrolpicture(picture, nullptr, ""); // nothing to free
    EXPECT_EQ(picture, nullptr);
}

// A 6 x 6 text picture: a 2 x 2 black square on its key colour, red (its top-left pixel).
constexpr const char* keyedglyph = "T1600600)3000000~00CC00#";
constexpr plat::color keyred = plat::rgb(255, 0, 0);

class ControlPictures : public testing::pagetest {
protected:
    // Red pixels and pixels other than the background inside the control, on its form's buffer.
    static std::pair<int, int> redandink(tvirtualcontrol* c, plat::color background) {
        // The loops clamp visiblerect to the buffer, so a control partly outside it is counted
        // only where it has pixels.
        const plat::bitmap& b = c->form->handle()->buffer();
        const plat::rect r = c->visiblerect;
        int red = 0, ink = 0;
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, b.height()); ++y)
            for (int x = std::max(r.left, 0); x < std::min(r.right, b.width()); ++x) {
                // A red pixel counts in both sums unless the background is red: the glyph painted
                // with its key colour at its own size would give 32 red and 36 ink.
                red += b.pixel(x, y) == keyred;
                ink += b.pixel(x, y) != background;
            }
        return {red, ink};
    }
};

// Every path that paints a control's picture leaves the key colour out and shows the square.
TEST_F(ControlPictures, GlyphsLeaveTheirKeyColourOutOnEveryPath) {
    tvirtualdlg dialog;
    dialog.seticon(keyedglyph);
    tvirtualcontrol* ok = dialog.addbutton("", keyedglyph, "", 1);
    struct path {
        const char* name;
        std::function<tvirtualcontrol*()> make;
    } paths[] = {
        {"a button",
         [&] {
             auto* b = dynamic_cast<tvirtualbutton*>(add("button"));
             b->setglyph(keyedglyph);
             return b;
         }},
        {"a menu row",
         [&] {
             auto* m = dynamic_cast<tvirtualmenuitem*>(add("menuitem"));
             m->seticon(keyedglyph);
             return m;
         }},
        {"a head bar",
         [&] {
             form->header->head->seticon(keyedglyph);
             return form->header->head;
         }},
        {"a dialog's head bar", [&] { return dialog.header->head; }},
        {"a dialog's button", [&] { return ok; }},
    };
    for (const path& p : paths) {
        SCOPED_TRACE(p.name);
        tvirtualcontrol* c = p.make();
        ASSERT_NE(c, nullptr);
        tvirtualform* f = c->form;
        if (!f->isvisible()) f->show();
        f->arrange();
        // Focus and hover are cleared so that the control is painted at rest, which the comparison
        // with its plain background relies on.
        f->setfocuscontrol(nullptr);
        f->hover = nullptr;
        f->repaintwindow();
        const plat::color background = c->colors->background;
        const auto [red, ink] = redandink(c, background);
        EXPECT_EQ(red, 0);
        // The square gives 2 x 2 = 4 pixels; frames and text may add more, hence a lower bound.
        EXPECT_GE(ink, 4);
    }
}

} // namespace
} // namespace tolvex
