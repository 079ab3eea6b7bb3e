#include "core/general/textcodecs.h"
#include "core/services/filedialogs.h"
#include "core/services/shellservices.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogtest.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/text/virtualedit.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using testing::answering;
using testing::look;
using testing::press;
using testing::stroke;
using testing::type;

class QueryDialogs : public testing::dialogtest {
protected:
    // The bar's buttons from left to right: caption, result and the gap on the left.
    static std::string buttons(tvirtualdlg& d) {
        std::string all;
        for (int i = d.buttonbar->children->count() - 1; i >= 0; --i) {
            tvirtualcontrol* b = d.buttonbar->children->item(i);
            all += b->caption() + "=" + std::to_string(b->modalresult) + "/" + std::to_string(b->gapafter) + " ";
        }
        return all;
    }
    tmisc misc;
};

TEST_F(QueryDialogs, LeftAloneTheyEndByTheirCountdown) {
    bool open = false;
    auto stillopen = look([&](tvirtualdlg&) { open = testing::runningdialog() != nullptr; });
    EXPECT_TRUE(answering({seconds(59), stillopen, seconds(1)}, [&] { return misc.shownote(nullptr, "Done."); }));
    EXPECT_TRUE(open);
    open = false;
    EXPECT_FALSE(answering({seconds(59), stillopen, seconds(1)}, [&] { return misc.askyescancel(nullptr, "Go?"); }));
    EXPECT_TRUE(open);
    open = false;
    EXPECT_EQ(answering({seconds(59), stillopen, seconds(1)}, [&] { return misc.askskipreplace(nullptr, "x?"); }),
              tmisc::skiponce);
    EXPECT_TRUE(open);
}

TEST_F(QueryDialogs, NoteAndYesCancelAreCompact) {
    std::string bar;
    int width = 0;
    bool headshown = true;
    auto record = look([&](tvirtualdlg& d) {
        bar = buttons(d);
        width = d.minimumwidth;
        headshown = d.header->head->visible != 0;
    });
    EXPECT_TRUE(answering({record, press(1)}, [&] { return misc.shownote(nullptr, "Done."); }));
    EXPECT_EQ(bar, "&Close=1/5 ");
    EXPECT_EQ(width, 150);
    EXPECT_FALSE(headshown);
    EXPECT_TRUE(answering({record, press(1)}, [&] { return misc.askyescancel(nullptr, "Go?"); }));
    EXPECT_EQ(bar, "&Yes=1/5 &Cancel=2/5 ");
    EXPECT_EQ(width, 250);
    EXPECT_FALSE(answering({press(2)}, [&] { return misc.askyescancel(nullptr, "Go?"); }));
}

TEST_F(QueryDialogs, SkipReplaceAnswersTheButtonPressed) {
    for (int answer : {tmisc::cancel, tmisc::skipall, tmisc::skiponce, tmisc::replaceall, tmisc::replaceonce}) {
        SCOPED_TRACE(answer);
        EXPECT_EQ(answering({press(answer)}, [&] { return misc.askskipreplace(nullptr, "Replace x?"); }), answer);
    }
    std::string bar, title;
    int width = 0;
    EXPECT_EQ(answering({look([&](tvirtualdlg& d) {
                             bar = buttons(d);
                             title = d.caption();
                             width = d.minimumwidth;
                         }),
                         press(tmisc::cancel)},
                        [&] { return misc.askskipreplace(nullptr, "Replace x?"); }),
              tmisc::cancel);
    EXPECT_EQ(bar, "&Cancel=2/5 Skip All=51/10 &Skip=7/5 Replace All=50/10 &Replace=6/5 ");
    EXPECT_EQ(title, captiontext("query"));
    EXPECT_EQ(width, 400);
}

TEST_F(QueryDialogs, TheSkipReplaceIconAnimatesOnlyInTheEnhancedLook) {
    const bool kept = enhancedlook;
    for (bool enhanced : {false, true}) {
        SCOPED_TRACE(enhanced);
        enhancedlook = enhanced;
        bool animating = !enhanced, twoframes = false;
        answering({look([&](tvirtualdlg& d) {
                       tvirtualbitmapanimated* icon = d.header->head->icon;
                       twoframes = icon != nullptr && icon->frames() == 2;
                       animating = icon != nullptr && icon->animating();
                   }),
                   press(tmisc::skiponce)},
                  [&] { return misc.askskipreplace(nullptr, "Replace x?"); });
        EXPECT_TRUE(twoframes);
        EXPECT_EQ(animating, enhanced);
    }
    enhancedlook = kept;
}

// Records what the find dialog's handlers see through the dialog of their sender.
struct findrecorder {
    std::vector<std::string> calls;
    void record(const char* which, tobjectex* sender) {
        tvirtualdlg* d = owningdialog(sender);
        const bool open = d != nullptr && d->isvisible();
        calls.push_back(std::string(which) + ":" + (d != nullptr && d->edit != nullptr ? d->edit->gettext() : "?") +
                        ":" + (d != nullptr ? std::to_string(d->tag) : "?") + (open ? "" : ":closed"));
    }
    void down(tobjectex* sender) { record("down", sender); }
    void up(tobjectex* sender) { record("up", sender); }
};

TEST_F(QueryDialogs, FindButtonsSearchWhileTheDialogStaysOpen) {
    findrecorder found;
    std::string text = "ab", bar, title;
    int width = 0;
    bool focusonbox = false;
    auto record = look([&](tvirtualdlg& d) {
        bar = buttons(d);
        title = d.caption();
        width = d.minimumwidth;
        focusonbox = d.focused != nullptr && d.focused == d.edit;
    });
    answering({record, type("c"), stroke(XK_Return), stroke('f', plat::win::ssctrl), stroke('u', plat::win::ssctrl),
               look([](tvirtualdlg& d) { testing::clickon(testing::barbutton(d, 0)); }), press(2)},
              [&] {
                  misc.finddialog(nullptr, nullptr, 42, notifyof<&findrecorder::down>(&found),
                                  notifyof<&findrecorder::up>(&found), text);
                  return 0;
              });
    EXPECT_EQ(bar, "&Close=2/5 " + captiontext("&find") + "=0/5 " + captiontext("&find up") + "=0/5 ");
    EXPECT_EQ(title, captiontext("find"));
    EXPECT_EQ(width, 450);
    EXPECT_TRUE(focusonbox);
    // Enter, Ctrl+F, Ctrl+U, then the rightmost button (find up).
    EXPECT_EQ(found.calls, (std::vector<std::string>{"down:abc:42", "down:abc:42", "up:abc:42", "up:abc:42"}));
    EXPECT_EQ(text, "abc"); // closed with Close, the text still comes back
}

TEST_F(QueryDialogs, FindDialogEndsWithItsOwnerAndKeepsTheTextOnEscape) {
    findrecorder found;
    std::string text;
    // Without a find-up handler there is no find-up button.
    std::string bar;
    answering({look([&](tvirtualdlg& d) { bar = buttons(d); }), type("xy"), stroke(XK_Escape)}, [&] {
        misc.finddialogex(nullptr, nullptr, 0, notifyof<&findrecorder::down>(&found), {}, text, "&Go", "", "", "",
                          "Search");
        return 0;
    });
    EXPECT_EQ(bar, "&Close=2/5 &Go=0/5 ");
    EXPECT_EQ(text, "xy");
    EXPECT_TRUE(found.calls.empty());

    // The owner going away ends the run; a freed owner is never reached afterwards.
    for (bool freed : {false, true}) {
        SCOPED_TRACE(freed);
        auto* owner = new tvirtualform();
        notmainform(owner);
        owner->show();
        text = "kept";
        answering({type("!"), look([&](tvirtualdlg&) {
                       if (freed)
                           tvirtualform::freeform(owner);
                       else
                           owner->hide();
                   })},
                  [&] {
                      misc.finddialog(nullptr, owner, 0, notifyof<&findrecorder::down>(&found), {}, text);
                      return 0;
                  });
        EXPECT_EQ(text, "kept!");
        tvirtualform::freeform(owner);
    }
}

class TextQuestions : public QueryDialogs {
protected:
    void TearDown() override {
        setfiledialoganswer(nullptr);
        QueryDialogs::TearDown();
    }
    const testsupport::temporaryroot temp;
};

TEST_F(TextQuestions, TheTextChangesOnlyWhenAccepted) {
    std::string text;
    int width = 0;
    auto record = look([&](tvirtualdlg& d) { width = d.minimumwidth; });
    EXPECT_TRUE(answering({record, type("hello"), press(1)}, [&] { return misc.asktext(nullptr, "", "Name", text); }));
    EXPECT_EQ(text, "hello");
    EXPECT_EQ(width, 150);
    text = "kept";
    EXPECT_FALSE(answering({record, type("x"), press(2)},
                           [&] { return misc.asktextorfile(nullptr, 300, "", "Name", text, false); }));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(width, 300);
    // Left alone, the question is cancelled after a minute.
    EXPECT_FALSE(answering({seconds(60)}, [&] { return misc.asktext(nullptr, "", "Name", text); }));
    EXPECT_EQ(text, "kept");
}

TEST_F(TextQuestions, TheFileButtonAnswersWithTheFileContent) {
    temp.put("docs/note.txt", "from the file");
    misc.lastdatafile = "C:\\";
    const struct {
        const char* chosen;
        const char* text;
        const char* lastdatafile;
    } cases[] = {
        {"C:\\docs\\note.txt", "from the file", "C:\\docs\\.txt"},
        {"C:\\docs\\gone.md", "", "C:\\docs\\.md"}, // unreadable: accepted with an empty text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        std::string started;
        setfiledialoganswer([&](bool, const std::string&, std::string& path) {
            started = path;
            path = c.chosen;
            return true;
        });
        const std::string before = misc.lastdatafile;
        std::string text = "typed";
        EXPECT_TRUE(answering({look([](tvirtualdlg& d) { testing::clickon(testing::barbutton(d, 0)); })},
                              [&] { return misc.asktextorfile(nullptr, 0, "", "Data", text, true); }));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(started, before);
        EXPECT_EQ(misc.lastdatafile, c.lastdatafile);
    }
}

TEST_F(TextQuestions, ThePasswordStyleAsksInAPasswordBox) {
    std::string password, shown;
    bool masked = false;
    EXPECT_TRUE(answering({type("secret"), look([&](tvirtualdlg& d) {
                               auto* box = dynamic_cast<tvirtualpassword*>(d.focused);
                               masked = box != nullptr && box->maskchar() != 0;
                           }),
                           press(1)},
                          [&] { return misc.asktextorfile(nullptr, 0, "", "Password", password, false, true); }));
    EXPECT_TRUE(masked);
    EXPECT_EQ(password, "secret");
}

} // namespace
} // namespace tolvex
