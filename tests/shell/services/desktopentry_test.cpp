/*
 * Exercises the writing of freedesktop entries, from the quoting of one Exec value up to shortcut
 * and uninstall files on disk. The pure functions are checked first, by turning an argument vector
 * into text and back. The file tests then work below a temporary root, where a path such as C:\opt
 * becomes root/opt, and read each written file back through the same parser. The external
 * desktop-file-validate gives a second opinion that does not depend on the program's own parser.
 */
#include "shell/services/desktopentry.h"

#include "core/services/shellservices.h"
#include "platform/sys/files.h"
#include "platform/sys/folders.h"
#include "platform/sys/paths.h"
#include "tests/support/commandoutput.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tolvex {
namespace {

using arguments = std::vector<std::string>;

TEST(DesktopEntryExec, ArgumentsAreQuotedEscapedAndReadBack) {
    // Two layers of escaping lie over each other. Inside quotes a backslash goes before a dollar
    // sign, backquote, double quote or backslash, and the file format then doubles every
    // backslash. So "$" ends up behind two backslashes, and a single backslash becomes four. A
    // percent sign is doubled but needs no quotes, and an empty argument must be written as a pair
    // of quotes or it would vanish.
    const struct {
        arguments vector;
        std::string value; // as the file holds it
    } cases[] = {
        {{"/usr/bin/tolvex"}, "/usr/bin/tolvex"},
        {{"/opt/My Apps/tolvex", "/remove"}, "\"/opt/My Apps/tolvex\" /remove"},
        {{"/a/$HOME/x"}, "\"/a/\\\\$HOME/x\""},
        {{"/a/`id`"}, "\"/a/\\\\`id\\\\`\""},
        {{"/a/say \"hi\""}, "\"/a/say \\\\\"hi\\\\\"\""},
        {{"C:\\x"}, "\"C:\\\\\\\\x\""},
        {{"/a/50%"}, "/a/50%%"},
        {{"/a/it's"}, "\"/a/it's\""},
        {{"~/x", "a;b", "(c)"}, "\"~/x\" \"a;b\" \"(c)\""},
        {{"/a/Zürich/Ünïcode"}, "/a/Zürich/Ünïcode"},
        {{"/a", ""}, "/a \"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(execvalue(c.vector), c.value);
        arguments back;
        ASSERT_TRUE(parseexec(c.value, back));
        EXPECT_EQ(back, c.vector);
    }
}

TEST(DesktopEntryExec, MalformedValuesAreRefused) {
    // In order: a quote that is not closed, a field code, a lone percent sign, a bare dollar sign,
    // a quote opening in mid-word, an escape of a character that takes none, and a backslash with
    // nothing after it.
    for (const char* value : {"\"/a b", "/a %f", "/a%", "/a$b", "x\"y\"", "\"\\\\q\"", "/a\\"}) {
        SCOPED_TRACE(value);
        arguments back;
        EXPECT_FALSE(parseexec(value, back));
    }
}

TEST(DesktopEntryText, KeysComeInTheirOrderWithEscapes) {
    tdesktopentry entry;
    // A leading space is written as "\s", since a reader would otherwise skip it after the equals
    // sign, and the tab becomes "\t". The extra keys follow the fixed ones in the order given,
    // with the same escapes.
    entry.name = " Clock\tface";
    entry.exec = {"/opt/a b/tolvex"};
    entry.path = "/opt/a b/";
    entry.extra = {{"X-One", "1"}, {"X-Two", "a\\b"}};
    EXPECT_EQ(desktopentrytext(entry), "[Desktop Entry]\nType=Application\nName=\\sClock\\tface\n"
                                       "Exec=\"/opt/a b/tolvex\"\nPath=/opt/a b/\nTerminal=false\n"
                                       "X-One=1\nX-Two=a\\\\b\n");
}

class DesktopEntries : public frameworkroottest {
protected:
    // Every Exec line of the file's text, read back into its argument vector.
    arguments execof(const std::string& filename) {
        std::string text = readfile(filename);
        // The newline in the search ties the match to the start of a line, and the 6 used below is
        // the length of "\nExec=". The bracketed words returned on failure cannot equal an
        // expected vector, so the comparison fails with a readable reason.
        const size_t at = text.find("\nExec=");
        if (at == std::string::npos) return {"<no Exec>"};
        const size_t end = text.find('\n', at + 1);
        arguments back;
        if (!parseexec(text.substr(at + 6, end - at - 6), back)) return {"<malformed>"};
        return back;
    }
    std::string readfile(const std::string& filename) {
        plat::sys::file f;
        std::string text;
        // A file that cannot be opened reads as empty text, so callers that need the file check
        // separately that it exists.
        if (!f.open(filename, plat::sys::openmode::read)) return "";
        text.resize(size_t(f.size()));
        if (!text.empty()) f.read(text.data(), int(text.size()));
        return text;
    }
    // desktop-file-validate's complaints, empty when it accepts the file.
    std::string validate(const std::string& filename) {
        // The name is wrapped in single quotes for the shell, opened here and closed in the
        // command. A quote within it closes the string, adds an escaped quote and opens it again,
        // which the folder "it's" needs.
        std::string native = plat::sys::nativepath(filename), quoted = "'";
        for (char c : native)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        // Error output is merged in and the exit status appended, so a warning with status 0 still
        // counts as a complaint.
        const std::string out = commandoutput("desktop-file-validate " + quoted + "' 2>&1; echo status=$?");
        return out == "status=0\n" ? "" : out;
    }
    int mode(const std::string& filename) {
        struct stat st {};
        // A missing file gives -1, which has all bits set, so even the check that no execute bit
        // is set fails for it.
        if (::stat(plat::sys::nativepath(filename).c_str(), &st) != 0) return -1;
        return int(st.st_mode & 0777);
    }
    std::string desktop() { return plat::sys::getspecialfolder(plat::sys::specialfolder::desktop); }
    tmisc misc;
};

// Each folder holds something that has to be quoted, escaped or doubled, or that must pass through
// unchanged, and one is plain for comparison. The shortcut and uninstall tests both run over the
// list.
const char* const programfolders[] = {
    "C:\\opt\\tolvex\\", "C:\\opt\\My Apps\\", "C:\\opt\\say \"hi\"\\",
    "C:\\opt\\$HOME\\",  "C:\\opt\\`id`\\",    "C:\\opt\\50% off\\",
    "C:\\opt\\it's\\",   "C:\\opt\\Zürich\\",  "C:\\home\\.local\\share\\Orvel Vavuzeruvuz\\Tolvex\\",
};

TEST_F(DesktopEntries, ShortcutsRunTheExactTargetAndPassTheValidator) {
    ASSERT_TRUE(plat::sys::createfolder(desktop()));
    for (const char* folder : programfolders) {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(plat::sys::createfolder(folder));
        // The argument has a space, a backslash and a percent sign, and "%1" must come back as
        // plain text and not as a field code.
        const std::string target = std::string(folder) + "tolvex", argument = "C:\\a b\\%1";
        const std::string link = desktop() + "tolvex - Orvel Vavuzeruvuz";
        // The caller asks for a ".lnk" file, and a ".desktop" file is written in its place. Every
        // pass uses the same link name, so later passes also show that an existing entry is
        // replaced.
        misc.makeshortcut(link + ".lnk", target, "", argument);
        const std::string written = link + ".desktop";
        ASSERT_TRUE(plat::sys::fileexists(written));
        EXPECT_EQ(validate(written), "");
        EXPECT_EQ(execof(written), (arguments{plat::sys::nativepath(target), argument}));
        const std::string text = readfile(written);
        EXPECT_NE(text.find("\nName=tolvex - Orvel Vavuzeruvuz\n"), std::string::npos) << text;
        // An entry on the desktop is made executable for everyone, unlike the one in the menu
        // folder of the next test.
        EXPECT_EQ(mode(written), 0755);
        EXPECT_FALSE(plat::sys::fileexists(link + ".lnk"));
    }
}

TEST_F(DesktopEntries, ShortcutsKeepTheFolderAndOnlyPictureIcons) {
    ASSERT_TRUE(plat::sys::createfolder("C:\\menu\\"));
    ASSERT_TRUE(plat::sys::createfolder("C:\\opt\\a b\\"));
    put("opt/a b/clock.png", "png");
    put("opt/a b/clock.exe", "exe");
    misc.makeshortcut("C:\\menu\\with.desktop", "C:\\opt\\a b\\tolvex", "C:\\opt\\a b\\clock.png", "");
    misc.makeshortcut("C:\\menu\\without.desktop", "C:\\opt\\a b\\tolvex", "C:\\opt\\a b\\clock.exe", "");
    const std::string with = readfile("C:\\menu\\with.desktop"), without = readfile("C:\\menu\\without.desktop");
    // The working folder is taken from the target and keeps its closing slash. The icon is written
    // for the picture file and left out altogether for the program file, although both exist.
    EXPECT_NE(with.find("\nPath=" + root + "/opt/a b/\n"), std::string::npos) << with;
    EXPECT_NE(with.find("\nIcon=" + root + "/opt/a b/clock.png\n"), std::string::npos) << with;
    EXPECT_EQ(without.find("Icon="), std::string::npos) << without;
    EXPECT_EQ(execof("C:\\menu\\without.desktop"), arguments{root + "/opt/a b/tolvex"});
    // Outside the desktop an entry is not made runnable.
    EXPECT_EQ(mode("C:\\menu\\with.desktop") & 0111, 0);
    EXPECT_EQ(validate("C:\\menu\\with.desktop"), "");
}

TEST_F(DesktopEntries, NoShortcutForAMissingFolderOrAnUnwritablePath) {
    ASSERT_TRUE(plat::sys::createfolder("C:\\menu\\"));
    misc.makeshortcut("C:\\nowhere\\x.desktop", "C:\\opt\\tolvex", "", "");
    EXPECT_FALSE(plat::sys::folderexists("C:\\nowhere\\"));
    // A control character stops the entry wherever it stands: in the target, in the argument or in
    // the entry's own file name.
    misc.makeshortcut("C:\\menu\\x.desktop", "C:\\opt\\line\nbreak", "", "");
    misc.makeshortcut("C:\\menu\\y.desktop", "C:\\opt\\tolvex", "", "a\x01z");
    misc.makeshortcut("C:\\menu\\z\x1f.desktop", "C:\\opt\\tolvex", "", "");
    EXPECT_FALSE(plat::sys::fileexists("C:\\menu\\x.desktop"));
    EXPECT_FALSE(plat::sys::fileexists("C:\\menu\\y.desktop"));
    EXPECT_FALSE(plat::sys::fileexists("C:\\menu\\z\x1f.desktop"));
    // Desktop entries are UTF-8 text: a name in another encoding cannot be held.
    misc.makeshortcut("C:\\menu\\Z\xfcrich.desktop", "C:\\opt\\tolvex", "", "");
    EXPECT_FALSE(plat::sys::fileexists("C:\\menu\\Z\xfcrich.desktop"));
}

TEST_F(DesktopEntries, UninstallEntriesAreNamedByTheirKey) {
    // The key is the program's folder without its closing separator, with each colon, backslash
    // and slash turned into a dot. "D:\Apps\x" gives "D..Apps.x", where the double dot stands for
    // the colon and the backslash, and spaces stay.
    const struct {
        const char* program;
        const char* key;
    } cases[] = {
        {"D:\\Apps\\x\\tolvex", "zr.D..Apps.x"},
        {"C:\\Apps\\Tolvex\\tolvex", "zr.C..Apps.Tolvex"},
        {"C:\\tolvex", "zr.C."},
        {"C:\\a b/c\\tolvex", "zr.C..a b.c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(tmisc::uninstallkeyname(c.program), c.key);
        EXPECT_EQ(plat::sys::lastelement(tmisc::uninstallentryfile(c.program)), std::string(c.key) + ".desktop");
    }
}

TEST_F(DesktopEntries, UninstallEntryHoldsTheValuesAndModeZeroRemovesIt) {
    for (const char* folder : programfolders) {
        SCOPED_TRACE(folder);
        const std::string program = std::string(folder) + "tolvex";
        const std::string native = plat::sys::nativepath(program);
        // Mode 1 writes the entry. The command is stored twice, as Exec and as the uninstall
        // string, with the same quoting, while the icon path has the plain value escapes alone.
        misc.uninstallentry("Tolvex", "2.5", program, "/remove", 1);
        const std::string file = tmisc::uninstallentryfile(program);
        ASSERT_TRUE(plat::sys::fileexists(file));
        EXPECT_EQ(validate(file), "");
        EXPECT_EQ(execof(file), (arguments{native, "/remove"}));
        const std::string text = readfile(file);
        const std::string exec = execvalue({native, "/remove"});
        EXPECT_NE(text.find("\nName=Remove Tolvex\nExec=" + exec + "\n"), std::string::npos) << text;
        const std::string values = "X-Orvel-DisplayName=Tolvex\nX-Orvel-DisplayIcon=" + escapevalue(native) +
                                   "\nX-Orvel-DisplayVersion=2.5\n"
                                   "X-Orvel-Publisher=Orvel Vavuzeruvuz\nX-Orvel-UninstallString=" +
                                   exec + "\n";
        EXPECT_NE(text.find(values), std::string::npos) << text;
        // The entry is found by the program's path alone, so mode 0 removes it although the name,
        // version and parameters differ from those it was written with.
        misc.uninstallentry("other", "", program, "", 0);
        EXPECT_FALSE(plat::sys::fileexists(file));
    }
}

TEST_F(DesktopEntries, UninstallEntryWithoutNameOrVersion) {
    // An empty name is shown as a dash, an empty version leaves its key out, and empty parameters
    // add no argument to the command.
    misc.uninstallentry("", "", "C:\\opt\\tolvex", "", 1);
    const std::string file = tmisc::uninstallentryfile("C:\\opt\\tolvex");
    const std::string text = readfile(file);
    EXPECT_NE(text.find("\nName=Remove -\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("DisplayVersion"), std::string::npos) << text;
    EXPECT_EQ(execof(file), arguments{root + "/opt/tolvex"});
    misc.uninstallentry("x", "", "C:\\opt\\tolvex", "", 2); // other modes do nothing
    EXPECT_TRUE(plat::sys::fileexists(file));
    // A line break in the program's path cannot be held in the entry, so no file is left under the
    // name derived from it.
    misc.uninstallentry("x", "", "C:\\opt\\new\nline\\tolvex", "/remove", 1);
    EXPECT_FALSE(plat::sys::fileexists(tmisc::uninstallentryfile("C:\\opt\\new\nline\\tolvex")));
}

} // namespace
} // namespace tolvex
