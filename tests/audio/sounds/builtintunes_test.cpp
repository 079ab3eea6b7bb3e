/*
 * Checks the built-in tunes as data and against the script that writes them. Each base64 text is
 * decoded to a MIDI file, which checknotes walks event by event with its own small reader, and the
 * same bytes then go through the player's parser. The last test runs the script and compares its
 * output with the source file that holds the tunes.
 */
#include "audio/sounds/builtintunes.h"

#include "audio/midi/midibasic.h"
#include "audio/services/audioservices.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "tests/support/commandoutput.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

namespace tolvex {
namespace {

class BuiltintunesTest : public frameworktest {};

// The file's note events: every note-on has its note-off, and the tune lasts 1 to 4 s.
void checknotes(const std::string& smf) {
    // Format 0, one track, division in ticks per quarter.
    ASSERT_GE(smf.size(), 22u);
    // The length 12 is given because the literal holds zero bytes and would otherwise end after
    // MThd. The division is copied from the file, so it matches whatever its value.
    EXPECT_EQ(smf.substr(0, 14), std::string("MThd\0\0\0\6\0\0\0\1", 12) + smf.substr(12, 2));
    const int division = uint8_t(smf[12]) << 8 | uint8_t(smf[13]);
    ASSERT_EQ(smf.substr(14, 4), "MTrk");
    size_t at = 22;
    int64_t ticks = 0, tempo = 500000, programs = 0;
    // The same pitch may sound twice at once; erasing by iterator below ends just one of the two.
    std::multiset<int> sounding;
    int notes = 0;
    while (at < smf.size()) {
        int64_t delta = 0;
        // Seven bits per byte, high bit set on all but the last: 0x81 0x48 gives 1 * 128 + 72 =
        // 200 ticks.
        while (uint8_t(smf[at]) & 0x80)
            delta = delta << 7 | (uint8_t(smf[at++]) & 0x7F);
        delta = delta << 7 | uint8_t(smf[at++]);
        ticks += delta;
        // Each event must spell out its status byte: running status, or a channel other than the
        // first, ends in the FAIL branch.
        const uint8_t status = uint8_t(smf[at++]);
        if (status == 0xFF) {
            const uint8_t type = uint8_t(smf[at++]);
            const size_t length = uint8_t(smf[at++]);
            if (type == 0x51) tempo = uint8_t(smf[at]) << 16 | uint8_t(smf[at + 1]) << 8 | uint8_t(smf[at + 2]);
            at += length;
            // Leaves after at has moved past the event, so the size check below proves that
            // nothing follows the end of the track.
            if (type == 0x2F) break;
        } else if (status == 0xC0) {
            ++programs;
            ++at;
        } else if (status == 0x90) {
            sounding.insert(uint8_t(smf[at]));
            ++notes;
            at += 2;
        } else if (status == 0x80) {
            const auto found = sounding.find(uint8_t(smf[at]));
            ASSERT_NE(found, sounding.end()) << "a note-off without its note-on";
            sounding.erase(found);
            at += 2;
        } else {
            FAIL() << "an event of another kind: " << int(status);
        }
    }
    EXPECT_EQ(at, smf.size());
    EXPECT_TRUE(sounding.empty());
    EXPECT_EQ(programs, 1);
    EXPECT_GT(notes, 0);
    // Tempo is in microseconds per quarter: 960 ticks at 500000 and division 480 give 1000 ms. The
    // last tempo read counts for the whole tune.
    const int64_t ms = ticks * tempo / division / 1000;
    EXPECT_GE(ms, 1000);
    EXPECT_LE(ms, 4000);
}

TEST_F(BuiltintunesTest, TheTunesAreShortDistinctMidiFiles) {
    const auto& tunes = builtintunes();
    ASSERT_EQ(tunes.size(), 106u);
    tio* io = getio();
    tass* audio = getaudiostreams();
    ASSERT_NE(io, nullptr);
    std::set<std::string> seen;
    size_t total = 0;
    for (size_t i = 0; i < tunes.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const std::string smf = io->base64decode(tunes[i]);
        std::string kind;
        EXPECT_TRUE(audio->soundkind(smf, kind));
        EXPECT_EQ(kind, "MID");
        checknotes(smf);
        // The player's own parser reads at least one note.
        tmidibasic parser;
        std::string error;
        ASSERT_TRUE(parser.loadsmf(smf, error)) << error;
        int notes = 0;
        for (int t = 0; t < tmidibasic::trackcount; ++t)
            for (int e = 0; e < parser.eventlist(t).count(); ++e) {
                const tmidirecord r = parser.eventlist(t).item(e);
                if (r.kind == 0 && r.velocity > 0) ++notes;
            }
        EXPECT_GT(notes, 0);
        seen.insert(smf);
        total += smf.size();
    }
    EXPECT_EQ(seen.size(), tunes.size());
    RecordProperty("total_bytes", int(total));
}

TEST_F(BuiltintunesTest, TheGeneratorGivesTheSameBytesAgain) {
    const std::string made = commandoutput(std::string(TOLVEX_SOURCE_DIR) + "/scripts/make-tunes --stdout");
    std::ifstream in(std::string(TOLVEX_SOURCE_DIR) + "/audio/sounds/builtintunes.cpp", std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(kept.empty());
    // Compared inside EXPECT_TRUE so that a failure prints this message and not both files.
    EXPECT_TRUE(made == kept) << "scripts/make-tunes writes other tunes than audio/sounds/builtintunes.cpp holds";
}

} // namespace
} // namespace tolvex
