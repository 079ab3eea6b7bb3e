/*
 * Checks when the program may close, that refreshing the appearance creates no service, and how
 * the blinking icon strip is built. The tests steer tolvex functions through globals such as
 * mainpages and lookupsslot, pointing them at local objects and clearing those pointers before the
 * objects go. Calls carry tolvex:: because the fixture class of the same name would otherwise hide
 * the function.
 */
#include <gtest/gtest.h>

#include "core/services/getters.h"
#include "core/services/resources.h"
#include "core/startup/programvalues.h"
#include "core/startup/startup.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imageload.h"
#include "net/services/netservices.h"
#include "program/startup.h"
#include "support/processstate.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/services/toolkitservices.h"

namespace {

using namespace tolvex;

bool notready() {
    return false;
}

class programcanclose : public frameworktest {};

// Closing is refused only when three things hold: the argument is true, mainpages is set and
// mainpagesready returns false. Clearing either pointer lets it through.
TEST_F(programcanclose, waitsforthemainpagesonlywhenasked) {
    tvirtualform pages;
    mainpages = &pages;
    mainpagesready = &notready;
    EXPECT_FALSE(tolvex::programcanclose(true));
    EXPECT_TRUE(tolvex::programcanclose(false));
    mainpagesready = nullptr;
    EXPECT_TRUE(tolvex::programcanclose(true));
    mainpages = nullptr;
    mainpagesready = &notready;
    EXPECT_TRUE(tolvex::programcanclose(true));
}

class busylookups : public tlookupmanagement {
public:
    bool canclose() override { return false; }
};

TEST_F(programcanclose, waitsforrunninglookups) {
    busylookups lookups; // not registered: the test owns it
    lookupsslot = &lookups;
    // The argument is false here, so a busy lookup blocks closing even when the main pages are not
    // asked about.
    EXPECT_FALSE(tolvex::programcanclose(false));
    lookupsslot = nullptr;
    EXPECT_TRUE(tolvex::programcanclose(false));
}

class refreshappearanceservices : public frameworktest {};

TEST_F(refreshappearanceservices, makesnoservice) {
    // Empty slots beforehand are a precondition: otherwise the later checks would not show that
    // the refresh created nothing.
    ASSERT_EQ(wecslot, nullptr);
    ASSERT_EQ(pgslot, nullptr);
    tolvex::refreshappearanceservices();
    EXPECT_EQ(wecslot, nullptr);
    EXPECT_EQ(pgslot, nullptr);
}

class blinkanimation : public frameworktest {};

TEST_F(blinkanimation, twoframesof500msthesecondwhite) {
    std::string icon, error;
    ASSERT_TRUE(loadresource("mainicon", icon, error));
    std::string animation = tolvex::blinkanimation(icon);
    ASSERT_EQ(animation.substr(0, 4), "ANM:");
    tbitmapenhanced strip;
    ASSERT_TRUE(loadimage(&strip, animation, error)) << error;
    EXPECT_EQ(strip.width(), 64);
    EXPECT_EQ(strip.height(), 32);
    EXPECT_EQ(strip.info.frames, 2);
    EXPECT_EQ(strip.info.delay, 500);
    // The centre of the second 32-pixel cell: x is 32 + 16 = 48.
    EXPECT_EQ(strip.pixel(32 + 16, 16), plat::rgb(255, 255, 255));
    EXPECT_NE(strip.pixel(10, 22), plat::rgb(255, 255, 255));
    EXPECT_EQ(tolvex::blinkanimation("no picture"), "");
}

} // namespace
