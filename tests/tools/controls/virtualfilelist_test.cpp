/*
 * Drives a file list control on a form against a folder inside a temporary root. The fixture makes
 * the control with neither folder nor handlers, so that state can be tested first; handlers() then
 * connects both and sets the folder. Files that a test wants listed are put on disk before that
 * call. Loads end up in the loaded vector, saves take their bytes from the saved string, and
 * questions or errors are answered by a script of steps run while the clicked link is still at
 * work.
 */
#include "tools/controls/virtualfilelist.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/diag/messages.h"
#include "core/startup/programvalues.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/lists/virtuallist.h"

namespace tolvex {
namespace {

using testing::answering;
using testing::press;

class VirtualFileList : public testing::pagetest {
protected:
    const testsupport::temporaryroot temp;
    tvirtualfilelist* list = nullptr;
    std::vector<std::string> loaded; // file name and content of every load
    std::string saved = "state";     // what the save handler gives

    void SetUp() override {
        testing::pagetest::SetUp();
        maywrite = true;
        // The cast gives null if the form makes another kind of control. The assert after it is
        // then fatal in SetUp, and the test body does not run on a null list.
        list = dynamic_cast<tvirtualfilelist*>(form->addcontrol("filelist", "Schemes", "*.scheme", "", placerow,
                                                                 nullptr, {}));
        ASSERT_NE(list, nullptr);
        // Used in the question before replacing, as in "Replace scheme:".
        list->kindlabel = "scheme";
        showandarrange();
    }
    void handlers() {
        list->onload = [this](tobjectex*, const std::string& file, std::string&, const std::string& content) {
            loaded.push_back(file);
            loaded.push_back(content);
            return true;
        };
        list->onsave = [this](tobjectex*, const std::string&, std::string&, std::string& content) {
            content = saved;
            return true;
        };
        // Set last, with both handlers already in place. The folder appears as "schemes" below the
        // temporary root and exists after this call.
        list->setfolder("C:\\schemes\\");
    }
    std::string lines() { return list->list->gettext(); }
    // Every link's enabled state, in the order save as, save, load, folder, refresh.
    std::string enabled() {
        // The links are brought up to date first, as their enabled state would otherwise be that
        // of an earlier moment. "10111", for example, is everything but save.
        list->updatelinks();
        std::string flags;
        for (tvirtualcontrol* c : {list->saveaslink, list->savelink, list->loadlink, list->folderlink, list->refreshlink})
            flags += c->isenabled() ? '1' : '0';
        return flags;
    }
};

TEST_F(VirtualFileList, WithoutAFolderOnlyRefreshIsEnabledAndNothingIsMade) {
    EXPECT_EQ(lines(), "(None)\r\n");
    EXPECT_EQ(enabled(), "00001");
    EXPECT_EQ(list->currentpath(), "");
    EXPECT_FALSE(std::filesystem::exists(temp.n("schemes")));
    handlers();
    EXPECT_TRUE(std::filesystem::is_directory(temp.n("schemes")));
    EXPECT_EQ(enabled(), "10111"); // save needs a current file
    // No file has this name, so the line for none stays current.
    list->selectname("x");
    EXPECT_EQ(list->list->itemindex(), 0);
}

TEST_F(VirtualFileList, ListsTheExtensionsFilesTitleCasedAndSortedAfterNone) {
    temp.put("schemes/zeta night.scheme", "z");
    temp.put("schemes/ALPHA.scheme", "a");
    temp.put("schemes/beta.scheme", "b");
    temp.put("schemes/other.txt", "o");
    handlers();
    EXPECT_EQ(lines(), "(None)\r\nAlpha\r\nBeta\r\nZeta Night\r\n");
    // Only the bare name counts: another folder, the capitals and the extension do not stop this
    // from finding beta.scheme. The path given back is that of the listed file, in its own
    // spelling.
    list->selectname("C:\\elsewhere\\BETA.scheme");
    EXPECT_EQ(list->currentpath(), "C:\\schemes\\beta.scheme");
    EXPECT_EQ(list->currentname(), "beta");
    EXPECT_EQ(enabled(), "11111");
    // A name that is gone selects the line for none.
    list->selectname("gamma");
    EXPECT_EQ(list->list->itemindex(), 0);
}

TEST_F(VirtualFileList, LoadPassesTheFileAndItsContent) {
    temp.put("schemes/alpha.scheme", "alpha bytes");
    handlers();
    int changes = 0;
    list->onchanged = testing::counter(changes);
    // Clicked while the line for none is current: the handler still runs, with an empty file name
    // and empty content, which gives the first pair in loaded.
    list->linkclicked(list->loadlink);
    list->selectname("alpha");
    list->linkclicked(list->loadlink);
    EXPECT_EQ(loaded, (std::vector<std::string>{"", "", "C:\\schemes\\alpha.scheme", "alpha bytes"}));
    // Two accepted loads with one selectname between them make 2; the refused load below leaves
    // the count there.
    EXPECT_EQ(changes, 2);
    // A refusal without a text of its own says "Unexpected error".
    list->onload = [](tobjectex*, const std::string&, std::string&, const std::string&) { return false; };
    std::vector<testing::messagerecord> shown;
    answering({testing::acknowledge(shown)}, [&] {
        list->linkclicked(list->loadlink);
        return 0;
    });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Unexpected error");
    EXPECT_EQ(changes, 2);
}

TEST_F(VirtualFileList, SaveAsksBeforeReplacingWithACountdownOnCancel) {
    temp.put("schemes/alpha.scheme", "old");
    handlers();
    list->selectname("alpha");
    std::string question;
    int countdown = 0;
    // Clicks save with a two-step script: the first step reads the open question and its Cancel
    // button, the second presses the given answer.
    auto ask = [&](int answer) {
        answering({testing::look([&](tvirtualdlg& d) {
                       question = testing::messagetext(d);
                       countdown = testing::barbutton(d, answercancel)->countdown;
                   }),
                   press(answer)},
                  [&] {
                      list->linkclicked(list->savelink);
                      return 0;
                  });
    };
    // Cancel goes first, while the file still holds "old"; after a Yes there would be no old
    // content left to check.
    ask(answercancel);
    EXPECT_EQ(question, "Replace scheme:\r\nalpha?");
    EXPECT_EQ(countdown, 60);
    EXPECT_EQ(temp.get("schemes/alpha.scheme"), "old");
    ask(answeryes);
    EXPECT_EQ(temp.get("schemes/alpha.scheme"), "state");
}

TEST_F(VirtualFileList, SaveAsCleansTheNameAndAsksAgainForABadOne) {
    handlers();
    struct row {
        const char* typed;
        const char* file; // the file written below the folder
        const char* line; // the list's current line afterwards
    };
    // Slashes and colons become hyphens, so "../x" gives the plain name "..-x" and stays inside
    // the folder. An extension already typed is not added twice. The list also capitalises after a
    // hyphen, as in "A-B-C".
    const row rows[] = {
        {"../x", "..-x.scheme", "..-X"},
        {"a/b:c", "a-b-c.scheme", "A-B-C"},
        {"night.scheme", "night.scheme", "Night"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.typed);
        std::string title, ok;
        std::vector<testing::messagerecord> errors;
        // Three blanks are refused with an error and the name is asked for again. End and three
        // BackSpaces then remove those blanks before the row's name is typed. Each row writes a
        // different file, as the script has no step for a question about replacing.
        answering({testing::type("   "), press(1), testing::acknowledge(errors),
                   testing::look([&](tvirtualdlg& d) {
                       title = d.caption();
                       ok = testing::barbutton(d, 1)->caption();
                   }),
                   testing::stroke(XK_End, 0), testing::stroke(XK_BackSpace, 0), testing::stroke(XK_BackSpace, 0),
                   testing::stroke(XK_BackSpace, 0), testing::type(r.typed), press(1)},
                  [&] {
                      list->linkclicked(list->saveaslink);
                      return 0;
                  });
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].text, "Bad file name");
        EXPECT_EQ(title, "Save As");
        EXPECT_EQ(ok, "&Save");
        EXPECT_EQ(temp.get(std::string("schemes/") + r.file), "state");
        // The file just saved has become the current line.
        EXPECT_EQ(list->list->itemtext(list->list->itemindex()), r.line);
    }
}

} // namespace
} // namespace tolvex
