/*
 * Drives the audio editor control through its edits, effects, undo, clipboard, files, drawing,
 * mouse, playback and recording. The fixture puts one editor on a form with an in-memory PCM
 * device; a test then loads made-up samples, sets a selection, runs a numbered menu action and
 * compares the resulting bytes, selection, undo index or pixels. Actions that open a dialog run
 * inside answering(), which is given the steps that close it. Positions and selections count
 * milliseconds, 176 bytes each in the usual "44100 16 2" format. Some tests compare with the sox
 * command, which has to be runnable.
 */
#include "audio/pages/audioedit.h"

#include "audio/formats/audiotesting.h"
#include "audio/services/audioservices.h"
#include "audio/wave/audiobasic.h"
#include "core/diag/messages.h"
#include "core/services/getters.h"
#include "platform/sound/pcm.h"
#include "platform/sound/pcmdevice.h"
#include "platform/sys/paths.h"
#include "platform/win/win.h"
#include "tests/support/commandoutput.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/look/appearance.h"
#include "toolkit/menus/menus.h"
#include "toolkit/text/virtualbasetext.h"
#include "toolkit/text/virtualdroplist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace tolvex {
namespace {

using testing::acknowledge;
using testing::answering;
using testing::messagerecord;
using testing::press;

// Types the text into the input dialog's box (replacing what it held).
testing::dialogstep typed(const std::string& text) {
    // The text is captured by value because the step runs later, once the dialog is open. It goes
    // to whichever control has the focus, so the dialog must open with its box focused.
    return [text](tvirtualdlg& d) {
        if (auto* drop = dynamic_cast<tvirtualdroplist*>(d.focused)) {
            drop->settext(text);
            return;
        }
        // A failed ASSERT leaves just this lambda; the test itself goes on, with the box unfilled.
        auto* box = dynamic_cast<tvirtualbasetext*>(d.focused);
        ASSERT_NE(box, nullptr);
        box->settext(text);
    };
}

// Samples of two channels at a millisecond's worth each, so moved or lost parts show.
std::string stereo16(int ms, int seed = 0) {
    // One millisecond is 44 frames of two 16-bit samples, 176 bytes, with left samples at even
    // indexes and right ones at odd. The values run from -1000 in steps of 37, wrapped at 2000, so
    // two milliseconds are equal only when they lie a multiple of 250 apart. The seed shifts the
    // pattern: the first sample is -1000 for seed 0 and -899 for seed 1.
    std::string s;
    for (int i = 0; i < ms * 44 * 2; ++i) {
        const int v = ((i * 37 + seed * 101) % 2000) - 1000;
        s += le16({v});
    }
    return s;
}

// The index counts single samples, not frames, so in stereo the right channel of the first frame
// is sample 1. The casts to unsigned char matter where char is signed: 1000 is stored as E8 03,
// and a sign-extended E8 would set all the higher bits. The last cast brings back the sign.
int get16(const std::string& s, size_t sample) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned char>(s[2 * sample]) |
                                                      (static_cast<unsigned char>(s[2 * sample + 1]) << 8)));
}

// Binary mode keeps the sample bytes from being translated as line ends. A file that can't be
// opened gives an empty string, so callers notice it by the size or content.
std::string readfile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test a fresh editor, memory device and clipboard. The editor is a plain pointer to a
// control made by the form, so it must not be used after TearDown has reset the form.
class AudioEdit : public testing::pagetest {
protected:
    void SetUp() override {
        pagetest::SetUp();
        memory = std::make_shared<plat::sound::memorypcm>();
        // The memory device is in place before the editor exists, so the sound that tests play can
        // be read back, and the input they record comes from bytes they supply.
        plat::sound::usepcmdevice(memory);
        // Slot 500 is the text slot that the settings test writes to and reads back through the
        // store.
        editor = dynamic_cast<taudioedit*>(form->newcontrol("AUDIOEDIT", "", "", "", placerow, nullptr, {}, 500,
                                                           tvirtualstorage::typetext, "", ""));
        ASSERT_NE(editor, nullptr);
        editor->fillheight = 1;
        // Text left by an earlier copy could enable the paste entries, which the menu test expects
        // to be disabled.
        plat::win::clearclipboard();
    }
    void TearDown() override {
        // The cap is static and outlives the editor, so a test that lowers it would otherwise
        // limit the tests after it.
        taudioedit::capbytes = tass::maxaudiobytes;
        // The form goes first, while the memory device is still the one in use; then the null
        // device takes over from it.
        form.reset();
        plat::sound::usepcmdevice(std::make_shared<plat::sound::nullpcm>());
        pagetest::TearDown();
    }
    // The sound in the format, set up at the position.
    void load(const std::string& bytes, const std::string& spec = "44100 16 2", int at = 0) {
        // The undo states go first, so a test starts at undo index -1. The data is assigned
        // directly and setup comes last, when both format and bytes are in place; after it the
        // total is right and a trailing part of a millisecond is gone.
        editor->resetundo();
        editor->setformat(spec);
        editor->data = bytes;
        editor->setup(at, false);
    }
    void select(int from, int to) {
        // Both ends are inclusive and stored as given, even when reversed or outside the sound;
        // selstart() and selend() bring them into range.
        editor->selectionstart = from;
        editor->selectionend = to;
    }
    // A change of the sound that the undo ring sees: one millisecond appended.
    void change(int n) {
        // The snapshot has to come before the append, as it stores the state that undo returns to.
        // The number seeds the added samples, so changes with different numbers can be told apart.
        editor->snapshot();
        editor->data += stereo16(1, n);
        editor->refresh();
    }
    // What an action showed as errors.
    template <class F> std::vector<messagerecord> errors(F call, int expected = 1) {
        // Prepares as many acknowledging steps as errors are expected, each adding the message to
        // the shared list. The number really shown is not checked here, so callers compare the
        // size of the result. The 0 is there because answering() hands on the result of its
        // action.
        std::vector<messagerecord> shown;
        std::vector<testing::dialogstep> steps(expected, acknowledge(shown));
        answering(steps, [&] {
            call();
            return 0;
        });
        return shown;
    }
    // Error output is merged into the result, so what sox complains about reaches the test's
    // failure message.
    std::string sox(const std::string& args) { return commandoutput("sox " + args + " 2>&1"); }
    // A sox-made file of the folder, loaded into the editor with everything selected.
    void soxfile(const std::string& name, const std::string& format, const std::string& synth) {
        // The format on both sides: sox would make the sound at its own rate and resample it.
        const std::string out = sox(format + " -n " + format + " " + scratch.n(name) + " " + synth);
        // Any output counts as a failure, warnings too. ASSERT ends this helper but not the test
        // that called it.
        ASSERT_TRUE(out.empty()) << out;
        ASSERT_TRUE(editor->openfile(plat::sys::systempath(scratch.n(name))));
        editor->editaction(533);
    }
    // The samples of a wave file sox made from the named file with the effect.
    std::string soxeffect(const std::string& name, const std::string& effect) {
        // Dithering is turned off with -D, as its noise would spoil a comparison by bytes. Raw
        // output has no header, so it can be held directly against the editor's data. The input is
        // the file on disk, which still has the sound from before the editor's effect.
        const std::string out = sox("-D " + scratch.n(name) + " -t raw " + scratch.n("out.raw") + " " + effect);
        EXPECT_EQ(out.find("FAIL"), std::string::npos) << out; // clipping warnings are expected
        return readfile(scratch.n("out.raw"));
    }

    const testsupport::scratchfolder scratch;
    std::shared_ptr<plat::sound::memorypcm> memory;
    taudioedit* editor = nullptr;
};

// 44100 Hz is cut to 44 whole frames per millisecond, and 44 frames of 4 bytes make the 176. An
// undo index of -1 means that no state is stored.
TEST_F(AudioEdit, TheFactoryMakesAnEmptyStereoEditorOnItsTextSlot) {
    EXPECT_EQ(editor->sysptr, 500);
    EXPECT_EQ(store->slottype(500), tvirtualstorage::typetext);
    EXPECT_EQ(editor->format(), "44100 16 2");
    EXPECT_EQ(editor->bytesms, 176);
    EXPECT_EQ(editor->total, 0);
    EXPECT_FALSE(editor->timeline->isenabled());
    EXPECT_EQ(editor->undoindex, -1);
    EXPECT_NE(editor->filename.find("untitled.wav"), std::string::npos);
    EXPECT_NE(editor->filename.substr(0, 3), "C:\\u"); // not the file-system root
    // The empty sound: every part empty, the selection of no length.
    EXPECT_EQ(editor->sellength(), 0);
    EXPECT_EQ(editor->selectionbytes(), 0);
    EXPECT_TRUE(editor->beforeselection().empty() && editor->selection().empty() &&
                editor->afterselection().empty());
    // The caption counts the position from 1, which is why even an empty sound shows 001ms of
    // 000ms.
    EXPECT_EQ(editor->statuslabel->caption(), "Time - 001ms of 000ms / 0.000 MB [RAM 0.000 MB]");
    EXPECT_EQ(editor->formatlabel->caption(), "Audio Stream (44100hz 16bit 2ch/stereo)");
}

TEST_F(AudioEdit, AccessorsKeepTheSelectionInsideTheSound) {
    const std::string sound = stereo16(10);
    load(sound);
    struct row {
        int start, end;
        int selstart, selend;
    };
    // Ten milliseconds allow 0 to 9. A start of -5 becomes 0, an end of 99 becomes 9, an end
    // before its start becomes the start (7, 2 gives 7 to 7), and a range wholly past the sound
    // falls on the last millisecond.
    for (const row& r : {row{2, 4, 2, 4}, {-5, 3, 0, 3}, {7, 2, 7, 7}, {8, 99, 8, 9}, {50, 60, 9, 9}}) {
        SCOPED_TRACE(r.start);
        select(r.start, r.end);
        EXPECT_EQ(editor->selstart(), r.selstart);
        EXPECT_EQ(editor->selend(), r.selend);
        EXPECT_EQ(editor->sellength(), r.selend - r.selstart + 1);
        // The three parts must join up to the whole sound, so that edits built from them neither
        // lose nor repeat a byte at the borders.
        EXPECT_EQ(editor->beforeselection() + editor->selection() + editor->afterselection(), sound);
        EXPECT_EQ(editor->selection().size(), size_t(editor->sellength()) * 176);
    }
    // A trailing part of a millisecond is cut off.
    load(sound + "abc");
    EXPECT_EQ(editor->data, sound);
    EXPECT_EQ(editor->total, 10);
    EXPECT_EQ(editor->timeline->maximum, 9);
}

// Each size is noted before its change, so sizes[n] is the state that snapshot n stored. Eleven
// snapshots in ten slots push out the first one, of 176 bytes, and undoing everything stops at
// sizes[1], 352 bytes.
TEST_F(AudioEdit, TheUndoRingKeepsTheLastTenStates) {
    load(stereo16(1));
    std::vector<size_t> sizes;
    for (int n = 0; n < 11; ++n) {
        sizes.push_back(editor->data.size());
        change(n);
    }
    // The index stays at the last slot, 9, although eleven snapshots were taken.
    EXPECT_EQ(editor->undoindex, 9);
    int undone = 0;
    while (editor->canundo()) {
        editor->undo();
        ++undone;
    }
    EXPECT_EQ(undone, 10);
    EXPECT_EQ(editor->data.size(), sizes[1]); // the oldest state was overwritten
    EXPECT_EQ(editor->undoindex, -1);

    // Undo, redo, undo lands on the same states.
    load(stereo16(1));
    change(1);
    change(2);
    const std::string third = editor->data;
    editor->undo();
    const std::string second = editor->data;
    // The third state never had a snapshot from the test, so undo itself has to keep the live
    // sound for redo to return to.
    editor->redo();
    EXPECT_EQ(editor->data, third);
    editor->undo();
    EXPECT_EQ(editor->data, second);
    EXPECT_TRUE(editor->canredo());
    // A change after an undo drops the redo states.
    change(3);
    EXPECT_FALSE(editor->canredo());
    editor->undo();
    EXPECT_EQ(editor->data, second);

    // Clear undo, then one change: it goes to slot 1 and can be undone once.
    editor->clearundo();
    // An index of 0 after clearing differs from the -1 of a fresh load, yet neither leaves
    // anything to undo.
    EXPECT_EQ(editor->undoindex, 0);
    EXPECT_FALSE(editor->canundo());
    change(4);
    EXPECT_EQ(editor->undoindex, 1);
    editor->undo();
    EXPECT_EQ(editor->data, second);
    EXPECT_FALSE(editor->canundo());
}

TEST_F(AudioEdit, UndoBringsBackFormatPositionAndSelection) {
    // Eight milliseconds of 8-bit stereo at 88 bytes each; 128 is silence there, as 8-bit samples
    // are unsigned.
    load(std::string(8 * 88, char(128)), "44100 8 2", 3);
    select(2, 5);
    // Taken while the format, position and selection are still the old ones. All of them are then
    // changed, so a value that undo forgot would show up below.
    editor->snapshot();
    editor->setformat("11025 16 1");
    editor->data = stereo16(1);
    select(0, 0);
    editor->setup(0, false);
    editor->undo();
    EXPECT_EQ(editor->format(), "44100 8 2");
    EXPECT_EQ(editor->bytesms, 88);
    EXPECT_EQ(editor->position(), 3);
    EXPECT_EQ(editor->selstart(), 2);
    EXPECT_EQ(editor->selend(), 5);
    EXPECT_FALSE(editor->is16bit);
}

// Milliseconds 1 and 2 are bytes 176 to 527, which is why the expected parts are cut at 176 and
// 528.
TEST_F(AudioEdit, CopyPutsTextAudioOnTheClipboardAndCutThenPasteInsertsAtTheStart) {
    const std::string sound = stereo16(6);
    load(sound);
    select(1, 2);
    editor->editaction(532);
    std::string text;
    ASSERT_TRUE(plat::win::getclipboardtext(text));
    // The header line is 26 characters long with its line end; it names the format, so a paste
    // need not guess it.
    EXPECT_EQ(text.substr(0, 26), "Audio-Stream 44100 16 2:\r\n");
    tass* audio = getaudiostreams();
    std::string decoded = text, spec;
    std::string error;
    // Decodes in place: the text goes in and the sample bytes come out in the same string. The
    // last argument is a mono format, unlike the one in the header.
    ASSERT_TRUE(audio->decodeaudio(decoded, spec, error, "44100 16 1"));
    EXPECT_EQ(decoded, sound.substr(176, 352));
    EXPECT_EQ(editor->undoindex, -1); // a copy is no change

    editor->editaction(534); // cut
    EXPECT_EQ(editor->data, sound.substr(0, 176) + sound.substr(528));
    EXPECT_EQ(editor->selstart(), 0);
    EXPECT_EQ(editor->selend(), 0);
    editor->editaction(502); // paste insert before the 1 ms selection, and select it
    EXPECT_EQ(editor->data, sound.substr(176, 352) + sound.substr(0, 176) + sound.substr(528));
    EXPECT_EQ(editor->selstart(), 0);
    EXPECT_EQ(editor->selend(), 1);
    // The cut took slot 0 and the paste slot 1.
    EXPECT_EQ(editor->undoindex, 1);
}

// Each row starts from a fresh load, so the undo index of 0 means exactly one stored state. This
// holds even for a crop of the whole sound and for select all, which leave the bytes alone.
TEST_F(AudioEdit, EditMenuChangesOfTheSound) {
    const std::string sound = stereo16(4);
    struct row {
        const char* name;
        int code;
        int start, end;
        std::string expected;
        int selstart, selend;
    };
    // Zero bytes are silence in 16-bit sound. A selection of one millisecond counts as none, so
    // blank space then inserts a full second: 1000 ms from position 2 make the selection 2 to
    // 1001. A longer selection sets the length instead, and the silence goes in before it.
    const std::string silence1s(176 * 1000, '\0');
    const row rows[] = {
        {"crop of the whole sound", 530, 0, 3, sound, 0, 3},
        {"crop", 530, 1, 2, sound.substr(176, 352), 0, 1},
        {"delete", 531, 1, 2, sound.substr(0, 176) + sound.substr(528), 0, 0},
        {"blank space without a selection", 540, 2, 2, sound.substr(0, 352) + silence1s + sound.substr(352), 2, 1001},
        {"blank space of the selection", 540, 1, 2,
         sound.substr(0, 176) + std::string(352, '\0') + sound.substr(176), 1, 2},
        {"select all", 533, 2, 2, sound, 0, 3},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        load(sound);
        select(r.start, r.end);
        editor->editaction(r.code);
        EXPECT_EQ(editor->data, r.expected);
        EXPECT_EQ(editor->selstart(), r.selstart);
        EXPECT_EQ(editor->selend(), r.selend);
        EXPECT_EQ(editor->undoindex, 0); // one undo step each
    }
    // The ends of the selection move the view.
    load(stereo16(50));
    select(10, 30);
    // 521 goes to the end of the selection and 520 to its start; the order makes sure that the
    // view moves both times.
    editor->editaction(521);
    EXPECT_EQ(editor->position(), 30);
    editor->editaction(520);
    EXPECT_EQ(editor->position(), 10);
}

// Constant samples per channel keep the stretched result exact: whatever way the 1 ms is spread
// over 2 ms, each left sample stays 1000 and each right one -1000.
TEST_F(AudioEdit, PasteFitStretchesAndPasteMixAveragesTheSelection) {
    const std::string sound = stereo16(4);
    // A 1 ms clipboard sound of constant samples in the editor's format.
    const std::string pasted = le16({1000, -1000}) + std::string();
    std::string ms;
    for (int i = 0; i < 44; ++i) ms += pasted;
    std::string text = ms, spec = "44100 16 2", error;
    // Turns the sample bytes into clipboard text in place, so the paste goes through the same
    // decoding as copied sound.
    ASSERT_TRUE(getaudiostreams()->encodeaudio(text, spec, error, "txt"));
    plat::win::setclipboardtext(text);

    load(sound);
    select(1, 2);
    editor->editaction(503);
    EXPECT_EQ(editor->data, sound.substr(0, 176) + ms + ms + sound.substr(528));
    EXPECT_EQ(editor->selend(), 2);

    load(sound);
    select(1, 2);
    editor->editaction(504);
    ASSERT_EQ(editor->data.size(), sound.size());
    EXPECT_EQ(editor->data.substr(352), sound.substr(352)); // only the pasted length is mixed
    // The 88 samples are one stereo millisecond, starting at sample 88 with the left channel. The
    // first original value is 256, so (256 + 1000) / 2 gives 628. Integer division cuts towards
    // zero.
    for (size_t i = 0; i < 88; ++i)
        EXPECT_EQ(get16(editor->data, 88 + i), (get16(sound, 88 + i) + (i % 2 == 0 ? 1000 : -1000)) / 2) << i;
}

// Text without the audio header is taken as the sample bytes themselves, in 16-bit mono. At 88
// bytes a millisecond the 264 characters make 3 ms, selected as 0 to 2. Undo has to bring the
// stereo format back along with the sound.
TEST_F(AudioEdit, PlainClipboardTextPastesAsRawMonoSound) {
    plat::win::setclipboardtext(std::string(88 * 3, 'x'));
    load(stereo16(2));
    editor->editaction(501);
    EXPECT_EQ(editor->format(), "44100 16 1");
    EXPECT_EQ(editor->bytesms, 88);
    EXPECT_EQ(editor->data, std::string(88 * 3, 'x'));
    EXPECT_EQ(editor->selstart(), 0);
    EXPECT_EQ(editor->selend(), 2);
    editor->undo();
    EXPECT_EQ(editor->format(), "44100 16 2");
}

TEST_F(AudioEdit, EveryCapacityRowLeavesTheSoundAndTheUndoRingAsTheyWere) {
    const std::string sound = stereo16(10);
    // Room for 12 ms, of which each row already uses 11: the ten loaded and one from change(). The
    // file and the replacing paste bring 13 ms, while blank space for the ten selected
    // milliseconds, or slowing them to double length, would reach 21.
    taudioedit::capbytes = 176 * 12;
    const std::string big = scratch.n("big.raw");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the rename.
    std::ofstream(big + "", std::ios::binary) << std::string(176 * 13, 'a');
    const std::string bigas44 = scratch.n("big.as44");
    std::rename(big.c_str(), bigas44.c_str());
    struct row {
        const char* name;
        std::function<void()> action;
    };
    // The actions capture by reference and run later in the loop, after the row's own load and
    // selection.
    const std::vector<row> rows = {
        {"open", [&] { editor->openfile(plat::sys::systempath(bigas44)); }},
        {"drop", [&] { editor->dropfile(form.get(), plat::sys::systempath(bigas44), 0, 0, ""); }},
        {"paste replace",
         [&] {
             plat::win::setclipboardtext(std::string(176 * 13, 'y'));
             editor->editaction(501);
         }},
        {"paste insert",
         [&] {
             plat::win::setclipboardtext(std::string(88 * 3, 'y')); // 3 ms of mono, 6 ms of stereo
             editor->editaction(502);
         }},
        {"blank space", [&] { editor->editaction(540); }},
        {"slow by 100%", [&] { editor->effectsaction(512); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        load(sound);
        // Puts one state into the undo ring, so the index of 0 below shows that the refused action
        // neither added a state nor dropped this one.
        change(0);
        select(0, 9);
        const std::string before = editor->data;
        const auto shown = errors(r.action);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "Capacity reached");
        EXPECT_EQ(editor->data, before);
        EXPECT_EQ(editor->undoindex, 0);
        EXPECT_FALSE(editor->canredo());
    }
}

// The call has to report the failure in two ways: false to its caller and one message to the user.
TEST_F(AudioEdit, OpeningAMissingFileSaysSoAndKeepsTheSound) {
    load(stereo16(3));
    const auto shown = errors([&] { EXPECT_FALSE(editor->openfile(plat::sys::systempath(scratch.n("none.wav")))); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "File not found");
    EXPECT_EQ(editor->data, stereo16(3));
}

// The .as44 file holds bare sample bytes, and the test expects them back unchanged as the editor's
// sound. Accepting the drop also takes over the file name and leaves no undo state.
TEST_F(AudioEdit, ADroppedSoundIsTakenOnlyAfterYes) {
    const std::string file = scratch.n("drop.as44");
    std::ofstream(file, std::ios::binary) << stereo16(5, 7);
    const std::string name = plat::sys::systempath(file);
    load(stereo16(2));
    answering({press(answercancel)}, [&] { return editor->dropfile(form.get(), name, 0, 0, ""); });
    EXPECT_EQ(editor->data, stereo16(2));
    answering({press(answeryes)}, [&] { return editor->dropfile(form.get(), name, 0, 0, ""); });
    EXPECT_EQ(editor->data, stereo16(5, 7));
    EXPECT_EQ(editor->filename, name);
    EXPECT_EQ(editor->undoindex, -1);
    // A second file of the same drop is not offered.
    form->dropindex = 1;
    // Runs outside answering(), so no step stands ready: the drop has to be refused without
    // asking.
    EXPECT_FALSE(editor->dropfile(form.get(), name, 0, 0, ""));
    // Back to the first file of a drop; otherwise the text file below would be passed over before
    // its content mattered.
    form->dropindex = 0;
    // A file that is no sound is an error; the sound stays.
    const std::string text = scratch.n("note.txt");
    std::ofstream(text) << "hello <b>";
    const auto shown = errors([&] { editor->dropfile(form.get(), plat::sys::systempath(text), 0, 0, ""); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(editor->data, stereo16(5, 7));
}

TEST_F(AudioEdit, ScaleMsRoundsHalvesToEvenAndKeepsTheRange) {
    // Four samples and 172 zero bytes make 180 bytes; loading keeps the first 176, one stereo
    // millisecond. The two factors are percentages for left and right, so samples 0 and 2 are
    // halved and 1 and 3 grow by half.
    load(le16({101, -101, 32767, -32768}) + std::string(172, '\0'));
    editor->scalems(0, 50, 150);
    EXPECT_EQ(get16(editor->data, 0), 50);     // 50.5 to 50
    EXPECT_EQ(get16(editor->data, 1), -152);   // -151.5 to -152
    EXPECT_EQ(get16(editor->data, 2), 16384);  // 16383.5 to 16384
    EXPECT_EQ(get16(editor->data, 3), -32768); // kept within range
    // In 8-bit sound the factor applies to the distance from 128. On the left, 00 is -128 and
    // stays at the limit when doubled, and 81 is +1 and becomes 82. On the right, factor 0 leaves
    // 80. The length has to be given, as the literal starts with a zero byte.
    load(std::string("\x00\xFF\x81\x7F", 4) + std::string(84, char(128)), "44100 8 2");
    editor->scalems(0, 250, -5); // limited to 200 and 0
    EXPECT_EQ(std::string(editor->data, 0, 4), std::string("\x00\x80\x82\x80", 4));
}

// Both channels with one factor take a quicker path: every 16-bit value against the exact rule.
TEST_F(AudioEdit, ScaleMsGivesTheExactResultForEverySampleValue) {
    std::string all;
    for (int v = -32768; v <= 32767; ++v)
        all += le16({v});
    // The 65536 samples take 131072 bytes, which is 1489 ms and 40 bytes. Without the padding,
    // loading would cut those 40 bytes off and the 20 highest values would go untested.
    all.resize(88 * 1490, '\0'); // whole milliseconds
    for (int factor : {0, 1, 3, 25, 50, 75, 99, 101, 125, 150, 199, 200}) {
        SCOPED_TRACE(factor);
        // Scaling changes the data in place, so each factor needs the untouched values again.
        load(all, "44100 16 1");
        for (int m = 0; m < editor->total; ++m)
            editor->scalems(m, factor, factor);
        for (int v = -32768; v <= 32767; ++v) {
            // The product is a whole number that a double holds exactly, so true halves reach the
            // rounding as halves: 1 at 50 % is 0.5 and becomes 0, 3 at 50 % is 1.5 and becomes 2.
            const double exact = std::nearbyint(static_cast<double>(v) * factor / 100); // halves to even
            const int expected = static_cast<int>(std::clamp(exact, -32768.0, 32767.0));
            ASSERT_EQ(get16(editor->data, size_t(v + 32768)), expected) << v;
        }
    }
}

// The typed volume is a change in percent: 50 turns 1000 into 1500. It is limited to the range
// from -100 to 100, so 999 doubles and -150 silences. Text that is no number counts as 0, leaves
// the sample alone and still takes an undo step.
TEST_F(AudioEdit, CustomVolumeAndEchoTakeTheTypedValues) {
    struct row {
        const char* text;
        int expected; // the sample 1000 afterwards; -1 for Cancel
    };
    for (const row& r : {row{"abc", 1000}, {"999", 2000}, {"-150", 0}, {"50", 1500}, {"-50", 500}, {"x", -1}}) {
        SCOPED_TRACE(r.text);
        std::string ms;
        for (int i = 0; i < 88; ++i) ms += le16({1000});
        load(ms + ms);
        select(0, 1);
        if (r.expected < 0) {
            // Button 2 is Cancel here and button 1 confirms. A cancelled dialog must not leave a
            // snapshot behind.
            answering({press(2)}, [&] {
                editor->effectsaction(533);
                return 0;
            });
            EXPECT_EQ(editor->undoindex, -1);
            continue;
        }
        answering({typed(r.text), press(1)},
                  [&] {
                      editor->effectsaction(533);
                      return 0;
                  });
        EXPECT_EQ(get16(editor->data, 0), r.expected);
        EXPECT_EQ(editor->undoindex, 0);
    }
    // An echo delay of zero or less is refused before the snapshot, so the undo index stays at -1.
    for (const char* text : {"-500", "0"}) {
        SCOPED_TRACE(text);
        load(stereo16(3));
        select(0, 2);
        answering({typed(text), press(1)},
                  [&] {
                      editor->effectsaction(523);
                      return 0;
                  });
        EXPECT_EQ(editor->data, stereo16(3));
        EXPECT_EQ(editor->undoindex, -1);
    }
    // A delay far beyond the sound changes nothing and takes one step.
    load(stereo16(3));
    select(0, 2);
    // The number is too large for 32 bits, so it also covers the conversion of the typed text.
    // Unlike a delay of 0, it does take an undo step.
    answering({typed("99999999999"), press(1)},
              [&] {
                  editor->effectsaction(523);
                  return 0;
              });
    EXPECT_EQ(editor->data, stereo16(3));
    EXPECT_EQ(editor->undoindex, 0);
}

// The selection 2 to 5 is 4 ms of the 8. Hastening makes it 2 ms, so the total is 6 and the
// selection 2 to 3; slowing makes it 8 ms, so the total is 12 and the selection 2 to 9. The start
// stays where it was.
TEST_F(AudioEdit, HastenAndSlowByAHundredPercentHalveAndDoubleTheSelection) {
    const std::string sound = stereo16(8);
    load(sound);
    select(2, 5);
    editor->effectsaction(502);
    EXPECT_EQ(editor->total, 6);
    EXPECT_EQ(editor->selend(), 3);
    load(sound);
    select(2, 5);
    editor->effectsaction(512);
    EXPECT_EQ(editor->total, 12);
    EXPECT_EQ(editor->selend(), 9);
    EXPECT_EQ(editor->data.substr(0, 352), sound.substr(0, 352));
}

TEST_F(AudioEdit, FadesOverTwoMillisecondsAndDistortByPeakLevel) {
    std::string ms;
    for (int i = 0; i < 88; ++i) ms += le16({10000});
    load(ms + ms);
    select(0, 1);
    // The fade uses one factor per millisecond, and over two of them these are 0 and 100 %. Sample
    // 88 is the first of the second millisecond and so keeps its full value.
    editor->effectsaction(550);
    EXPECT_EQ(get16(editor->data, 0), 0);
    EXPECT_EQ(get16(editor->data, 88), 10000);
    // Peak 100 stays; a peak below 10 is silenced.
    // (Only 8-bit samples reach level 100: 16-bit ones stop at 32767 div 328 = 99.)
    const std::string loud(88, char(0)), quiet(88, char(138));
    load(loud + quiet, "44100 8 2");
    select(0, 1);
    editor->effectsaction(552);
    EXPECT_EQ(editor->data.substr(0, 88), loud);
    EXPECT_EQ(editor->data.substr(88), std::string(88, char(128)));
}

// A 16-bit level is the sample divided by 328, so 656 gives 2. An 8-bit level is the distance from
// 128 in percent of 128, so C0, 64 steps up, gives 50.
TEST_F(AudioEdit, LevelsFollowTheirOwnRules) {
    struct row {
        std::string spec, bytes;
        int mono, left, right;
    };
    std::string ms16, ms8;
    for (int i = 0; i < 44; ++i) ms16 += le16({-32768, 656}); // 99 (|-99.9| cut) and 2
    for (int i = 0; i < 44; ++i) ms8 += std::string("\x00\xC0", 2);   // 100 and 50
    const row rows[] = {
        {"44100 16 2", ms16, 99, 99, 2}, // the peak falls at the 30th lower or equal sample and climbs back
        {"44100 8 2", ms8, 100, 100, 50},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.spec);
        load(r.bytes, r.spec);
        EXPECT_EQ(editor->level(0), r.mono);
        int l = 0, rr = 0;
        editor->channellevels(0, l, rr);
        EXPECT_EQ(l, r.left);
        EXPECT_EQ(rr, r.right);
    }
    // The peak falls by one every 30th lower sample.
    std::string fall = std::string(1, char(255));
    // The 255 sets the peak to 99. Of the 43 silent samples after it, the 30th lowers the peak to
    // 98, and the 13 left over are too few for another step.
    fall += std::string(43, char(128));
    load(fall, "44100 8 1");
    EXPECT_EQ(editor->level(0), 98);
}

// Each row writes the stored text directly and then notifies the editor, which has to read it
// again. Missing names get their defaults, so nothing carries over from the row before. With both
// channels off no edit could have an effect, so that case turns both on.
TEST_F(AudioEdit, SettingsPutTheDefaultsFirstAndNeverLeaveBothChannelsOff) {
    struct row {
        const char* stored;
        bool loop, scroll, left, right;
    };
    for (const row& r : {row{"", false, true, true, true}, {"loop: 1\r\nscrollplay: 0\r\n", true, false, true, true},
                         {"left: 0\r\nright: 0\r\n", false, true, true, true}, {"left: 0\r\n", false, true, false, true}}) {
        SCOPED_TRACE(r.stored);
        store->settext(500, r.stored);
        editor->settingsnotify(2);
        EXPECT_EQ(editor->loop, r.loop);
        EXPECT_EQ(editor->scrollplay, r.scroll);
        EXPECT_EQ(editor->editleft, r.left);
        EXPECT_EQ(editor->editright, r.right);
    }
    // Starts from the last row, with left off and right on; 571 switches to left alone. The store
    // gets all four settings in a fixed order, the ones at their default too.
    editor->effectsaction(571);
    EXPECT_EQ(store->gettext(500), "loop: 0\r\nscrollplay: 1\r\nleft: 1\r\nright: 0\r\n");
    editor->editaction(581);
    EXPECT_TRUE(editor->loop);
}

// A selection of one millisecond counts as none, so the entries that need a selection are
// disabled, and the paste entries are too because SetUp cleared the clipboard. Tag 0 marks an
// entry without an action, such as a separator.
TEST_F(AudioEdit, MenusCarryTheirCodesAndEnableByTheSelection) {
    tmenus* menus = getmenus();
    load(stereo16(5));
    select(1, 1);
    std::string menu = "MENU";
    editor->buildeditmenu(menu);
    std::vector<int32_t> tags;
    std::vector<int32_t> enabled;
    for (int e : tmenus::menuindexes(menu)) {
        tags.push_back(menus->tagof(e));
        if (menus->entry(e)->enabled) enabled.push_back(menus->tagof(e));
    }
    EXPECT_EQ(tags, (std::vector<int32_t>{532, 534, 530, 531, 533, 520, 521, 0, 501, 502, 503, 504, 511, 512, 513, 514,
                                          0, 541, 540, 0, 581, 582, 0, 583}));
    EXPECT_EQ(enabled, (std::vector<int32_t>{533, 511, 512, 540, 581, 582, 583}));
    EXPECT_EQ(menus->entry(tmenus::menuindexes(menu)[3])->hint, "Cut selection to clipboard");
    // The menu is freed before the string is used for the next one, which starts from a plain name
    // again.
    menus->freemenu(menu);

    select(1, 2);
    menu = "MENU";
    editor->buildeffectsmenu(menu);
    int on = 0;
    for (int e : tmenus::menuindexes(menu))
        if (menus->entry(e)->enabled && menus->tagof(e) != 0) ++on;
    EXPECT_EQ(on, 20);
    menus->freemenu(menu);
}

// One step is 1 ms, or 10 with shift, 100 with alt and 1000 with ctrl; positive amounts move
// towards the start. Whole steps are used up and the rest stays for the next event: 1.5 moves by 1
// and leaves 0.5. The last two rows run past the ends and stop at 0 and 2999.
TEST_F(AudioEdit, TheWheelMovesByWholeStepsWithTheShiftFactors) {
    load(stereo16(3000));
    struct row {
        float amount;
        uint8_t ctrl, alt, shift;
        int from, to;
        float left;
    };
    for (const row& r : {row{1.5f, 0, 0, 0, 100, 99, 0.5f}, {-2, 1, 0, 0, 100, 2100, 0}, {1, 0, 1, 0, 500, 400, 0},
                         {1, 0, 0, 1, 500, 490, 0}, {5, 1, 0, 0, 100, 0, 0}, {-9, 1, 0, 0, 100, 2999, 0}}) {
        editor->setposition(r.from);
        form->wheelaccumulator = r.amount;
        form->ctrldown = r.ctrl;
        form->altdown = r.alt;
        form->shiftdown = r.shift;
        editor->viewwheel(nullptr);
        EXPECT_EQ(editor->position(), r.to);
        EXPECT_FLOAT_EQ(form->wheelaccumulator, r.left);
    }
    // The keys are state of the form, so the last row's ctrl would otherwise stay pressed.
    form->ctrldown = form->altdown = form->shiftdown = 0;
}

// Effects measured against sox on a two-tone file of 501 editor ms, all selected.
TEST_F(AudioEdit, ReverseIsByteIdenticalToSoxInEveryFrameSize) {
    struct row {
        const char* name;
        const char *format, *synth;
    };
    for (const row& r : {row{"s.wav", "-r 44100 -b 16 -c 2", "synth 22044s sine 440 sine 660 vol 0.8"},
                         {"m.wav", "-r 44100 -b 16 -c 1", "synth 22044s sine 440 vol 0.8"},
                         {"e.wav", "-r 11025 -b 8 -c 1", "synth 5511s sine 440 vol 0.8"}}) {
        SCOPED_TRACE(r.name);
        soxfile(r.name, r.format, r.synth);
        const size_t size = editor->data.size();
        editor->editaction(541);
        EXPECT_EQ(editor->data.size(), size); // no sound lost
        // Compared as a bool, because a mismatch would otherwise print two long binary strings.
        EXPECT_TRUE(editor->data == soxeffect(r.name, "reverse"));
    }
}

// A tolerance of 1 allows for different rounding of a sample, and 327 is 1 % of 32767. The largest
// difference is collected first, so a failure reports one number instead of thousands.
TEST_F(AudioEdit, VolumeAndFadesMatchSox) {
    const char* format = "-r 44100 -b 16 -c 2";
    const char* tone = "synth 22044s sine 440 sine 660 vol 0.8";
    struct row {
        int code;
        const char* effect;
        int tolerance;
    };
    // Fades go in whole-millisecond steps: within 1 % of full scale of sox's smooth ones.
    for (const row& r : {row{530, "vol 1.25", 1}, {531, "vol 0.75", 1}, {550, "fade t 22044s", 327},
                         {551, "fade t 0 22044s 22044s", 327}}) {
        SCOPED_TRACE(r.effect);
        soxfile("t.wav", format, tone);
        editor->effectsaction(r.code);
        const std::string expected = soxeffect("t.wav", r.effect);
        ASSERT_EQ(editor->data.size(), expected.size());
        int worst = 0;
        for (size_t i = 0; i < expected.size() / 2; ++i)
            worst = std::max(worst, std::abs(get16(editor->data, i) - get16(expected, i)));
        EXPECT_LE(worst, r.tolerance);
    }
    // Silence gives zeros; with the left channel only, the right samples stay as they were.
    soxfile("t.wav", format, tone);
    const std::string original = editor->data;
    // 571 limits edits to the left channel, so 532 may clear just the even samples. 570 turns both
    // channels on again, and the second silence then has to clear the rest.
    editor->effectsaction(571);
    editor->effectsaction(532);
    for (size_t i = 0; i < original.size() / 2; ++i) {
        if (i % 2 == 0)
            ASSERT_EQ(get16(editor->data, i), 0) << i;
        else
            ASSERT_EQ(get16(editor->data, i), get16(original, i)) << i;
    }
    editor->effectsaction(570);
    editor->effectsaction(532);
    EXPECT_EQ(editor->data, std::string(original.size(), '\0'));
}

// Playback starts at 100 ms, so 500 ms are due before the loop. The restart must begin at the
// start of the sound and not at the view position again.
TEST_F(AudioEdit, PlaySendsTheBytesFromTheViewPositionAndLoopRestarts) {
    const std::string sound = stereo16(600, 3);
    load(sound, "44100 16 2", 100);
    editor->loop = true;
    editor->click(editor->playbutton);
    EXPECT_TRUE(editor->isplaying());
    std::string expected = sound.substr(100 * 176);
    // Each round moves the time on, lets the device take its data and then handles the messages.
    // It waits for 200 ms past the end while the checks need 100, and the limit of 80 rounds ends
    // the test if playback stalls.
    for (int i = 0; i < 80 && memory->played().size() < expected.size() + 176 * 200; ++i) {
        advance(50);
        memory->step();
        plat::app::processmessages();
    }
    const std::string played = memory->played();
    ASSERT_GE(played.size(), expected.size() + 176 * 100);
    EXPECT_TRUE(played.substr(0, expected.size()) == expected);
    EXPECT_TRUE(played.substr(expected.size(), 176 * 100) == sound.substr(0, 176 * 100)); // from the start again
    editor->click(editor->playbutton);
    EXPECT_FALSE(editor->isplaying());
}

TEST_F(AudioEdit, RecordingOneSecondAppendsItAndShowsTheEnd) {
    load(stereo16(10));
    const std::string input = stereo16(1000, 5);
    memory->giveinput(input);
    editor->click(editor->recordbutton);
    // The state is stored when recording starts, so one undo can cover the whole take however many
    // pieces arrive.
    EXPECT_EQ(editor->undoindex, 0);
    for (int i = 0; i < 200 && editor->data.size() < 176 * 1010; ++i) {
        advance(50);
        memory->step();
        plat::app::processmessages();
    }
    editor->click(editor->recordbutton);
    ASSERT_GE(editor->data.size(), 176u * 1010);
    EXPECT_TRUE(editor->data.substr(176 * 10, input.size()) == input);
    // One pixel column shows one millisecond, so this puts the end of the sound 10 columns before
    // the right edge. A sound shorter than the view would give a negative position, hence the 0.
    EXPECT_EQ(editor->position(), std::max(editor->total - editor->waveview->clientwidth() + 10, 0));

    // Past the cap the latch is released and the sound kept up to it.
    taudioedit::capbytes = 176 * 1100;
    memory->giveinput(stereo16(1000, 6));
    editor->click(editor->recordbutton);
    for (int i = 0; i < 200 && editor->isrecording(); ++i) {
        advance(50);
        memory->step();
        plat::app::processmessages();
    }
    EXPECT_FALSE(editor->isrecording());
    EXPECT_EQ(editor->data.size(), 176u * 1100);
}

TEST_F(AudioEdit, TheWaveformShowsBandsSelectionCentreLinesAndChannelLabels) {
    form->setbounds({0, 0, 400, 360});
    std::string sound;
    for (int m = 0; m < 100; ++m)
        for (int i = 0; i < 44; ++i)
            sound += le16({m < 50 ? 16400 : 0, m < 50 ? 0 : 32767}); // left level 50, right level 99
    paint();
    load(sound);
    select(20, 29);
    paint();
    tvirtualcontrol* view = editor->waveview;
    const plat::rect r = view->clientrectonform();
    const int h = view->clientheight();
    const colorset& look = *view->colors;
    auto pixel = [&](int x, int y) { return at(r.left + x, r.top + y); };
    // Column 10: left band reaches 50 % of its half-height, the right band is flat.
    const int c1 = h / 4, c2 = h / 2 + h / 4, half = h / 4;
    const int d = static_cast<int>(std::nearbyint(50.0 * half / 100));
    EXPECT_EQ(pixel(10, c1 - d), look.font);
    EXPECT_EQ(pixel(10, c1 - d - 1), look.background);
    EXPECT_EQ(pixel(10, c2 - 2), look.background);
    EXPECT_EQ(pixel(10, c1), invertcolor(look.font, 1));
    // A selected column: the pressed background, the pressed text and its inverse centre line.
    EXPECT_EQ(pixel(25, 1), look.highlight);
    EXPECT_EQ(pixel(25, c1 - d), look.fonthighlight);
    EXPECT_EQ(pixel(25, c1), invertcolor(look.fonthighlight, 1));
    // Past the end of the sound only the background.
    EXPECT_EQ(pixel(150, c1), look.background);
    EXPECT_EQ(pixel(150, c2), look.background);
    // The labels sit at the right edge on each band's centre; without edit right no " R ".
    const int w = view->clientwidth();
    // Looks for pixels that differ from the background in a box of 30 by 8 at the right edge. The
    // sound ends well before it, so what is found there belongs to a label.
    auto inked = [&](int cy) {
        return ink({r.left + w - 30, r.top + cy - 4, r.left + w, r.top + cy + 4}, look.background);
    };
    EXPECT_FALSE(inked(c1).empty());
    EXPECT_FALSE(inked(c2).empty());
    editor->effectsaction(571);
    paint();
    EXPECT_TRUE(inked(c2).empty());
}

// The drag goes from 50 to 80 and back to 30. The result of 30 to 50 shows that the selection is
// measured from the anchor at each move and does not grow to everything the mouse crossed. The
// right button then moves the end to 90 and keeps the start.
TEST_F(AudioEdit, TheMouseSelectsFromTheAnchorAndTheRightButtonExtends) {
    form->setbounds({0, 0, 400, 360});
    load(stereo16(300));
    paint();
    tvirtualcontrol* view = editor->waveview;
    const plat::rect r = view->clientrectonform();
    using namespace plat::win::headless;
    const plat::rect b = form->bounds();
    auto mouse = [&](mouseaction a, plat::win::mousebutton button, int x) {
        // Adds the form's bounds and the view's place on the form to the column. The messages are
        // handled after each event, so every move is seen on its own.
        injectmouse(a, button, b.left + r.left + x, b.top + r.top + 20);
        plat::app::processmessages();
    };
    mouse(mouseaction::move, plat::win::mousebutton::left, 50);
    mouse(mouseaction::down, plat::win::mousebutton::left, 50);
    mouse(mouseaction::move, plat::win::mousebutton::left, 80);
    mouse(mouseaction::move, plat::win::mousebutton::left, 30);
    mouse(mouseaction::up, plat::win::mousebutton::left, 30);
    EXPECT_EQ(editor->selstart(), 30);
    EXPECT_EQ(editor->selend(), 50);
    mouse(mouseaction::down, plat::win::mousebutton::right, 90);
    mouse(mouseaction::up, plat::win::mousebutton::right, 90);
    EXPECT_EQ(editor->selstart(), 30);
    EXPECT_EQ(editor->selend(), 90);
}

} // namespace
} // namespace tolvex
