// The viewer as the open, save-as and select-folder dialogs: the format list, the typed name and
// the path it points at, and the checks of a choice with their messages and questions.
#include "tests/pageviewer/viewerfixture.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogfixture.h"

#include "core/diag/messages.h"

#include <gtest/gtest.h>

namespace tolvex::testing {
namespace {

class FileDialog : public viewertest {
protected:
    testsupport::temporaryroot temp;

    void SetUp() override {
        viewertest::SetUp();
        temp.put("tree/plain.txt", "p");
        temp.put("tree/sub/inner.txt", "i");
    }
    // Points the dialog at the path and lets the viewer open the folder.
    void pointat(const std::string& path) {
        viewer->setfilepath(path);
        viewer->tick();
    }
};

TEST_F(FileDialog, FormatListGivesMasksExtensionsAndTheFixedNameRule) {
    viewer->showformats = true;
    viewer->setformatlist("Bitmap (bmp;DIB)\r\nText (.TXT)\nAll (*)\nNone\n");
    struct row {
        const char* select;
        const char* mask;
        const char* extension;
        bool fixed;
    };
    const row rows[] = {
        {"Bitmap (bmp;DIB)", "*.bmp;*.dib;", "bmp", false},
        {"Text (.TXT)", "*..txt;", "txt", true},
        {"All (*)", "*;", "*", false},
        {"None", "*", "", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.select);
        viewer->selectformat(r.select, "");
        EXPECT_EQ(viewer->selectedformat(), r.select);
        EXPECT_EQ(viewer->formatmask(), r.mask);
        EXPECT_EQ(viewer->selectedextension(), r.extension);
        EXPECT_EQ(viewer->formatisfixedname(), r.fixed);
    }
    // An unknown name falls back to the file's extension; formats off give "*".
    viewer->selectformat("Picture", "c:\\x\\photo.dib");
    EXPECT_EQ(viewer->selectedformat(), "Bitmap (bmp;DIB)");
    viewer->showformats = false;
    EXPECT_EQ(viewer->formatmask(), "*");
}

TEST_F(FileDialog, SaveDialogAddsTheExtensionAndFollowsATypedFolder) {
    viewer->setpreset(6);
    viewer->setformatlist("Text (txt)\nAll (*)");
    pointat("c:\\tree\\");
    EXPECT_EQ(viewer->currentfolder(), "c:\\tree\\");
    struct row {
        const char* typed;
        const char* file;
    };
    for (const row& r : {row{"abc", "c:\\tree\\abc.txt"}, row{"abc.txt", "c:\\tree\\abc.txt.txt"}, row{"", ""}}) {
        viewer->setnametext(r.typed);
        EXPECT_EQ(viewer->selectedfile(), r.file) << r.typed;
    }
    // A typed path opens its folder and keeps the last part as the name.
    viewer->setnametext("c:\\tree\\sub\\x");
    viewer->nameeditchanged();
    viewer->tick();
    EXPECT_EQ(viewer->currentfolder(), "c:\\tree\\sub\\");
    EXPECT_EQ(viewer->typedname(), "x");
    // A fixed-name format cuts a given name at its first "."; bad characters empty the path.
    viewer->setfilepath("c:\\tree\\note.old.txt");
    EXPECT_EQ(viewer->typedname(), "note");
    viewer->setnametext("keep");
    viewer->setfilepath("c:\\tree\\a|b");
    EXPECT_EQ(viewer->typedname(), "keep");
    viewer->tick();
    EXPECT_EQ(viewer->currentfolder(), "c:\\tree\\");
    // Out of the disk the dialog goes home.
    viewer->setfilepath("http://host/x.txt");
    viewer->tick();
    EXPECT_EQ(viewer->currentaddressvalue, "*/");
    EXPECT_EQ(viewer->currentfolder(), "");
}

TEST_F(FileDialog, ChoicesAreCheckedBeforeTheDialogEnds) {
    struct row {
        const char* what;
        int preset;
        const char* typed;
        std::vector<dialogstep> steps;
        const char* message; // the error shown, "" for none
        int result;          // dialogresult
        int modal;           // the owner's modal result
    };
    std::vector<messagerecord> shown;
    const row rows[] = {
        {"open a missing file", 7, "missing.txt", {acknowledge(shown)}, "Not Found", 0, 0},
        {"open an existing file", 7, "plain.txt", {}, "", 3, 1},
        {"save over a file, no", 6, "plain", {press(answercancel)}, "", 0, 0},
        {"save over a file, yes", 6, "plain", {press(answeryes)}, "", 3, 1},
        {"save a new file", 6, "fresh", {}, "", 3, 1},
        {"a name with a bad character", 7, "a<b", {acknowledge(shown)}, "Bad Name", 0, 0},
        {"choose the folder", 8, "", {}, "", 2, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        shown.clear();
        viewer->setpreset(r.preset);
        viewer->setformatlist(r.preset == 6 ? "Text (txt)" : "All (*)");
        pointat("c:\\tree\\");
        viewer->setnametext(r.typed);
        form->modalresult = 0;
        answering(r.steps, [&] {
            viewer->acceptchoice();
            return 0;
        });
        EXPECT_EQ(shown.empty() ? "" : shown[0].text, r.message);
        EXPECT_EQ(viewer->dialogresult, r.result);
        EXPECT_EQ(form->modalresult, r.modal);
    }
    // A plain click on a file only chooses; with acceptonclick it accepts.
    viewer->setpreset(7);
    pointat("c:\\tree\\");
    form->modalresult = 0;
    viewer->activatelink("c/tree/plain.txt", false);
    EXPECT_EQ(viewer->dialogresult, 3);
    EXPECT_EQ(form->modalresult, 0);
    viewer->acceptonclick = true;
    viewer->activatelink("c/tree/plain.txt", false);
    EXPECT_EQ(form->modalresult, 1);
}

TEST_F(FileDialog, TheCommonFolderButtonOpensItsFolder) {
    viewer->setpreset(7);
    viewer->openbuttonfolder("c:\\tree\\sub\\");
    viewer->tick();
    EXPECT_EQ(viewer->currentfolder(), "c:\\tree\\sub\\");
    viewer->openbuttonfolder("");
    viewer->tick();
    EXPECT_EQ(viewer->currentfolder(), "c:\\tree\\sub\\");
}

} // namespace
} // namespace tolvex::testing
