#include "toolkit/forms/formhelpers.h"

#include "core/services/counters.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "support/processstate.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/forms/virtualform.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

// A control that records its repaints.
class recordingcontrol : public tvirtualcontrol {
public:
    explicit recordingcontrol(tvirtualform* form) : tvirtualcontrol(form) {}
    bool canpaint() const override { return true; }
    void invalidate() override { ++invalidations; }
    int invalidations = 0;
};

TEST(SetControlPicture, MakesReplacesAndFreesThePicture) {
    processstate state; // frees the timer service the form makes
    tvirtualform form_control;
    const int kind = objectkindvalue(okvirtualbitmapanimated); // the form's own pictures counted
    recordingcontrol control(&form_control);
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
    const int before = control.invalidations;
    setcontrolpicture(picture, &control, "");
    EXPECT_EQ(picture, nullptr);
    EXPECT_EQ(objectkindvalue(okvirtualbitmapanimated), kind);
    EXPECT_GT(control.invalidations, before);
    setcontrolpicture(picture, nullptr, ""); // nothing to free
    EXPECT_EQ(picture, nullptr);
}

} // namespace
} // namespace tolvex
