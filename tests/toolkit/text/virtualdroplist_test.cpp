/*
 * Drives two drop lists with injected keys and mouse events: one pairs an edit box with a button,
 * the other shows its choice as a numbered caption. An open pop-up runs its own loop, so a test
 * hands during() a call that opens it and steps that act while it is open. Bound lists get a store
 * slot; store->broadcast() carries the slot's value to the control and store->changed() carries
 * the control's value back, so a transfer must be run before its result is checked.
 */
#include "toolkit/text/virtualdroplist.h"

#include <gtest/gtest.h>

#include "tests/toolkit/text/textfixture.h"
#include "toolkit/popups/poplist.h"
#include "toolkit/text/virtualedit.h"

namespace tolvex {
namespace {

class VirtualDropListStatic : public testing::texttest {};

class VirtualDropList : public testing::texttest {
protected:
    // Runs the call and answers whether it opened the pop-up list (which is then cancelled).
    template <class F> bool opens(tvirtualdroplist* list, F call) {
        bool opened = false;
        during({[&] {
                   opened = list->popup != nullptr;
                   // An open list must be closed here, or its loop would keep the call from
                   // returning.
                   if (opened) list->closepopup();
               }},
               [&] {
                   call();
                   return 0;
               });
        return opened;
    }
    // The visible rectangle is relative to the form, so the form's screen position is added: a
    // form at x 100 with a control visible from 20 to 40 gives 130.
    static plat::point centreof(const tvirtualcontrol* c) {
        const plat::rect b = c->form->bounds();
        return {b.left + (c->visiblerect.left + c->visiblerect.right) / 2,
                b.top + (c->visiblerect.top + c->visiblerect.bottom) / 2};
    }
};

TEST_F(VirtualDropList, APressOnTheButtonOpensOnItsReleaseAndOneInTheBoxNever) {
    auto* list = make<tvirtualdroplist>("droplist", "|red|green");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->dropbutton, nullptr);
    ASSERT_NE(list->editbox, nullptr);
    EXPECT_EQ(list->getitems(), "red\r\ngreen\r\n");
    using plat::win::headless::injectmouse;
    using plat::win::headless::mouseaction;
    const plat::point button = centreof(list->dropbutton), box = centreof(list->editbox);
    // The press goes down on the button but is released over the box, and the list still opens:
    // where the press began decides. The events are injected one by one because click() releases
    // at the point it pressed.
    EXPECT_TRUE(opens(list, [&] {
        injectmouse(mouseaction::down, plat::win::mousebutton::left, button.x, button.y);
        injectmouse(mouseaction::move, plat::win::mousebutton::left, box.x, box.y);
        injectmouse(mouseaction::up, plat::win::mousebutton::left, box.x, box.y);
    }));
    EXPECT_FALSE(opens(list, [&] { click(box); }));
    EXPECT_TRUE(list->isclosed());
}

// The four cases build on one another: an empty box opens even with enteropens off, a filled one
// stays shut, the flag opens it again, and the form's own claim on Enter overrides the flag.
TEST_F(VirtualDropList, EnterOpensTheListWhenTheBoxIsEmptyOrEnterOpensIsSet) {
    auto* list = make<tvirtualdroplist>("droplist", "|a|b");
    ASSERT_NE(list, nullptr);
    int changes = 0;
    list->onchanged = {[](void* d, tobjectex*) { ++*static_cast<int*>(d); }, &changes};
    focus(list);
    list->enteropens = false;
    EXPECT_TRUE(opens(list, [&] { press(XK_Return); }));
    type("x");
    EXPECT_EQ(list->gettext(), "x");
    EXPECT_EQ(changes, 1); // typing in the box changes the drop list
    EXPECT_FALSE(opens(list, [&] { press(XK_Return); }));
    list->enteropens = true;
    EXPECT_TRUE(opens(list, [&] { press(XK_Return); }));
    form->enteraccepts = 1; // the form takes Enter to accept its dialog
    EXPECT_FALSE(opens(list, [&] { press(XK_Return); }));
}

TEST_F(VirtualDropList, APickSetsTheTextAndTheLastIndex) {
    auto* list = make<tvirtualdroplist>("droplist", "|red|green|blue");
    ASSERT_NE(list, nullptr);
    focus(list);
    // The box is empty, so the pop-up starts with no choice: the first Down reaches "red" and the
    // second "green", index 1 counted from zero.
    const bool picked = during({[&] { press(XK_Down); }, [&] { press(XK_Down); }, [&] { press(XK_Return); }},
                               [&] { return list->openpopup(); });
    EXPECT_TRUE(picked);
    EXPECT_EQ(list->gettext(), "green");
    EXPECT_EQ(list->lastindex, 1);
}

TEST_F(VirtualDropList, UrlModeEscapesAndNumericModeWritesSeparators) {
    auto* list = make<tvirtualdroplist>("droplist");
    ASSERT_NE(list, nullptr);
    list->urlmode = 1;
    list->settext("a b");
    EXPECT_EQ(list->editbox->gettext(), "a%20b");
    EXPECT_EQ(list->gettext(), "a%20b");

    constexpr int slot = 901;
    auto* number = dynamic_cast<tvirtualdroplist*>(
        form->newcontrol("droplist", "", "", "", placeleft, nullptr, {}, slot, tvirtualstorage::typetext, "1000"));
    ASSERT_NE(number, nullptr);
    number->numericmode = 1;
    store->broadcast();
    EXPECT_EQ(number->gettext(), "1,000");
    // Separators belong to the display: the slot gets the sign and digits alone, and a stored text
    // that is no number shows as 0.
    number->settext("-12,345");
    store->changed();
    EXPECT_EQ(store->gettext(slot), "-12345");
    store->settext(slot, "no number");
    store->broadcast();
    EXPECT_EQ(number->gettext(), "0");
}

TEST_F(VirtualDropList, AFillerRunsOnceOnTheFirstOpenAndTheBoundValueNeedsNone) {
    constexpr int slot = 903;
    auto* list = dynamic_cast<tvirtualdroplist*>(
        form->newcontrol("droplist", "", "", "", placeleft, nullptr, {}, slot, tvirtualstorage::typetext, "Serif"));
    ASSERT_NE(list, nullptr);
    int fills = 0, changes = 0;
    // Counting the runs shows when the filler is called: it must wait through the broadcast and
    // the store below.
    list->setfiller([&] {
        ++fills;
        return std::string("Mono\r\nSans\r\nSerif\r\n");
    });
    // The stored value shows, and a typed one is stored, without the choices.
    store->broadcast();
    EXPECT_EQ(list->gettext(), "Serif");
    list->settext("Sans");
    store->changed();
    EXPECT_EQ(store->gettext(slot), "Sans");
    EXPECT_EQ(fills, 0);
    EXPECT_TRUE(list->fillpending());
    // Attached after the text was set, so that the count holds just what filling causes.
    list->onchanged = {[](void* d, tobjectex*) { ++*static_cast<int*>(d); }, &changes};
    // The pop-up shows the filled choices with the box's text chosen.
    std::string shown, chosen;
    focus(list);
    during({[&] {
               shown = list->popup->linestext;
               chosen = list->popup->selectedtext;
               list->closepopup();
           }},
           [&] { return list->openpopup(); });
    EXPECT_EQ(shown, "Mono\r\nSans\r\nSerif\r\n");
    EXPECT_EQ(chosen, "Sans");
    EXPECT_TRUE(opens(list, [&] { list->openpopup(); }));
    EXPECT_EQ(list->getitems(), "Mono\r\nSans\r\nSerif\r\n");
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(changes, 0); // filling changes nothing the user set
    EXPECT_EQ(list->gettext(), "Sans");
}

TEST_F(VirtualDropList, ReadingTheChoicesFillsThemAndSetChoicesDropTheFiller) {
    auto* list = make<tvirtualdroplist>("droplist");
    ASSERT_NE(list, nullptr);
    int fills = 0;
    const auto filler = [&] {
        ++fills;
        return std::string("a\r\nb\r\n");
    };
    list->setfiller(filler);
    EXPECT_EQ(list->getitems(), "a\r\nb\r\n");
    EXPECT_EQ(list->getitems(), "a\r\nb\r\n");
    EXPECT_EQ(fills, 1);
    // A new filler waits again, but setting choices directly discards it unrun, so the count stays
    // at 1.
    list->setfiller(filler);
    list->setitems("c");
    EXPECT_FALSE(list->fillpending());
    EXPECT_EQ(list->getitems(), "c\r\n");
    EXPECT_EQ(fills, 1);
}

TEST_F(VirtualDropListStatic, KeysMoveTheChoiceAndAlwaysCallThePickHandler) {
    auto* list = make<tvirtualdropliststatic>("dropliststatic", "|red|green|blue");
    ASSERT_NE(list, nullptr);
    int picks = 0;
    list->onpick = {[](void* d, tobjectex*) { ++*static_cast<int*>(d); }, &picks};
    EXPECT_EQ(list->caption(), "1. red");
    focus(list);
    // A row starts from the choice that the row before it left, so their order matters. Page Down
    // from 1 goes to 3 and Page Up back to 1, as the page step is held within the three choices.
    struct row {
        unsigned long sym;
        const char* caption;
    } rows[] = {
        {XK_Down, "2. green"}, {XK_End, "3. blue"},  {XK_Down, "3. blue"}, {XK_Home, "1. red"},
        {XK_Up, "1. red"},     {XK_Next, "3. blue"}, {XK_Prior, "1. red"}, {XK_Right, "2. green"},
    };
    int expected = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.caption);
        press(r.sym);
        EXPECT_EQ(list->caption(), r.caption);
        EXPECT_EQ(picks, ++expected); // also when clamped at an end
    }
    type("b"); // typed characters do nothing
    EXPECT_EQ(list->caption(), "2. green");
    EXPECT_EQ(picks, expected);
}

TEST_F(VirtualDropListStatic, TheIndexIsClampedIntoTheChoices) {
    auto* list = make<tvirtualdropliststatic>("dropliststatic", "|a|b|c");
    ASSERT_NE(list, nullptr);
    // Three choices make 2 the highest index, so 7 becomes 2. Shrinking the list to one choice
    // pulls the index down to 0, and an empty list gives -1.
    list->setitemindex(7);
    EXPECT_EQ(list->itemindex(), 2);
    EXPECT_EQ(list->itemtext(), "c");
    list->setitems("only");
    EXPECT_EQ(list->itemindex(), 0);
    EXPECT_EQ(list->caption(), "1. only");
    list->setitems("");
    EXPECT_EQ(list->itemindex(), -1);
    EXPECT_EQ(list->itemtext(), "");
    list->index = -3;
    EXPECT_EQ(list->itemindex(), 0);
    list->setitems("x\r\nY\r\n");
    // The match ignores case. A text that is not found selects the first choice instead of leaving
    // index 1 in place.
    list->selecttext("y");
    EXPECT_EQ(list->itemindex(), 1);
    list->selecttext("none");
    EXPECT_EQ(list->itemindex(), 0);
    list->setpagesize(-4);
    EXPECT_EQ(list->pagesize, 1);
}

TEST_F(VirtualDropListStatic, CancelRestoresTheOldChoiceAndAPickCallsThePickHandler) {
    auto* list = make<tvirtualdropliststatic>("dropliststatic", "|red|green|blue");
    ASSERT_NE(list, nullptr);
    int picks = 0;
    list->onpick = {[](void* d, tobjectex*) { ++*static_cast<int*>(d); }, &picks};
    std::string live;
    // The caption is read in a step of its own, after Down moved the cursor and before Escape puts
    // "1. red" back. Moves inside the pop-up leave onpick uncalled, unlike the same keys on a
    // closed list; Enter calls it once.
    int result = during({[&] { press(XK_Down); }, [&] { live = list->caption(); }, [&] { press(XK_Escape); }},
                        [&] { return list->openpopup(); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(live, "2. green"); // the caption follows the pop-up's cursor
    EXPECT_EQ(list->caption(), "1. red");
    EXPECT_EQ(list->itemindex(), 0);
    EXPECT_EQ(picks, 0);
    result = during({[&] { press(XK_End); }, [&] { press(XK_Return); }}, [&] { return list->openpopup(); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(list->caption(), "3. blue");
    EXPECT_EQ(picks, 1);
}

TEST_F(VirtualDropListStatic, ABoundListStoresItsIndex) {
    constexpr int slot = 902;
    auto* list = dynamic_cast<tvirtualdropliststatic*>(form->newcontrol(
        "dropliststatic", "", "|a|b|c|d", "", placeleft, nullptr, {}, slot, tvirtualstorage::typeint, "2"));
    ASSERT_NE(list, nullptr);
    // The default 2 is a zero-based index, while the caption counts from one: index 2 shows as "3.
    // c".
    store->broadcast();
    EXPECT_EQ(list->itemindex(), 2);
    EXPECT_EQ(list->caption(), "3. c");
    list->setitemindex(3);
    store->changed();
    EXPECT_EQ(store->getint(slot), 3);
    list->prefix = "Colour: ";
    list->updatecaption();
    EXPECT_EQ(list->caption(), "Colour: 4. d");
}

} // namespace
} // namespace tolvex
