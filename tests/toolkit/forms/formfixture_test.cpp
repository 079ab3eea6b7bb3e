#include "tests/toolkit/forms/formfixture.h"

#include "platform/win/headless.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtualbutton.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace tolvex {
namespace {

namespace headless = plat::win::headless;
using headless::mouseaction;
using plat::win::mousebutton;

// A page test run by hand: one click on a button whose handler throws, which the framework
// keeps inside the click.
class throwingclick : public testing::pagetest {
public:
    void TestBody() override {}
    void run() {
        SetUp();
        auto* button = dynamic_cast<tvirtualbutton*>(add("button", "Go"));
        button->onclick = {[](void*, tobjectex*) { throw std::runtime_error("lost in a click"); }, nullptr};
        paint();
        const plat::rect b = form->bounds(), r = button->clientrectonform();
        for (mouseaction action : {mouseaction::down, mouseaction::up})
            headless::injectmouse(action, mousebutton::left, b.left + r.left + 5, b.top + r.top + 5);
        TearDown();
    }
};

// The toolkit's fixtures stand on the process-state base: the exception the click swallowed fails
// the test that made it.
TEST(FormFixture, FailsATestWhoseClickSwallowedAnException) {
    EXPECT_NONFATAL_FAILURE(
        {
            throwingclick test;
            test.run();
        },
        "lost in a click");
}

} // namespace
} // namespace tolvex
