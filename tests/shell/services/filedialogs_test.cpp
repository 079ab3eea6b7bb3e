// The program's own open, save and folder dialogs answered as a user answers them, and the
// system open dialog over them.
#include "core/services/filedialogs.h"

#include "core/containers/tdynamicvars.h"
#include "core/diag/messages.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imageload.h"
#include "imaging/transfer/imagetransfer.h"
#include "pageviewer/favourites/pageviewerfavs.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/win/win.h"
#include "tests/shell/pages/pagefixture.h"
#include "tests/support/commandoutput.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogtest.h"
#include "toolkit/dialogs/urldlg.h"
#include "toolkit/pages/virtualpagevsplit.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using namespace testing;

// Gives each test its own temporary root holding a small folder tree, which the dialogs see as
// c:\tree. The dialog scripting itself, such as answering, press and clickon, comes from the base
// class and its helpers.
class FiledialogsTest : public dialogtest {
protected:
    testsupport::temporaryroot temp;

    void SetUp() override {
        dialogtest::SetUp();
        temp.put("tree/plain.txt", "p");
        temp.put("tree/sub/inner.txt", "i");
    }
    void TearDown() override {
        // The two answer hooks are global and replace the real dialogs while they are set. They
        // are cleared here so that a scripted answer, often a lambda holding references to a
        // finished test's variables, cannot be called by the next test.
        setfiledialoganswer(nullptr);
        setfolderdialoganswer(nullptr);
        dialogtest::TearDown();
    }
};

// Finds the first direct child of type T and does not search deeper. A null pane and a pane
// without such a child both give nullptr, so callers can pass on a pane without checking it.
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
    // The text is captured by value because the step runs later, when the dialog is open and the
    // call that made the step has long returned.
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
    // A dialog without a button bar gives an empty list rather than a crash, and pressbutton then
    // reports the missing index.
    for (int i = 0; dialog.buttonbar != nullptr && i < dialog.buttonbar->children->count(); ++i)
        out.push_back(dialog.buttonbar->children->item(i));
    return out;
}

// Clicks the button; the steps answer the message or question its click opens.
dialogstep pressbutton(size_t index, std::vector<dialogstep> then = {}) {
    return [index, then](tvirtualdlg& dialog) {
        const auto buttons = barbuttons(dialog);
        ASSERT_GT(buttons.size(), index);
        // The click does not return while a message it opened is waiting, so the answers must be
        // in place around the click and cannot follow it as later steps. The 0 is there because
        // answering hands back the result of the function it runs.
        answering(then, [&] {
            clickon(buttons[index]);
            return 0;
        });
    };
}

// The accepting button is the first one added to the bar, whatever its caption in the open, save
// and folder dialogs.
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
    // An open call starts on the "All (*)" entry and a save call on "Text (txt)". That is why the
    // bare name "fresh" is saved as fresh.txt.
    const std::string all = "All (*)", text = "Text (txt)";
    // A refused or declined name leaves the dialog open, so those rows need a further press(7),
    // the result of Cancel, to end it. In every row that answers false the path and the entry must
    // be just what they were before the call.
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
        // The call blocks until its dialog closes, and answering plays the row's steps one after
        // another meanwhile.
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
        // Messages are recorded by acknowledge alone. The overwrite question is answered with
        // press and leaves no record, so its rows expect an empty text.
        EXPECT_EQ(shown.empty() ? "" : shown[0].text, r.message);
    }
}

TEST_F(FiledialogsTest, TheOpenDialogHoldsFavouritesViewerAndCommonFolder) {
    std::vector<std::string> captions, hints;
    std::vector<int> results;
    int preset = 0;
    bool favourites = false;
    int width = 0, height = 0;
    bool formatsbeside = false;
    std::string common;
    // Runs while the dialog is open and copies what it finds into the variables above. Most
    // comparisons wait until the dialog has closed, when its controls can no longer be asked.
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
        // The favourites list in the first pane must point at this very viewer, or choosing a
        // favourite would not move the file list beside it.
        favourites = favs != nullptr && favs->fileviewer == viewer;
        width = dialog.bounds().right - dialog.bounds().left;
        height = dialog.bounds().bottom - dialog.bounds().top;
        // The name bar holds the name box and, beside it, the format list within its width.
        viewer->tick();
        ASSERT_NE(viewer->formatlist, nullptr);
        // The format list must be at least 80 wide, begin to the right of the name box and end
        // within the bar. A list that is visible but pushed out of the bar would fail here.
        formatsbeside = viewer->formatlist->visible && viewer->formatlist->width >= 80 &&
                        viewer->formatlist->left > viewer->nameedit->left + viewer->nameedit->width &&
                        viewer->formatlist->left + viewer->formatlist->width <= viewer->namebar->clientwidth();
    };
    // Runs after the third button was clicked. The tick lets the viewer open the folder it was
    // sent to before its current folder is read.
    const dialogstep where = [&](tvirtualdlg& dialog) {
        fileviewer(dialog)->tick();
        common = fileviewer(dialog)->currentfolder();
    };
    std::string path = "c:\\tree\\plain.txt", entry;
    EXPECT_FALSE(answering({parts, pressbutton(2), where, press(7)},
                           [&] { return opendialog(nullptr, "All (*)", "c:\\tree\\sub", path, entry, ""); }));
    EXPECT_EQ(captions, (std::vector<std::string>{"&Open", "&Cancel", "Common &Folder"}));
    // Cancel is the one button with a closing result. Open has 0, in keeping with the dialog
    // staying open when a name is refused.
    EXPECT_EQ(results, (std::vector<int>{0, 7, 0}));
    // The count is asserted first because the lines below index the list up to 2.
    ASSERT_EQ(hints.size(), 3u);
    EXPECT_EQ(hints[0], "Accept and process");
    // The folder was passed without a closing backslash, and the hint and the folder opened both
    // have it added.
    EXPECT_EQ(hints[2], "Goto c:\\tree\\sub\\");
    EXPECT_EQ(preset, 7);
    EXPECT_TRUE(favourites);
    EXPECT_EQ(width, 750);
    EXPECT_EQ(height, 500);
    EXPECT_EQ(common, "c:\\tree\\sub\\");
    EXPECT_EQ(path, "c:\\tree\\plain.txt");
    EXPECT_TRUE(formatsbeside);
}

TEST_F(FiledialogsTest, TheScrollMemoryIsRecordedAndBounded) {
    tmisc* misc = getmisc();
    ASSERT_NE(misc, nullptr);
    ASSERT_NE(misc->dialogscroll, nullptr);
    // The scroll memory belongs to the shared tmisc object and outlives a single dialog, so
    // entries from earlier use are dropped first.
    misc->dialogscroll->clear();
    for (int i = 0; i < 5000; ++i)
        misc->dialogscroll->setpoint("c:\\x" + std::to_string(i), {1, 2});
    std::string path = "c:\\tree\\", entry;
    EXPECT_TRUE(answering({name("plain.txt"), pressaccept()},
                          [&] { return opendialog(nullptr, "All (*)", "", path, entry, ""); }));
    // After 5000 stored points one accepted dialog leaves a single entry. An overfull memory is
    // thus emptied as a whole and not trimmed, and the path just chosen is then recorded.
    EXPECT_EQ(misc->dialogscroll->count(), 1);
    EXPECT_EQ(misc->dialogscroll->getpoint("c:\\tree\\plain.txt"), (tpoint{0, 0}));
    // The path now names the chosen file, so this changes the entry the dialog has just made. The
    // second opening must find it under the same key.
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
    // The format chosen last is kept in the shared tmisc object. Clearing it brings back the
    // default entry, which the check on "All Pictures (" depends on.
    misc->lastpictureformat.clear();
    std::string first, chosen, offered;
    const dialogstep pickfirst = [&](tvirtualdlg& dialog) {
        tpageviewer* viewer = fileviewer(dialog);
        first = viewer->selectedformat();
        ASSERT_FALSE(viewer->formats.empty());
        // The choice is taken from the viewer's own list rather than written out, so the test does
        // not depend on which formats that list holds.
        chosen = viewer->formats.front();
        viewer->selectformat(chosen, "");
    };
    std::string path = "c:\\tree\\";
    EXPECT_TRUE(answering({pickfirst, name("a.bmp"), pressaccept()},
                          [&] { return openpicturedialog(nullptr, nullptr, path); }));
    EXPECT_EQ(path, "c:\\tree\\a.bmp");
    // Searching with rfind from position 0 can match at the very start alone, which makes it a
    // prefix test. The list of extensions after the bracket is left open.
    EXPECT_EQ(first.rfind("All Pictures (", 0), 0u) << first;
    const dialogstep look = [&](tvirtualdlg& dialog) { offered = fileviewer(dialog)->selectedformat(); };
    // The second dialog is cancelled, so the remembered format must already have been stored by
    // the first one and must not be lost by a cancel.
    EXPECT_FALSE(answering({look, press(7)}, [&] { return openpicturedialog(nullptr, nullptr, path); }));
    EXPECT_EQ(offered, chosen);
    EXPECT_EQ(misc->lastpictureformat, chosen);
}

TEST_F(FiledialogsTest, TheSystemOpenDialogGoesThroughOurOwn) {
    temp.put("tree/song.mid", "m");
    temp.put("tree/bell.WAV", "w");
    const struct {
        const char* name;
        // A filter is a row of label and mask pairs parted by bars. Each pair becomes one line of
        // label and bare extensions, and a mask already in the label is replaced: "Wave
        // (*.wav)|*.wav" turns into "Wave (wav)".
        std::string filter;
        int index;
        // When an initial folder is given, its folder part is joined with the file name of the
        // path: "D:\music\list.txt" and "C:\a\old.wav" start the dialog at "D:\music\old.wav".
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
        {"cancelled: the path is kept", "A|*.a", 1, "C:\\a\\old.wav", "", false, "C:\\z.wav", "A (a)", "C:\\a\\old.wav",
         false, "C:\\a\\old.wav"},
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
        // Stands in for the dialog and records what it was handed. It writes the row's answer into
        // the path even when it reports a cancel, so the cancelled row proves that the caller's
        // path is protected by systemopendialog itself.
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
        // The entry "*.*" names no extension, so the "mid" passed as default is added to the bare
        // name and leads to the existing song.mid.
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
    // Entry numbers count from 1, so index 2 must show the Midi entry before the user has touched
    // anything. The name typed without an extension is then completed from that entry.
    const dialogstep look = [&](tvirtualdlg& dialog) { offered = fileviewer(dialog)->selectedformat(); };
    EXPECT_TRUE(answering({look, name("song"), pressaccept()},
                          [&] { return systemopendialog("", "Wave|*.wav|Midi|*.mid", path, 2, ""); }));
    EXPECT_EQ(offered, "Midi (mid)");
    EXPECT_EQ(path, "c:\\tree\\song.mid");
    // The ex form answers the entry the user switched to.
    int index = 1;
    // Switches the list while the dialog is open. The index starts at 1 and is passed by
    // reference, so it must come back as 2, and the extension is taken from the new entry and not
    // from the first.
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

TEST_F(FiledialogsTest, TheVariantsOfferTheirFormatsAndFolders) {
    struct seen {
        std::string formats, entry, common;
    };
    // The returned step adds to the formats but overwrites the entry and the hint. The record m is
    // used for two dialogs, so its formats are compared after the first and only its entry after
    // the second.
    const auto watch = [](seen& into) {
        return [&into](tvirtualdlg& dialog) {
            tpageviewer* viewer = fileviewer(dialog);
            for (const std::string& f : viewer->formats)
                into.formats += f + "|";
            into.entry = viewer->selectedformat();
            const auto buttons = barbuttons(dialog);
            // The third button is looked up by its place and may be absent, in which case the hint
            // stays empty.
            into.common = buttons.size() > 2 ? buttons[2]->hinttext : "";
        };
    };
    const std::string music = makerfolder("Files\\Music\\"), cursors = makerfolder("Files\\Cursors\\");
    seen m, i;
    std::string path = "c:\\tree\\x.mid";
    EXPECT_FALSE(answering({watch(m), press(7)}, [&] { return openmusicdialog(nullptr, path); }));
    EXPECT_EQ(m.formats, "All Music (wav;wma;mp2;mp3;mp4;asf;au;aiff;mid;midi;rmi)|All Compressed (wma;mp2;mp3;mp4)|"
                         "All Midi (mid;midi;rmi)|Wma (wma)|Mp3 (mp3)|Mp4 (mp4)|Wave (wav)|Midi (mid)|");
    EXPECT_EQ(m.entry, "All Music (wav;wma;mp2;mp3;mp4;asf;au;aiff;mid;midi;rmi)"); // the first that holds MID
    EXPECT_EQ(m.common, "Goto " + music);
    path = "c:\\tree\\x.mp3";
    // MP3 also stands in the "All Compressed" entry further down, but the first entry that holds
    // the extension wins.
    EXPECT_FALSE(answering({watch(m), press(7)}, [&] { return openmusicdialog(nullptr, path); }));
    EXPECT_EQ(m.entry, "All Music (wav;wma;mp2;mp3;mp4;asf;au;aiff;mid;midi;rmi)");
    EXPECT_FALSE(answering({watch(i), press(7)}, [&] { return openicondialog(nullptr, nullptr, path); }));
    EXPECT_EQ(i.formats, "Icon (ico)|");
    EXPECT_EQ(i.common, "Goto " + cursors);
}

TEST_F(FiledialogsTest, ThePictureAndIconDialogsLoadTheChosenFile) {
    // The pictures are made by ImageMagick and not by the program's own encoders, so a fault
    // shared by encoder and decoder could not hide. The test stops if they cannot be made.
    ASSERT_TRUE(temp.run("mkdir -p pics && /usr/bin/convert -size 3x2 xc:red pics/red.bmp && "
                         "/usr/bin/convert -size 16x16 xc:blue pics/blue.ico"));
    temp.put("pics/broken.bmp", "BM not a picture");
    std::vector<messagerecord> shown;
    tbitmapenhanced picture;
    std::string path = "c:\\pics\\";
    EXPECT_TRUE(answering({name("red.bmp"), pressaccept()},
                          [&] { return openpicturedialogin(nullptr, &picture, "c:\\pics\\", path); }));
    EXPECT_EQ(path, "c:\\pics\\red.bmp");
    EXPECT_EQ(picture.width(), 3);
    EXPECT_EQ(picture.pixel(0, 0), plat::rgb(255, 0, 0));
    // The bitmap starts at 1 by 1, so a width of 16 afterwards shows that loading gave it the
    // icon's size.
    plat::bitmap plain(1, 1);
    path = "c:\\pics\\";
    EXPECT_TRUE(answering({name("blue.ico"), pressaccept()}, [&] { return openicondialog(nullptr, &plain, path); }));
    EXPECT_EQ(plain.width(), 16);
    EXPECT_EQ(plain.pixel(4, 4), plat::rgb(0, 0, 255));
    // A file that does not load: its error is shown and the answer is false.
    path = "c:\\pics\\";
    // The message is acknowledged by a step of its own and not inside pressaccept, because loading
    // begins after the dialog has closed. The path already holds the chosen file by then and keeps
    // it, although the answer is false.
    EXPECT_FALSE(answering({name("broken.bmp"), pressaccept(), acknowledge(shown)},
                           [&] { return openpicturedialogin(nullptr, &picture, "", path); }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(shown[0].text.empty());
    EXPECT_EQ(path, "c:\\pics\\broken.bmp");
}

TEST_F(FiledialogsTest, SavingTheClipboardPictureWritesTheChosenFormat) {
    plat::bitmap source(3, 2);
    const plat::color colours[] = {plat::rgb(255, 0, 0),     plat::rgb(0, 255, 0), plat::rgb(0, 0, 255),
                                   plat::rgb(255, 255, 255), plat::rgb(0, 0, 0),   plat::rgb(255, 255, 0)};
    // Fills the picture row by row: k = 4 gives column 1 of row 1, which is black. Six different
    // colours make any swapped row, column or channel visible.
    for (int k = 0; k < 6; ++k)
        source.setpixel(k % 3, k / 3, colours[k]);
    ASSERT_TRUE(plat::win::setclipboardpicture(source));
    bool saved = false;
    std::string path = "c:\\tree\\a.gif", offered;
    const dialogstep look = [&](tvirtualdlg& dialog) {
        fileviewer(dialog)->tick();
        offered = fileviewer(dialog)->selectedformat();
    };
    // No name is typed here, as the path passed in already supplies a.gif and with it the GIF
    // entry that look records.
    EXPECT_TRUE(answering({look, pressaccept()},
                          [&] { return saveimageas(nullptr, timagesource::fromclipboard(), saved, path, ""); }));
    EXPECT_TRUE(saved);
    EXPECT_EQ(path, "c:\\tree\\a.gif");
    EXPECT_NE(offered.find("(gif)"), std::string::npos) << offered;
    // ImageMagick reads the same pixels, row by row.
    EXPECT_EQ(commandoutput("/usr/bin/identify -format '%m %wx%h' '" + temp.n("tree/a.gif") + "'"), "GIF 3x2");
    // Six colours fit a GIF palette, so the pixels must come back exactly. The expected text is
    // three bytes per pixel: ff0000, 00ff00 and 0000ff for the first row, then ffffff, 000000 and
    // ffff00.
    EXPECT_EQ(
        commandoutput("/usr/bin/convert '" + temp.n("tree/a.gif") + "' -depth 8 rgb:- | od -An -tx1 | tr -d ' \\n'"),
        "ff000000ff000000ffffffff000000ffff00");
    // A plain bitmap goes out in any format offered, not only as BMP.
    path = "c:\\tree\\b.jpg";
    // The bare name "b" gets its extension from the entry that was preselected for the path's
    // ".jpg". The JPEG is checked by type and size alone, as its pixels are not kept exactly.
    EXPECT_TRUE(answering({name("b"), pressaccept()}, [&] { return saveimageas(nullptr, &source, saved, path, ""); }));
    EXPECT_TRUE(saved);
    EXPECT_EQ(path, "c:\\tree\\b.jpg");
    EXPECT_EQ(commandoutput("/usr/bin/identify -format '%m %wx%h' '" + temp.n("tree/b.jpg") + "'"), "JPEG 3x2");
    // The clipboard is shared by the whole process, so the picture is taken off it for the tests
    // that follow.
    plat::win::clearclipboard();
}

TEST_F(FiledialogsTest, SavingImagesReportsCancelAndErrors) {
    std::vector<messagerecord> shown;
    std::vector<std::string> pages;
    // The flag starts true, so finding it false proves that the failing call has reset it.
    bool saved = true;
    std::string path = "c:\\tree\\a.gif";
    // Nothing to save: "Unexpected error", false.
    EXPECT_FALSE(answering({acknowledge(shown)}, [&] { return saveimageas(nullptr, nullptr, saved, path, ""); }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Unexpected error");
    EXPECT_FALSE(saved);
    // Cancelled: true, nothing saved; a still picture has no movie format on offer.
    plat::bitmap still(2, 2);
    std::string formats;
    const dialogstep look = [&](tvirtualdlg& dialog) {
        fileviewer(dialog)->tick();
        for (const std::string& f : fileviewer(dialog)->formats)
            formats += f + "|";
    };
    saved = true;
    // The return value reports an error and not whether a file was written. After a cancel it is
    // true, and a caller has to read the saved flag to tell the two apart.
    EXPECT_TRUE(answering({look, press(7)}, [&] { return saveimageas(nullptr, &still, saved, path, ""); }));
    EXPECT_FALSE(saved);
    EXPECT_EQ(formats.find("(aan)"), std::string::npos) << formats;
    EXPECT_NE(formats.find("(gif)"), std::string::npos) << formats;
    // Forced to AAN without a movie: "Task failed".
    shown.clear();
    // The hook answers with an extension the dialog would not have offered for a still picture,
    // which is the way to reach the encoder's own refusal.
    setfiledialoganswer([](bool, const std::string&, std::string& p) {
        p = "c:\\tree\\still.aan";
        return true;
    });
    EXPECT_FALSE(answering({acknowledge(shown)}, [&] { return saveimageas(nullptr, &still, saved, path, ""); }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Task failed");
    EXPECT_FALSE(saved);
    // The hook must go before the last case, which drives the real dialog with steps and would
    // otherwise never see it open.
    setfiledialoganswer(nullptr);
    // A missing source file: an error page "File not found".
    path = "c:\\tree\\out.gif";
    // This failure is shown as a page and not as a message, so it is closed and collected by
    // readpage. The dialog for the name is never reached, since the steps hold nothing for it.
    EXPECT_FALSE(answering({readpage(pages)}, [&] { return saveimagefileas(nullptr, "c:\\tree\\none.bmp", path); }));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("File not found"), std::string::npos) << pages[0];
    // An existing one is loaded and saved under the chosen name and format.
    ASSERT_TRUE(temp.run("/usr/bin/convert -size 4x3 xc:red tree/red.bmp"));
    EXPECT_TRUE(
        answering({name("out"), pressaccept()}, [&] { return saveimagefileas(nullptr, "c:\\tree\\red.bmp", path); }));
    EXPECT_EQ(commandoutput("/usr/bin/identify -format '%m %wx%h' '" + temp.n("tree/out.gif") + "'"), "GIF 4x3");
}

TEST_F(FiledialogsTest, SavingImageDataWritesTheFormatOfTheChosenExtension) {
    plat::bitmap source(3, 2);
    for (int k = 0; k < 6; ++k)
        source.setpixel(k % 3, k / 3, k % 2 == 0 ? plat::rgb(255, 0, 0) : plat::rgb(0, 0, 255));
    std::string ean, jpeg, error;
    // The picture is first packed by bitmapdata and then converted in place, so ean is input and
    // output of the next call. The check on "ANM:" confirms the form before the cases build on it.
    ASSERT_TRUE(bitmapdata(&source, ean, error)) << error;
    // The safe viewer hands its pictures over as "ean" data.
    ASSERT_TRUE(convertimagedata(ean, "ean", "", error)) << error;
    ASSERT_EQ(ean.compare(0, 4, "ANM:"), 0);
    ASSERT_TRUE(encodejpeg(&source, jpeg, error, 95)) << error;
    struct item {
        // The row refers to the data and does not copy it, so ean and jpeg must stay alive and
        // unchanged while the table is in use.
        const std::string& data;
        std::string file, identified;
        bool asitis; // the data's own format: written unchanged
    };
    // The same data is saved under several extensions, and the extension alone decides the format.
    // The ".ean" row has no expected type, so ImageMagick is not asked about it.
    const item cases[] = {
        {ean, "a.bmp", "BMP3 3x2", false}, {ean, "a.gif", "GIF 3x2", false},  {ean, "a.jpg", "JPEG 3x2", false},
        {ean, "a.ean", "", true},          {jpeg, "b.jpg", "JPEG 3x2", true}, {jpeg, "b.bmp", "BMP3 3x2", false},
    };
    for (const item& c : cases) {
        SCOPED_TRACE(c.file);
        bool saved = false;
        std::string path = "c:\\tree\\" + c.file;
        setfiledialoganswer([&](bool, const std::string&, std::string& p) {
            p = "c:\\tree\\" + c.file;
            return true;
        });
        // The image source is empty, so the picture can come from the data argument alone.
        EXPECT_TRUE(saveimageas(nullptr, timagesource(nullptr), saved, path, c.data));
        EXPECT_TRUE(saved);
        if (!c.identified.empty()) {
            EXPECT_EQ(commandoutput("/usr/bin/identify -format '%m %wx%h' '" + temp.n("tree/" + c.file) + "'"),
                      c.identified);
        }
        // Equality is compared with the flag in both directions: data already in the chosen format
        // must be written byte for byte, which spares a JPEG a second lossy encoding, and
        // converted data must differ from its source.
        EXPECT_EQ(temp.get("tree/" + c.file) == c.data, c.asitis);
    }
}

TEST_F(FiledialogsTest, TheAddressDialogIsTheToolkits) {
    // With the wait flag the fetch waits for Open: cancelled, nothing was fetched.
    std::string address = "http://127.0.0.1:1/x", content = "old", status;
    int code = 0;
    std::string caption;
    const dialogstep cancel = [&](tvirtualdlg& dialog) {
        caption = dialog.caption();
        // The dialog's own Cancel button is reached through geturldlg, which must therefore give
        // the dialog that is open at this moment. The assertion guards the click against a button
        // that was not created.
        ASSERT_NE(geturldlg()->cancelbutton, nullptr);
        clickon(geturldlg()->cancelbutton);
    };
    // The third argument is the wait flag. A cancelled dialog answers false with code 904 and
    // leaves the address as it was passed in.
    EXPECT_FALSE(answering({cancel}, [&] { return openurldialog(address, content, 1, code, status); }));
    EXPECT_EQ(code, 904);
    EXPECT_EQ(address, "http://127.0.0.1:1/x");
    EXPECT_FALSE(caption.empty());
}

} // namespace
} // namespace tolvex
