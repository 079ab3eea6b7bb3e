/*
 * Checks the contacts control: group files in the contacts folder become a list, choosing a group
 * splits its lines into columns, and the links act on the chosen group. Making a new group opens
 * windows that run inside the call, so the test cannot act after it. Instead the steps are posted
 * to the message queue beforehand, and each acts once its kind of window is running.
 */
#include "tools/controls/virtualcontacts.h"

#include <gtest/gtest.h>

#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "platform/win/win.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/dialogs/texteditorsteps.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/dialogs/dlgform.h"
#include "toolkit/lists/virtuallist.h"
#include "toolkit/text/memo.h"
#include "toolkit/text/virtualedit.h"

namespace tolvex {
namespace {

// A step for a window that a call opens: it acts once its window runs.
struct windowstep {
    // Asked again on each pass through the message queue until it is true; act then runs once.
    std::function<bool()> ready;
    std::function<void()> act;
};
// The dialog is looked up when the step acts, because it does not exist yet when the step is
// built.
windowstep indialog(testing::dialogstep step) {
    return {[] { return testing::runningdialog() != nullptr; }, [step] { step(*testing::runningdialog()); }};
}
windowstep ineditor(testing::editorstep step) {
    return {[] { return testing::runningeditor() != nullptr; }, step};
}

// Runs the call; the steps run one after the other inside the windows it opens.
template <class F> void during(std::vector<windowstep> steps, F call) {
    // Posted messages can still be queued when the call returns, so the state is shared and not
    // held by reference.
    auto shared = std::make_shared<std::vector<windowstep>>(std::move(steps));
    auto next = std::make_shared<size_t>(0);
    auto waited = std::make_shared<int>(0);
    auto run = std::make_shared<std::function<void()>>();
    *run = [shared, next, waited, weak = std::weak_ptr<std::function<void()>>(run)] {
        // After the last step nothing more is posted, which ends the chain.
        if (*next >= shared->size()) return;
        // A step may find no window on 2000 passes in a row; the next such pass fails the test and
        // stops. The count starts again for each step.
        if ((*shared)[*next].ready()) {
            *waited = 0;
            (*shared)[(*next)++].act();
        } else if (++*waited > 2000) {
            ADD_FAILURE() << "no window ran for step " << *next;
            return;
        }
        // The function refers to itself only weakly, as a strong reference would keep it from ever
        // being freed. Each queued message holds the strong one that carries it to the next pass.
        if (auto again = weak.lock()) plat::app::post([again] { (*again)(); });
    };
    // This must come before the call, which returns only after its windows have closed; their own
    // message loops run the passes.
    plat::app::post([run] { (*run)(); });
    call();
    EXPECT_EQ(*next, shared->size()) << "steps left unused";
    // The pass posted after the last step may still be waiting, so it is run off here and not left
    // to a later test.
    plat::app::processmessages();
}

class VirtualContacts : public testing::pagetest {
protected:
    const testsupport::temporaryroot temp;
    tvirtualcontacts* contacts = nullptr;

    void SetUp() override {
        testing::pagetest::SetUp();
        maywrite = true;
        contacts = dynamic_cast<tvirtualcontacts*>(add("contacts", ""));
        ASSERT_NE(contacts, nullptr);
        showandarrange();
    }
    void group(const std::string& name, std::string text) {
        std::string error;
        ASSERT_TRUE(getio()->savefile(tvirtualcontacts::contactsfolder() + name, text, error)) << error;
    }
    std::string groupfile(const std::string& name) {
        std::string text, error;
        getio()->loadfile(tvirtualcontacts::contactsfolder() + name, text, error);
        return text;
    }
    // The index is set first, so that the click finds the wanted line selected.
    void choose(int line) {
        contacts->grouplist->setitemindex(line);
        contacts->linkclicked(contacts->grouplist);
    }
};

TEST_F(VirtualContacts, AGroupShowsAddressesAndNamesInColumns) {
    // The first "=" ends the address and a further one starts another column, so
    // "host.example=x=y" gives three. The blank line is dropped, and an address without a name
    // stands alone.
    group("friends.txt", "127.0.0.1=A Friend\r\n\r\n10.0.0.2\r\nhost.example=x=y\r\n");
    group("empty.txt", "");
    contacts->loadgroups();
    EXPECT_EQ(contacts->grouplist->gettext(), "empty.txt\r\nfriends.txt\r\n");
    choose(1);
    EXPECT_EQ(contacts->contactlist->gettext(), "127.0.0.1\tA Friend\r\n10.0.0.2\r\nhost.example\tx\ty\r\n");
    EXPECT_EQ(contacts->addresslist, "127.0.0.1\r\n10.0.0.2\r\nhost.example\r\n");
    EXPECT_TRUE(contacts->editlink->isenabled());
    EXPECT_TRUE(contacts->copylink->isenabled());
    // Without the owner's event "connect" stays off; with it, it fires.
    EXPECT_FALSE(contacts->connectlink->isenabled());
    int connects = 0;
    contacts->onconnect = testing::counter(connects);
    // The event was attached after the links were last updated, so their state has to be worked
    // out again.
    contacts->updatelinks();
    EXPECT_TRUE(contacts->connectlink->isenabled());
    contacts->linkclicked(contacts->connectlink);
    EXPECT_EQ(connects, 1);
    contacts->linkclicked(contacts->copylink);
    std::string clipboard;
    EXPECT_TRUE(plat::win::getclipboardtext(clipboard));
    EXPECT_EQ(clipboard, contacts->grouptext);
    // An empty group offers nothing to copy or connect to, even with the event still attached.
    choose(0);
    EXPECT_FALSE(contacts->copylink->isenabled());
    EXPECT_FALSE(contacts->connectlink->isenabled());
}

TEST_F(VirtualContacts, NewMakesTheGroupFileAndOpensItForEditing) {
    // The name typed below is "taken" without its extension, so the clash is found only if ".txt"
    // is added before the check.
    group("taken.txt", "");
    contacts->loadgroups();
    std::vector<testing::messagerecord> errors;
    std::string title, help;
    // In order: the taken name is entered and accepted, the error is acknowledged, the name dialog
    // takes "x/y:z" instead, and the editor opens on the new file, gets its text and is accepted.
    // The slash and the colon become dashes, giving x-y-z.txt.
    during({indialog(testing::type("taken")), indialog(testing::press(1)), indialog(testing::acknowledge(errors)),
            indialog(testing::look([](tvirtualdlg& d) { d.edit->settext("x/y:z"); })), indialog(testing::press(1)),
            ineditor(testing::lookateditor([&](tdlgform& f) {
                title = f.caption();
                f.memo->settext("127.0.0.1=Me");
            })),
            ineditor(testing::answereditor(true))},
           [&] { contacts->linkclicked(contacts->newlink); });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, "Name already exists, use another.");
    EXPECT_EQ(title, "Edit - x-y-z.txt");
    EXPECT_EQ(groupfile("x-y-z.txt"), "127.0.0.1=Me");
    // The new group is also selected and loaded with the edited text, without another click.
    EXPECT_EQ(contacts->grouplist->itemtext(contacts->grouplist->itemindex()), "x-y-z.txt");
    EXPECT_EQ(contacts->addresslist, "127.0.0.1\r\n");
}

} // namespace
} // namespace tolvex
