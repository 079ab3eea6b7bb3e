/*
 * Runs the text brush editor on the headless back end and checks how its controls, its files and
 * the target bitmap keep in step. A change to a control takes effect on a later form tick, which
 * renders into the target and writes the last used settings, so steps let ticks pass before they
 * look. An editor starts from the last used file, which carries settings from one run to the next
 * within a test. The fixture redirects the global data folder and font list for each test and puts
 * them back afterwards.
 */
#include "toolkit/dialogs/textbrusheditor.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/io/tio.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "platform/sys/files.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/brushpictures.h"
#include "tests/toolkit/dialogs/dialogtest.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtualcolor.h"
#include "toolkit/fonts/fonts.h"
#include "toolkit/pages/virtualpagevsplit.h"
#include "toolkit/text/virtualdroplist.h"
#include "toolkit/text/virtualtext.h"

namespace tolvex {
namespace {

// The editor on the headless back end, its folders below a private root, a small font list.
class TextBrushEditor : public testing::dialogtest {
protected:
    // Optional so that the root is made after the base fixture is set up and removed before the
    // base is torn down. A plain member would live from construction to destruction instead.
    std::optional<testsupport::temporaryroot> rootfolder;
    std::string saveddataroot;
    bool savedmaywrite = false;

    void SetUp() override {
        dialogtest::SetUp();
        rootfolder.emplace();
        saveddataroot = dataroot;
        savedmaywrite = maywrite;
        dataroot = "C:\\data\\";
        maywrite = true;
        // Cleared before and after each test, because the name of the last opened file is a global
        // that would otherwise carry over.
        lasttextbrushfile.clear();
        tfonts* fonts = getfonts();
        fonts->screenfonts = [] { return std::vector<std::string>{"Courier New", "Arial"}; };
        fonts->refresh();
    }
    void TearDown() override {
        // The answer function can hold references to a test's locals, which are gone by now, so it
        // is dropped first. The saved globals are restored before the root folder goes.
        setfiledialoganswer({});
        lasttextbrushfile.clear();
        delete fontsslot;
        dataroot = saveddataroot;
        maywrite = savedmaywrite;
        rootfolder.reset();
        dialogtest::TearDown();
    }

    // The cast is unchecked, so this may be used only on the dialog that edittextbrush or
    // edittextbrushex opened, not on a message box that appears above it.
    static ttedlg& editor(tvirtualdlg& d) { return static_cast<ttedlg&>(d); }
    // A step whose action opens a dialog of its own inside the step; the answer is given to
    // that dialog from within its modal run.
    static testing::dialogstep nested(testing::dialogstep action, testing::dialogstep answer) {
        return [action, answer](tvirtualdlg& outer) {
            bool answered = false;
            // The action does not return until the dialog it opened has closed, so the answer has
            // to come from a timer that fires in that dialog's own message loop. As long as the
            // running dialog is still the outer one, the timer does nothing.
            const int timer = plat::app::settimer(5, true, [&] {
                tvirtualdlg* inner = testing::runningdialog();
                if (answered || inner == nullptr || inner == &outer) return;
                // Set before the answer is given, so that a timer firing again while the answer
                // runs cannot answer twice.
                answered = true;
                answer(*inner);
            });
            action(outer);
            // The timer function refers to locals of this step, so it has to be stopped before
            // they go out of scope.
            plat::app::killtimer(timer);
            EXPECT_TRUE(answered) << "no dialog of its own opened";
        };
    }
    // Some form ticks: the editor renders on a tick after a change, and paints on the next.
    testing::dialogstep ticks(int count) {
        return [this, count](tvirtualdlg&) {
            // Messages are processed after each 250, not once at the end, so that every tick is
            // handled before the next one is due.
            for (int i = 0; i < count; ++i) {
                advance(250);
                plat::app::processmessages();
            }
        };
    }
    static std::string readfile(const std::string& path) {
        std::string data, error;
        // The result and the error text are dropped, so callers can judge only by the data that
        // comes back.
        getio()->loadfile(path, data, error);
        return data;
    }
    static void writefile(const std::string& path, std::string text) {
        std::string error;
        // A failed ASSERT leaves this helper only; the test that called it is marked as failed but
        // goes on.
        ASSERT_TRUE(getio()->savefile(path, text, error)) << error;
    }
    static ttextbrush withtext(ttextbrush b, const std::string& text) {
        b.text = text;
        return b;
    }
    // The target as the brush renders it on its own.
    static plat::bitmap rendered(const ttextbrush& b, bool trim) {
        plat::bitmap target(1, 1), preview;
        std::string error;
        EXPECT_TRUE(rendertextbrush(b, &target, trim, &preview, 10, 10, error)) << error;
        return target;
    }
};

TEST_F(TextBrushEditor, SettingsTextFollowsTheControlsAndReadsBack) {
    // The editor is used here without being run: its controls can be loaded and read as soon as it
    // is built. With no last used file below the fresh root, it starts with the defaults.
    ttedlg e;
    EXPECT_EQ(e.settingstext(), testing::defaultbrushtext);

    ttextbrush b;
    b.font = "Courier New";
    b.size = "48";
    b.depth = "3";
    b.angle = "225";
    b.mag = "2";
    b.rotate = "270";
    b.italic = b.center = b.flip = b.swapcolors = true;
    b.smooth = false;
    b.forecolor = 0x3366CC;
    b.backcolor = 0x00FF00;
    b.text = "two\r\nlines";
    const std::string text = textbrushtext(b);
    e.loadsettings(text);
    EXPECT_EQ(e.settingstext(), text);
    EXPECT_EQ(e.brush(), b);
    // The text control adds a closing line break that is not part of the brush, and brush() leaves
    // it out again, as the comparison above shows.
    EXPECT_EQ(e.textcontrol->gettext(), "two\r\nlines\r\n");

    struct loadcase {
        const char* what;
        std::string text;
        std::function<void(const ttedlg&)> check;
    };
    const loadcase cases[] = {
        {"no smooth turns it off", "font: Arial\r\n", [](const ttedlg& d) { EXPECT_FALSE(d.smoothtick->checked()); }},
        {"no back colour is white", "forecolor: #000000\r\n",
         [](const ttedlg& d) {
             EXPECT_EQ(d.backcolor->color(), clwhite);
             EXPECT_EQ(d.forecolor->color(), 0);
         }},
        {"a missing or unknown value selects the empty choice", "size: 99999\r\nangle: 30\r\nodd: 1\r\nbold: 5\r\n",
         [](const ttedlg& d) {
             EXPECT_EQ(d.sizelist->itemindex(), 0);
             EXPECT_EQ(d.sizelist->itemtext(), "");
             EXPECT_EQ(d.anglelist->itemtext(), "");
             EXPECT_EQ(d.fontlist->itemtext(), "");
             EXPECT_TRUE(d.boldtick->checked());
         }},
        {"values match their choices", "font: courier new\r\nrotate: 90\r\ntext: YWJj\r\n",
         [](const ttedlg& d) {
             EXPECT_EQ(d.fontlist->itemtext(), "Courier New");
             EXPECT_EQ(d.rotatelist->itemtext(), "90");
             EXPECT_EQ(d.brush().text, "abc");
         }},
    };
    // All cases load into the same editor, one after the other, so they also show that a key
    // missing from the text resets its control. The first case selects Arial, and the third, which
    // has no font line, must find the font empty. loading has to be back at 0 after each load.
    for (const loadcase& c : cases) {
        SCOPED_TRACE(c.what);
        e.loadsettings(c.text);
        EXPECT_EQ(e.loading, 0);
        c.check(e);
    }
    // The lists show their values alone, the empty choice first.
    EXPECT_EQ(e.sizelist->choices.front(), "");
    // One empty choice stands before the 1996 sizes from 5 to 2000.
    EXPECT_EQ(e.sizelist->count(), 1 + 1996);
    EXPECT_EQ(e.sizelist->caption(), "");
    e.sizelist->selecttext("20");
    EXPECT_EQ(e.sizelist->caption(), "20");
    EXPECT_EQ(e.fontlist->pagesize, 22);
    EXPECT_EQ(e.sizelist->pagesize, 22);
}

TEST_F(TextBrushEditor, TheSizeFollowsTheWorkArea) {
    struct sizecase {
        int areawidth, areaheight, width, splitheight;
    };
    // Width and height are judged separately. An area at least 1024 wide gives a dialog of 800,
    // otherwise 600; one at least 768 high gives a split page of 520, otherwise 440. So 1280 x 767
    // gives 800 and 440, and 1023 x 1024 gives 600 and 520, each just short of one limit.
    const sizecase cases[] = {
        {1024, 768, 800, 520}, {800, 600, 600, 440}, {1280, 767, 800, 440}, {1023, 1024, 600, 520}};
    for (const sizecase& c : cases) {
        SCOPED_TRACE(std::to_string(c.areawidth) + " x " + std::to_string(c.areaheight));
        plat::win::headless::setscreensize(c.areawidth, c.areaheight);
        // Emptied after each change of the screen size so that no work area set earlier decides
        // the result.
        plat::win::headless::setworkarea({});
        int width = 0, height = 0, splitheight = 0, firstpane = 0;
        plat::bitmap target(1, 1);
        EXPECT_FALSE(testing::answering({testing::look([&](tvirtualdlg& d) {
                                             width = d.width();
                                             height = d.height();
                                             splitheight = editor(d).splitpage->height;
                                             firstpane = editor(d).splitpage->firstpane->width;
                                         }),
                                         testing::press(2)},
                                        [&] { return edittextbrush(&target); }));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(splitheight, c.splitheight);
        EXPECT_EQ(firstpane, 200);
        // The split page is only part of the dialog, so the full height is checked against the
        // area too.
        EXPECT_LE(height, c.areaheight);
    }
}

TEST_F(TextBrushEditor, RendersIntoTheTargetAndKeepsTheLastRenderingWhenCancelled) {
    plat::bitmap target(3, 3);
    plat::bitmap first, turned;
    std::string caption;
    const bool answer =
        testing::answering({testing::look([&](tvirtualdlg& d) {
                                caption = d.caption();
                                // This step runs before any tick has passed, so a filled target
                                // here shows that the editor renders once before its modal run
                                // starts.
                                first.assign(target); // rendered before the run
                                editor(d).rotatelist->selecttext("90");
                            }),
                            ticks(2), testing::look([&](tvirtualdlg&) { turned.assign(target); }), testing::press(2)},
                           [&] { return edittextbrushex(&target, false); });
    // Cancelling only changes the answer. The target is drawn into directly while the dialog is
    // open, so the turned picture stays.
    EXPECT_FALSE(answer);
    EXPECT_EQ(caption, "Graphical Text");
    // An empty text renders "abc".
    const ttextbrush abc = withtext(ttextbrush{}, "abc");
    EXPECT_TRUE(testing::samepixels(first, rendered(abc, false)));
    EXPECT_EQ(turned.width(), first.height());
    EXPECT_EQ(turned.height(), first.width());
    // Cancelling leaves the target as last rendered.
    EXPECT_TRUE(testing::samepixels(target, turned));

    // Trimming cuts the ground round the text; the last used settings come back.
    plat::bitmap trimmed(3, 3);
    // No rotation is chosen in this run, yet the result must be turned by 90 degrees: the settings
    // of the cancelled run were kept as the last used ones. Unlike the first call, edittextbrush
    // trims the target.
    EXPECT_TRUE(testing::answering({testing::press(1)}, [&] { return edittextbrush(&trimmed); }));
    ttextbrush turnedabc = abc;
    turnedabc.rotate = "90";
    EXPECT_TRUE(testing::samepixels(trimmed, rendered(turnedabc, true)));
    EXPECT_LT(trimmed.width(), turned.width());

    // Without a target there is nothing to edit, and the call must return false without opening a
    // dialog, so it needs no steps.
    EXPECT_FALSE(edittextbrush(nullptr));
}

TEST_F(TextBrushEditor, TheLastUsedFileIsWrittenOncePerChange) {
    const std::string last = ttedlg::lastusedfile();
    EXPECT_EQ(last, "C:\\data\\" + makername + "\\Files\\TextBrushs\\" + productname + ".txt");
    // Each flag starts at the opposite of what is expected, so a step that never ran makes its
    // check fail.
    bool written = false, rewritten = true, afterchange = false, again = true;
    // Deleting the file is how a second write becomes visible: if the file is there again some
    // ticks later, the editor wrote it once more.
    auto remove = [&] { plat::sys::deletefile(last); };
    plat::bitmap target(1, 1);
    // The file must appear within three ticks of opening and, once deleted, stay away for six
    // ticks without a change. Ticking bold must bring it back after a single tick, and six more
    // quiet ticks must again write nothing.
    testing::answering({ticks(3), testing::look([&](tvirtualdlg&) {
                            written = plat::sys::fileexists(last);
                            remove();
                        }),
                        ticks(6), testing::look([&](tvirtualdlg& d) {
                            rewritten = plat::sys::fileexists(last);
                            editor(d).boldtick->setchecked(true);
                        }),
                        ticks(1), testing::look([&](tvirtualdlg&) {
                            afterchange = readfile(last).find("bold: 1\r\n") != std::string::npos;
                            remove();
                        }),
                        ticks(6), testing::look([&](tvirtualdlg&) { again = plat::sys::fileexists(last); }),
                        testing::press(2)},
                       [&] { return edittextbrush(&target); });
    EXPECT_TRUE(written);
    EXPECT_FALSE(rewritten);
    EXPECT_TRUE(afterchange);
    EXPECT_FALSE(again);
    // The next editor starts from the last used settings.
    writefile(last, "bold: 1\r\nsize: 30\r\n");
    // Nothing is loaded by hand here: building the editor alone must pick up the bold and the size
    // of 30 just written to the file.
    ttedlg e;
    EXPECT_TRUE(e.boldtick->checked());
    EXPECT_EQ(e.sizelist->itemtext(), "30");
}

TEST_F(TextBrushEditor, SaveAndOpenGoThroughTheFileDialogs) {
    const std::string saved = ttedlg::folder() + "mine.txt", other = ttedlg::folder() + "other.txt";
    writefile(other, "size: 30\r\nbold: 1\r\n");
    std::vector<std::string> formats;
    std::string answerpath;
    // Takes the place of the file dialogs and returns true as if a file had been picked. Saving
    // gets a fixed path; opening gets whatever answerpath holds at that moment, so each step has
    // to set it before it clicks.
    setfiledialoganswer([&](bool save, const std::string& f, std::string& path) {
        formats.push_back(f);
        path = save ? saved : answerpath;
        return true;
    });
    std::string savedtext, size, font;
    std::vector<testing::messagerecord> errors;
    plat::bitmap target(1, 1);
    const bool answer = testing::answering({testing::look([&](tvirtualdlg& d) {
                                                editor(d).sizelist->selecttext("48");
                                                testing::clickon(editor(d).saveasbutton);
                                            }),
                                            testing::look([&](tvirtualdlg& d) {
                                                savedtext = readfile(saved);
                                                answerpath = other;
                                                testing::clickon(editor(d).openbutton);
                                            }),
                                            nested(
                                                [&](tvirtualdlg& d) {
                                                    size = editor(d).sizelist->itemtext();
                                                    font = editor(d).fontlist->itemtext();
                                                    answerpath = ttedlg::folder() + "missing.txt";
                                                    testing::clickon(editor(d).openbutton);
                                                },
                                                testing::acknowledge(errors)),
                                            testing::press(1)},
                                           [&] { return edittextbrush(&target); });
    EXPECT_TRUE(answer);
    EXPECT_NE(savedtext.find("size: 48\r\n"), std::string::npos);
    // With an empty text the last line is "text: " and a line break, 6 + 2 = 8 characters. Finding
    // the key 8 characters from the end shows both that it comes last and that nothing follows it.
    EXPECT_EQ(savedtext.find("text:"), savedtext.size() - 8);
    EXPECT_EQ(size, "30");
    EXPECT_EQ(font, ""); // a key the file lacks
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, "Error!");
    EXPECT_FALSE(errors[0].text.empty());
    // One save and two opens make three file dialogs, the failed open included, all asking for the
    // same format.
    EXPECT_EQ(formats, (std::vector<std::string>(3, "Textbrush (txt)")));
    // The accepted run keeps the file of the last successful open.
    EXPECT_EQ(lasttextbrushfile, other);
}

TEST_F(TextBrushEditor, ThePreviewShowsTheTargetCentredWithoutItsGround) {
    plat::bitmap target(1, 1), shown;
    plat::bitmap expected;
    roundedcorners = false; // rounded corners of the panel and its pages would cut the picture's
    testing::answering({testing::look([&](tvirtualdlg& d) {
                            editor(d).textcontrol->settext("Tx");
                            editor(d).backcolor->setcolor(0x00FF00);
                        }),
                        ticks(3), testing::look([&](tvirtualdlg& d) {
                            const tvirtualcontrol* panel = editor(d).previewpanel;
                            const plat::rect r = panel->clientrectonform();
                            // The panel is cut out of the form's buffer while the dialog is still
                            // open. The expected picture is built in the same step from the target
                            // as it is then, at the panel's own size, so both sides describe the
                            // same rendering.
                            shown = testing::cutout(d.handle()->buffer(), r.left, r.top, r.width(), r.height());
                            expected = testing::expectedpreview(target, r.width(), r.height());
                        }),
                        testing::press(2)},
                       [&] { return edittextbrush(&target); });
    // The panel has to be larger than the target both ways. Otherwise the picture would be cut
    // off, and the comparison would say little about its centring.
    ASSERT_GT(shown.width(), target.width());
    ASSERT_GT(shown.height(), target.height());
    EXPECT_TRUE(testing::samepixels(shown, expected));
}

} // namespace
} // namespace tolvex
