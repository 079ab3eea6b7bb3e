/*
 * Clicks the texture, folder and file picker buttons and answers the dialogs they open from within
 * the test. Buttons are made by keyword on the fixture's form; the answers come from the file and
 * folder dialog hooks, or from a script of steps for the textures window. What file pickers
 * remember lives in static strings that they share, so the set-up clears those before a test runs
 * and the tear-down removes the hooks.
 */
#include "tools/controls/pickerbutton.h"

#include <gtest/gtest.h>

#include "core/general/filehelpers.h"
#include "core/general/textcodecs.h"
#include "core/services/filedialogs.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "tools/controls/virtualfile.h"
#include "tools/controls/virtualpath.h"
#include "tools/controls/virtualtexture.h"
#include "tools/pages/toolcontrols.h"

namespace tolvex {
namespace {

class PickerButton : public testing::pagetest {
protected:
    // As a member it exists before SetUp and outlasts TearDown. Paths on C: lead into it: a file
    // put as "stone.bmp" is later read as "C:\stone.bmp".
    const testsupport::temporaryroot temp;

    void SetUp() override {
        testing::pagetest::SetUp();
        tvirtualfile::lastfile.clear();
        tvirtualfile::lastfilter.clear();
        showandarrange();
    }
    void TearDown() override {
        // The answers capture local variables of a test by reference, so they must not outlive it.
        setfiledialoganswer(nullptr);
        setfolderdialoganswer(nullptr);
        testing::pagetest::TearDown();
    }
    // A wrong type is recorded with EXPECT because ASSERT can only be used in a function that
    // returns void.
    template <class T> T* picker(const std::string& keyword) {
        auto* c = dynamic_cast<T*>(add(keyword));
        EXPECT_NE(c, nullptr);
        return c;
    }
};

TEST_F(PickerButton, TheCaptionIsTheValueOrThePlaceholder) {
    struct row {
        const char* keyword;
        std::string placeholder;
        const char* hintstart;
    };
    const row rows[] = {
        {"texture", captiontext("(none)"), "Click to show texture window"},
        {"path", captiontext("< no folder specified >"), "Specify custom Folder."},
        {"file", escapemarkup("Browse for file..."), "Select a file"},
    };
    for (const row& r : rows) {
        // Emptying the value has to bring the placeholder back, so the caption must follow the
        // value and not be set once when the button is made.
        SCOPED_TRACE(r.keyword);
        auto* c = picker<tpickerbutton>(r.keyword);
        EXPECT_EQ(c->caption(), r.placeholder);
        EXPECT_EQ(c->hinttext.rfind(r.hintstart, 0), 0u);
        EXPECT_EQ(c->cursorkind, 1);
        EXPECT_TRUE(c->hasglyph());
        c->setvalue("C:\\chosen");
        EXPECT_EQ(c->caption(), "C:\\chosen");
        c->setvalue("");
        EXPECT_EQ(c->caption(), r.placeholder);
    }
}

TEST_F(PickerButton, TextureNamesLoseTheirFolderCharacters) {
    EXPECT_EQ(tvirtualtexture::cleanname("a/b\\c:d*e"), "a-b-c-d-e");
    auto* texture = dynamic_cast<tvirtualtexture*>(form->newcontrol("texture", "", "", "", placerow, nullptr, {}, 2400,
                                                                    tvirtualstorage::typetext, "", ""));
    ASSERT_NE(texture, nullptr);
    // The raw text goes into the slot, and the broadcast carries it to the control; name and
    // caption must both come out cleaned.
    store->settext(2400, "a/b\\c:d*e");
    store->broadcast();
    EXPECT_EQ(texture->texturename(), "a-b-c-d-e");
    EXPECT_EQ(texture->caption(), "a-b-c-d-e");
}

TEST_F(PickerButton, TheTexturesWindowSetsThePickedName) {
    temp.put("stone.bmp", "");
    maywrite = true;
    std::string error;
    const std::string folder = addbackslash(makerfolder("Files\\Textures"));
    ASSERT_TRUE(copyfileex("C:\\stone.bmp", folder + "stone.bmp", error)) << error;
    auto* texture = picker<tvirtualtexture>("texture");
    int picked = 0, changes = 0;
    texture->onpicked = testing::counter(picked);
    texture->onchanged = testing::counter(changes);
    // The step gets only the window, so it looks for the viewer by type among the body's children.
    auto pick = testing::look([](tvirtualdlg& d) {
        for (int i = 0; i < d.mainbody->children->count(); ++i)
            if (auto* viewer = dynamic_cast<tvirtualanimationviewer*>(d.mainbody->children->item(i)))
                viewer->selectname("stone.bmp");
    });
    // Button 2 dismisses the window: although a picture was selected in it, the name stays empty
    // and no event fires. Button 1 below accepts the same pick, and both events fire once.
    testing::answering({pick, testing::press(2)}, [&] {
        texture->click();
        return 0;
    });
    EXPECT_EQ(texture->texturename(), "");
    EXPECT_EQ(picked, 0);
    testing::answering({pick, testing::press(1)}, [&] {
        texture->click();
        return 0;
    });
    EXPECT_EQ(texture->texturename(), "stone.bmp");
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(changes, 1);
}

TEST_F(PickerButton, TheFolderDialogStartsAtTheFolder) {
    auto* path = picker<tvirtualpath>("path");
    path->setpath("C:\\start");
    std::string seen;
    // The folder argument works both ways: it arrives holding the start folder and leaves holding
    // the choice.
    setfolderdialoganswer([&](bool, std::string& folder) {
        seen = folder;
        folder = "C:\\chosen\\";
        return true;
    });
    path->click();
    // The path was set without a closing backslash and reaches the dialog with one.
    EXPECT_EQ(seen, "C:\\start\\");
    EXPECT_EQ(path->folder(), "C:\\chosen\\");
    // False stands for a cancelled dialog, which must leave the earlier choice alone.
    setfolderdialoganswer([](bool, std::string&) { return false; });
    path->click();
    EXPECT_EQ(path->folder(), "C:\\chosen\\");
}

TEST_F(PickerButton, FilePickersWithMemoryStartWhereTheLastOneEnded) {
    std::string formats, start;
    std::string answer = "C:\\docs\\a.txt";
    // The answer is read at each call, so assigning to it later changes what the next click picks.
    setfiledialoganswer([&](bool, const std::string& f, std::string& path) {
        formats = f;
        start = path;
        path = answer;
        return true;
    });
    auto* first = picker<tvirtualfile>("file");
    auto* second = picker<tvirtualfile>("file");
    auto* plain = picker<tvirtualfile>("file");
    first->setmemory(true, true);
    second->setmemory(true, true);
    first->click();
    EXPECT_EQ(start, "");
    EXPECT_EQ(first->filename(), "C:\\docs\\a.txt");
    // Searching from position 0 and expecting 0 checks the beginning only; the default list goes
    // on after it with one kind of file per line.
    EXPECT_EQ(formats.rfind(safecaptiontext("all files") + " (*)\r\n" + safecaptiontext("pictures") + " (bmp;", 0),
              0u);
    EXPECT_NE(formats.find(safecaptiontext("logs") + " (txt;csv;log)\r\n"), std::string::npos);
    answer = "C:\\docs\\b.txt";
    second->click();
    // This field has no file yet, so it starts at the one the first field picked.
    EXPECT_EQ(start, "C:\\docs\\a.txt");
    plain->filter = "Texts (txt)\r\n";
    plain->click();
    // Without memory the field starts empty, even though the shared memory now holds b.txt.
    EXPECT_EQ(start, "");
    EXPECT_EQ(formats, "Texts (txt)\r\n");
    // A field's own file comes first.
    first->click();
    EXPECT_EQ(start, "C:\\docs\\a.txt");
    EXPECT_EQ(tvirtualfile::lastfile, "C:\\docs\\b.txt");
}

} // namespace
} // namespace tolvex
