// Setup and removal on a private root: what setup adds to the tree, exactly, and what removal
// takes away again, with and without the user's settings.
#include "shell/wizards/removedlg.h"
#include "shell/wizards/setupdlg.h"

#include "core/io/tio.h"
#include "core/startup/programvalues.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imageload.h"
#include "shell/wizards/installrecords.h"
#include "tests/shell/wizards/wizardfixture.h"
#include "toolkit/controls/virtualbutton.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tolvex {
namespace {

namespace fs = std::filesystem;

const std::string share = "home/.local/share/";
const std::string installed = share + "Orvel Vavuzeruvuz/Tolvex/";
const std::string records = installed + "Orvel Vavuzeruvuz/System/Critical/Installed/";
const std::string program = "MZ fixture program\0\x01\xff";
const std::string entry = "Tolvex - Orvel Vavuzeruvuz.desktop";
// The name spells the installation folder with its colon and backslashes turned into dots, while
// the dot in .local stays: C:\home\.local becomes C..home..local.
const std::string removalentry = "zr.C..home..local.share.Orvel Vavuzeruvuz.Tolvex.desktop";

// Setup and removal are driven through their buttons with outside actions recorded in a log, and
// the root is listed before and after. What matters is the difference between the listings, so
// everything that belongs to the account must exist before the first one is taken.
class SetupAndRemoval : public testing::wizardtest {
protected:
    void SetUp() override {
        wizardtest::SetUp();
        // The account as a first plain run left it: the menu and desktop folders and the
        // launcher marker in the maker folder.
        fs::create_directories(n(share + "applications"));
        fs::create_directories(n("home/Desktop"));
        put(share + "Orvel Vavuzeruvuz/System/Critical/Settings/tolvex.menu", "3.00.24100");
        productname = "Tolvex";
    }
    std::string exe() const { return "C:\\home\\.local\\share\\Orvel Vavuzeruvuz\\Tolvex\\Tolvex.exe"; }

    // Setup from its first step through its buttons; the step it ended on.
    int setupthroughbuttons(int64_t freebytes = int64_t(1) << 52) {
        // The default of 2 to the power 52 bytes is ample space. It is shifted as int64_t because
        // an int has too few bits.
        tsetupdlg* setup = tsetupdlg::create(form.get(), "");
        if (setup == nullptr) return -1;
        record(setup->actions);
        // A short text stands in for the program, so the installed file can be compared byte for
        // byte.
        setup->programbytes = program;
        setup->freespace = [freebytes](const std::string&) { return freebytes; };
        setup->prepare();
        setup->showstep(0);
        // Four clicks lead from step 0 to step 4. The last of them leaves step 3 and does the
        // installing; if that fails the dialog stays on 3.
        for (int i = 0; i < 4; ++i)
            setup->buttonclick(setup->nextbutton);
        const int reached = setup->step;
        // On step 4 the same button is Finish, which starts the program and closes, so it is
        // pressed only after a success.
        if (reached == 4) setup->buttonclick(setup->nextbutton);
        // Copied out of the dialog, so a test can look at them after this call.
        lastlinkleft = setup->linkleft;
        lastpage4 = setup->pagesources.get("page4");
        return reached;
    }
    // The program as the installed copy runs it.
    void runinstalled() {
        isinstalled = true;
        isportable = false;
        // The installed copy keeps its data in its own folder, and removal works from this root,
        // written with its trailing backslash.
        dataroot = "C:\\home\\.local\\share\\Orvel Vavuzeruvuz\\Tolvex\\";
        exename = exe();
        programname = "Tolvex";
    }
    // Removal from its first step through its buttons, the option set as given; the step it
    // ended on.
    int removethroughbuttons(bool content, tremovedlg** out = nullptr) {
        tremovedlg* removal = tremovedlg::create(form.get(), "");
        if (removal == nullptr) return -1;
        record(removal->actions);
        // The first click leads to step 1, where the option is read, so it is set between the
        // clicks. The second click does the removal: 2 means done, 1 that it was refused or
        // failed.
        removal->buttonclick(removal->nextbutton);
        removal->values.set("wipefolder2", content ? "1" : "");
        removal->buttonclick(removal->nextbutton);
        // Set only when a dialog was created; otherwise the caller's pointer keeps its value.
        if (out != nullptr) *out = removal;
        return removal->step;
    }
    bool lastlinkleft = false;
    std::string lastpage4;
};

TEST_F(SetupAndRemoval, SetupAddsExactlyItsFilesAndRemovalTakesThemAwayKeepingSettingsUnlessAsked) {
    // Taken first, and the state that a removal with content has to bring back exactly.
    const auto snapshot = tree();
    ASSERT_EQ(setupthroughbuttons(), 4);
    // Each line is a path and its kind: f for a file, l for a link and d for a folder.
    const std::vector<std::string> files{installed + "Tolvex.exe f",
                                         records + "installed.ini f",
                                         records + "installed.lst f",
                                         records + "Tolvex.startmenu f",
                                         records + "Tolvex.desktop f",
                                         records + "installed.manifest f",
                                         share + "applications/" + entry + " f",
                                         "home/Desktop/" + entry + " f",
                                         share + "applications/" + removalentry + " f",
                                         "home/.local/bin/tolvex l"};
    std::vector<std::string> expected = files;
    // The folders setup has to create, listed without their trailing slash, as the tree names
    // them. home/.local/bin is among them because the account began without it.
    for (const std::string& folder :
         {installed, installed + "Orvel Vavuzeruvuz/", installed + "Orvel Vavuzeruvuz/System/",
          installed + "Orvel Vavuzeruvuz/System/Critical/", records, std::string("home/.local/bin/")})
        expected.push_back(folder.substr(0, folder.size() - 1) + " d");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(gained(snapshot, tree()), expected);

    EXPECT_EQ(get(installed + "Tolvex.exe"), program);
    EXPECT_EQ(mode(installed + "Tolvex.exe"), 0755);
    EXPECT_EQ(mode("home/Desktop/" + entry), 0755);
    const std::string ini = get(records + "installed.ini");
    // The first 67 characters: lines of 14, 21, 14 and 12 with their line ends, then 6 for the
    // last value.
    EXPECT_EQ(ini.substr(0, 67), "name: Tolvex\r\nversion: 3.00.24100\r\nstartmenu: 1\r\ndesktop: 1\r\nrun: 1");
    EXPECT_NE(ini.find("\r\ninstallfolder: C:\\home\\.local\\share\\Orvel Vavuzeruvuz\\Tolvex\\\r\n"),
              std::string::npos);
    EXPECT_EQ(ini.substr(ini.size() - 20), "runexe: Tolvex.exe\r\n");
    EXPECT_EQ(get(records + "installed.lst"), exe() + "\r\n");
    EXPECT_EQ(get(records + "Tolvex.desktop"), "C:\\home\\Desktop\\" + entry);
    // The command is a symbolic link to the installed program, not a second copy.
    EXPECT_EQ(fs::read_symlink(n("home/.local/bin/tolvex")), n(installed + "Tolvex.exe"));
    for (const std::string& e : {share + "applications/" + entry, "home/Desktop/" + entry}) {
        SCOPED_TRACE(e);
        EXPECT_EQ(validate(e), "");
        EXPECT_EQ(execof(e), std::vector<std::string>{n(installed + "Tolvex.exe")});
    }
    // The removal entry runs the same program with /remove, so no separate removal program is
    // installed.
    EXPECT_EQ(validate(share + "applications/" + removalentry), "");
    EXPECT_EQ(execof(share + "applications/" + removalentry),
              (std::vector<std::string>{n(installed + "Tolvex.exe"), "/remove"}));
    // Finish ran the installed copy by its path, then closed.
    EXPECT_EQ(log, (std::vector<std::string>{"start " + exe(), "close"}));

    // The installed copy's own settings and a file of the user's, beside the records.
    runinstalled();
    put(installed + "Orvel Vavuzeruvuz/System/Critical/Settings/Tolvex.SCHEME", "settings");
    put(installed + "Orvel Vavuzeruvuz/Files/notes.txt", "mine");
    // What may stay after a removal that keeps settings: all that was there before, the two files
    // just written, the installation folder and the folders below it, except those of the records.
    auto kept = snapshot;
    for (const auto& [path, what] : tree())
        if (path.find("Settings/Tolvex.SCHEME") != std::string::npos || path.find("notes.txt") != std::string::npos ||
            path == installed.substr(0, installed.size() - 1) ||
            (path.rfind(installed, 0) == 0 && what[0] == 'd' && path.find("Installed") == std::string::npos))
            kept[path] = what;
    log.clear();
    ASSERT_EQ(removethroughbuttons(false), 2);
    EXPECT_EQ(log, std::vector<std::string>{});
    // An empty list means nothing is left beyond what was to be kept.
    EXPECT_EQ(gained(kept, tree()), std::vector<std::string>{});

    // Installed again over the kept settings, then removed with them.
    isinstalled = false;
    dataroot.clear();
    ASSERT_EQ(setupthroughbuttons(), 4);
    runinstalled();
    ASSERT_EQ(removethroughbuttons(true), 2);
    // With content removed too, even the kept settings, the user's file and home/.local/bin are
    // gone.
    EXPECT_EQ(gained(snapshot, tree()), std::vector<std::string>{});
}

TEST_F(SetupAndRemoval, TooLittleSpaceWritesNothingAndStaysOnTheOptions) {
    const auto snapshot = tree();
    // Zero free bytes stop the fourth click, so the dialog is still on step 3. Finish is then not
    // pressed, and the notice is all the log holds.
    EXPECT_EQ(setupthroughbuttons(0), 3);
    EXPECT_EQ(log, std::vector<std::string>{"notice Installation Failed - Out of disk space"});
    EXPECT_EQ(gained(snapshot, tree()), std::vector<std::string>{});
}

TEST_F(SetupAndRemoval, ACommandNameOfTheUsersOwnIsLeftAndSaidSo) {
    // The file stands where setup would put its link, and its text differs from anything setup
    // writes, so an overwrite would show.
    put("home/.local/bin/tolvex", "#!/bin/sh\n");
    ASSERT_EQ(setupthroughbuttons(), 4);
    EXPECT_TRUE(lastlinkleft);
    EXPECT_EQ(get("home/.local/bin/tolvex"), "#!/bin/sh\n");
    EXPECT_NE(lastpage4.find("~/.local/bin/tolvex is a file of your own"), std::string::npos) << lastpage4;
    runinstalled();
    // Removal with content is the harsher case, and it has to leave the file as well, as setup
    // never made it.
    ASSERT_EQ(removethroughbuttons(true), 2);
    EXPECT_EQ(get("home/.local/bin/tolvex"), "#!/bin/sh\n");
}

TEST_F(SetupAndRemoval, ManifestLinesOutsideTheInstallationAreRefusedAndReported) {
    ASSERT_EQ(setupthroughbuttons(), 4);
    put("home/.profile", "profile");
    put(share + "Orvel Vavuzeruvuz/canary.txt", "canary");
    put(installed + "outside", "");
    fs::remove(n(installed + "outside"));
    // A link inside the installation that leads to the home folder: a path through it looks as if
    // it lay inside but names a file outside.
    fs::create_symlink(n("home"), n(installed + "Orvel Vavuzeruvuz/home-link"));
    const std::string manifest = get(records + "installed.manifest");
    // Three ways out of the installation are added: a plain outside path, one that climbs out with
    // .. and one through the link. The true lines stay in front of them.
    put(records + "installed.manifest",
        manifest + "C:\\home\\.profile\r\n" + "C:\\home\\.local\\share\\Orvel Vavuzeruvuz\\Tolvex\\..\\canary.txt\r\n" +
            "C:\\home\\.local\\share\\Orvel Vavuzeruvuz\\Tolvex\\Orvel Vavuzeruvuz\\home-link\\.profile\r\n");
    runinstalled();
    log.clear();
    tremovedlg* removal = nullptr;
    // One refused line is enough to keep the dialog on step 1, though the other lines are still
    // carried out.
    EXPECT_EQ(removethroughbuttons(false, &removal), 1);
    ASSERT_NE(removal, nullptr);
    EXPECT_EQ(removal->refused.size(), 3u);
    // Three lines are refused but reported in a single notice.
    ASSERT_EQ(log.size(), 1u);
    // The first 52 characters end inside the quoted path, right after its drive, so the check does
    // not depend on which path is named.
    EXPECT_EQ(log[0].substr(0, 52), "notice Uninstallation Failed - refused to delete \"C:");
    EXPECT_EQ(get("home/.profile"), "profile");
    EXPECT_EQ(get(share + "Orvel Vavuzeruvuz/canary.txt"), "canary");
    // What the manifest rightly named is gone all the same.
    EXPECT_FALSE(fs::exists(n(installed + "Tolvex.exe")));
    EXPECT_FALSE(fs::exists(n(share + "applications/" + entry)));
}

TEST_F(SetupAndRemoval, AProgramBelowTheScratchFolderIsProtected) {
    put("123orvel/Tolvex/Tolvex.exe", "x");
    put("123orvel/Tolvex/Orvel Vavuzeruvuz/System/Critical/Installed/installed.ini", "name: Tolvex\r\n");
    put("123orvel/Tolvex/Orvel Vavuzeruvuz/System/Critical/Installed/installed.manifest",
        "C:\\123orvel\\Tolvex\\Tolvex.exe\r\n");
    const auto snapshot = tree();
    isinstalled = true;
    // Written in another case than the folder on disk, so the protection must compare without
    // regard to case.
    dataroot = "C:\\123ORVEL\\Tolvex\\";
    exename = "C:\\123orvel\\Tolvex\\Tolvex.exe";
    // The manifest names a file that exists, yet nothing is deleted: the folder is judged before
    // any line is carried out.
    EXPECT_EQ(removethroughbuttons(true), 1);
    EXPECT_EQ(log, std::vector<std::string>{"box Protected Folder"});
    EXPECT_EQ(gained(snapshot, tree()), std::vector<std::string>{});
}

// A plain run keeps its files in the maker folder, where installations lie too.
TEST_F(SetupAndRemoval, APlainRunRemovesItsMakerFolderButNotAnInstallationInItNorWhatALinkNames) {
    const std::string maker = share + "Orvel Vavuzeruvuz/";
    put(maker + "Accessories/Tolvex.exe", "copy");
    put(maker + "Files/mine.txt", "mine");
    // The record tells removal where the menu entry lies, which is outside the maker folder.
    put(maker + "System/Critical/Installed/Tolvex.startmenu", "C:\\home\\.local\\share\\applications\\" + entry);
    put(share + "applications/" + entry, "[Desktop Entry]\n");
    put(maker + "Tolvex/Tolvex.exe", "installed");
    // An installation with its own installed.ini inside the maker folder; it has to survive
    // although all around it is wiped.
    put(maker + "Tolvex/Orvel Vavuzeruvuz/System/Critical/Installed/installed.ini", "name: Tolvex\r\n");
    put("canary/keep.txt", "canary");
    // Wiping must delete this link without following it, or keep.txt would go with it.
    fs::create_directory_symlink(n("canary"), n(maker + "Files/outside"));
    isinstalled = isportable = false;
    dataroot.clear();
    exename = "C:\\opt\\tolvex";
    programname = "tolvex";
    ASSERT_EQ(removethroughbuttons(true), 2);
    EXPECT_EQ(log, std::vector<std::string>{});
    std::vector<std::string> left;
    // Collects what is left below the maker folder and in canary, and any menu entry. The maker
    // folder's own path has no trailing slash, so it does not match and is not listed.
    for (const auto& [path, what] : tree())
        if (path.rfind(maker, 0) == 0 || path.rfind("canary", 0) == 0 || path.find(entry) != std::string::npos)
            left.push_back(path);
    EXPECT_EQ(left, (std::vector<std::string>{
                        "canary", "canary/keep.txt", maker + "Tolvex", maker + "Tolvex/Orvel Vavuzeruvuz",
                        maker + "Tolvex/Orvel Vavuzeruvuz/System", maker + "Tolvex/Orvel Vavuzeruvuz/System/Critical",
                        maker + "Tolvex/Orvel Vavuzeruvuz/System/Critical/Installed",
                        maker + "Tolvex/Orvel Vavuzeruvuz/System/Critical/Installed/installed.ini",
                        maker + "Tolvex/Tolvex.exe"}));
}

} // namespace
} // namespace tolvex

namespace tolvex {
namespace {

TEST_F(SetupAndRemoval, TheButtonsFollowTheSteps) {
    tsetupdlg* setup = tsetupdlg::create(form.get(), "");
    ASSERT_NE(setup, nullptr);
    record(setup->actions);
    // Indexed by step. Back is off on the first step, and on the last both Back and Cancel are
    // off, since by then the installation is done.
    const struct {
        const char* next;
        bool back, cancel;
    } steps[] = {{"Next >", false, true},
                 {"I Agree", true, true},
                 {"Next >", true, true},
                 {"Setup", true, true},
                 {"Finish", false, false}};
    for (int n = 0; n <= 4; ++n) {
        SCOPED_TRACE(n);
        setup->showstep(n);
        EXPECT_EQ(setup->nextbutton->caption(), steps[n].next);
        EXPECT_EQ(setup->backbutton->enabled != 0, steps[n].back);
        EXPECT_EQ(setup->cancelbutton->enabled != 0, steps[n].cancel);
    }
    // A step past the end is held at the last one, 4.
    setup->showstep(9);
    EXPECT_EQ(setup->step, 4);
    setup->showstep(1);
    setup->buttonclick(setup->backbutton);
    EXPECT_EQ(setup->step, 0);
    // Cancel asks before it closes, and the recorded answer lets it go on.
    setup->buttonclick(setup->cancelbutton);
    EXPECT_EQ(log, (std::vector<std::string>{"ask Cancel setup?", "close"}));
    EXPECT_EQ(setup->tabbutton->caption(), "Setup Tolvex v3.00.24100");
}

// No setup picture ships: setup's pane has none, and removal's shows the built-in blinking gear.
TEST_F(SetupAndRemoval, RemovalShowsItsBuiltInAnimatedPictureWhereSetupHasNone) {
    tsetupdlg* setup = tsetupdlg::create(form.get(), "");
    ASSERT_NE(setup, nullptr);
    // An empty element means there is no picture, so the pane must not refer to one either.
    EXPECT_EQ(setup->pictureelement, "");
    EXPECT_EQ(setup->panemarkup("left").find("setup.img"), std::string::npos);
    tremovedlg* removal = tremovedlg::create(form.get(), "");
    ASSERT_NE(removal, nullptr);
    const std::string element = removal->pictureelement;
    const std::string head = "\r\n<store name=\"setup.img\" value=\"b64:";
    // Checked before the cut below, which relies on this exact beginning.
    ASSERT_EQ(element.compare(0, head.size(), head), 0) << element;
    EXPECT_NE(removal->panemarkup("left").find("<img src=\"http://*/stored/setup.img\">"), std::string::npos);
    // Takes the text from behind the head up to the next quotation mark, which is the picture in
    // base64.
    std::string encoded = element.substr(head.size(), element.find('"', head.size()) - head.size()), picture;
    tio io;
    ASSERT_TRUE(io.base64decode(encoded, picture));
    tbitmapenhanced image;
    std::string error;
    ASSERT_TRUE(loadimage(&image, picture, error)) << error;
    // Two frames are what makes the picture blink.
    EXPECT_EQ(image.info.frames, 2);
}

TEST_F(SetupAndRemoval, ContentRemovalNeverStartsAtTheUsersOwnFolders) {
    // These folders are really made, so their refusal comes from what they are and not from being
    // absent.
    fs::create_directories(n("home/.config/autostart"));
    fs::create_directories(n("home/Documents"));
    fs::create_directories(n("123orvel/x"));
    fs::create_directories(n(share + "Orvel Vavuzeruvuz/Files"));
    // The drive root, the home folder, the shared folders in it and the scratch folder, whatever
    // its case, are refused, and so is a folder that does not exist. The maker folder and one
    // below it are allowed, though the share folder above them is not.
    const struct {
        const char* folder;
        bool refused;
    } cases[] = {
        {"C:\\", true},
        {"C:\\home\\", true},
        {"C:\\home\\.local\\share\\", true},
        {"C:\\home\\.config\\", true},
        {"C:\\home\\.config\\autostart\\", true},
        {"C:\\home\\Desktop\\", true},
        {"C:\\home\\.local\\share\\applications\\", true},
        {"C:\\123ORVEL\\x\\", true},
        {"C:\\nowhere\\", true},
        {"C:\\home\\.local\\share\\Orvel Vavuzeruvuz\\", false},
        {"C:\\home\\.local\\share\\Orvel Vavuzeruvuz\\Files\\", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(isprotectedfolder(c.folder), c.refused);
    }
}

} // namespace
} // namespace tolvex
