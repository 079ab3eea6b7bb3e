/*
 * Drives a navigation panel over a temporary folder tree that stands in for drive C. Tests set a
 * folder, refresh the panel and compare its rows, which run from Home through the path levels and
 * sub-folders to the files. Others cover the history, dropped files, the popup menu, the clipboard
 * and sending files to another folder. Dialogs and menus hold up the call that opens them, so
 * their answers are handed over first, as steps, posted keys or callbacks.
 */
#include "toolkit/nav/virtualnav.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/diag/debug.h"
#include "core/general/filehelpers.h"
#include "core/io/tio.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "platform/app/app.h"
#include "platform/win/headless.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/lists/virtuallist.h"

namespace tolvex {
namespace {

namespace headless = plat::win::headless;

class VirtualNav : public testing::pagetest {
protected:
    // Declared before native, which is initialised from its path; the root also exists before
    // SetUp fills it and adds the panel.
    const testsupport::temporaryroot temp;
    const std::string native = temp.path();
    tvirtualnav* nav = nullptr;

    void SetUp() override {
        testing::pagetest::SetUp();
        headless::clearmessageboxes();
        plat::win::clearclipboard();
        // Each file holds its own relative path as content, so a copy can be traced to its source,
        // such as Users/Bob/a.mp3 after a replace.
        for (const char* file : {"Users/Bob/b.wav", "Users/Bob/a.mp3", "Users/Bob/temp1.mp3", "Users/Bob/c.txt",
                                 "Users/Bob/Music/x.mp3", "Users/Bob/Docs/d.txt", "Users/Eve/e.txt"})
            put(file, file);
        nav = dynamic_cast<tvirtualnav*>(add("nav"));
        ASSERT_NE(nav, nullptr);
    }
    void TearDown() override {
        // The dialog answers are set outside the fixture, so they are cleared here and cannot
        // answer for a later test.
        setfolderdialoganswer(nullptr);
        setfiledialoganswer(nullptr);
        testing::pagetest::TearDown();
    }
    void put(const std::string& rel, const std::string& content) const { temp.put(rel, content); }
    std::string get(const std::string& rel) const { return temp.get(rel); }
    // Setting the request alone shows nothing; refresh takes it over into currentfolder and lists
    // the rows.
    void go(const std::string& folder) {
        nav->requestedfolder = folder;
        nav->refresh();
    }
    std::vector<std::string> captions(int from = 0) {
        std::vector<std::string> out;
        for (int r = from; r < nav->rowcount; ++r)
            out.push_back(nav->itemcaption(r));
        return out;
    }
    std::vector<std::string> files() { return captions(nav->firstfile); }
    int rowof(const std::string& caption) {
        for (int r = 0; r < nav->rowcount; ++r)
            if (nav->itemcaption(r) == caption) return r;
        return -1;
    }
};

TEST_F(VirtualNav, AFolderListsHomeItsPathLevelsThenSubFoldersAndFiles) {
    go("C:\\Users\\Bob");
    EXPECT_EQ(nav->currentfolder, "C:\\Users\\Bob\\");
    ASSERT_GE(nav->rowcount, 4);
    // Each level is indented 8 more than the one before, and the current folder gains the closing
    // backslash that go was not given.
    struct level {
        std::string path;
        int indent;
    } levels[] = {{"", 0}, {"C:\\", 8}, {"C:\\Users\\", 16}, {"C:\\Users\\Bob\\", 24}};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(nav->itempath(r), levels[r].path);
        EXPECT_EQ(nav->indents[static_cast<size_t>(r)], levels[r].indent);
        EXPECT_TRUE(nav->isfolderlike(r));
        EXPECT_LT(nav->iconindexes[static_cast<size_t>(r)], 0); // from the private set
    }
    EXPECT_EQ(nav->itemcaption(0), "Home");
    EXPECT_EQ(nav->itemcaption(2), "Users");
    EXPECT_EQ(nav->itemcaption(3), "Bob");
    EXPECT_EQ(captions(4), (std::vector<std::string>{"Docs", "Music", "a.mp3", "b.wav", "c.txt", "temp1.mp3"}));
    // Home and three levels make rows 0 to 3, Docs and Music rows 4 and 5, so the first file is
    // row 6.
    EXPECT_EQ(nav->firstfile, 6);
    EXPECT_EQ(nav->itempath(4), "C:\\Users\\Bob\\Docs\\");
    EXPECT_EQ(nav->itempath(6), "C:\\Users\\Bob\\a.mp3");
    EXPECT_TRUE(nav->isfile(6));
    EXPECT_FALSE(nav->isfile(5));
    EXPECT_EQ(nav->itemcaption(99), "");
    EXPECT_EQ(nav->itempath(-1), "");
    EXPECT_EQ(nav->list->count, nav->rowcount);

    // Rows are numbered from the first file on, folder-like rows have none.
    int number = 8, count = 0;
    bool show = true;
    // The event rewrites number in place: 8 less the six rows before the files gives 2, while 3
    // falls among the folder-like rows and clears show.
    nav->list->onrownumber(nav->list, number, show, count);
    EXPECT_TRUE(show);
    EXPECT_EQ(number, 2);
    number = 3;
    nav->list->onrownumber(nav->list, number, show, count);
    EXPECT_FALSE(show);
}

TEST_F(VirtualNav, MasksChooseTheFilesShown) {
    // Semicolons separate masks, and an exclude wins over an include: temp1.mp3 fits *.mp3 but is
    // dropped by *temp*.
    struct row {
        const char* include;
        const char* exclude;
        std::vector<std::string> files;
    } rows[] = {
        {"*", "", {"a.mp3", "b.wav", "c.txt", "temp1.mp3"}},
        {"*.mp3;*.wav", "*temp*", {"a.mp3", "b.wav"}},
        {"*.txt", "", {"c.txt"}},
        {"*.mid", "", {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.include);
        nav->includemasks = r.include;
        nav->excludemasks = r.exclude;
        go("C:\\Users\\Bob\\");
        EXPECT_EQ(files(), r.files);
        EXPECT_EQ(nav->filecount, static_cast<int>(r.files.size()));
    }
}

TEST_F(VirtualNav, TheDrivesLevelListsDrivesThenSpecialFolders) {
    // The empty folder stands for the level above the drives, where Home leads.
    go("");
    const std::string letters = drivelist();
    ASSERT_FALSE(letters.empty());
    EXPECT_EQ(nav->itempath(0), std::string(1, letters[0]) + ":\\");
    int specials = 0;
    std::string path, caption;
    while (specialfolder(specials, path, caption))
        ++specials;
    EXPECT_EQ(nav->rowcount, static_cast<int>(letters.size()) + specials);
    EXPECT_EQ(nav->firstfile, nav->rowcount);
    for (int r = 0; r < nav->rowcount; ++r)
        EXPECT_TRUE(nav->isfolderlike(r));
}

TEST_F(VirtualNav, AMissingFolderShowsOnlyHomeAndItsPath) {
    go("C:\\Nowhere\\Else\\");
    // Home, C:, Nowhere and Else; the levels come from the path text, so they show although the
    // folder does not exist.
    EXPECT_EQ(nav->rowcount, 4);
    EXPECT_EQ(nav->filecount, 0);
}

TEST_F(VirtualNav, TheCacheFolderHidesWhileTheFilterIsOn) {
    put("Users/Bob/ZEDEROVU.ZR$/t.bmp", "x");
    go("C:\\Users\\Bob\\");
    EXPECT_GE(rowof("ZEDEROVU.ZR$"), 0);
    // The filter hides this one name and leaves Music; it is applied when the rows are listed,
    // hence the refresh.
    nav->folderfilter = 1;
    nav->refresh();
    EXPECT_EQ(rowof("ZEDEROVU.ZR$"), -1);
    EXPECT_GE(rowof("Music"), 0);
}

TEST_F(VirtualNav, GoingBackThenElsewhereDropsTheForwardEntries) {
    go("C:\\Users\\");
    go("C:\\Users\\Bob\\");
    go("C:\\Users\\Bob\\Music\\");
    const size_t entries = nav->history.size();
    nav->back();
    EXPECT_EQ(nav->currentfolder, "C:\\Users\\Bob\\");
    nav->back();
    EXPECT_EQ(nav->currentfolder, "C:\\Users\\");
    EXPECT_TRUE(nav->next->isenabled());
    EXPECT_EQ(nav->history.size(), entries); // history steps record nothing
    nav->forward();
    EXPECT_EQ(nav->currentfolder, "C:\\Users\\Bob\\");
    nav->back();
    // The position is on Users again with Bob and Music ahead of it. Opening Eve drops both and is
    // added right after Users, which is where the last back lands.
    go("C:\\Users\\Eve\\");
    EXPECT_EQ(tvirtualnav::historyfolder(nav->history.back()), "C:\\Users\\Eve\\");
    EXPECT_EQ(nav->historyposition, static_cast<int>(nav->history.size()) - 1);
    for (const std::string& entry : nav->history)
        EXPECT_NE(tvirtualnav::historyfolder(entry), "C:\\Users\\Bob\\Music\\");
    EXPECT_FALSE(nav->next->isenabled());
    nav->back();
    EXPECT_EQ(nav->currentfolder, "C:\\Users\\");
}

TEST_F(VirtualNav, AHistoryStepReselectsTheRowItLeft) {
    go("C:\\Users\\Bob\\");
    // The selected row is saved in the entry being left, not in the new one; after back Eve's
    // entry is still last, so Bob's is the one before it.
    nav->setitemindex(rowof("c.txt"));
    go("C:\\Users\\Eve\\");
    nav->back();
    EXPECT_EQ(nav->itemindex(), rowof("c.txt"));
    EXPECT_EQ(tvirtualnav::historyrow(nav->history[nav->history.size() - 2]), rowof("c.txt"));
}

TEST_F(VirtualNav, TheTickTrimsALongHistory) {
    nav->history.clear();
    // An entry is the row number as bytes followed by the folder. 1001 entries are enough to
    // trigger a trim of 100, and the second tick, at 901, removes nothing.
    for (int i = 0; i < 1001; ++i)
        nav->history.push_back(inttobytes(0) + "C:\\f" + std::to_string(i) + "\\");
    nav->historyposition = 3;
    nav->tick();
    ASSERT_EQ(nav->history.size(), 901u);
    EXPECT_EQ(nav->historyposition, 900);
    // Removed one at a time at positions 0 to 99 of the shrinking list: every second of the oldest 200.
    EXPECT_EQ(tvirtualnav::historyfolder(nav->history[0]), "C:\\f1\\");
    // Removing f0 moves f1 to position 0, so the next removal, at position 1, hits f2: the odd
    // ones stay, and the hundredth kept is f199.
    EXPECT_EQ(tvirtualnav::historyfolder(nav->history[99]), "C:\\f199\\");
    EXPECT_EQ(tvirtualnav::historyfolder(nav->history[100]), "C:\\f200\\");
    nav->tick();
    EXPECT_EQ(nav->history.size(), 901u);
}

TEST_F(VirtualNav, DroppedFilesOpenTheFirstOnesFolderAndSelectIt) {
    paint();
    const plat::rect r = nav->list->clientrectonform();
    // The drop is aimed by the last mouse position, so it has to lie over the list.
    form->lastmousepos = {r.left + 10, r.top + 10};
    // The two files lie in different folders; the first one decides both the folder and the
    // selected row.
    form->wmdropfiles({"C:\\Users\\Bob\\c.txt", "C:\\Users\\Eve\\e.txt"});
    EXPECT_EQ(nav->currentfolder, "C:\\Users\\Bob\\");
    EXPECT_EQ(nav->itemcaption(nav->itemindex()), "c.txt");

    // A dropped folder opens it with the first file selected; without folders shown, nothing.
    form->wmdropfiles({"C:\\Users\\Eve\\"});
    EXPECT_EQ(nav->currentfolder, "C:\\Users\\Eve\\");
    EXPECT_EQ(nav->itemindex(), nav->firstfile);
    nav->showfolders = 0;
    form->wmdropfiles({"C:\\Users\\Bob\\a.mp3"});
    EXPECT_EQ(nav->currentfolder, "C:\\Users\\Eve\\");
    // A folder gone after the drop leaves the panel usable.
    nav->showfolders = 1;
    EXPECT_FALSE(nav->dropfile(form.get(), "C:\\Gone\\x.txt", 0, 0, "C:\\Gone\\"));
    EXPECT_EQ(nav->rowcount, 3);
}

TEST_F(VirtualNav, AMenuClosedWithoutAPickTellsTheCommandEventZero) {
    go("C:\\Users\\Bob\\");
    paint();
    form->handle()->activate();
    std::vector<int32_t> commands;
    int extended = 0;
    nav->onmenucommand = [&](tvirtualnav*, int32_t tag) { commands.push_back(tag); };
    nav->onmenuextension = [&](tvirtualnav*, std::string&) { ++extended; };
    // Posted before showmenu, which does not return until the menu closes; the Escape then arrives
    // while it is open.
    plat::app::post([] { headless::injectkeystroke(XK_Escape); });
    nav->showmenu();
    EXPECT_EQ(commands, (std::vector<int32_t>{0}));
    EXPECT_EQ(extended, 1);
    EXPECT_EQ(nav->menu, nullptr);

    // Tags the panel keeps for itself do nothing; others reach the event.
    commands.clear();
    for (int32_t tag : {105, 109, 115, 150, 152, 159, 162, 199, 200, 99, 1})
        nav->command(tag);
    EXPECT_EQ(commands, (std::vector<int32_t>{200, 99, 1}));
    nav->command(tvirtualnav::cmdhome);
    EXPECT_EQ(nav->currentfolder, "");
}

TEST_F(VirtualNav, CopyBase64PutsTheEncodedFileOnTheClipboard) {
    std::string content;
    // 7 is odd, so 300 steps run through all 256 byte values, zero and line ends included, and the
    // encoding cannot pass by handling text only.
    for (int i = 0; i < 300; ++i)
        content += static_cast<char>(i * 7);
    put("Users/Bob/c.txt", content);
    go("C:\\Users\\Bob\\");
    nav->setitemindex(rowof("c.txt"));
    nav->command(tvirtualnav::cmdbase64);
    std::string text;
    ASSERT_TRUE(plat::win::getclipboardtext(text));
    EXPECT_EQ(text, getio()->base64encode(content, 68));
    EXPECT_EQ(text.find("\r\n"), 68u);

    // A file that cannot be loaded shows its load error.
    std::vector<testing::messagerecord> shown;
    // The file goes without a refresh, so its row stays selected and the load itself has to fail.
    std::filesystem::remove(native + "/Users/Bob/c.txt");
    testing::answering({testing::acknowledge(shown)}, [&] {
        nav->copybase64(68);
        return 0;
    });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(shown[0].text.empty());

    // One whose text would pass the clipboard's cap is refused by its size, before loading.
    put("Users/Bob/c.txt", "");
    // Base64 makes 4 characters of 3 bytes, so 49 MB become over 65 MB before line breaks.
    // resize_file gives the size without writing content.
    std::filesystem::resize_file(native + "/Users/Bob/c.txt", 49u * 1024 * 1024);
    testing::answering({testing::acknowledge(shown)}, [&] {
        nav->copybase64(68);
        return 0;
    });
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "Capacity reached");
}

TEST_F(VirtualNav, CopyFilenamesWritesTheSelectedFilesFullPaths) {
    go("C:\\Users\\Bob\\");
    nav->setmultiselect(true);
    nav->selectall();
    nav->command(tvirtualnav::cmdcopynames);
    std::string text;
    ASSERT_TRUE(plat::win::getclipboardtext(text));
    EXPECT_EQ(text, "C:\\Users\\Bob\\a.mp3\r\nC:\\Users\\Bob\\b.wav\r\nC:\\Users\\Bob\\c.txt\r\n"
                    "C:\\Users\\Bob\\temp1.mp3\r\n");
}

TEST_F(VirtualNav, SendSelectionFollowsTheReplaceAnswers) {
    put("Out/a.mp3", "old a");
    put("Out/b.wav", "old b");
    go("C:\\Users\\Bob\\");
    nav->setmultiselect(true);
    nav->selectall();
    setfolderdialoganswer([](bool favourite, std::string& folder) {
        folder = "C:\\Out";
        // Returns the opposite of favourite, so the folder counts as chosen only when the dialog
        // is asked for without that flag.
        return !favourite;
    });
    struct row {
        int answer;
        std::string a, b;
        bool reported;
    } rows[] = {
        {tmisc::skipall, "old a", "old b", true},
        {tmisc::replaceall, "Users/Bob/a.mp3", "Users/Bob/b.wav", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.answer);
        // Both targets are put back and c.txt is removed, because the round before changed them;
        // c.txt then goes through without a question in both rounds.
        put("Out/a.mp3", "old a");
        put("Out/b.wav", "old b");
        std::filesystem::remove(native + "/Out/c.txt");
        getmisc()->reporttext.clear();
        std::string asked;
        // One question only: the answer holds for every later file.
        std::vector<testing::dialogstep> steps = {
            testing::look([&](tvirtualdlg& d) { asked = testing::messagetext(d); }), testing::press(r.answer)};
        // Skipped files end in a report that has to be closed as well; replacing all leaves
        // nothing to report and no second dialog.
        if (r.reported) steps.push_back(testing::press(7)); // the report page's close button
        testing::answering(steps, [&] {
            nav->sendselection();
            return 0;
        });
        EXPECT_NE(asked.find("C:\\Out\\a.mp3"), std::string::npos) << asked;
        EXPECT_EQ(get("Out/a.mp3"), r.a);
        EXPECT_EQ(get("Out/b.wav"), r.b);
        EXPECT_EQ(get("Out/c.txt"), "Users/Bob/c.txt");
        EXPECT_EQ(!getmisc()->reporttext.empty(), r.reported);
    }
    EXPECT_EQ(getmisc()->reporttitle, "Files Not Copied");
    EXPECT_EQ(nav->lastfolder, "C:\\Out\\");

    // A copy that fails adds its line to the report and the others go on.
    std::filesystem::remove(native + "/Out/c.txt");
    // A folder that is not empty takes the name of the target file, so the copy cannot replace it.
    std::filesystem::create_directories(native + "/Out/c.txt/inside");
    getmisc()->reporttext.clear();
    testing::answering({testing::press(tmisc::replaceall), testing::press(7)}, [&] {
        nav->sendselection();
        return 0;
    });
    EXPECT_NE(getmisc()->reporttext.find(" - C:\\Out\\c.txt\r\n"), std::string::npos);
    EXPECT_EQ(get("Out/temp1.mp3"), "Users/Bob/temp1.mp3");
}

TEST_F(VirtualNav, TheBusyWindowShowsEachTargetAndItsCancelStopsTheSending) {
    // Only a.mp3 exists at the target, so the question comes up at the first file, before the
    // others are copied.
    put("Out/a.mp3", "old a");
    go("C:\\Users\\Bob\\");
    nav->setmultiselect(true);
    nav->selectall();
    setfolderdialoganswer([](bool, std::string& folder) {
        folder = "C:\\Out";
        return true;
    });
    tdebug* debug = getdebug();
    std::string shown;
    bool windowup = false;
    getmisc()->reporttext.clear();
    testing::answering({testing::look([&](tvirtualdlg&) {
                           // Read while the question is open, as the busy window is gone once
                           // sendselection returns.
                           shown = debug->lastbusy;
                           windowup = debug->busywindow() != nullptr && debug->busywindow()->isvisible();
                           // Cancel in the busy window while the question shows ends both.
                           if (debug->busybutton() != nullptr) testing::clickon(debug->busybutton());
                       })},
                       [&] {
                           nav->sendselection();
                           return 0;
                       });
    EXPECT_TRUE(windowup);
    EXPECT_EQ(shown, "Sending: \r\nC:\\Out\\a.mp3");
    EXPECT_EQ(debug->busywindow(), nullptr); // closed at the end
    EXPECT_EQ(get("Out/a.mp3"), "old a");
    // The files after the cancelled one stay where they were.
    EXPECT_FALSE(std::filesystem::exists(native + "/Out/b.wav"));
    EXPECT_FALSE(std::filesystem::exists(native + "/Out/c.txt"));
    // A cancel is no failed copy: the report stays empty and no report page needs closing.
    EXPECT_EQ(getmisc()->reporttext, "");
}

} // namespace
} // namespace tolvex
