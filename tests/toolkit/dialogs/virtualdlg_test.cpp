/*
 * Runs the general dialog on the headless back end and checks its size, its place, its controls
 * and the ways a run can end. A test adds controls to a dialog on the stack, then the answering
 * helper starts the modal run and feeds it steps that look, press, type or end it with a result.
 * Result 1 makes execute() and executeat() answer true, 2 makes them answer false. The layout is
 * made for the run, so sizes are read during or after it, not before.
 */
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "platform/win/headless.h"
#include "tests/toolkit/dialogs/dialogtest.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/pages/virtualpagevsplit.h"
#include "toolkit/text/virtualdroplist.h"

namespace tolvex {
namespace {

using testing::answering;
using testing::endwith;
using testing::look;
using testing::press;
using testing::stroke;

class VirtualDlg : public testing::dialogtest {};

TEST_F(VirtualDlg, OneShortButtonGivesTheMinimumWidthAndTheBarsHeight) {
    tvirtualdlg dialog;
    dialog.addbutton("&OK", "", "", 1);
    EXPECT_EQ(dialog.rootpage->border, 4);
    int body = -1;
    // The body's height is taken while the dialog is up; it starts at -1, so the 0 expected below
    // proves that the step ran.
    const bool accepted = answering({look([&](tvirtualdlg& d) { body = d.mainbody->height; }), press(1)},
                                    [&] { return dialog.execute(); });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(dialog.width(), 450);
    // The height is the header, the root border of 4 at top and bottom, the gap and the button
    // bar. The body adds nothing, as it has no content.
    const int expected =
        dialog.header->preferredheight() + 2 * 4 + dialog.bottomgap + dialog.buttonbar->preferredheight();
    EXPECT_EQ(dialog.height(), expected);
    EXPECT_EQ(body, 0);
    EXPECT_EQ(dialog.runcount, 1);
}

TEST_F(VirtualDlg, ContentTallerThanTheWorkAreaIsCutToIt) {
    // The area reaches from 40 down to 400, which leaves the 360 expected as the height; forty
    // labels need more than that.
    plat::win::headless::setworkarea({0, 40, 1024, 400});
    tvirtualdlg dialog;
    dialog.addbutton("&OK", "", "", 1);
    for (int i = 0; i < 40; ++i)
        dialog.addlabel("line " + std::to_string(i), "");
    answering({endwith(2)}, [&] { return dialog.execute(); });
    EXPECT_EQ(dialog.height(), 360);
    // The work area outlives the dialog, so it is reset for the tests that follow.
    plat::win::headless::setworkarea({});
}

TEST_F(VirtualDlg, ManyButtonsWidenTheDialogWithinTheWorkArea) {
    tvirtualdlg dialog;
    int row = 0;
    // Each button counts with the gap of 5 after it. Six buttons have only five gaps between them,
    // hence the row - 5 below.
    for (int i = 0; i < 6; ++i)
        row += dialog.addbutton("&Button number " + std::to_string(i), "", "", 1)->preferredwidth() + 5;
    answering({endwith(2)}, [&] { return dialog.execute(); });
    // The row, the root borders and eight of the widest characters.
    EXPECT_EQ(dialog.width(), row - 5 + 2 * 4 + 8 * uifontmap->maxwidth);
}

TEST_F(VirtualDlg, ExecuteAtANarrowWidthLowersTheMinimumAndPlacesBelowTheAnchor) {
    tvirtualform owner;
    owner.setbounds({100, 100, 400, 300});
    owner.show();
    tvirtualcontrol* anchor = owner.rootpage->addchild("button", "anchor", {}, placerow);
    owner.arrange();
    tvirtualdlg dialog;
    dialog.addbutton("&OK", "", "", 1);
    // The width passed in replaces the usual minimum of 450, so one short button leaves the dialog
    // at 300.
    EXPECT_FALSE(answering({endwith(2)}, [&] { return dialog.executeat(anchor, 300, 0); }));
    EXPECT_EQ(dialog.minimumwidth, 300);
    EXPECT_EQ(dialog.width(), 300);
    EXPECT_EQ(dialog.bounds().left, anchor->screenleft());
    // The dialog hangs directly under the anchor, with left edges in line.
    EXPECT_EQ(dialog.bounds().top, anchor->screentop() + anchor->height);

    // A second run lays the form out again and may be accepted.
    EXPECT_TRUE(answering({press(1)}, [&] { return dialog.executeat(nullptr, 0, 0); }));
}

TEST_F(VirtualDlg, ExecuteAtMovesAboveAnAnchorNearTheBottom) {
    tvirtualform owner;
    // The form reaches from 700 to 760, too low for a dialog beneath it. The dialog therefore goes
    // above, its bottom edge at the form's top of 700. Here the form itself is the anchor, not a
    // control on it.
    owner.setbounds({100, 700, 400, 760});
    owner.show();
    tvirtualdlg dialog;
    dialog.addbutton("&OK", "", "", 1);
    answering({endwith(2)}, [&] { return dialog.executeat(&owner, 0, 0); });
    EXPECT_EQ(dialog.bounds().bottom, 700);
    EXPECT_EQ(dialog.bounds().left, 100);
}

TEST_F(VirtualDlg, ASplitBodyGivesTheFirstPaneAThirdAndSelectPaneMovesTheNextControl) {
    tvirtualdlg dialog;
    dialog.selectpane(1); // nothing without a split
    EXPECT_EQ(dialog.currentpage, dialog.mainbody);
    dialog.splitbody(false, false);
    ASSERT_NE(dialog.split, nullptr);
    EXPECT_EQ(dialog.bodypage(), dialog.split);
    tvirtualcontrol* first = dialog.addlabel("first", "");
    // An index past the two panes selects the second one. Controls go to the pane selected when
    // they are added, so the first label stays where it is.
    dialog.selectpane(7);
    tvirtualcontrol* second = dialog.addlabel("second", "");
    EXPECT_EQ(first->parent, dialog.split->firstpane);
    EXPECT_EQ(second->parent, dialog.split->secondpane);
    dialog.addbutton("&OK", "", "", 1);
    answering({endwith(2)}, [&] { return dialog.execute(); });
    const int whole = dialog.split->clientwidth();
    // The share is 35 percent: a split 400 wide gives the first pane 140. The tolerance of 2
    // absorbs rounding.
    EXPECT_NEAR(dialog.split->firstpane->width, whole * 35 / 100, 2);
    dialog.selectpane(0);
    EXPECT_EQ(dialog.currentpage, dialog.split->firstpane);
}

TEST_F(VirtualDlg, EscCancelsAndEnterAccepts) {
    for (const auto& [key, result] : {std::pair{XK_Escape, 2}, std::pair{XK_Return, 1}}) {
        SCOPED_TRACE(result);
        // A new dialog for each key keeps the result of the first run out of the second. Its only
        // button has result 1, so the 2 after Escape comes from the key itself.
        tvirtualdlg dialog;
        dialog.addbutton("&OK", "", "", 1);
        answering({stroke(key)}, [&] { return dialog.execute(); });
        EXPECT_EQ(dialog.modalresult, result);
    }
}

TEST_F(VirtualDlg, MadeAsTheFirstWindowItIsNoMainFormAndItsCloseButtonEndsOnlyItsRun) {
    // The check means something only while no main form exists, since the dialog has to be the
    // first window made.
    ASSERT_EQ(firstmainform(), nullptr);
    tvirtualdlg dialog;
    dialog.addbutton("&OK", "", "", 1);
    EXPECT_NE(firstmainform(), &dialog);
    const bool accepted = answering({look([](tvirtualdlg& d) {
                                        ASSERT_NE(d.header, nullptr);
                                        ASSERT_NE(d.header->head, nullptr);
                                        // No press follows, because the close button has to end
                                        // the run on its own, with the same result 2 as a cancel.
                                        testing::clickon(d.header->head->closebutton);
                                    })},
                                    [&] { return dialog.execute(); });
    EXPECT_FALSE(accepted);
    EXPECT_EQ(dialog.modalresult, 2);
    EXPECT_EQ(programstate, 0);
}

TEST_F(VirtualDlg, AddOperationsAreRefusedDuringItsOwnStandardRun) {
    tvirtualdlg dialog;
    dialog.addbutton("&OK", "", "", 1);
    int second = 0;
    // A marker that is never dereferenced: only a null returned by addlabel() can clear it.
    tvirtualcontrol* added = reinterpret_cast<tvirtualcontrol*>(1);
    const int result = answering({look([&](tvirtualdlg& d) {
                                     added = d.addlabel("late", "");
                                     // A second run of the same dialog inside its first returns 2
                                     // at once, and endmodal(1) then still ends the outer run with
                                     // 1.
                                     second = d.runmodal();
                                     d.endmodal(1);
                                 })},
                                 [&] { return dialog.runmodal(); });
    EXPECT_EQ(added, nullptr);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(result, 1);
    // The refusal lasts only as long as the run.
    EXPECT_NE(dialog.addlabel("after", ""), nullptr);
}

TEST_F(VirtualDlg, ButtonsTakeTheDefaultHelpOfTheirResult) {
    tvirtualdlg dialog;
    // The default help follows the result, not the caption: 1 and 6 share a text, 2 and 7 have
    // their own, and 0 has none. A text passed by the caller wins over the default.
    EXPECT_EQ(dialog.addbutton("a", "", "", 1)->hinttext, "Accept and process");
    EXPECT_EQ(dialog.addbutton("b", "", "", 6)->hinttext, "Accept and process");
    EXPECT_EQ(dialog.addbutton("c", "", "", 2)->hinttext, "Cancel and close");
    EXPECT_EQ(dialog.addbutton("d", "", "", 7)->hinttext, "Decline");
    EXPECT_EQ(dialog.addbutton("e", "", "own", 7)->hinttext, "own");
    tvirtualcontrol* button = dialog.addbutton("f", "", "", 0);
    EXPECT_EQ(button->hinttext, "");
    EXPECT_EQ(button->placement, placeright);
    EXPECT_EQ(button->gapafter, 5);
    EXPECT_EQ(button->parent, dialog.buttonbar);
}

TEST_F(VirtualDlg, DropListsTakeTheirChoicesAndSelection) {
    tvirtualdlg dialog;
    // The first character of the list is its separator, so "|00|01" and "#a#b" are both valid.
    // Indexes count from 0, which makes index 2 the text "02".
    auto* fixed = dynamic_cast<tvirtualdropliststatic*>(dialog.adddropliststatic("Hour", 2, "|00|01|02|03", ""));
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->count(), 4);
    EXPECT_EQ(fixed->itemindex(), 2);
    EXPECT_EQ(fixed->itemtext(), "02");
    // An index beyond the choices selects the last one.
    auto* clamped = dynamic_cast<tvirtualdropliststatic*>(dialog.adddropliststatic("Minute", 9, "#a#b", ""));
    ASSERT_NE(clamped, nullptr);
    EXPECT_EQ(clamped->itemtext(), "b");
    auto* editable = dynamic_cast<tvirtualdroplist*>(dialog.adddroplist("Name", "typed", "|one|two", ""));
    ASSERT_NE(editable, nullptr);
    EXPECT_EQ(editable->choices, (std::vector<std::string>{"one", "two"}));
    // The editable list keeps a text that is not among its choices.
    EXPECT_EQ(editable->gettext(), "typed");
}

TEST_F(VirtualDlg, OwningDialogAnswersForItsControlsOnly) {
    tvirtualdlg dialog;
    tvirtualcontrol* label = dialog.addlabel("x", "");
    tvirtualform plain;
    // The dialog itself and a control within it both lead to the dialog; a plain form, its page
    // and null lead to null.
    EXPECT_EQ(owningdialog(&dialog), &dialog);
    EXPECT_EQ(owningdialog(label), &dialog);
    EXPECT_EQ(owningdialog(&plain), nullptr);
    EXPECT_EQ(owningdialog(plain.rootpage), nullptr);
    EXPECT_EQ(owningdialog(nullptr), nullptr);
}

} // namespace
} // namespace tolvex
