// The program's own open, save and folder dialogs answered as a user answers them, and the
// system open dialog over them.
#include "core/services/filedialogs.h"

#include "core/containers/tdynamicvars.h"
#include "core/diag/messages.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "pageviewer/favourites/pageviewerfavs.h"
#include "pageviewer/viewer/pageviewer.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogtest.h"
#include "toolkit/pages/virtualpagevsplit.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using namespace testing;

class FiledialogsTest : public dialogtest {
protected:
    testsupport::temporaryroot temp;

    void SetUp() override {
        dialogtest::SetUp();
        temp.put("tree/plain.txt", "p");
        temp.put("tree/sub/inner.txt", "i");
    }
    void TearDown() override {
        setfiledialoganswer(nullptr);
        setfolderdialoganswer(nullptr);
        dialogtest::TearDown();
    }
};

template <class T> T* firstchild(tvirtualpage* pane) {
    if (pane == nullptr) return nullptr;
    for (int i = 0; i < pane->children->count(); ++i)
        if (auto* c = dynamic_cast<T*>(pane->children->item(i))) return c;
    return nullptr;
}

// The file viewer in the dialog's second pane; none.
tpageviewer* fileviewer(tvirtualdlg& dialog) {
    return dialog.split == nullptr ? nullptr : firstchild<tpageviewer>(dialog.split->secondpane);
}

// Lets the viewer open its folder, then types the name into its name bar.
dialogstep name(const std::string& text) {
    return [text](tvirtualdlg& dialog) {
        tpageviewer* viewer = fileviewer(dialog);
        ASSERT_NE(viewer, nullptr);
        viewer->tick();
        viewer->setnametext(text);
    };
}

// The bar's buttons in the order they were added.
std::vector<tvirtualcontrol*> barbuttons(tvirtualdlg& dialog) {
    std::vector<tvirtualcontrol*> out;
    for (int i = 0; dialog.buttonbar != nullptr && i < dialog.buttonbar->children->count(); ++i)
        out.push_back(dialog.buttonbar->children->item(i));
    return out;
}

// Clicks the button; the steps answer the message or question its click opens.
dialogstep pressbutton(size_t index, std::vector<dialogstep> then = {}) {
    return [index, then](tvirtualdlg& dialog) {
        const auto buttons = barbuttons(dialog);
        ASSERT_GT(buttons.size(), index);
        answering(then, [&] {
            clickon(buttons[index]);
            return 0;
        });
    };
}

dialogstep pressaccept(std::vector<dialogstep> then = {}) {
    return pressbutton(0, std::move(then));
}

TEST_F(FiledialogsTest, TheOwnDialogsAnswerWhatTheUserChose) {
    enum kind { open, save, folder };
    std::vector<messagerecord> shown;
    struct row {
        const char* what;
        kind which;
        std::string start;
        std::vector<dialogstep> steps;
        bool result;
        std::string path, entry; // afterwards
        const char* message;     // the first message shown, "" for none
    };
    const std::string all = "All (*)", text = "Text (txt)";
    const row rows[] = {
        {"open, cancelled", open, "c:\\tree\\plain.txt", {press(7)}, false, "c:\\tree\\plain.txt", all, ""},
        {"open an existing file",
         open,
         "c:\\tree\\",
         {name("plain.txt"), pressaccept()},
         true,
         "c:\\tree\\plain.txt",
         all,
         ""},
        {"open a missing file: refused, the dialog stays",
         open,
         "c:\\tree\\",
         {name("missing.txt"), pressaccept({acknowledge(shown)}), press(7)},
         false,
         "c:\\tree\\",
         all,
         "Not Found"},
        {"accepted with no chosen file", open, "c:\\tree\\", {name(""), endwith(1)}, false, "c:\\tree\\", all, ""},
        {"save a new name: the format's extension is added",
         save,
         "c:\\tree\\",
         {name("fresh"), pressaccept()},
         true,
         "c:\\tree\\fresh.txt",
         text,
         ""},
        {"save over a file, declined",
         save,
         "c:\\tree\\",
         {name("plain"), pressaccept({press(answercancel)}), press(7)},
         false,
         "c:\\tree\\",
         text,
         ""},
        {"save over a file, confirmed",
         save,
         "c:\\tree\\",
         {name("plain"), pressaccept({press(answeryes)})},
         true,
         "c:\\tree\\plain.txt",
         text,
         ""},
        {"the folder shown", folder, "c:\\tree\\sub\\", {name(""), pressaccept()}, true, "c:\\tree\\sub\\", "", ""},
        {"folder, cancelled", folder, "c:\\tree\\sub\\", {press(7)}, false, "c:\\tree\\sub\\", "", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        shown.clear();
        std::string path = r.start, entry = r.which == open ? all : r.which == save ? text : "";
        const bool result = answering(r.steps, [&] {
            switch (r.which) {
            case open:
                return opendialog(nullptr, text + "\r\n" + all, "", path, entry, "");
            case save:
                return savefiledialog(nullptr, text + "\r\n" + all, "", path, entry, "");
            default:
                return askfolder(nullptr, path);
            }
        });
        EXPECT_EQ(result, r.result);
        EXPECT_EQ(path, r.path);
        EXPECT_EQ(entry, r.entry);
        EXPECT_EQ(shown.empty() ? "" : shown[0].text, r.message);
    }
}

TEST_F(FiledialogsTest, TheOpenDialogHoldsFavouritesViewerAndCommonFolder) {
    std::vector<std::string> captions, hints;
    std::vector<int> results;
    int preset = 0;
    bool favourites = false;
    int width = 0, height = 0;
    std::string common;
    const dialogstep parts = [&](tvirtualdlg& dialog) {
        EXPECT_EQ(dialog.caption(), "Open");
        for (tvirtualcontrol* b : barbuttons(dialog)) {
            captions.push_back(b->caption());
            hints.push_back(b->hinttext);
            results.push_back(b->modalresult);
        }
        tpageviewer* viewer = fileviewer(dialog);
        ASSERT_NE(viewer, nullptr);
        preset = viewer->preset;
        auto* favs = firstchild<tpageviewerfavs>(dialog.split->firstpane);
        favourites = favs != nullptr && favs->fileviewer == viewer;
        width = dialog.bounds().right - dialog.bounds().left;
        height = dialog.bounds().bottom - dialog.bounds().top;
    };
    const dialogstep where = [&](tvirtualdlg& dialog) {
        fileviewer(dialog)->tick();
        common = fileviewer(dialog)->currentfolder();
    };
    std::string path = "c:\\tree\\plain.txt", entry;
    EXPECT_FALSE(answering({parts, pressbutton(2), where, press(7)},
                           [&] { return opendialog(nullptr, "All (*)", "c:\\tree\\sub", path, entry, ""); }));
    EXPECT_EQ(captions, (std::vector<std::string>{"&Open", "&Cancel", "Common &Folder"}));
    EXPECT_EQ(results, (std::vector<int>{0, 7, 0}));
    ASSERT_EQ(hints.size(), 3u);
    EXPECT_EQ(hints[0], "Accept and process");
    EXPECT_EQ(hints[2], "Goto c:\\tree\\sub\\");
    EXPECT_EQ(preset, 7);
    EXPECT_TRUE(favourites);
    EXPECT_EQ(width, 750);
    EXPECT_EQ(height, 500);
    EXPECT_EQ(common, "c:\\tree\\sub\\");
    EXPECT_EQ(path, "c:\\tree\\plain.txt");
}

TEST_F(FiledialogsTest, TheScrollMemoryIsRecordedAndBounded) {
    tmisc* misc = getmisc();
    ASSERT_NE(misc, nullptr);
    ASSERT_NE(misc->dialogscroll, nullptr);
    misc->dialogscroll->clear();
    for (int i = 0; i < 5000; ++i)
        misc->dialogscroll->setpoint("c:\\x" + std::to_string(i), {1, 2});
    std::string path = "c:\\tree\\", entry;
    EXPECT_TRUE(answering({name("plain.txt"), pressaccept()},
                          [&] { return opendialog(nullptr, "All (*)", "", path, entry, ""); }));
    EXPECT_EQ(misc->dialogscroll->count(), 1);
    EXPECT_EQ(misc->dialogscroll->getpoint("c:\\tree\\plain.txt"), (tpoint{0, 0}));
    misc->dialogscroll->setpoint(path, {3, 4});
    // The position remembered for the path is restored when it is opened again.
    std::pair<int32_t, int32_t> restored;
    const dialogstep look = [&](tvirtualdlg& dialog) { restored = fileviewer(dialog)->scrollpos; };
    EXPECT_FALSE(answering({look, press(7)}, [&] { return opendialog(nullptr, "All (*)", "", path, entry, ""); }));
    EXPECT_EQ(restored, (std::pair<int32_t, int32_t>{3, 4}));
}

TEST_F(FiledialogsTest, ThePictureDialogOffersTheFormatChosenLastTime) {
    temp.put("tree/a.bmp", "BM");
    tmisc* misc = getmisc();
    ASSERT_NE(misc, nullptr);
    misc->lastpictureformat.clear();
    std::string first, chosen, offered;
    const dialogstep pickfirst = [&](tvirtualdlg& dialog) {
        tpageviewer* viewer = fileviewer(dialog);
        first = viewer->selectedformat();
        ASSERT_FALSE(viewer->formats.empty());
        chosen = viewer->formats.front();
        viewer->selectformat(chosen, "");
    };
    std::string path = "c:\\tree\\";
    EXPECT_TRUE(answering({pickfirst, name("a.bmp"), pressaccept()}, [&] { return openpicturedialog(nullptr, nullptr, path); }));
    EXPECT_EQ(path, "c:\\tree\\a.bmp");
    EXPECT_EQ(first.rfind("All Pictures (", 0), 0u) << first;
    const dialogstep look = [&](tvirtualdlg& dialog) { offered = fileviewer(dialog)->selectedformat(); };
    EXPECT_FALSE(answering({look, press(7)}, [&] { return openpicturedialog(nullptr, nullptr, path); }));
    EXPECT_EQ(offered, chosen);
    EXPECT_EQ(misc->lastpictureformat, chosen);
}

TEST_F(FiledialogsTest, TheSystemOpenDialogGoesThroughOurOwn) {
    temp.put("tree/song.mid", "m");
    temp.put("tree/bell.WAV", "w");
    const struct {
        const char* name;
        std::string filter;
        int index;
        std::string path, initialfolder;
        bool accept;
        std::string answer;
        // What the dialog saw, then the outcome.
        std::string formats, startpath;
        bool result;
        std::string after;
    } rows[] = {
        {"pairs become format lines", "Sounds|*.wav;*.mid|Wave (*.wav)|*.wav|", 1, "C:\\a\\old.wav", "", true,
         "C:\\b\\new.mid", "Sounds (wav;mid)\r\nWave (wav)", "C:\\a\\old.wav", true, "C:\\b\\new.mid"},
        {"an entry without masks is left out", "Only|", 1, "x.wav", "", true, "C:\\y.wav", "", "x.wav", true,
         "C:\\y.wav"},
        {"the initial folder's folder part starts it", "A|*.a", 1, "C:\\a\\old.wav", "D:\\music\\list.txt", true,
         "C:\\z.wav", "A (a)", "D:\\music\\old.wav", true, "C:\\z.wav"},
        {"cancelled: the path is kept", "A|*.a", 1, "C:\\a\\old.wav", "", false, "C:\\z.wav", "A (a)",
         "C:\\a\\old.wav", false, "C:\\a\\old.wav"},
        {"an empty answer counts as cancelled", "A|*.a", 1, "C:\\a\\old.wav", "", true, "", "A (a)", "C:\\a\\old.wav",
         false, "C:\\a\\old.wav"},
        // The chosen file's real name: an extension is never forced to upper case.
        {"the chosen name keeps its case", "A|*.a", 1, "", "", true, "C:\\Sounds\\a.wav", "A (a)", "", true,
         "C:\\Sounds\\a.wav"},
        {"a bare name takes the entry's extension of the existing file", "Wave|*.wav|Midi|*.mid", 2, "", "", true,
         "c:\\tree\\song", "Wave (wav)\r\nMidi (mid)", "", true, "c:\\tree\\song.mid"},
        {"upper case when only that file exists", "Wave|*.wav", 1, "", "", true, "c:\\tree\\bell", "Wave (wav)", "",
         true, "c:\\tree\\bell.WAV"},
        {"an entry of several patterns adds none", "Sounds|*.wav;*.mid", 1, "", "", true, "c:\\tree\\song",
         "Sounds (wav;mid)", "", true, "c:\\tree\\song"},
        {"no such file: the name stays bare", "Wave|*.wav", 1, "", "", true, "c:\\tree\\none", "Wave (wav)", "", true,
         "c:\\tree\\none"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::string formats, startpath;
        setfiledialoganswer([&](bool save, const std::string& f, std::string& path) {
            EXPECT_FALSE(save);
            formats = f;
            startpath = path;
            path = r.answer;
            return r.accept;
        });
        std::string path = r.path;
        EXPECT_EQ(systemopendialog("", r.filter, path, r.index, r.initialfolder), r.result);
        EXPECT_EQ(formats, r.formats);
        EXPECT_EQ(startpath, r.startpath);
        EXPECT_EQ(path, r.after);
    }
    // The default extension serves a bare name when no single-pattern entry is chosen.
    setfiledialoganswer([](bool, const std::string&, std::string& path) {
        path = "c:\\tree\\song";
        return true;
    });
    std::string path;
    EXPECT_TRUE(systemopendialog("mid", "All|*.*", path, 1, ""));
    EXPECT_EQ(path, "c:\\tree\\song.mid");
}

TEST_F(FiledialogsTest, TheSystemOpenDialogAnswersTheExistingFileAndTheEntryChosen) {
    temp.put("tree/song.mid", "m");
    // "song" typed with the "*.mid" entry selected: the existing song.mid.
    std::string path = "c:\\tree\\", offered;
    const dialogstep look = [&](tvirtualdlg& dialog) { offered = fileviewer(dialog)->selectedformat(); };
    EXPECT_TRUE(answering({look, name("song"), pressaccept()},
                          [&] { return systemopendialog("", "Wave|*.wav|Midi|*.mid", path, 2, ""); }));
    EXPECT_EQ(offered, "Midi (mid)");
    EXPECT_EQ(path, "c:\\tree\\song.mid");
    // The ex form answers the entry the user switched to.
    int index = 1;
    const dialogstep switchformat = [](tvirtualdlg& dialog) { fileviewer(dialog)->selectformat("Midi (mid)", ""); };
    path = "c:\\tree\\";
    EXPECT_TRUE(answering({switchformat, name("song"), pressaccept()},
                          [&] { return systemopendialogex("", "Wave|*.wav|Midi|*.mid", path, index, ""); }));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(path, "c:\\tree\\song.mid");
    // Cancelled: path and index stay.
    EXPECT_FALSE(
        answering({press(7)}, [&] { return systemopendialogex("", "Wave|*.wav|Midi|*.mid", path, index, ""); }));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(path, "c:\\tree\\song.mid");
}

} // namespace
} // namespace tolvex
