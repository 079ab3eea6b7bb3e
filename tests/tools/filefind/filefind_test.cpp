// The file finder page on the headless back end over a small tree in a temporary root: its
// options view while stopped and running, the first results and the results view, its commands
// and drops, and the links of hostile names reaching their commands with the exact paths.
#include "tools/filefind/filefind.h"

#include "core/general/shellopen.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "pageviewer/commands/commandrule.h"
#include "pageviewer/viewer/pageviewer.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "tools/filefind/filefinder.h"

#include <gtest/gtest.h>

#include <set>

namespace tolvex {
namespace {

// Drives the file finder page by its text commands and reads the result as markup. A command or a
// drop changes the engine, finish makes the timer calls that would otherwise come from the running
// program, and shown renders the page and returns what the viewer was given. The links in that
// markup are then read back and activated in the last test, which closes the circle from file name
// to command. The idle time and the clock are fixed, so each timer call does the same amount of
// work. The shell opener is shared by the whole process and is taken out after each test.
class FileFind : public testing::pagetest {
protected:
    testsupport::temporaryroot root;
    tfilefind* page = nullptr;
    std::vector<std::string> messages;

    void SetUp() override {
        pagetest::SetUp();
        // Both process-wide names are set before the page is created, so that it finds them in
        // place from the start.
        activeswitch = "/ffind";
        programname = "tolvex";
        form->addcontrol(nullptr, "pages", "", 3);
        page = tfilefind::create(form.get(), "", "", 500);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->engine, nullptr);
        page->engine->storagefolder.clear(); // no files of the engine here
        // Kept equal to storagefolder, so the engine sees no change of folder to act on.
        page->engine->seenstoragefolder.clear();
        // No idle time means the lowest throttle, 10 percent, and with it 500 entries a timer
        // call. The frozen clock below means that no call ends early for time.
        page->engine->idlesource = [] { return int64_t(0); };
        page->engine->clocksource = [] { return int64_t(0); };
        page->engine->onmessage = [this](const std::string& text) { messages.push_back(text); };
    }
    void TearDown() override {
        // The openers set by the tests hold references to their local variables and must not
        // outlive them.
        setshellopener(nullptr);
        pagetest::TearDown();
    }
    // The limit of 1000 calls keeps a search that never ends from hanging the test. It does not
    // fail by itself; the checks after it then see an unfinished search.
    void finish() {
        for (int i = 0; i < 1000 && page->engine->isrunning(); ++i)
            page->engine->ontimer(nullptr);
    }
    // Rendering fills internalmarkup only when the view has changed; otherwise the previous text
    // stays and is returned again. A test that wants to see whether anything was rendered clears
    // the text first.
    std::string shown() {
        page->render();
        return page->viewer->internalmarkup;
    }
    // Counts without overlap, since the search goes on behind each hit. The part must not be
    // empty: it would be found at the same place forever.
    static int count(const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
            ++n;
        return n;
    }
};

// The whole page for the state the first test sets up. Of the two files in C:\t\, b.dat is
// examined but fails the mask, which gives 2 scanned and 1 found; the subfolder is not entered,
// which gives 0 folders. The single result has three links: view the file, open its folder, run
// the file.
const std::string stoppedview =
    "<html>\r\n<head>\r\n<title>File Find</title>\r\n</head>\r\n"
    "<body background=http://*/background.gif wordwrap=false>\r\n"
    "Find Options - &nbsp;Stop&nbsp;&nbsp;"
    "&nbsp;<a href=\"http://*/uc.cmd?start\"><img src=\"http://*/find.tep\">Start</a>&nbsp;&nbsp;"
    "&nbsp;<a href=\"http://*/uc.cmd?folder\"><img src=\"http://*/folder.tep\">Folder</a>&nbsp;&nbsp;"
    "&nbsp;<a href=\"http://*/uc.cmd?view results\"><img src=\"http://*/filetxt.tep\">View Results</a>&nbsp;&nbsp;"
    "<hr>\r\n"
    "<li><a href=\"http://*/uc.cmd?search folder\">Search Folder</a><tabto width=30%>C:\\t\\\r\n\r\n"
    "<li><a href=\"http://*/uc.cmd?size\">File Size</a><tabto width=30%>0 b <font size=-1><a "
    "href=\"http://*/uc.cmd?sizescope\">+/-1,500 b (leeway)</a></font>\r\n\r\n"
    "<li><a href=\"http://*/uc.cmd?mask\">Inclusion Mask</a><tabto width=30%>*.txt - "
    "<a href=\"http://*/uc.cmd?jpeg\">jpeg</a>, <a href=\"http://*/uc.cmd?gif\">gif</a>, "
    "<a href=\"http://*/uc.cmd?bmp\">bmp</a>, <a href=\"http://*/uc.cmd?images\">images</a>, "
    "<a href=\"http://*/uc.cmd?html\">html</a>, <a href=\"http://*/uc.cmd?all files\">all files</a>\r\n\r\n"
    "<li><a href=\"http://*/uc.cmd?emask\">Exclusion Mask</a><tabto width=30%>-\r\n\r\n"
    "<li><a href=\"http://*/uc.cmd?subfolders\">Include Subfolders</a><tabto width=30%>No\r\n\r\n"
    "<li>Found<tabto width=30%><font color=green>1</font>\r\n"
    "<li>Files Scaned<tabto width=30%>2\r\n"
    "<li>Folders Scaned<tabto width=30%>0\r\n"
    "<li>State<tabto width=30%><font color=red>Stopped</font>\r\n"
    "<br>Progress 100%\r\n<font color=blue><hr width=100% align=left height=10></font>"
    "<font color=green><b>Top 20</b> </font><br>"
    "<a href=\"http://*/uc.view?C:\\t\\a.txt\"><img src=\"http://*/web.tep\" height=20></a>"
    "<a href=\"http://*/uc.run?C:\\t\\\"><img src=\"http://*/folder.tep\" height=20></a>"
    "<a href=\"http://*/uc.run?C:\\t\\a.txt\"><img src=\"http://*/start.tep\" height=20>C:\\t\\a.txt</a><br>\r\n"
    "\r\n</body>\r\n</html>\r\n";

TEST_F(FileFind, OptionsViewStoppedAndRunning) {
    root.put("t/a.txt", "a");
    root.put("t/b.dat", "b");
    root.put("t/sub/c.txt", "c");
    datawritable = false;
    // Subfolders are on by default, so this first toggle turns them off. The mixed case shows that
    // commands are matched without regard to case.
    page->oncommand("SubFolders");
    page->engine->setfolder("C:\\t");
    page->engine->setmask("*.txt");
    page->engine->setsizescope(1500);
    page->oncommand("start");
    finish();
    EXPECT_EQ(shown(), stoppedview);

    // More files than the 500 entries of one timer call, so that the search is still under way
    // inside t\sub when the page is rendered.
    for (int i = 0; i < 600; ++i)
        root.put("t/sub/f" + std::to_string(i), "");
    // The second toggle turns subfolders on again, which the running view shows as "Yes".
    page->oncommand("subfolders");
    page->oncommand("start");
    page->engine->ontimer(nullptr);
    ASSERT_TRUE(page->engine->isrunning());
    const std::string running = shown();
    // While a search runs "start" is plain text and "stop" a link.
    EXPECT_NE(running.find("&nbsp;<a href=\"http://*/uc.cmd?stop\"><img src=\"http://*/stop.tep\">Stop</a>&nbsp;&nbsp;"
                           "&nbsp;Start&nbsp;&nbsp;"),
              std::string::npos);
    // The subfolder is the one being read and no other is waiting, hence 0 folders to go although
    // the search still runs.
    for (const char* line : {"<li>Current Folder<tabto width=30%><font color=fuchsia>C:\\t\\sub\\</font>\r\n",
                             "<li>Folders To Go<tabto width=30%>0\r\n",
                             "<li>State<tabto width=30%><font color=green>Scanning with throttle of 10%...</font>\r\n",
                             "<br>Progress 100%\r\n", "Include Subfolders</a><tabto width=30%>Yes\r\n"})
        EXPECT_NE(running.find(line), std::string::npos) << line;
    // Only a change is shown again.
    page->viewer->internalmarkup.clear();
    EXPECT_EQ(shown(), "");
    page->engine->stop();
    // Stopping is a change of state, so the page is rendered again after the empty result above.
    EXPECT_NE(shown().find("Stopped"), std::string::npos);
}

TEST_F(FileFind, FirstTwentyResultsAndTheResultsView) {
    // Five files more than the options view shows, so the limit of 20 can be seen.
    for (int i = 0; i < 25; ++i)
        root.put("m/" + std::to_string(100 + i), "");
    page->engine->setfolder("C:\\m\\");
    // Begins a search here just as "start" does in the other tests.
    page->oncommand("resume");
    finish();
    // Each result has exactly one view link, so counting these counts the results.
    EXPECT_EQ(count(shown(), "uc.view?"), 20);
    page->oncommand("View Results");
    const std::string all = shown();
    EXPECT_EQ(count(all, "uc.view?"), 25);
    EXPECT_NE(all.find("<font color=green><b>All Results - 25</b> </font><br>"), std::string::npos);
    EXPECT_NE(all.find("<a href=\"http://*/uc.cmd?hide results\"><img src=\"http://*/filetxt.tep\">Hide Results</a>"),
              std::string::npos);
    // The results view is shown once, then the options view again after "hide results".
    page->viewer->internalmarkup.clear();
    EXPECT_EQ(shown(), "");
    page->oncommand("hide results");
    EXPECT_EQ(count(shown(), "uc.view?"), 20);
}

TEST_F(FileFind, CommandsSetTheEngine) {
    std::vector<std::string> answers;
    std::vector<std::string> asked;
    // Stands in for the question box. The text comes in as the preset and goes out as the answer;
    // with no answer left it returns false, which is a cancel. Each question is recorded as its
    // caption and preset.
    page->asktext = [&](std::string& text, const std::string& caption, const std::string&, const std::string&) {
        asked.push_back(caption + "=" + text);
        if (answers.empty()) return false;
        text = answers.front();
        answers.erase(answers.begin());
        return true;
    };
    // The rows run in order on one engine and carry their state along. The leeway starts at its
    // default of 500 and keeps it until the fourth row sets 2000. "1,024" is read with its
    // separator as 1024, while a text that is no number, or a negative one, gives 0.
    const struct {
        const char* command;
        const char* answer;
        int32_t size, scope;
    } numbers[] = {{"size", "1,024", 1024, 500},
                   {"size", "abc", 0, 500},
                   {"size", "-5", 0, 500},
                   {"sizescope", "2,000", 0, 2000},
                   {"sizescope", "-1", 0, 0}};
    for (const auto& c : numbers) {
        SCOPED_TRACE(std::string(c.command) + " " + c.answer);
        answers = {c.answer};
        page->oncommand(c.command);
        EXPECT_EQ(page->engine->size, c.size);
        EXPECT_EQ(page->engine->sizescope, c.scope);
    }
    // The size question is preset with separators; a reference file gives way to a typed size.
    root.put("ref.bin", std::string(3000, 'r'));
    // The reference file is 3000 bytes long and gives the engine that size, which is why the
    // question below is preset with "3,000".
    page->engine->setdragfile("C:\\ref.bin");
    answers = {"77"};
    page->oncommand("size");
    EXPECT_EQ(asked.back(), "Size=3,000");
    EXPECT_EQ(page->engine->dragfile, "");
    EXPECT_EQ(page->engine->size, 77);
    page->oncommand("sizescope"); // cancelled: nothing changes
    EXPECT_EQ(page->engine->sizescope, 0);

    const struct {
        const char* command;
        const char* mask;
    } masks[] = {{"jpeg", "*.jpg;*.jpeg;*.jif"},
                 {"GIF", "*.gif"},
                 {"bmp", "*.bmp"},
                 {"html", "*.htm;*.html"},
                 {"all files", "*"}};
    // "GIF" in capitals must find the same mask as the small letters would.
    for (const auto& m : masks) {
        page->oncommand(m.command);
        EXPECT_EQ(page->engine->mask, m.mask) << m.command;
    }
    page->oncommand("images");
    // The images mask is a longer list; only its first 16 characters are compared.
    EXPECT_EQ(page->engine->mask.substr(0, 16), "*.bmp;*.vbmp;*.w");
    // Two answers, taken in the order of the two commands below: the empty one goes to the
    // inclusion mask, where it becomes "*", the other to the exclusion mask.
    answers = {"", "*.tmp"};
    page->oncommand("mask");
    EXPECT_EQ(page->engine->mask, "*");
    page->oncommand("emask");
    EXPECT_EQ(page->engine->emask, "*.tmp");
    // The picked folder has no closing backslash; the engine adds it.
    page->askfolderfor = [](std::string& folder) {
        folder = "C:\\picked";
        return true;
    };
    page->oncommand("search folder");
    EXPECT_EQ(page->engine->folder, "C:\\picked\\");
    std::vector<std::string> opened;
    // Records the target instead of opening it, and reports success.
    setshellopener([&](const std::string& target, const std::string&) {
        opened.push_back(target);
        return true;
    });
    page->oncommand("folder");
    EXPECT_EQ(opened, std::vector<std::string>{"C:\\picked\\"});
    page->oncommand("unknown");
    // A value is set first so that its clearing by "refresh" can be seen.
    page->engine->settingssignature = "x";
    page->oncommand("refresh");
    EXPECT_EQ(page->engine->settingssignature, "");
}

TEST_F(FileFind, DropsRestartTheSearch) {
    // With the 100 bytes of "one" as the size and a leeway of 60, the range is 40 to 160. So "one"
    // and "two" match and "far" does not.
    root.put("d/one", std::string(100, 'x'));
    root.put("d/two", std::string(150, 'x'));
    root.put("d/far", std::string(900, 'x'));
    root.put("other/x", "");
    page->engine->setfolder("C:\\d\\");
    page->engine->setsizescope(60);
    page->oncommand("start");
    // One call may be enough for a tree this small; the search must be running after the drop
    // either way.
    page->engine->ontimer(nullptr);
    // A dropped file restarts the search for files of its size.
    EXPECT_FALSE(page->dropfile(form.get(), "C:\\d\\one", 0, 0, ""));
    EXPECT_TRUE(page->engine->isrunning());
    EXPECT_EQ(page->engine->size, 100);
    EXPECT_EQ(page->lastdroppedfile, "C:\\d\\one");
    finish();
    EXPECT_EQ(page->engine->resultcount(), 2);
    const std::string view = shown();
    // The size row names the reference file without its folder.
    EXPECT_NE(view.find("<tabto width=30%>one Of 100 b"), std::string::npos) << view;
    // A dropped folder becomes the search folder.
    page->dropfile(form.get(), "C:\\other", 0, 0, "");
    EXPECT_EQ(page->engine->folder, "C:\\other\\");
    EXPECT_TRUE(page->engine->isrunning());
}

TEST_F(FileFind, HostileNamesAreShownAndLinkedExactly) {
    // Each part could be misread on its way: the quotes could end an attribute, the tags could be
    // taken as markup, the "&" could begin an entity, and %41 could be decoded to "A". The text
    // shown must be escaped and the link must still give back the exact path.
    const std::string name = "q\"><meta name=goto content=\"uc.run?x\">&%41 <b>.txt";
    root.put("h/" + name, "");
    // No quotes can hold an address with both kinds: it is shown without links.
    root.put("h/z'both\".txt", "");
    page->engine->setfolder("C:\\h\\");
    page->oncommand("start");
    finish();
    ASSERT_EQ(page->engine->resultcount(), 2);
    const std::string markup = shown();
    EXPECT_NE(markup.find("height=20>C:\\h\\q&quot;&gt;&lt;meta name=goto content=&quot;uc.run?x&quot;&gt;&amp;%41 "
                          "&lt;b&gt;.txt</a>"),
              std::string::npos);
    // The line break directly after the name, in place of a closing link tag, shows that this name
    // has no link.
    EXPECT_NE(markup.find("height=20>C:\\h\\z'both&quot;.txt<br>"), std::string::npos);

    std::vector<std::string> runs, views;
    // Target and parameters are joined with "|", so a piece of the name that slipped into the
    // parameters would show up after it.
    setshellopener([&](const std::string& target, const std::string& parameters) {
        runs.push_back(target + "|" + parameters);
        return true;
    });
    getmisc()->setstarter([&](const std::vector<std::string>& args) {
        views.insert(views.end(), args.begin(), args.end());
        return true;
    });
    // The old document and the parser state are dropped, so that the links found below come from
    // this markup alone.
    page->viewer->cleardocument();
    page->viewer->resetparser();
    std::string text = markup;
    page->viewer->parsepage(text);
    // A set, because the same link can stand on the page more than once. It also fixes the order:
    // the folder's address is the beginning of the file's address, so it is activated first.
    std::set<std::string> links;
    for (size_t i = 0; i < page->viewer->items.count(); ++i)
        if (page->viewer->items.itemislink[i]) links.insert(page->viewer->items.itemlink.at(i));
    // Nothing ran while the page was read.
    EXPECT_TRUE(runs.empty());
    page->viewer->runorigin = origininternal;
    // The page's own uc.cmd links are left alone; "folder", for one, opens the search folder
    // through the same opener and could add to the recorded runs.
    for (const std::string& link : links)
        if (link.find("uc.run?") != std::string::npos || link.find("uc.view?") != std::string::npos)
            page->viewer->activatelink(link, false);
    const std::string path = "C:\\h\\" + name;
    // Nothing stands after the "|", so the whole name arrived as the target and none of it as a
    // parameter.
    EXPECT_EQ(runs, (std::vector<std::string>{"C:\\h\\|", path + "|"}));
    // Quotes travel to the new instance as byte 1.
    std::string carried = path;
    std::replace(carried.begin(), carried.end(), '"', '\x01');
    EXPECT_EQ(views, std::vector<std::string>{"/view:" + carried});
}

} // namespace
} // namespace tolvex
