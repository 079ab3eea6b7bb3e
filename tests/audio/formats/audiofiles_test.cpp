/*
 * Checks how audio data becomes file content and back, first on strings in memory and then on
 * files below a test root. Encoding picks the file type from the name's extension, while decoding
 * looks at the content first and uses a raw format only when nothing is recognised. Data and
 * format text are passed by reference and rewritten, so the table tests work on copies. The disk
 * tests share one fixture, which also supplies answers to the dialogs and records what the format
 * list showed.
 */
#include "audio/services/audioservices.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "tests/support/processstate.h"
#include "tests/toolkit/dialogs/dialogtest.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/lists/virtuallist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tolvex {
namespace {

// Bytes counting up from 0, so a lost, doubled or swapped byte shows in a comparison.
std::string bytes(int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += static_cast<char>(i);
    return s;
}

TEST(TextAudio, GoldenFileOfAHundredBytes) {
    tass ass;
    // The double blank is deliberate: encoding has to hand back the normalized format text as well
    // as the data.
    std::string data = bytes(100), spec = "8000  8 1", error;
    ASSERT_TRUE(ass.encodeaudio(data, spec, error, "x.txt"));
    EXPECT_EQ(spec, "8000 8 1");
    // Base64 in lines of 68 characters: the first holds 51 bytes (17 groups of 3), the second the
    // other 49, whose single leftover byte 0x63 gives the "Yw==" at the end.
    EXPECT_EQ(data, "Audio-Stream 8000 8 1:\r\n"
                    "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEy\r\n"
                    "MzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiYw==\r\n");
    std::string back = data, backspec, backerror;
    ASSERT_TRUE(ass.decodeaudio(back, backspec, backerror, ""));
    EXPECT_EQ(backspec, "8000 8 1");
    EXPECT_EQ(back, bytes(100));
}

// The expected data starts with a zero byte, so its length is passed explicitly; a plain literal
// would end there. "AAEC" stands for the bytes 0, 1, 2 and "Aw==" for 3. The refused heads are one
// letter short, stretched by 200 blanks, or without a colon.
TEST(TextAudio, HeadIsFoundWithoutCaseAndForeignCharactersAreSkipped) {
    tass ass;
    const struct {
        std::string text;
        const char* spec; // nullptr: not text audio
        std::string data;
    } cases[] = {
        {"AUDIO-STREAM 22050 8 2:\r\nAAEC\r\nAw==", "22050 8 2", std::string("\0\1\2\3", 4)},
        {"audio-streamer:AAEC", "44100 16 1", std::string("\0\1\2", 3)}, // the rest of the head is a format text
        {"Audio-Stream 8000 8 1:A*A#E C!", "8000 8 1", std::string("\0\1\2", 3)},
        {"Audio-Stream 8000 8 1:", "8000 8 1", ""},
        {"Audio-Strea:AAEC", nullptr, ""},
        {"Audio-Stream" + std::string(200, ' ') + ":AAEC", nullptr, ""},
        {"no colon at all", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string data = c.text, spec, error;
        // A separate copy, because the head reader takes its text by reference: a refused text
        // must come back unchanged, and the decoding below needs the whole text.
        std::string head = c.text;
        EXPECT_EQ(ass.readtextaudiohead(head, spec, error), c.spec != nullptr);
        if (!c.spec) {
            EXPECT_EQ(error, "Unknown format");
            EXPECT_EQ(head, c.text);
            continue;
        }
        ASSERT_TRUE(ass.decodeaudio(data, spec, error, ""));
        EXPECT_EQ(spec, c.spec);
        EXPECT_EQ(data, c.data);
    }
    EXPECT_EQ(ass.textaudiohead("44100hz 16bit 2ch/stereo"), "Audio-Stream 44100 16 2:");
}

// A wave or text file records its format and keeps the one given. A raw file has no place for it,
// so the extension dictates the format and the samples are converted: for "x.au8" the byte 0x81 is
// 1 above the middle, times 256 gives 0x0100, stored as 00 01. A bare "WAV" counts as an
// extension, and a refused type empties both data and format.
TEST(AudioFiles, EncodingByExtension) {
    tass ass;
    const struct {
        const char* name;
        const char* spec;
        std::string data;
        bool ok;
        const char* wantspec;
        std::string want;
    } cases[] = {
        {"x.wav", "8000 8 1", "\x80\x81", true, "8000 8 1", ass.wavehead("8000 8 1", 2) + "\x80\x81"},
        {"WAV", "8000 8 1", "", true, "8000 8 1", ass.wavehead("8000 8 1", 0)},
        {"x.au", "8000 8 1", "\x80\x81", true, "8000 8 1", "\x80\x81"},
        // 44100 16 2 to 8000 8 1: 441 frames become 80; every frame is (1000 / 256 = 3) + 128.
        {"C:\\a\\x.au", "44100 16 2",
         [] {
             // E8 03 is 0x03E8 with the low byte first. 441 frames of two channels make 1764
             // bytes, which shrink to 80.
             std::string s;
             for (int i = 0; i < 441 * 2; ++i)
                 s += std::string("\xE8\x03", 2);
             return s;
         }(),
         true, "8000 8 1", std::string(80, '\x83')},
        {"x.au8", "8000 8 1", "\x81", true, "8000 16 1", std::string("\0\x01", 2)},
        {"x.TXT", "8000 8 2", "", true, "8000 8 2", "Audio-Stream 8000 8 2:\r\n"},
        {"x.mp3", "8000 8 1", "\x80", false, "", ""},
        {"x", "8000 8 1", "\x80", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data = c.data, spec = c.spec, error;
        EXPECT_EQ(ass.encodeaudio(data, spec, error, c.name), c.ok);
        EXPECT_EQ(spec, c.wantspec);
        EXPECT_EQ(data, c.want);
        if (!c.ok) {
            EXPECT_EQ(error, "Unsupported format");
        }
    }
}

// The last argument names the raw format to assume for unrecognised content, which then passes
// through unchanged. When it is empty there is nothing to fall back on, and the failure clears
// data and format.
TEST(AudioFiles, DecodingFallsBackToTheSuggestedRawFormat) {
    tass ass;
    std::string data = "plain bytes", spec, error;
    ASSERT_TRUE(ass.decodeaudio(data, spec, error, "44100 16 1"));
    EXPECT_EQ(spec, "44100 16 1");
    EXPECT_EQ(data, "plain bytes");
    EXPECT_FALSE(ass.decodeaudio(data, spec, error, ""));
    EXPECT_EQ(error, "Unknown format");
    EXPECT_TRUE(data.empty() && spec.empty());
    // A WAVE file cut short keeps the WAVE reader's reason.
    data = ass.wavehead("8000 8 1", 10).substr(0, 40);
    EXPECT_FALSE(ass.decodeaudio(data, spec, error, ""));
    EXPECT_EQ(error, "Data corrupt");
}

// Gives each test a fresh root for its files, a dialog environment and a created service.
class AudioFilesOnDisk : public frameworkroottest {
protected:
    void SetUp() override {
        frameworkroottest::SetUp();
        dialogs.setup();
        ass.create();
    }
    void TearDown() override {
        // The answer callback set by a test captures that test's locals by reference, so it must
        // not outlive the test.
        setfiledialoganswer(nullptr);
        dialogs.teardown();
        frameworkroottest::TearDown();
    }
    // The list dialog's lines and cursor line as shown, then the line picked and OK pressed.
    testing::dialogstep pick(const std::string& line) {
        // The step runs later, when the dialog is open, so it keeps its own copy of the line. If
        // the focused control is not a list, the assertion leaves the step before OK is pressed.
        return [this, line](tvirtualdlg& d) {
            auto* list = dynamic_cast<tvirtuallist*>(d.focused);
            ASSERT_NE(list, nullptr);
            shownlist = list->gettext();
            shownselection = list->cursor >= 0 ? list->itemtext(list->cursor) : std::string();
            list->setitemindex(list->indexof(line));
            testing::press(1)(d);
        };
    }
    testing::dialogenvironment dialogs;
    // Filled by pick while the dialog is open, for comparison after it has closed.
    std::string shownlist, shownselection;
    tass ass;
    std::string error, data, spec;
};

// A raw extension is needed only where the content says nothing: "abcd" loads as .au44 but not as
// .as, which names no raw format. An empty .au is a valid sound without samples.
TEST_F(AudioFilesOnDisk, LoadsByContentThenByExtension) {
    put("x.au44", "abcd");
    put("x.as", "abcd");
    put("y.wav", ass.wavehead("22050 8 2", 4) + "wxyz");
    put("y.au44", ass.wavehead("22050 8 2", 4) + "wxyz"); // the content wins over the extension
    put("z.txt", "audio-stream 8000 8 1:\r\nAAEC\r\n");
    put("empty.au", "");
    const struct {
        const char* name;
        bool ok;
        const char* spec;
        std::string data;
        const char* error;
    } cases[] = {
        {"x.au44", true, "44100 16 1", "abcd", ""},
        {"x.as", false, "", "", "Unknown format"},
        {"y.wav", true, "22050 8 2", "wxyz", ""},
        {"y.au44", true, "22050 8 2", "wxyz", ""},
        {"z.txt", true, "8000 8 1", std::string("\0\1\2", 3), ""},
        {"empty.au", true, "8000 8 1", "", ""},
        {"none.wav", false, "", "", "File not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = std::string("C:\\") + c.name;
        // Stale values show that a failed load clears both results instead of leaving the previous
        // sound in place.
        data = "old";
        spec = "old";
        EXPECT_EQ(ass.loadaudiofile(nullptr, name, false, error, data, spec), c.ok);
        EXPECT_EQ(spec, c.spec);
        EXPECT_EQ(data, c.data);
        if (!c.ok) {
            EXPECT_EQ(error, c.error);
        }
    }
}

TEST_F(AudioFilesOnDisk, RefusesFilesAboveTheCapUnread) {
    put("big.au", "");
    std::filesystem::resize_file(n("big.au"), tass::maxaudiobytes + 1);
    std::string name = "C:\\big.au";
    EXPECT_FALSE(ass.loadaudiofile(nullptr, name, false, error, data, spec));
    EXPECT_EQ(error, "Capacity reached");
    EXPECT_TRUE(data.empty() && spec.empty());
    // The same name loads once the file is small, so the refusal came from the size alone. Growing
    // and shrinking an empty file leaves zero bytes.
    std::filesystem::resize_file(n("big.au"), 3);
    EXPECT_TRUE(ass.loadaudiofile(nullptr, name, false, error, data, spec));
    EXPECT_EQ(data, std::string(3, '\0'));
}

TEST_F(AudioFilesOnDisk, SavesEncodedAndRefusesUnknownTypes) {
    std::string name = "C:\\out.au";
    // 441 stereo frames at 44100 become 80 mono frames at 8000, the format .au stands for; each
    // sample ends as 128 + 4 = 0x84.
    std::string samples;
    for (int i = 0; i < 441 * 2; ++i)
        samples += std::string("\x00\x04", 2); // 1024: 4 in 8 bits
    ASSERT_TRUE(ass.saveaudiofile(nullptr, "44100 16 2", false, error, samples, name)) << error;
    EXPECT_EQ(get("out.au"), std::string(80, '\x84'));
    name = "C:\\out.wav";
    ASSERT_TRUE(ass.saveaudiofile(nullptr, "8000 8 1", false, error, "\x80\x90", name));
    EXPECT_EQ(get("out.wav"), ass.wavehead("8000 8 1", 2) + "\x80\x90");
    name = "C:\\out.mp3";
    EXPECT_FALSE(ass.saveaudiofile(nullptr, "8000 8 1", false, error, "\x80", name));
    EXPECT_EQ(error, "Unsupported format");
    // An unsupported type is refused without leaving an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(n("out.mp3")));
    name = "C:\\nofolder\\out.wav";
    EXPECT_FALSE(ass.saveaudiofile(nullptr, "8000 8 1", false, error, "\x80", name));
    // The wording for a missing folder is left open; it only has to say something.
    EXPECT_FALSE(error.empty());
}

TEST_F(AudioFilesOnDisk, DialogsCancelOrAnswer) {
    std::string name = "C:\\a.wav", target = "8000 8 1";
    data = "\x80\x80";
    EXPECT_FALSE(testing::answering({testing::press(7)},
                                    [&] { return ass.loadaudiofile(nullptr, name, true, error, data, spec); }));
    EXPECT_EQ(error, "Task cancelled");
    EXPECT_FALSE(testing::answering({testing::press(7)},
                                    [&] { return ass.saveaudiofile(nullptr, "8000 8 1", true, error, "\x80", name); }));
    EXPECT_EQ(error, "Task cancelled");
    EXPECT_FALSE(std::filesystem::exists(n("a.wav")));
    // Filled again so that the check for empty data below tests the cancelled conversion and not
    // the cancelled load.
    data = "\x80\x80";
    EXPECT_FALSE(testing::answering({testing::press(2)},
                                    [&] { return ass.convertdialog("8000 8 1", target, true, error, data); }));
    EXPECT_EQ(error, "Task cancelled");
    EXPECT_TRUE(data.empty());
    std::string chosen = "8000 8 1";
    // Cancelling the plain format choice leaves the text as it was, unlike the conversion above,
    // which drops its data.
    EXPECT_FALSE(testing::answering({testing::press(2)}, [&] { return ass.chooseformat(chosen); }));
    EXPECT_EQ(chosen, "8000 8 1");

    // Answered: the save dialog names the file, the list picks a display line.
    std::string offered;
    // Saving and opening get the same path, so the load below reads the file just saved. The
    // filter text is kept to compare with the one each operation should offer.
    setfiledialoganswer([&](bool save, const std::string& formats, std::string& path) {
        offered = formats;
        (void)save;
        path = "C:\\picked.wav";
        return true;
    });
    name.clear();
    ASSERT_TRUE(ass.saveaudiofile(nullptr, "8000 8 1", true, error, "\x80\x80", name)) << error;
    EXPECT_EQ(offered, ass.savefilter());
    EXPECT_EQ(name, "C:\\picked.wav");
    // Emptied so that the path can come only from the dialog.
    name.clear();
    ASSERT_TRUE(ass.loadaudiofile(nullptr, name, true, error, data, spec)) << error;
    EXPECT_EQ(offered, ass.openfilter());
    EXPECT_EQ(spec, "8000 8 1");
    EXPECT_EQ(data, "\x80\x80");
    ASSERT_TRUE(testing::answering({pick("16000hz 16bit 1ch/mono")},
                                   [&] { return ass.convertdialog("8000 8 1", target, true, error, data); }));
    EXPECT_EQ(shownlist, ass.formatlist(true, true));
    EXPECT_EQ(shownselection, "8000hz 8bit 1ch/mono");
    EXPECT_EQ(target, "16000 16 1");
    // Two silent 8-bit samples become four at the doubled rate and two bytes each in 16 bits,
    // where silence is 0: 8 zero bytes.
    EXPECT_EQ(data, std::string(8, '\0'));
    // Without the dialog the given target is used; the same format changes nothing.
    target = "8000 8 1";
    data = "\x81";
    ASSERT_TRUE(ass.convertdialog("8000 8 1", target, false, error, data));
    EXPECT_EQ(data, "\x81");
}

TEST(AudioFiles, ServiceComesFromItsGetter) {
    tass* service = getaudiostreams();
    ASSERT_NE(service, nullptr);
    // Callers share one object, so a change made through one pointer is seen through the other.
    EXPECT_EQ(service, getaudiostreams());
    EXPECT_EQ(service->units[4], "stereo");
}

} // namespace
} // namespace tolvex
