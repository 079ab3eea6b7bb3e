/*
 * Checks the path of a window message: msglistwndproc looks the handle up in the table of windows,
 * and the entry found there passes the message to its form, which calls the handlers its owner has
 * set. The first tests use a table of their own; the form tests use the shared one, where create
 * enters the form and destroy takes it out. A recorder as owner notes the calls, so order and
 * arguments can be compared as text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/native/msgwindows.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "support/processstate.h"

namespace tolvex {
namespace {

struct recorder : tobjectex {
    std::vector<std::string> calls;
};

// Makes the answer show both which entry was used and which message arrived: data 3 and message 5
// give 3005.
lresult tagged(void* data, hwnd, uint32_t message, wparam, lparam) {
    return static_cast<lresult>(reinterpret_cast<uintptr_t>(data)) * 1000 + message;
}

TEST(tmsglist, routesByHandleAndKeepsOneEntryEach) {
    tmsglist table;
    EXPECT_EQ(table.add(7, tagged, reinterpret_cast<void*>(1)), 0);
    EXPECT_EQ(table.add(8, tagged, reinterpret_cast<void*>(2)), 1);
    // Handle 7 is known already, so it keeps index 0 and takes the new data; the dispatch below
    // answers 3005, not 1005.
    EXPECT_EQ(table.add(7, tagged, reinterpret_cast<void*>(3)), 0);
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(table.dispatch(7, 5, 0, 0), 3005);
    EXPECT_EQ(table.dispatch(8, 6, 0, 0), 2006);
    EXPECT_EQ(table.dispatch(9, 6, 0, 0), 0); // never registered: default procedure
    EXPECT_EQ(table.indexof(9), -1);
    table.clear();
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.dispatch(7, 5, 0, 0), 0);
}

TEST(tmsglist, refusesTheThousandAndFirstHandle) {
    tmsglist table;
    for (hwnd h = 1; h <= 1000; ++h)
        ASSERT_EQ(table.add(h, tagged, reinterpret_cast<void*>(1)), int(h - 1));
    // Indexes run from 0 to 999, so the 1000 returned here is no index but the sign of a full
    // table; nothing was stored.
    EXPECT_EQ(table.add(5000, tagged, reinterpret_cast<void*>(2)), 1000);
    EXPECT_EQ(table.indexof(5000), -1);
    EXPECT_EQ(table.dispatch(5000, 1, 0, 0), 0);
    EXPECT_EQ(table.add(1000, tagged, reinterpret_cast<void*>(4)), 999); // updating still works
}

class liteform : public frameworktest {
protected:
    recorder rec;
    tliteform form;
    void SetUp() override {
        plat::win::useheadless();
        ASSERT_TRUE(form.create(-1, -1, 0));
        form.owner = &rec;
        // Handlers get the form's owner as their first argument, so owner must be the recorder
        // before a message arrives, or the cast would be wrong.
        form.onmousedown = [](tobjectex* o, tliteform*, int b, uint8_t, int x, int y) {
            static_cast<recorder*>(o)->calls.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," +
                                                       std::to_string(y));
        };
        form.onmouseup = [](tobjectex* o, tliteform*, int b, uint8_t, int x, int y) {
            static_cast<recorder*>(o)->calls.push_back("up " + std::to_string(b) + " " + std::to_string(x) + "," +
                                                       std::to_string(y));
        };
    }
};

TEST_F(liteform, oneButtonPressAtATimeWithSignedCoordinates) {
    const hwnd h = form.handle();
    ASSERT_NE(h, 0u);
    EXPECT_GE(getmsglist()->indexof(h), 0);
    msglistwndproc(h, wm::lbuttondown, 0, makepoint(-5, 12));
    // The left press is still open, so this one is dropped. The right release then ends it and is
    // reported as button 0, the one that was pressed; the left release after it finds nothing to
    // end.
    msglistwndproc(h, wm::rbuttondown, 0, makepoint(1, 1));
    msglistwndproc(h, wm::rbuttonup, 0, makepoint(30, -2));
    msglistwndproc(h, wm::lbuttonup, 0, makepoint(40, 40));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"down 0 -5,12", "up 0 30,-2"}));
    EXPECT_FALSE(form.buttondown);
    EXPECT_EQ(form.lastx, 30);
}

TEST_F(liteform, theWindowShowsTheMainIcon) {
    const plat::win::picture32& icon = plat::win::headless::icon(*form.native());
    EXPECT_EQ(icon.width, 32);
    EXPECT_EQ(icon.height, 32);
}

TEST_F(liteform, closeWithoutEventsAnswersZeroAndTheWindowStays) {
    EXPECT_EQ(msglistwndproc(form.handle(), wm::close, 0, 0), 0);
    EXPECT_NE(form.native(), nullptr);
    // With no handler the session may end; a handler changes the answer through its reference
    // argument.
    EXPECT_EQ(form.perform(wm::queryendsession, 0, 0), 1);
    form.onqueryendsession = [](tobjectex*, tliteform*, int& canend) { canend = 0; };
    EXPECT_EQ(form.perform(wm::queryendsession, 0, 0), 0);
}

TEST_F(liteform, theHookComesFirstAndSocketMessagesEndThere) {
    form.onhook = [](tobjectex* o, hwnd, uint32_t message, wparam, lparam) -> lresult {
        static_cast<recorder*>(o)->calls.push_back("hook " + std::to_string(message));
        return message == wm::mousemove ? 9 : 0;
    };
    form.onclose = [](tobjectex* o, tliteform*) { static_cast<recorder*>(o)->calls.push_back("close"); };
    // A non-zero answer from the hook becomes the result; a zero one lets close go on to its own
    // handler.
    EXPECT_EQ(form.perform(wm::mousemove, 0, 0), 9);
    form.perform(wm::socket, 0, 0);
    form.perform(wm::close, 0, 0);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"hook 512", "hook 1025", "hook 16", "close"}));
}

TEST_F(liteform, aDestroyedWindowLeavesTheTable) {
    // Kept because the handle is looked up again after the form is destroyed; a late message for
    // it must get 0 and reach no handler.
    const hwnd h = form.handle();
    form.destroy();
    EXPECT_EQ(getmsglist()->indexof(h), -1);
    EXPECT_EQ(msglistwndproc(h, wm::lbuttondown, 0, 0), 0);
    EXPECT_TRUE(rec.calls.empty());
}

} // namespace
} // namespace tolvex
