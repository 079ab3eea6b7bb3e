// The secure file tool on the headless back end inside a temporary root: the batch over the
// selected files of its folder list, its status page, its stored folder, and that the typed
// password reaches no file, no standard error output and no diagnostics text.
#include "tools/securefile/securefile.h"

#include "core/diag/debug.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/sys/paths.h"
#include "tests/support/stderrcapture.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/nav/virtualnav.h"
#include "toolkit/pages/virtualpages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tolvex {
namespace {

using namespace tolvex::testing;

const std::string password = "Marlin-Thistle-4417";

// The page works on a real folder with two text files and a subfolder. Tests select rows, run a
// batch through the password prompt, and read the outcome from the files and from report.
class SecureFile : public pagetest {
protected:
    testsupport::temporaryroot root;
    // The globals are copied when the fixture is constructed, before SetUp changes them, and
    // TearDown puts them back.
    std::string savedswitch = activeswitch, savedargument = switchargument;
    tsecurefile* page = nullptr;

    void SetUp() override {
        pagetest::SetUp();
        activeswitch = "/sfile";
        switchargument.clear();
        form->addcontrol(nullptr, "pages", "", 3);
        root.put("work/a.txt", "alpha");
        root.put("work/b.txt", "beta");
        std::filesystem::create_directories(root.n("work/sub"));
        store->settype(500, tvirtualstorage::typetext);
        // The page reads its folder from this slot when it is created, so the text has to be
        // stored first.
        store->settext(500, "folder: C:\\work\\\r\n");
        page = tsecurefile::create(form.get(), 500);
        ASSERT_NE(page, nullptr);
        showandarrange();
    }
    void TearDown() override {
        // The page goes while the switch values it was created under are still in place.
        form.reset();
        activeswitch = savedswitch;
        switchargument = savedargument;
        pagetest::TearDown();
    }
    // The report as the status page shows it (the markup between the breaks and its end).
    std::string report() const {
        // The result is the text between the first double break and the last closing tags. The
        // opening marker is 12 characters, two times the 6 of a break tag with its line end, hence
        // the 12 added and subtracted. If either marker is missing the whole markup is returned,
        // so a failed comparison prints it.
        const std::string& markup = page->statustext;
        const size_t from = markup.find("<br>\r\n<br>\r\n");
        const size_t to = markup.rfind("\r\n</font></p>");
        if (from == std::string::npos || to == std::string::npos) return markup;
        return markup.substr(from + 12, to - from - 12);
    }
    // Mode 1 encrypts and mode 0 decrypts; the same link is passed for both. Selecting all rows
    // also takes in folder rows, but the batch handles only files: the report counts 2 of 2
    // although a subfolder is listed.
    void batch(int mode, const std::string& typed) {
        page->nav->selectall();
        answering({type(typed), press(1)}, [&] { return page->runbatch(page->encodelink, mode), true; });
    }
};

TEST_F(SecureFile, TheStoredFolderIsListedAndTheStatusPageIsEmpty) {
    EXPECT_EQ(page->nav->currentfolder, "C:\\work\\");
    EXPECT_EQ(page->statustext, tsecurefile::statuspage(""));
    EXPECT_NE(page->statustext.find("<h2>Status Report</h2>\r\n</center>\r\n<br>\r\n<br>\r\nNo status to report\r\n"),
              std::string::npos);
    // A folder change is stored at once.
    page->nav->requestedfolder = "C:\\work\\sub\\";
    // Setting requestedfolder alone changes nothing yet; the rebuild moves the list there, and the
    // new folder is in the store right after it, without a tick in between.
    page->nav->rebuild(false);
    EXPECT_EQ(store->gettext(500), "folder: C:\\work\\sub\\\r\n");
}

TEST_F(SecureFile, EncodingAndDecodingTheSelectedFilesReportsEach) {
    batch(1, password);
    EXPECT_EQ(report(), "<img src=\"http://*/info.tep\" height=20>Overview: 2 of 2 files processed<br>\r\n"
                        "<img src=\"http://*/good.tep\" height=20>Encrypted: C:\\work\\a.txt<br>\r\n"
                        "<img src=\"http://*/good.tep\" height=20>Encrypted: C:\\work\\b.txt<br>\r\n");
    // Encrypting replaces the file: the new one gets .secure added to its name and the original is
    // gone.
    EXPECT_TRUE(std::filesystem::exists(root.n("work/a.txt.secure")));
    EXPECT_FALSE(std::filesystem::exists(root.n("work/a.txt")));
    EXPECT_FALSE(page->busy);
    // The list was rebuilt: it shows the new names. Decoding with a file in the way.
    root.put("work/a.txt", "newer");
    // The rebuild puts the new a.txt among the rows, so the batch meets it both as a selected file
    // and as an obstacle. It is reported as already decrypted, and a.txt.secure is written out as
    // Copy 2__a.txt instead of overwriting it.
    page->nav->rebuild(false);
    batch(0, password);
    EXPECT_EQ(root.get("work/Copy 2__a.txt"), "alpha");
    EXPECT_EQ(root.get("work/b.txt"), "beta");
    EXPECT_NE(report().find("Already decrypted: C:\\work\\a.txt<br>"), std::string::npos);
}

TEST_F(SecureFile, AOneCharacterPasswordEndsTheBatch) {
    // A single character counts as no password. The batch stops before the first file, so the
    // report has one line and no count of files.
    batch(1, "k");
    EXPECT_EQ(report(), "<img src=\"http://*/bad.tep\" height=20>Password required<br>\r\n");
    EXPECT_EQ(root.get("work/a.txt"), "alpha");
}

TEST_F(SecureFile, WithoutSelectedFilesNoPasswordIsAsked) {
    // Only the folder row is selected.
    page->nav->setitemindex(page->nav->firstfile - 1);
    // No dialog answers are scripted here, because the call has to return without opening the
    // prompt.
    page->runbatch(page->encodelink, 1);
    EXPECT_EQ(page->statustext, tsecurefile::statuspage(""));
    EXPECT_EQ(root.get("work/a.txt"), "alpha");
}

TEST_F(SecureFile, TheTypedPasswordReachesNoFileNoErrorOutputAndNoDiagnostics) {
    testsupport::stderrcapture capture;
    batch(1, password);
    // After encrypting, the files have new names, so the list has to be rebuilt before the second
    // batch can select them.
    page->nav->rebuild(false);
    batch(0, password);
    // Shows that both batches did their work with this password, which gives the searches below
    // their meaning.
    EXPECT_EQ(root.get("work/a.txt"), "alpha");
    EXPECT_EQ(capture.restore().find(password), std::string::npos);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(bytes.find(password), std::string::npos) << entry.path();
    }
    // The page's stored settings are searched separately, since they are read from the store and
    // not from a file.
    EXPECT_EQ(store->gettext(500).find(password), std::string::npos);
    if (tdebug* debug = getdebug()) {
        for (const std::string* text : {&debug->laststatus, &debug->fittedtext, &debug->lastbusy})
            EXPECT_EQ(text->find(password), std::string::npos);
    }
}

} // namespace
} // namespace tolvex
