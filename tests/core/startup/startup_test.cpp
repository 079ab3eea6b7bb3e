/*
 * Checks pieces of program start and shutdown: accepted temporary names, when closing may go
 * ahead, the edit menu, unit counting and labels. The closing tests put local objects into global
 * slots, call the function, and clear the slot before the object dies. The menu test compares the
 * number of live menu items before, during and after, so an entry that is not freed shows up.
 */
#include <gtest/gtest.h>

#include "core/services/counters.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/startup/startup.h"
#include "core/startup/units.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imageload.h"
#include "net/services/netservices.h"
#include "shell/services/resources.h"
#include "support/processstate.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/services/toolkitservices.h"

namespace {

using namespace tolvex;

TEST(plaintempname, onlyaplainnameinthetemporaryfolderpasses) {
    // Only the exact names . and .. are refused for their dots, so ..x passes. C:x holds no slash
    // but is refused too, since a drive prefix on Windows leads out of the folder.
    const struct {
        const char* name;
        bool plain;
    } cases[] = {{"x", true},     {"a.b.txt", true}, {"..x", true},   {"", false},    {".", false},     {"..", false},
                 {"../x", false}, {"a/b", false},    {"a\\b", false}, {"C:x", false}, {"/etc/x", false}};
    for (const auto& c : cases)
        EXPECT_EQ(isplaintempname(c.name), c.plain) << c.name;
}

bool notready() {
    return false;
}

class programcanclose : public frameworktest {};

TEST_F(programcanclose, waitsforthemainpagesonlywhenasked) {
    tvirtualform pages;
    mainpages = &pages;
    mainpagesready = &notready;
    // Inside the test body the bare name would find the fixture class, so tolvex:: is needed to
    // reach the function.
    EXPECT_FALSE(tolvex::programcanclose(true));
    EXPECT_TRUE(tolvex::programcanclose(false));
    // Pages without a ready function count as nothing to wait for.
    mainpagesready = nullptr;
    EXPECT_TRUE(tolvex::programcanclose(true));
    // Drops the pointer to the local before it dies. Without main pages, the false from the ready
    // function no longer blocks closing.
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
    // The argument is false, so this refusal comes from the lookups and not from the main pages.
    EXPECT_FALSE(tolvex::programcanclose(false));
    lookupsslot = nullptr;
    EXPECT_TRUE(tolvex::programcanclose(false));
}

class refreshappearanceservices : public frameworktest {};

TEST_F(refreshappearanceservices, makesnoservice) {
    // Both slots have to be empty at the start, or the checks after the call would not show
    // whether it made a service.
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
    // Two 32 x 32 frames side by side make the 64 x 32 strip, so x = 32 + 16 is the middle of the
    // second frame and x = 10 lies in the first.
    EXPECT_EQ(strip.width(), 64);
    EXPECT_EQ(strip.height(), 32);
    EXPECT_EQ(strip.info.frames, 2);
    EXPECT_EQ(strip.info.delay, 500);
    EXPECT_EQ(strip.pixel(32 + 16, 16), plat::rgb(255, 255, 255));
    EXPECT_NE(strip.pixel(10, 22), plat::rgb(255, 255, 255));
    EXPECT_EQ(tolvex::blinkanimation("no picture"), "");
}

class editmenu : public frameworktest {};

TEST_F(editmenu, twelvedisabledentriesinorder) {
    const int32_t before = objectkindvalue(okmenuitems);
    std::string menu;
    buildeditmenu(menu);
    const std::vector<int> indexes = tmenus::menuindexes(menu);
    // Stops on a wrong count, because the loop reads expected with the same index and indexes[11]
    // is used after it.
    ASSERT_EQ(indexes.size(), 12u);
    const struct {
        const char* kind;
        const char* caption;
        const char* shortcut;
        int tag;
    } expected[] = {
        {"menuitem", "Cu&t", "CTRL+T", 1},
        {"menuitem", "&Copy", "CTRL+C", 2},
        {"menuitem", "Copy &All", "CTRL+A", 9},
        {"menuitem", "&Paste", "CTRL+P", 3},
        {"menuitem", "&Delete", "CTRL+D", 4},
        {"menuitem", "&Select All", "CTRL+S", 8},
        {"sep", "-", "", 0},
        {"menuitem", "&Upper Case", "CTRL+U", 5},
        {"menuitem", "&Lower Case", "CTRL+L", 6},
        {"menuitem", "&Edit", "CTRL+E", 7},
        {"menuitem", "P&rint", "CTRL+X", 12},
        {"menuitem", "Print &Markers", "", 13},
    };
    for (size_t i = 0; i < indexes.size(); ++i) {
        SCOPED_TRACE(expected[i].caption);
        const tmenuentry* e = getmenus()->entry(indexes[i]);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->kind, expected[i].kind);
        EXPECT_EQ(e->caption, expected[i].caption);
        EXPECT_EQ(e->shortcut, expected[i].shortcut);
        EXPECT_EQ(e->tag, expected[i].tag);
        EXPECT_FALSE(e->enabled);
        // Every entry but the separator and the last one shows a text picture.
        EXPECT_EQ(!e->icon.empty(), i != 6 && i != 11);
    }
    EXPECT_EQ(getmenus()->entry(indexes[11])->hint, "Tick: Show print related guides and information");
    EXPECT_EQ(objectkindvalue(okmenuitems), before + 12);
    EXPECT_TRUE(getmenus()->freemenu(menu));
    EXPECT_EQ(objectkindvalue(okmenuitems), before);
}

TEST(units, eachunitworksonceandendsonlywhenbalanced) {
    // The count is meant to go 0, 1, 2, 1, 0: only the step up from 0 and the step back to 0 give
    // true.
    unitcounter unit;
    EXPECT_TRUE(unit.enter());
    EXPECT_FALSE(unit.enter()); // a second initialisation
    EXPECT_FALSE(unit.leave());
    EXPECT_TRUE(unit.leave());
    EXPECT_FALSE(unit.leave()); // nothing left to end
}

TEST(units, frameworklabelsbytheirgroup) {
    setframeworklabels();
    // An unknown word gives an empty string, so h or client-ip coming back unchanged means a label
    // was found, not that the word was passed through.
    const struct {
        const char* word;
        const char* label;
    } cases[] = {{"bytes", "Bytes"},
                 {"read / write", "Read / Write"},
                 {"local printer(s)", "Local Printer(s)"},
                 {"h", "h"},
                 {"transaction-time", "transaction-time"},
                 {"client-ip", "client-ip"},
                 {"kb", "KB"},
                 {"TCP", "TCP"},
                 {"No help present", "No help present"},
                 {"AM", "AM"},
                 {"b", "b"},
                 {"nosuchlabel", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(frameworklabel(c.word), c.label) << c.word;
}

} // namespace
