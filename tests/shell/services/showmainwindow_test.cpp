#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/services/shellservices.h"
#include "tests/toolkit/forms/formfixture.h"
#include "toolkit/forms/virtualform.h"

namespace tolvex {
namespace {

using ShowMainWindow = testing::formtest;

// The window is asked for its size, capped to the work area, which counts as at least 200
// pixels each way, and centred there.
TEST_F(ShowMainWindow, TheSizeIsCappedToTheWorkAreaTakenAsAtLeast200) {
    struct row {
        plat::rect area;
        int width, height;
        plat::rect expected;
    };
    const row rows[] = {
        {{0, 0, 1024, 768}, 820, 500, {102, 134, 922, 634}},
        {{0, 0, 150, 768}, 820, 500, {0, 134, 200, 634}},
        {{100, 20, 700, 420}, 820, 640, {100, 20, 700, 420}},
    };
    for (const row& r : rows) {
        auto* form = new tvirtualform;
        plat::win::headless::setworkarea(r.area);
        tpg* pg = getpg();
        pg->starting = 1;
        pg->showmainwindow(r.width, r.height);
        EXPECT_EQ(form->bounds(), r.expected);
        EXPECT_EQ(pg->startwidth, r.expected.width());
        EXPECT_EQ(pg->starting, 0);
        tvirtualform::freeform(form);
    }
}

} // namespace
} // namespace tolvex
