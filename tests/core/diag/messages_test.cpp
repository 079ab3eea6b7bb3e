/*
 * Checks where messages and questions go with and without an installed message hook. The fixture
 * switches to the headless platform, empties its record of message boxes and removes the linked
 * hook, so each test starts from the plain fallback. A recording hook then gives answers that
 * differ from the fallback's, which makes the return value alone show who replied. The hook is one
 * shared pointer, so it has to be put back after each test.
 */
#include "core/diag/messages.h"

#include "platform/win/headless.h"
#include "support/processstate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvex {
namespace {

namespace headless = plat::win::headless;

class Messages : public frameworktest {
protected:
    // The toolkit's dialogs stand in whenever they are linked; these tests take them away.
    tmessagehook* linked = messagehook();
    void SetUp() override {
        plat::win::useheadless();
        headless::clearmessageboxes();
        setmessagehook(nullptr);
    }
    // Runs after a failed assertion too, so the shared pointer does not keep pointing at a hook
    // that lived in the test body.
    void TearDown() override { setmessagehook(linked); }
};

// Records what reaches it and gives the answers a user would.
class recordinghook : public tmessagehook {
public:
    std::vector<std::string> seen;
    bool showerror(const std::string& text) override {
        seen.push_back("error:" + text);
        // The plain box reports true for a shown error, so false can only have come from here.
        return false;
    }
    bool askquery(const std::string& text) override {
        seen.push_back("query:" + text);
        return true;
    }
    bool confirmtwice(const std::string& text) override {
        seen.push_back("twice:" + text);
        return true;
    }
    int askyesnocancel(const std::string& text, int count) override {
        seen.push_back("three:" + text + ":" + std::to_string(count));
        return answerno;
    }
};

TEST_F(Messages, WithoutDialogsMessagesTakeThePlainBoxAndQuestionsAnswerCancelled) {
    EXPECT_TRUE(messagehook()->showerror("Broken"));
    EXPECT_FALSE(messagehook()->askquery("Sure?"));
    EXPECT_FALSE(messagehook()->confirmtwice("Delete all?"));
    EXPECT_EQ(messagehook()->askyesnocancel("Which?", 60), answercancel);
    infobox("Note");
    ASSERT_EQ(headless::messageboxes().size(), 2u); // questions show nothing
    EXPECT_EQ(headless::messageboxes()[0].title, "Error!");
    EXPECT_EQ(headless::messageboxes()[0].text, "Broken");
    EXPECT_EQ(headless::messageboxes()[1].title, "Information");
}

TEST_F(Messages, AnInstalledHookTakesEveryMessageUntilItIsTakenAway) {
    recordinghook hook;
    setmessagehook(&hook);
    EXPECT_FALSE(messagehook()->showerror("Broken"));
    EXPECT_TRUE(messagehook()->askquery("Sure?"));
    EXPECT_TRUE(messagehook()->confirmtwice("Delete all?"));
    // The count of -3 must arrive as given; the hook writes it into its record.
    EXPECT_EQ(messagehook()->askyesnocancel("Which?", -3), answerno);
    EXPECT_EQ(hook.seen,
              (std::vector<std::string>{"error:Broken", "query:Sure?", "twice:Delete all?", "three:Which?:-3"}));
    EXPECT_TRUE(headless::messageboxes().empty());

    // With the hook gone, the record must stay at four entries while the next error opens a box.
    setmessagehook(nullptr);
    EXPECT_TRUE(messagehook()->showerror("Plain again"));
    EXPECT_EQ(hook.seen.size(), 4u);
    ASSERT_EQ(headless::messageboxes().size(), 1u);
}

} // namespace
} // namespace tolvex
