/*
 * Checks the short texts that describe a sound format, such as "44100 16 2" for rate, bits and
 * channels, and what is derived from them: sizes, durations, display lines, raw file extensions
 * and dialog filters. Several tests turn a text into another form and back, which ties the tables
 * behind both directions together.
 */
#include "audio/services/audioservices.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvex {
namespace {

// The CR LF ended lines of a text.
std::vector<std::string> lines(const std::string& text) {
    // Text after the last CR LF is dropped, so "a", CR LF, "b" gives just "a"; an empty line in
    // between is kept.
    std::vector<std::string> out;
    for (size_t at = 0, next; (next = text.find("\r\n", at)) != std::string::npos; at = next + 2)
        out.push_back(text.substr(at, next - at));
    return out;
}

class FormatText : public frameworktest {
protected:
    void SetUp() override { ass.create(); }
    tass ass;
};

// Each value falls back on its own: an unusable rate becomes 44100, bits 16 and channels 1. "96000
// 24 3" loses all three, while the overlong number costs only the rate. Letters and signs are
// skipped, which lets the display form be read too, and values after the third are ignored.
TEST_F(FormatText, TextsNormalizeToValidValues) {
    const struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"44100 16 2", "44100 16 2"},
        {"  44100\t 16  \r\n2", "44100 16 2"},
        {"44100hz 16bit 2ch/stereo", "44100 16 2"},
        {"96000 24 3", "44100 16 1"},
        {"", "44100 16 1"},
        {"8000 8", "8000 8 1"},
        {"22050", "22050 16 1"},
        {"11025 8 2 99 99", "11025 8 2"},
        {"99999999999999999999 8 2", "44100 8 2"},
        {"48000 -8 -2", "48000 8 2"}, // only digits and blanks count
        {"24000 16 2", "24000 16 2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ass.normalizespec(c.text), c.want) << c.text;
    EXPECT_EQ(ass.spectext(12345, 24, 0), "44100 16 1");
    EXPECT_EQ(ass.spectext(8000, 8, 2), "8000 8 2");
    EXPECT_EQ(ass.specbits("8000 8 1"), 8);
    EXPECT_EQ(ass.specbits("8000"), 16);
}

// The rate is cut to whole kilohertz first: 44 * 2 bytes * 2 channels = 176 and 11 * 1 * 1 = 11.
// An empty text counts as 44100 16 1 for the size, 44 * 2 = 88, but has no duration. wholeunits
// cuts toward zero to a multiple of the unit, and a unit of 0 changes nothing.
TEST_F(FormatText, SizesUseWholeKilohertz) {
    EXPECT_EQ(ass.bytesperms("44100 16 2"), 176);
    EXPECT_EQ(ass.bytesperms("11025 8 1"), 11);
    EXPECT_EQ(ass.bytesperms(""), 88);
    EXPECT_EQ(ass.durationms("44100 16 2", 176 * 1000), 1000);
    EXPECT_EQ(ass.durationms("8000 8 1", 12), 2); // 1.5 to even
    EXPECT_EQ(ass.durationms("8000 8 1", 20), 2); // 2.5 to even
    EXPECT_EQ(ass.durationms("", 1000), 0);
    EXPECT_EQ(tass::wholeunits(1001, 4), 1000);
    EXPECT_EQ(tass::wholeunits(7, 0), 7);
    EXPECT_EQ(tass::wholeunits(-7, 2), -6);
}

TEST_F(FormatText, DisplayFormAndListOfOfferedFormats) {
    EXPECT_EQ(ass.formatdisplay(44100, 16, 2, true), "44100hz 16bit 2ch/stereo");
    EXPECT_EQ(ass.formatdisplay(7, 7, 7, false), "44100hz 16bit 1ch/mono");
    EXPECT_EQ(ass.specdisplay("8000 8 1", true), "8000hz 8bit 1ch/mono");
    const std::string list = ass.formatlist(false, false);
    EXPECT_EQ(list.substr(0, 46), "48000 16 2\r\n48000 16 1\r\n48000 8 2\r\n48000 8 1\r\n");
    // 24000 is a valid rate but is not offered; the other eight rates, each with two sample sizes
    // and two channel counts, make the 32 lines.
    EXPECT_EQ(list.find("24000"), std::string::npos);
    EXPECT_EQ(lines(list).size(), 32u);
    EXPECT_TRUE(list.ends_with("8000 8 1\r\n"));
    const std::string shown = ass.formatlist(true, true);
    EXPECT_TRUE(shown.starts_with("48000hz 16bit 2ch/stereo\r\n48000hz 16bit 1ch/mono\r\n"));
    // Every display line reads back as the format text on the same line.
    const std::vector<std::string> texts = lines(list), displays = lines(shown);
    // Has to hold before the loop, which uses the index of one list in the other.
    ASSERT_EQ(displays.size(), 32u);
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(ass.normalizespec(displays[i]), texts[i]);
}

// A name without a dot or folder is taken as the extension itself, but the last part of a path is
// not, so "AU" has a format and "C:\music\au" has none. Only the last extension counts.
TEST_F(FormatText, RawExtensionsBothWays) {
    const struct {
        const char* name;
        const char* spec;
    } cases[] = {
        {"x.au48", "48000 16 1"},
        {"C:\\a.b\\X.AS48", "48000 16 2"},
        {"x.au44", "44100 16 1"},
        {"as44", "44100 16 2"},
        {".au32", "32000 16 1"},
        {"x.au24", "24000 16 1"},
        {"x.as24", "24000 16 2"},
        {"x.Au22", "22050 16 1"},
        {"x.au16", "16000 16 1"},
        {"x.au12", "12000 16 1"},
        {"x.au11", "11025 16 1"},
        {"x.au8", "8000 16 1"},
        {"x.au", "8000 8 1"},
        {"AU", "8000 8 1"},
        {"x.as", ""},
        {"x.wav", ""},
        {"C:\\music\\au", ""},
        {"x.au.wav", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ass.rawspec(c.name), c.spec) << c.name;
        EXPECT_EQ(ass.rawspecoffile(c.name), c.spec) << c.name;
        EXPECT_EQ(israwaudioext(c.name), *c.spec != 0) << c.name;
        // The way back through rawext must reach the same format, so no two formats may share an
        // extension.
        if (*c.spec) {
            EXPECT_EQ(ass.rawspec(ass.rawext(c.spec)), c.spec);
        }
    }
    EXPECT_EQ(ass.rawext("8000 8 1"), "AU");
    EXPECT_EQ(ass.rawext("8000  8 1"), ""); // the normalized text exactly
    // 8-bit stereo has no raw extension, which is also why "x.as" has no format above.
    EXPECT_EQ(ass.rawext("48000 8 2"), "");
}

TEST_F(FormatText, FiltersNameEachFileType) {
    const std::string open = ass.openfilter();
    EXPECT_TRUE(open.starts_with("Audio Files (wav;txt;au;as)\r\nWave Audio (wav)\r\nText Audio (txt)\r\n"
                                 "Raw Audio (au)\r\nRaw Audio Stereo (as)\r\nAu48 (au48)\r\nAs48 (as48)\r\n"))
        << open;
    EXPECT_TRUE(open.ends_with("Au8 (au8)\r\nAu (au)\r\n"));
    const std::string save = ass.savefilter();
    EXPECT_TRUE(save.starts_with("Wave Audio (wav)\r\nText Audio (txt)\r\nAu48 (au48)\r\n")) << save;
    // Both filters end in the same list of raw types; the opening one only has more general
    // entries in front.
    EXPECT_EQ(open.substr(open.find("Au48")), save.substr(save.find("Au48")));
}

} // namespace
} // namespace tolvex
