/*
 * Checks the two ways the audio service tells what sort of sound it has: from the first bytes of
 * the data and from the extension of a name. Both ignore case, and each table row runs through two
 * calls that must agree. The results start as "old", which shows that they are overwritten even
 * when nothing matches.
 */
#include "audio/services/audioservices.h"

#include "core/general/textcodecs.h"
#include "core/services/getters.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using namespace std::string_literals;

class SoundkindsTest : public frameworktest {
protected:
    void SetUp() override {
        frameworktest::SetUp();
        // The service is fetched, not created, so the fixture does not delete it. If it is null,
        // the fatal assertion keeps the test body from running.
        audio = getaudiostreams();
        ASSERT_NE(audio, nullptr);
    }
    tass* audio = nullptr;
};

TEST_F(SoundkindsTest, KindsComeFromTheFirstBytesInAnyCase) {
    // The s suffix keeps the zero bytes inside the literals. A RIFF file needs 12 bytes to be
    // recognised, as its form type stands at offset 8.
    const struct {
        std::string data;
        const char* kind; // "" none
    } rows[] = {
        {"", ""},
        {"M", ""},
        {"MTh", ""}, // three bytes: too short for any kind
        {"MThd\0\0\0\6"s, "MID"},
        {"mthd", "MID"},
        {"RIFF\x10\0\0\0RMIDdata"s, "RMI"},
        {"RIFF\x10\0\0\0WAVEfmt "s, "WAV"},
        {"riff\x10\0\0\0wave"s, "WAV"},
        {"RIFF\x10\0\0\0AVI LIST"s, ""}, // another form type
        {"RIFF", ""},
        {"RIFF\x10\0\0\0RMI"s, ""}, // the form type cut short
        {"PCS1#1,50,60", "PCS"},
        {"pcs1#", "PCS"},
        {"PCS1", ""},
        {"SSD1#question", "SSD"},
        {"Ssd1#", "SSD"},
        {" MThd", ""}, // only at the beginning
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.data);
        std::string kind = "old";
        EXPECT_EQ(audio->soundkind(r.data, kind), *r.kind != '\0');
        EXPECT_EQ(kind, r.kind);
        std::string again = "old";
        audio->soundkindof(r.data, again);
        EXPECT_EQ(again, r.kind);
    }
}

TEST_F(SoundkindsTest, ExtensionsNameTheirKind) {
    const struct {
        const char* name;
        const char* kindname; // "" none
    } rows[] = {
        {"C:\\sounds\\bell.mid", "midi"},
        {"x.RMI", "midi"},
        {"alarm.Wav", "wave"},
        {"PCS", "pc speaker"},
        {"a.b.ssd", "system sound"},
        {"song.mp3", ""},
        {"wav.", ""},
        {"", ""},
        {"C:\\mid", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::string name = "old";
        const bool known = *r.kindname != '\0';
        EXPECT_EQ(audio->soundkindname(r.name, name), known);
        EXPECT_EQ(name, known ? captiontext(r.kindname) : "");
        EXPECT_EQ(audio->issoundext(r.name), known);
    }
}

} // namespace
} // namespace tolvex
