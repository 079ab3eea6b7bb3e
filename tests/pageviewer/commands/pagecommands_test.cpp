#include "pageviewer/commands/commandrule.h"
#include "pageviewer/viewer/pageviewer.h"

#include "core/containers/tdynamictext.h"
#include "core/io/tio.h"
#include "core/startup/folders.h"
#include "core/timers/tickclock.h"
#include "tests/pageviewer/commands/commandfixture.h"
#include "tests/toolkit/popups/popupfixture.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <set>

namespace tolvex {
namespace {

using testing::scriptreply;
using testing::scriptserver;
using testing::ok;

// The base class loads by address. This one adds a server to load from and a way to load markup
// directly, so one test can compare a network page with a page of the program's own.
class PageCommands : public testing::commandtest {
protected:
    // Serves "/page.html" (or the page set here) and 404 for everything else.
    std::string page = "<html><body>outside</body></html>";
    // The handler reads page at the time of the request, so a test may set page at any point
    // before its load. page is declared before server, so it exists before the handler can run and
    // is destroyed after the server.
    scriptserver server{[this](const std::string& request) {
        const std::string target = scriptserver::targetof(request);
        if (target == "/page.html") return scriptreply{ok(page)};
        return scriptreply{"HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n"};
    }};
    // Waits as load does, but for markup given directly. The count is taken before showmarkup, so
    // a load that finishes inside that call is still seen, and both flags must be down so that no
    // follow-up request leaks into the test.
    bool loadinternal(const std::string& markup) {
        const int before = viewer->loadcount;
        viewer->showmarkup(markup);
        return rununtil([&] { return viewer->loadcount > before && !viewer->loading && !viewer->loadrequested; });
    }
};

// The match covers the whole name. Some commands need their "?": "uc.run" and "uc.runx" give 0
// while "uc.run?x" gives 6. Others do without: "uc.ppack" and "uc.ppack?" both give 21. A slash
// before the "?" is accepted for "uc.form", but "uc.home/x" is no command, and neither is the same
// path on a named host.
TEST_F(PageCommands, CodesFollowTheTableOnTheLowerCasedAddress) {
    const struct {
        const char* address;
        int code;
    } cases[] = {
        {"http://*/uc.home", 3},         {"HTTP://*/UC.HOME", 3},         {"http://*/uc.explore", 1},
        {"http://*/uc.run?x", 6},        {"http://*/uc.run", 0},          {"http://*/uc.runx", 0},
        {"http://*/uc.runprompt?x", 7},  {"http://*/uc.form?a=1", 9},     {"http://*/uc.form/?a=1", 9},
        {"http://*/uc.ppack", 21},       {"http://*/uc.ppack?", 21},      {"http://*/uc.ppackx", 0},
        {"http://*/uc.setvol?", 29},     {"http://*/uc.blinkrate?3", 32}, {"http://*/uc.pgmenu", 35},
        {"http://*/uc.viewexternally", 34}, {"http://*/uc.home/x", 0},    {"http://host/uc.home", 0},
        {"c:\\uc.home", 0},              {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(viewer->commandcode(c.address), c.code);
    }
}

// Every observable command, from each kind of page, by each kind of trigger: it runs when the
// page is the program's own (internal, a local file, a notice) or the owner asks; a network page
// may only run a few by a click, and nothing while it loads.
TEST_F(PageCommands, WhatRunsDependsOnThePagesOriginAndTheTrigger) {
    // The local origin needs a real file on disk. "/gone.html" below gets the server's 404, which
    // the viewer must show as a notice and not as an outside page.
    const std::string localfile = tempfolder() + "commands.html";
    std::string data = "<html><body>local</body></html>", error;
    ASSERT_TRUE(getio()->savefile(localfile, data, error)) << error;
    const struct {
        const char* name;
        uint8_t origin;
        std::string address; // empty: internal markup
    } origins[] = {
        {"internal", origininternal, ""},
        {"local", originlocal, localfile},
        {"outside", originoutside, server.base() + "/page.html"},
        {"notice", originnotice, server.base() + "/gone.html"},
    };
    const struct {
        int code;
        const char* command;
    } commands[] = {
        {1, "uc.explore"},       {3, "uc.home"},          {18, "uc.viewbinary"},
        {34, "uc.viewexternally"}, {4, "uc.back"},        {5, "uc.forward"},
        {15, "uc.mailto?a@b"},   {7, "uc.runprompt?C:\\x.txt"}, {6, "uc.run?C:\\bin\\sh"},
        {12, "uc.view?http://127.0.0.1/"}, {16, "uc.lview?C:\\l.log"}, {17, "uc.lstats?C:\\l.log"},
        {8, "uc.cmd?Open=File.TXT"}, {13, "uc.remove"},    {11, "uc.str?Report"},
        {9, "uc.form?formname=sitepassword&url=http://*/blank.html"}, {24, "uc.mute"}, {26, "uc.still"},
        {27, "uc.halt"},         {29, "uc.setvol?=40"},   {31, "uc.multi?{a:http://*/uc.mute}"},
        {25, "uc.reload"},       {32, "uc.blinkrate?7"},
    };
    enum { owner, click, refresh, gourl };
    const char* triggernames[] = {"owner", "click", "refresh", "gourl"};
    // The codes from the table above that a click on a network page may run. The rule test further
    // down also allows 22, 30 and 33, which are not exercised here.
    const std::set<int> outsideclick = {3, 4, 5, 12, 15, 24, 25, 26, 27, 31, 32};
    // Tells whether a trigger should leave an effect. For an outside page and a click, code 3 is
    // in the set and gives true, code 1 is not and gives false. Code 25 by the owner gives false
    // before the origin is even looked at.
    const auto expected = [&](int code, uint8_t origin, int trigger) {
        // "uc.reload" on its own page does nothing: the owner and a refresh open that page first.
        // Opening a command page cuts the forward history, so "uc.forward" then finds none.
        if ((code == 25 || code == 5) && (trigger == owner || trigger == refresh)) return false;
        if (origin != originoutside || trigger == owner) return true;
        return trigger == click && outsideclick.count(code) > 0;
    };
    // Puts an entry into the history ahead of the first case's page, so that "uc.back" has
    // somewhere to go from the start.
    ASSERT_TRUE(loadinternal("<html><body>first</body></html>"));
    for (const auto& o : origins) {
        for (const auto& c : commands) {
            for (int trigger = owner; trigger <= gourl; ++trigger) {
                SCOPED_TRACE(std::string(o.name) + " " + c.command + " " + triggernames[trigger]);
                // A fresh load for every combination, because the trigger before may have moved
                // the viewer to another page. It also ends with loadrequested down, which
                // cleareffects does not reset.
                ASSERT_TRUE(o.address.empty() ? loadinternal("<html><body>inside</body></html>") : load(o.address));
                ASSERT_EQ(viewer->pageorigin, o.origin);
                // Something to go back and forward to.
                viewer->history.insert(viewer->history.begin() + viewer->historypos + 1, "http://*/blank.html");
                // The scroll positions run parallel to history, so each list grows by one along
                // with the inserted address.
                viewer->historyy.push_back(0);
                viewer->historyx.push_back(0);
                cleareffects();
                const std::string address = std::string("http://*/") + c.command;
                // Taken after the extra entry went in, so the comparison below sees only what the
                // trigger added.
                const size_t history = viewer->history.size();
                switch (trigger) {
                case owner:
                    viewer->navigate(address);
                    // Lets the viewer's clock carry out the request. Left waiting, it would show
                    // up in effects() as a load, and "uc.reload" would seem to have run.
                    advance(100);
                    break;
                case click:
                    viewer->activatelink(address, false);
                    break;
                case refresh:
                    // Sets up by hand what a page's refresh would: the joined address and a due
                    // time of now, so the next advance fires it.
                    viewer->joinaddress(address, viewer->refreshaddress);
                    viewer->refreshdue = tickms();
                    advance(100);
                    break;
                case gourl: {
                    // Marks the opening as one made by a loading page while follow runs. Without
                    // it the case would not differ in trigger from an ordinary opening.
                    triggerscope scope(viewer->opentrigger, triggerload);
                    viewer->follow(address);
                    break;
                }
                }
                const bool ran = !effects().empty();
                EXPECT_EQ(ran, expected(c.code, o.origin, trigger)) << effects();
                // A command that may not run leaves no trace in the history either.
                if (!ran && trigger != owner && !((c.code == 25 || c.code == 5) && trigger == refresh)) {
                    EXPECT_EQ(viewer->history.size(), history);
                }
            }
        }
    }
}

// Asks commandallowed directly for codes 1 to 35, so codes that leave nothing to observe are
// covered too. Going through the history is refused even for an internal page, which is why
// triggerhistory is missing from the loop of permitted triggers.
TEST_F(PageCommands, TheRuleAllowsFromOutsideOnlyTheMovingAndQuieteningOnes) {
    // Codes a click on a network page may run; every other code of the table may not.
    const std::set<int> allowed = {3, 4, 5, 12, 15, 22, 24, 25, 26, 27, 30, 31, 32, 33};
    for (int code = 1; code <= 35; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(commandallowed(code, triggerclick, originoutside, ""), allowed.count(code) > 0);
        EXPECT_FALSE(commandallowed(code, triggerload, originoutside, ""));
        EXPECT_FALSE(commandallowed(code, triggerhistory, origininternal, ""));
        for (uint8_t origin : {origininternal, originlocal, originnotice})
            for (uint8_t trigger : {triggerowner, triggerclick, triggerload})
                EXPECT_TRUE(commandallowed(code, trigger, origin, ""));
        EXPECT_TRUE(commandallowed(code, triggerowner, originoutside, ""));
    }
    // Code 0 is what commandcode gives for an address that is no command, so not even the owner
    // can run it.
    EXPECT_FALSE(commandallowed(0, triggerowner, origininternal, ""));
    // A new viewer of a command address runs nothing from outside.
    for (const char* argument : {"http://*/uc.remove", "HTTP://*/UC.RUN?x", "*/uc.home", "http://*\\uc.mute"})
        EXPECT_FALSE(commandallowed(12, triggerclick, originoutside, argument)) << argument;
    // Code 12 depends on its argument: an internal page that is not a command may be opened from
    // outside, as may a network address.
    EXPECT_TRUE(commandallowed(12, triggerclick, originoutside, "http://*/internal.html"));
    EXPECT_TRUE(commandallowed(12, triggerclick, originoutside, "http://127.0.0.1/a"));
}

// One page carries both a goto to a command and a volume tag. It is loaded first from the server
// and later as internal markup, so the origin alone explains the different results.
TEST_F(PageCommands, ANetworkPageRunsNothingWhileLoadingAndLeavesNoHistory) {
    page = "<html><head><meta name=goto content=\"http://*/uc.run?C:\\bin\\sh\"></head>"
           "<body><volume level=5>x</body></html>";
    ASSERT_TRUE(load(server.base() + "/page.html"));
    EXPECT_EQ(mixer->sets, 0); // a remote page changes no volume
    const std::vector<std::string> history = viewer->history;
    const int loads = viewer->loadcount;
    // Long enough for the goto to fire: the same wait after the internal load below does open the
    // program.
    advance(3100);
    EXPECT_EQ(effects(), "");
    EXPECT_EQ(viewer->history, history);
    EXPECT_EQ(viewer->loadcount, loads);
    // Clicks: the list runs its mute and skips its run; a view of a command does nothing.
    viewer->activatelink("http://*/uc.multi?{a:http://*/uc.mute}{b:http://*/uc.run?x}", false);
    // The permission is checked per list entry, not once for the list, so the mute runs although
    // its neighbour is refused.
    EXPECT_EQ(effects(), "muted; ");
    cleareffects();
    for (const char* link : {"http://*/uc.view?http://*/uc.remove", "http://*/uc.cmd?x", "http://*/uc.remove",
                             "http://*/uc.form?formname=sitepassword&url=http://*/blank.html"}) {
        viewer->activatelink(link, false);
        EXPECT_EQ(effects(), "") << link;
    }
    // The program's own controls run what the page may not.
    viewer->followasowner("http://*/uc.remove");
    EXPECT_EQ(effects(), "start /remove; ");
    cleareffects();
    // "mailto:" asks first.
    std::string joined;
    viewer->joinaddress("mailto:a@b", joined);
    // hook.answer is true unless a test changes it, so the question is followed by the opening.
    // The log keeps them in that order.
    viewer->activatelink(joined, false);
    EXPECT_EQ(effects(), "ask Load default email program?; open mailto:a@b; ");
    // The same page from inside the program runs its goto; back and forward run nothing new.
    cleareffects();
    ASSERT_TRUE(loadinternal(page));
    EXPECT_EQ(mixer->sets, 1);
    advance(3100);
    // The volume was set during the load, before the goto ran, yet comes last here because
    // effects() writes the log first and the state after it.
    EXPECT_EQ(effects(), "open C:\\bin\\sh; volume; ");
    cleareffects();
    // Each step gets its own advance so that going back has been handled before going forward
    // starts.
    viewer->back();
    advance(100);
    viewer->forward();
    advance(100);
    EXPECT_EQ(effects(), "volume; "); // the page's own volume again, and no command
}

// A path starting with a drive is cut at the space before its parameters, and the extra space is
// dropped; "notes.txt /x" stays whole. A negative blink rate becomes 0, and the form name is
// matched without regard to case. A list that starts with a page requests that page and does not
// run the mute after it, while a list of two commands runs both.
TEST_F(PageCommands, ArgumentsKeepTheirCaseAndRunSplitsDrivePathsOnly) {
    ASSERT_TRUE(loadinternal("<html><body>x</body></html>"));
    const struct {
        const char* link;
        const char* effect;
    } cases[] = {
        {"http://*/uc.cmd?Open=File.TXT", "cmd Open=File.TXT; "},
        {"HTTP://*/UC.STR?MixedCase", "text MixedCase; "},
        {"http://*/uc.run?C:\\Tools\\app.exe  /quiet /x", "open C:\\Tools\\app.exe | /quiet /x; "},
        {"http://*/uc.run?notes.txt /x", "open notes.txt /x; "},
        {"http://*/uc.runprompt?C:\\a.txt", "ask Run file:\r\nC:\\a.txt; open C:\\a.txt; "},
        {"http://*/uc.lview?C:\\web.log", "start /lview:C:\\web.log; "},
        {"http://*/uc.blinkrate?-5", "blink 0; "},
        {"http://*/uc.form/?formname=SitePassword&url=http://*/blank.html&username=u&password=p",
         "load */blank.html; "},
        {"http://*/uc.form?formname=other&url=http://*/blank.html", ""},
        {"http://*/uc.multi?{a:page.html}{b:http://*/uc.mute}", "load */page.html; "},
        {"http://*/uc.multi?{a:http://*/uc.mute}{b:http://*/uc.still}", "muted; stilled; "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        cleareffects();
        // No clock runs between these cases, so a page requested by one would still be waiting and
        // add its "load" text to the next.
        viewer->loadrequested = false;
        viewer->activatelink(c.link, false);
        EXPECT_EQ(effects(), c.effect);
    }
    // With the answer no, the question is still logged but nothing is opened.
    hook.answer = false;
    cleareffects();
    viewer->activatelink("http://*/uc.runprompt?C:\\a.txt", false);
    EXPECT_EQ(effects(), "ask Run file:\r\nC:\\a.txt; ");
    // The hook's text is the command's content when the command is a page.
    std::string out;
    // resolve is called here without a click or navigation to set the trigger, so the test names
    // the owner itself.
    viewer->runtrigger = triggerowner;
    viewer->resolve("http://*/uc.cmd?x", "", out);
    EXPECT_EQ(out, "<html><body>answered</body></html>");
}

// Levels are the percentage times 655, so 40 becomes 26200. From 60 %, ">40" already holds and
// sets nothing, while "<40" does not and lowers the volume to 40. A number over 100 is capped, so
// 250 gives 65500, and a missing number counts as 0.
TEST_F(PageCommands, SetVolumeComparesWithTheLowerChannel) {
    const struct {
        const char* argument;
        int sets;
        uint16_t level; // of every channel after
    } cases[] = {
        {">40", 0, 39321}, {"<40", 1, 26200}, {"=40", 1, 26200}, {"", 1, 0},
        {">70", 1, 45850}, {"x250", 1, 65500}, {"<", 1, 0},
    };
    ASSERT_TRUE(loadinternal("<html><body>x</body></html>"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        // Back to 60 % each time, since the comparison commands depend on the level left by the
        // case before.
        mixer->values = plat::sound::volumes::all(39321);
        mixer->sets = 0;
        viewer->activatelink(std::string("http://*/uc.setvol?") + c.argument, false);
        EXPECT_EQ(mixer->sets, c.sets);
        EXPECT_EQ(mixer->values, plat::sound::volumes::all(c.level));
    }
}

TEST_F(PageCommands, ItemListsSplitOnTopLevelBraces) {
    ASSERT_TRUE(loadinternal("<html><body>x</body></html>"));
    // An entry without a name gets a numbered one, and a repeated name keeps the last address.
    // Braces inside an entry belong to it. A closing brace with no opening one ends the reading,
    // so "d" is lost in the fourth case and "a" in the fifth; an entry never closed is dropped.
    const struct {
        const char* text;
        const char* list;
    } cases[] = {
        {"{Home:http://*/}{-}{Back:http://*/uc.back}", "Home: */\r\n-: */-\r\nBack: */uc.back\r\n"},
        {"{:a.html}{b.html}", "(no name 1): */a.html\r\n(no name 2): */b.html\r\n"},
        {"{a:x.html}{a:y.html}", "a: */y.html\r\n"},
        {"{a:{b}c.html}}{d:e.html}", "a: */{b}c.html\r\n"},
        {"}{a:x.html}", ""},
        {"{a:x.html", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        tdynamictext list;
        viewer->parseitemlist(c.text, list);
        EXPECT_EQ(list.gettext(), c.list);
    }
    // Deep nesting is one unfinished item, read in linear time.
    tdynamictext list;
    viewer->parseitemlist(std::string(100000, '{'), list);
    EXPECT_EQ(list.gettext(), "");
}

TEST_F(PageCommands, ReloadOnItsOwnPageAndCommandsWithoutPermissionDoNothing) {
    ASSERT_TRUE(load("http://*/uc.reload"));
    cleareffects();
    viewer->activatelink("http://*/uc.reload", false);
    EXPECT_EQ(effects(), "");
    // With commands switched off, a click on one is ignored, while opening its address still
    // completes a load, of a page whose source holds "404". That is why load is expected to
    // succeed below.
    viewer->allowcommands = false;
    viewer->activatelink("http://*/uc.mute", false);
    EXPECT_EQ(effects(), "");
    ASSERT_TRUE(load("http://*/uc.mute"));
    EXPECT_EQ(effects(), "");
    EXPECT_NE(viewer->source.find("404"), std::string::npos);
}

// The page holds a link to a command and a control character. Shown as text, the character becomes
// "?", no item is a link, and the origin stays outside, so turning the data into an internal page
// gains it no rights.
TEST_F(PageCommands, ViewAsTextShowsNetworkDataAsPlainTextOfItsOrigin) {
    page = "<html><body><a href=\"http://*/uc.remove\">x</a>\x01</body></html>";
    ASSERT_TRUE(load(server.base() + "/page.html"));
    // From the owner's menu: the data goes to an internal page, shown as text.
    viewer->runtrigger = triggerowner;
    std::string out;
    viewer->resolve("http://*/uc.viewbinary", "", out);
    // The text view arrives through a load of its own, so its fields can only be checked once that
    // load has ended.
    ASSERT_TRUE(rununtil([&] { return !viewer->loading && !viewer->loadrequested; }));
    EXPECT_EQ(viewer->pageorigin, originoutside);
    EXPECT_TRUE(viewer->plainsource);
    EXPECT_EQ(viewer->internalmarkup, "<html><body><a href=\"http://*/uc.remove\">x</a>?</body></html>");
    for (size_t i = 0; i < viewer->items.count(); ++i) EXPECT_FALSE(viewer->items.itemislink[i]);
}

// The file name is made of host, port and path. An ending like ".sh" gets ".txt" added, so the
// opener receives a text file and not a script, and a path without an ending gets ".html",
// matching the reply's content type.
TEST_F(PageCommands, ViewExternallyWritesATextFileForUnknownData) {
    const struct {
        const char* page;
        const char* file;
    } cases[] = {
        {"/page.html", "127.0.0.1-PORT-page.html"},
        {"/run.sh", "127.0.0.1-PORT-run.sh.txt"},
        {"/bare", "127.0.0.1-PORT-bare.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        page = "<html>data</html>";
        // The fixture's server answers only "/page.html", so this one gives the same page for any
        // path.
        scriptserver any([&](const std::string&) { return scriptreply{ok(page)}; });
        ASSERT_TRUE(load(any.base() + c.page));
        cleareffects();
        viewer->runtrigger = triggerowner;
        std::string out;
        viewer->resolve("http://*/uc.viewexternally", "", out);
        std::string file = c.file;
        // The port differs from server to server, so the four letters PORT are replaced once it is
        // known.
        file.replace(file.find("PORT"), 4, std::to_string(any.port()));
        ASSERT_EQ(effects(), "open " + tempfolder() + file + "; ");
        std::string written, error;
        ASSERT_TRUE(getio()->loadfile(tempfolder() + file, written, error));
        EXPECT_EQ(written, page);
    }
}

// Adds nothing to the fixture, but gives the menu test a suite name of its own, by which it can be
// selected or left out.
class PageCommandsMenu : public PageCommands {};

TEST_F(PageCommandsMenu, TheItemMenuShowsEntriesAndSeparatorsAndFollowsThePick) {
    // Two loads give the history two entries, blank.html at 0 and the markup at 1, so the "Back"
    // entry has a page to return to.
    ASSERT_TRUE(load("http://*/blank.html"));
    ASSERT_TRUE(loadinternal("<html><body>y</body></html>"));
    showinwindow();
    form->handle()->activate();
    std::vector<std::string> rows;
    // The activatelink call at the end shows the menu and returns when it closes, so the checks
    // and key strokes are handed over as steps to run meanwhile.
    testing::runduring({[&] {
                            // A failed ASSERT leaves only this step, not the test. The number of
                            // rows is therefore checked again after the menu has closed.
                            ASSERT_NE(viewer->itemmenu, nullptr);
                            for (int i = 0; i < viewer->itemmenu->rowspage()->children->count(); ++i)
                                rows.push_back(viewer->itemmenu->rowspage()->children->item(i)->caption());
                            // A second list while the first shows is refused.
                            tdynamictext other;
                            viewer->parseitemlist("{a:b.html}", other);
                            EXPECT_FALSE(viewer->canshowitemmenu(other));
                        },
                        [&] {
                            // Two steps down and Return pick "Back", the third row, beyond the
                            // separator.
                            plat::win::headless::injectkeystroke(XK_Down);
                            plat::win::headless::injectkeystroke(XK_Down);
                            plat::win::headless::injectkeystroke(XK_Return);
                        }},
                       [&] {
                           viewer->activatelink("http://*/uc.webmenu?{Home:http://*/}{-}{Back:http://*/uc.back}",
                                                false);
                           return 0;
                       });
    EXPECT_EQ(viewer->itemmenu, nullptr);
    EXPECT_EQ(rows.size(), 3u);
    // The pick has only asked for the page, since the clock has not advanced after the menu
    // closed. The history position has already moved to 0.
    EXPECT_TRUE(viewer->loadrequested);
    EXPECT_EQ(viewer->requestaddress, "*/blank.html");
    EXPECT_EQ(viewer->historypos, 0);
}

} // namespace
} // namespace tolvex
