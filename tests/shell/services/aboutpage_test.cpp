/*
 * Checks the about page from its markup to its window, and two commands of the same object: saving
 * a copy of the running program and unpacking its built-in files. The markup test reads the page
 * text directly; the window tests run the modal call inside answering, whose steps play the user
 * and look at the dialog while it is up. What the page tells depends on the globals activeswitch
 * and packedpayload, and the copy test also sets hooks on the shared tpg object, so these have to
 * be put back before the next test.
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <filesystem>

#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/sys/folders.h"
#include "platform/sys/paths.h"
#include "tests/shell/pages/pagefixture.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogtest.h"
#include "toolkit/forms/virtualform.h"

namespace tolvex {
namespace {

class AboutPage : public testing::dialogtest {
protected:
    // The row test leaves activeswitch at "/view", its last case, so without this a later page
    // would show the rows of a switched program.
    void TearDown() override {
        activeswitch.clear();
        packedpayload.clear();
        testing::dialogtest::TearDown();
    }
    // The value of the row with the label.
    static std::string rowvalue(const std::string& markup, const std::string& label) {
        const size_t at = markup.find("<li>" + label + "<tabto width=45%>");
        if (at == std::string::npos) return "(none)";
        // The search for the closing bracket starts at the tabto tag, past the one that ends the
        // list tag, so the row "Disk Access" gives "Read Only" and not the label. If no line break
        // follows, the value runs to the end of the markup.
        const size_t start = markup.find('>', markup.find("<tabto", at)) + 1;
        return markup.substr(start, markup.find("\r\n", start) - start);
    }
};

TEST_F(AboutPage, RowsFollowThePackedAndTheSwitchedProgram) {
    struct utsname names {};
    ASSERT_EQ(uname(&names), 0);
    tpg* pg = getpg();
    struct row {
        const char* name;
        std::string activeswitch, payload;
        bool thirdparty, background;
    } rows[] = {
        {"plain", "", "", false, false},
        {"packed", "", "raw:x", true, false},
        {"a switch", "/view", "", false, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        activeswitch = r.activeswitch;
        packedpayload = r.payload;
        const std::string markup = pg->aboutmarkup();
        // Searching backwards from position 0 can match at the start alone, so the result 0 proves
        // that the page begins with this head.
        EXPECT_EQ(markup.rfind("<html>\r\n<head>\r\n<title>About Software</title>\r\n</head>\r\n<body wordwrap=true "
                               "background=\"http://*/background.gif\" bgcolor=background text=font link=font "
                               "alink=alink>\r\n<h2><img src=http://*/world32.tep>About Software</h2><hr>\r\n",
                               0),
                  0u);
        EXPECT_EQ(rowvalue(markup, "Operating System"), std::string("Linux ") + names.release + ", X11");
        EXPECT_EQ(markup.find("Backward"), std::string::npos);
        EXPECT_EQ(rowvalue(markup, "Main Program"), "<img src=\"http://*/orgicon20.san\">Tolvex v3.00.24100");
        EXPECT_EQ(rowvalue(markup, "Disk Access"), maywrite ? "Read / Write" : "Read Only");
        EXPECT_NE(rowvalue(markup, "File Size").find(" MB"), std::string::npos); // the test program's size
        if (!r.payload.empty()) {
            EXPECT_EQ(rowvalue(markup, "Command Line"), "-");
        }
        EXPECT_EQ(markup.find("3rd Party Content") != std::string::npos, r.thirdparty);
        EXPECT_EQ(markup.find("<b><u>Background</u></b>") != std::string::npos, r.background);
        // 18 is the length of the expected ending: two tags of 7 characters and two line breaks of
        // 2.
        EXPECT_EQ(markup.substr(markup.size() - 18), "</body>\r\n</html>\r\n");
    }
}

TEST_F(AboutPage, ShowsInACentredPageWindowWithoutTitle) {
    std::string markup;
    int width = 0, height = 0;
    testing::answering({testing::look([&](tvirtualdlg& d) {
                            markup = testing::pagemarkup(d);
                            width = d.bounds().right - d.bounds().left;
                            height = d.bounds().bottom - d.bounds().top;
                        }),
                        testing::press(7)},
                       [] {
                           getpg()->showabout();
                           return 0;
                       });
    // The live object count differs while the window is up.
    const std::string now = getpg()->aboutmarkup();
    // Both texts are cut at the first "QLN", so whatever changes with the window has to stand
    // after it.
    EXPECT_EQ(markup.substr(0, markup.find("QLN")), now.substr(0, now.find("QLN")));
    EXPECT_EQ(width, 620);
    EXPECT_EQ(height, 520);
}

TEST_F(AboutPage, APagesAboutCommandOpensIt) {
    std::string markup;
    tvirtualform form;
    tpageviewer* viewer = tvirtualcontrol::create<tpageviewer>(&form);
    ASSERT_NE(viewer, nullptr);
    viewer->showmarkup("<a href=\"http://*/uc.about\">about</a>");
    testing::answering({testing::look([&](tvirtualdlg& d) { markup = testing::pagemarkup(d); }), testing::press(7)},
                       [&] {
                           viewer->follow("http://*/uc.about");
                           return 0;
                       });
    EXPECT_NE(markup.find("QLN"), std::string::npos) << markup;
    tvirtualcontrol* control = viewer; // not a child of the form: the form does not free it
    tvirtualcontrol::freecontrol(control);
}

TEST_F(AboutPage, SaveCopyWritesARunnableIdenticalCopyAndStartsIt) {
    testsupport::scratchfolder folder;
    const std::string target = plat::sys::systempath(folder.path() + "/copy");
    ASSERT_FALSE(target.empty());
    std::string offered;
    // Plays the file dialog: path arrives holding the proposed name and leaves holding the chosen
    // one, and true means that a name was chosen.
    setfiledialoganswer([&](bool save, const std::string& formats, std::string& path) {
        EXPECT_TRUE(save);
        EXPECT_EQ(formats, "Program (exe)");
        offered = path;
        path = target;
        return true;
    });
    std::vector<std::string> started;
    tpg* pg = getpg();
    pg->copyfolder.clear();
    // Takes the place of starting the copy, so the test records the path and runs no second
    // program.
    pg->copystarter = [&](const std::string& path) {
        started.push_back(path);
        return true;
    };
    testing::answering({testing::press(1)}, [&] {
        pg->savecopy();
        return 0;
    });
    // Both hooks hold references to this test's local variables, so they must be gone before the
    // test returns.
    setfiledialoganswer(nullptr);
    pg->copystarter = nullptr;
    EXPECT_EQ(offered, plat::sys::exepath()); // first proposed beside the program
    EXPECT_EQ(pg->copyfolder, plat::sys::parentfolder(target));
    EXPECT_EQ(started, std::vector<std::string>{target});
    const std::string native = folder.path() + "/copy";
    EXPECT_EQ(std::filesystem::file_size(native), std::filesystem::file_size("/proc/self/exe"));
    // The link is resolved here because cmp runs in another process, where /proc/self/exe would
    // name cmp itself.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(std::system(("cmp -s '" + self + "' '" + native + "'").c_str()), 0);
    // The mask also covers the set-id and sticky bits, so the mode must be exactly 0755.
    EXPECT_EQ(std::filesystem::status(native).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0755));
    pg->copyfolder.clear();
}

TEST_F(AboutPage, UnpackingWithNothingToUnpackListsTheError) {
    std::vector<std::string> pages;
    std::string asked;
    // The first two steps read and confirm the question, and the third takes the page window that
    // follows, so their order is that of the windows.
    testing::answering({testing::look([&](tvirtualdlg& d) { asked = testing::messagetext(d); }), testing::press(1),
                        testing::readpage(pages)},
                       [] {
                           getpg()->unpackfilesasked(nullptr, true);
                           return 0;
                       });
    EXPECT_EQ(asked.substr(0, asked.find("\r\n")), "Unpack the built-in support files to");
    EXPECT_EQ(asked.substr(asked.size() - 2), " ?");
    EXPECT_EQ(pages, std::vector<std::string>{"Files Not Unpacked\nUnexpected error"});
}

} // namespace
} // namespace tolvex
