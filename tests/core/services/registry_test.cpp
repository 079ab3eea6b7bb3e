/*
 * Checks how services are made on first use, entered in a table and freed at shutdown. getservice
 * fills an empty slot with a new object, whose registration takes an entry in sysinfo from index 1
 * on; freeing the object clears both slot and entry. The tests share two slots, the table and
 * programstate, so the fixture resets them before and after a test. The helper classes cover
 * awkward cases, such as a service that asks for another while it is being freed.
 */
#include "core/diag/debug.h"
#include "core/services/counters.h"
#include "core/services/getters.h"
#include "core/services/registry.h"
#include "core/startup/programvalues.h"
#include "core/startup/shutdown.h"

#include "platform/app/app.h"
#include "toolkit/forms/formclass.h"
#include "support/processstate.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolvex {
namespace {

// Slots have the root type whatever service they hold, so one slot can be asked for the wrong
// class.
trootobject* firstslot = nullptr;
trootobject* secondslot = nullptr;

class tsecond : public trootobject {};

// Makes another service while it is being freed, as a late service may.
class tfirst : public trootobject {
public:
    // Fills secondslot while registered objects are being freed, so the table gains an object
    // during the sweep.
    ~tfirst() override { getservice<tsecond>(&secondslot); }
};

// Calls its own getter from create and must receive itself.
class tselfish : public trootobject {
public:
    void create() override { self = getservice<tselfish>(&firstslot); }
    tselfish* self = nullptr;
};

class Registry : public frameworktest {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        programstate = 0;
        // Objects are freed before the table is overwritten; the other way round their entries
        // would be lost and they would leak.
        freeregisteredobjects();
        sysinfo = tsysinfo{};
        plat::app::reset();
    }
};

TEST_F(Registry, FirstGetterCallMakesAndRegistersTheService) {
    // One service raises both counts, since a root object is an objectex too.
    const int32_t objects = objectkindvalue(okobjectex), roots = objectkindvalue(okrootobject);
    tdebug* debug = getdebug();
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(getdebug(), debug);
    EXPECT_EQ(objectkindvalue(okobjectex), objects + 1);
    EXPECT_EQ(objectkindvalue(okrootobject), roots + 1);
    // The first object goes to entry 1, as entry 0 is kept for overflow.
    const tsysinfoitem& entry = sysinfo.items[1];
    EXPECT_EQ(entry.object, debug);
    EXPECT_EQ(entry.classname, "tdebug");
    EXPECT_EQ(entry.livecount, 1);
    EXPECT_EQ(sysinfo.registrations, 1);
    EXPECT_EQ(sysinfo.liveobjects, 1);

    frameworkshutdown();
    EXPECT_EQ(debugslot, nullptr);
    EXPECT_EQ(sysinfo.items[1].object, nullptr);
    EXPECT_EQ(sysinfo.liveobjects, 0);
    EXPECT_EQ(objectkindvalue(okrootobject), roots);
}

TEST_F(Registry, GetServiceRefusesMissingOrForeignSlots) {
    EXPECT_EQ(getservice<tsecond>(nullptr), nullptr);
    ASSERT_NE(getservice<tsecond>(&secondslot), nullptr);
    // The slot holds a tsecond, so asking for another class gives null and makes nothing new.
    EXPECT_EQ(getservice<tfirst>(&secondslot), nullptr);
}

// A service class whose root object does not lie at its start, and two subclasses of it.
class tmixin {
public:
    virtual ~tmixin() = default;
    int padding = 0;
};
// tmixin comes first, so the trootobject part lies further in. The slot points to that part, and
// getservice has to shift the address back to get a tnarrow.
class tnarrow : public tmixin, public trootobject {};
class twide : public tnarrow {};
class tother : public tnarrow {
public:
    int more = 0;
};

TEST_F(Registry, GetServiceFindsTheBaseOfWhicheverClassTheSlotHolds) {
    for (int round = 0; round < 2; ++round) { // the second round from what the first found
        SCOPED_TRACE(round);
        auto* wide = new twide;
        secondslot = wide;
        EXPECT_EQ(getservice<tnarrow>(&secondslot), static_cast<tnarrow*>(wide));
        EXPECT_EQ(getservice<tnarrow>(&secondslot), static_cast<tnarrow*>(wide));
        // Put into the slot by hand and not made by getservice, so the test frees it itself.
        delete wide;
        auto* other = new tother;
        secondslot = other;
        EXPECT_EQ(getservice<tnarrow>(&secondslot), static_cast<tnarrow*>(other));
        EXPECT_EQ(getservice<tsecond>(&secondslot), nullptr);
        delete other;
        secondslot = nullptr;
    }
}

TEST_F(Registry, ServiceBuiltInItsSlotSeesItselfFromCreate) {
    // The slot is filled before create runs; otherwise the inner getter call would make a second
    // object, and so on without end.
    tselfish* service = getservice<tselfish>(&firstslot);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->self, service);
    EXPECT_EQ(sysinfo.registrations, 1);
}

TEST_F(Registry, OverflowGoesToEntryZeroAndIsNotFreed) {
    std::vector<tobjectex*> objects;
    // Entries 1 to 199 take objects 0 to 198. The 200th object finds no room: entry 0 counts it,
    // but it has no slot of its own and the sweep frees 199.
    for (int i = 0; i < 200; ++i) {
        objects.push_back(new tobjectex());
        registerobject(objects.back());
    }
    EXPECT_EQ(registryslot(objects.back(), false), -1);
    EXPECT_EQ(sysinfo.items[0].livecount, 1);
    EXPECT_EQ(sysinfo.overflowuses, 1);
    EXPECT_EQ(sysinfo.items[199].object, objects[198]);
    EXPECT_EQ(freeregisteredobjects(), 199);
    delete objects.back(); // its owner frees it
    // A null object still takes the first free entry, with a dash as its class name.
    registerobject(nullptr);
    EXPECT_EQ(sysinfo.items[1].classname, "-");
    EXPECT_EQ(sysinfo.items[1].object, nullptr);
}

TEST_F(Registry, ShutdownFreesLateServicesAndNothingTwice) {
    ASSERT_NE(getservice<tfirst>(&firstslot), nullptr);
    registervirtualformclass();
    frameworkshutdown();
    EXPECT_FALSE(virtualformclassregistered());
    EXPECT_EQ(firstslot, nullptr);
    EXPECT_EQ(secondslot, nullptr);
    for (const auto& entry : sysinfo.items)
        EXPECT_EQ(entry.object, nullptr);
    EXPECT_EQ(sysinfo.liveobjects, 0);
    EXPECT_EQ(programstate, 3);
    // A second shutdown finds nothing left, so the number of unregistrations must not move.
    const int32_t unregistrations = sysinfo.unregistrations;
    frameworkshutdown();
    EXPECT_EQ(sysinfo.unregistrations, unregistrations);
}

TEST_F(Registry, ObjectFreedByItsOwnerIsNotFreedAgain) {
    tsecond* service = getservice<tsecond>(&secondslot);
    delete service; // the sanitizers catch a second free
    // The destructor took the object out of slot and table, which is why the sweep below frees
    // nothing.
    EXPECT_EQ(secondslot, nullptr);
    EXPECT_EQ(sysinfo.items[1].livecount, 0);
    EXPECT_EQ(freeregisteredobjects(), 0);
    // A new object at the stale entry counts a re-registration.
    auto* again = new tobjectex();
    // Placed in the entry by hand, so that registering finds the object there already and counts
    // it as a repeat.
    sysinfo.items[1].object = again;
    registerobject(again);
    EXPECT_EQ(sysinfo.reregistrations, 1);
    EXPECT_EQ(freeregisteredobjects(), 1);
}

class Shutdown : public frameworktest {};

TEST_F(Shutdown, FatalStopEndsTheProcessWithAFailureStatus) {
    // This style runs the test binary afresh for the child, so threads of the parent can't disturb
    // it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(fatalstop(), ::testing::ExitedWithCode(1), "");
}

TEST_F(Shutdown, ClosingModalModeTurnsSoftCloseOff) {
    softclose = true;
    EXPECT_TRUE(setclosingmodalmode());
    EXPECT_FALSE(softclose);
}

} // namespace
} // namespace tolvex
