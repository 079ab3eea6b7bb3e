/*
 * The launcher menu is opened on a fixture form, with its outside actions replaced by recorders
 * that write to a log. The page tests compare the markup it builds for a given program file and
 * set of flags. The command tests send the names its links carry and check the log for what was
 * asked, started and closed, and in what order. Where a command writes files, these are looked up
 * under the test's root.
 */
#include "shell/wizards/menudlg.h"

#include "core/startup/programvalues.h"
#include "tests/shell/wizards/wizardfixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tolvex {
namespace {

namespace fs = std::filesystem;

const std::string crlf = "\r\n";

// One menu entry as the page writes it: the heading holds the link, picture and caption, and the
// description follows on a line of its own.
std::string entry(const std::string& command, const std::string& icon, const std::string& caption,
                  const std::string& description) {
    return "<h2><a href=\"http://*/uc.cmd?" + command + "\"><img src=http://*/" + icon + " border=0>" + caption +
           "</a> </h2> <br>" + crlf + description + "<br>" + crlf + "<br>" + crlf;
}

class LauncherMenu : public testing::wizardtest {
protected:
    // The globals are set before the menu is created, the program file and help flag after it, and
    // refresh() then rebuilds the page from them. Returns null when creation fails, so callers
    // assert first.
    tmenudlg* open(const std::string& programfile, bool installed, bool help) {
        isinstalled = installed;
        productname = "Tolvex";
        tmenudlg* menu = tmenudlg::create(form.get(), "");
        if (menu == nullptr) return nullptr;
        record(menu->actions);
        // Replaces the start of another instance by a log line, with the argument added only when
        // there is one.
        menu->runinstance = [this](const std::string& sw, const std::string& argument) {
            log.push_back("instance " + sw + (argument.empty() ? "" : " " + argument));
        };
        menu->programfile = programfile;
        menu->hashelp = help ? 1 : 0;
        menu->refresh();
        return menu;
    }
    void command(tmenudlg* menu, const std::string& name) {
        // The menu's command takes a string variable, so the constant name is copied into one.
        std::string text = name;
        menu->command(menu->viewer, text);
    }
};

TEST_F(LauncherMenu, InstalledAndWithoutHelpItOffersNeitherPortableNorHelp) {
    tmenudlg* menu = open("C:\\opt\\tolvex", true, false);
    ASSERT_NE(menu, nullptr);
    // The whole page is compared, so an added portable or help entry would fail as surely as a
    // changed word.
    const std::string golden =
        "<html>" + crlf +
        "<body wordwrap=true background=background.gif bgcolor=background text=font link=link alink=alink>" + crlf +
        "<h2>Tolvex v3.00.24100</h2><hr> <br>" + crlf +
        entry("startmenu", "startmenu32.tep", "Start Menu", "Place Tolvex on your Start Menu (Start Button) and run") +
        entry("setup", "setup32.tep", "Setup", "Install Tolvex onto your computer") +
        entry("sample", "sample32.tep", "Sample",
              "Try out Tolvex without modifying your computer. Some features may be reduced or unavailable, and some "
              "temporary files may be accessed / created.") +
        entry("programs", "fav32.tep", "Program Guide",
              "Test drive the built-in programs incorporated within Tolvex without modifying your computer") +
        entry("web", "world32.tep", "Website", "Visit the Orvel Vavuzeruvuz' website, home of Tolvex") +
        entry("close", "shutdown32.tep", "Close", "Exit without doing anything") + crlf + crlf + crlf + "</body>" +
        crlf + "</html>" + crlf;
    EXPECT_EQ(menu->markup(), golden);
}

TEST_F(LauncherMenu, ThePortableFolderIsALinkEscapedForItsPage) {
    // The folder name holds quotes, angle brackets and an ampersand, which must be escaped in the
    // link and in the text, and $name$, which must pass through unchanged.
    tmenudlg* menu = open("C:\\opt\\a \"b\" <c> & $name$\\tolvex", false, true);
    ASSERT_NE(menu, nullptr);
    const std::string page = menu->markup();
    const std::string folder = "C:\\opt\\a &quot;b&quot; &lt;c&gt; &amp; $name$\\";
    EXPECT_NE(page.find("Initialise Tolvex as portable in folder \"<a href=\"http://*/uc.run?" + folder + "\">" +
                        folder + "</a>\" and run<br>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("uc.cmd?help"), std::string::npos);
}

TEST_F(LauncherMenu, CommandsStartInstancesAndCloseAsTheyShould) {
    tmenudlg* menu = open("C:\\opt\\tolvex", false, true);
    ASSERT_NE(menu, nullptr);
    // The upper-case name shows that case does not matter. Of these only setup and close end the
    // menu, hence the two closes at the end of the log.
    for (const char* name : {"help", "sample", "programs", "web", "SETUP", "close"})
        command(menu, name);
    EXPECT_EQ(log, (std::vector<std::string>{"instance /help", "instance /restricted", "instance /pguide",
                                             "instance /view https://www.orvelvavuzeruvuz.example/", "instance /setup",
                                             "close", "close"}));
}

TEST_F(LauncherMenu, PortableWritesItsMarkerAndStartsTheSameFileAgain) {
    put("opt/tolvex", "program");
    tmenudlg* menu = open("C:\\opt\\tolvex", false, false);
    ASSERT_NE(menu, nullptr);
    command(menu, "portable");
    // The marker takes its name from the program file, so tolvex gives tolvex.portable, and it
    // lies in a settings folder below the program's own.
    EXPECT_EQ(get("opt/Orvel Vavuzeruvuz/System/Critical/Settings/tolvex.portable"), "portable: 1");
    EXPECT_EQ(log, (std::vector<std::string>{"ask Proceed with action?", "start C:\\opt\\tolvex /nomenu", "close"}));
}

TEST_F(LauncherMenu, PortableOnAFolderThatCannotBeWrittenSaysSoAndStays) {
    // Root is not bound by the permission bits, so the write would succeed.
    if (getuid() == 0) GTEST_SKIP() << "root writes any folder";
    put("ro/tolvex", "program");
    fs::permissions(n("ro"), fs::perms::owner_read | fs::perms::owner_exec);
    tmenudlg* menu = open("C:\\ro\\tolvex", false, false);
    ASSERT_NE(menu, nullptr);
    command(menu, "portable");
    // Made writable again before the checks, so the folder can be cleaned up whatever they find.
    fs::permissions(n("ro"), fs::perms::owner_all);
    // No close follows the failure, so the menu stays open.
    EXPECT_EQ(log, (std::vector<std::string>{"ask Proceed with action?", "failure Task failed"}));
}

TEST_F(LauncherMenu, StartMenuCopiesTheProgramWithAnEntryOrStartsTheCopyItRunsAs) {
    put("opt/tolvex", "program");
    const std::string accessories = "home/.local/share/Orvel Vavuzeruvuz/Accessories/";
    // A marker left beside an earlier copy; the command has to delete it, as is checked below.
    put(accessories + "Orvel Vavuzeruvuz/System/Critical/Settings/Tolvex.exe.portable", "portable: 1");
    tmenudlg* menu = open("C:\\opt\\tolvex", false, false);
    ASSERT_NE(menu, nullptr);
    command(menu, "startmenu");
    const std::string copy = "C:\\home\\.local\\share\\Orvel Vavuzeruvuz\\Accessories\\Tolvex.exe";
    EXPECT_EQ(log, (std::vector<std::string>{"ask Proceed with action?", "start " + copy + " /nomenu", "close"}));
    EXPECT_EQ(get(accessories + "Tolvex.exe"), "program");
    EXPECT_EQ(mode(accessories + "Tolvex.exe"), 0755);
    EXPECT_FALSE(fs::exists(n(accessories + "Orvel Vavuzeruvuz/System/Critical/Settings/Tolvex.exe.portable")));
    const std::string menuentry = "home/.local/share/applications/Tolvex - Orvel Vavuzeruvuz.desktop";
    EXPECT_EQ(validate(menuentry), "");
    EXPECT_EQ(execof(menuentry), std::vector<std::string>{n(accessories + "Tolvex.exe")});
    // The record holds the path of the menu entry in drive-letter form, not its native path.
    EXPECT_EQ(get("home/.local/share/Orvel Vavuzeruvuz/System/Critical/Installed/Tolvex.startmenu"),
              "C:\\home\\.local\\share\\applications\\Tolvex - Orvel Vavuzeruvuz.desktop");

    // Run from there, it copies nothing and starts itself.
    log.clear();
    // Changed contents make a copy of the program onto itself visible.
    put(accessories + "Tolvex.exe", "the copy");
    menu->programfile = copy;
    command(menu, "startmenu");
    EXPECT_EQ(get(accessories + "Tolvex.exe"), "the copy");
    EXPECT_EQ(log, (std::vector<std::string>{"ask Proceed with action?", "start " + copy + " /nomenu", "close"}));
}

} // namespace
} // namespace tolvex
