/*
 * Checks that a sound font cut down to a few presets plays exactly as the whole font does, and
 * that damaged fonts are refused. The subset opens a font, and build returns a name under which an
 * image stays in memory until it is dropped; a FluidSynth instance with the subset's loader loads
 * that name as if it were a file. Most tests compare such an instance, or the subset's own
 * answers, with one that loaded the whole font. The last test follows the renderer as it loads
 * presets on demand. The default sound font must be installed, otherwise the tests are skipped.
 */
#include "platform/sound/soundfontsubset.h"
#include "platform/sound/synth.h"
#include "platform/sys/time.h"
#include "support/soxstat.h"
#include "support/temproot.h"

#include <gtest/gtest.h>

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace plat::sound {
namespace {

using presetlist = std::vector<std::pair<int, int>>; // bank, program

class SoundFontSubset : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the tests need no check of
        // their own.
        if (::access(defaultsoundfont, R_OK) != 0) GTEST_SKIP() << "no sound font";
        quietsoundlibraries();
    }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    static std::vector<uint8_t> readall(const std::string& path) {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        // The file is opened at its end so that tellg gives the size. For a file that does not
        // open tellg gives -1, which becomes an empty vector.
        std::vector<uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    }

    // A synthesiser set up as the program's, with the whole font or through the subset loader.
    struct synth {
        fluid_settings_t* settings = new_fluid_settings();
        fluid_synth_t* s = nullptr;
        int font = -1;
        explicit synth(const std::string& name, bool subsetloader) {
            fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
            fluid_settings_setint(settings, "synth.polyphony", 64);
            s = new_fluid_synth(settings);
            // The loader has to be in place before the load below, because the name of a cut font
            // is no file on disk.
            if (subsetloader) fluid_synth_add_sfloader(s, soundfontsubset::loader(settings));
            font = fluid_synth_sfload(s, name.c_str(), 1);
        }
        ~synth() {
            // The synthesiser goes before its settings, since it uses them as long as it lives.
            delete_fluid_synth(s);
            delete_fluid_settings(settings);
        }
        presetlist presets() const {
            presetlist out;
            fluid_sfont_t* f = fluid_synth_get_sfont_by_id(s, font);
            // A font that did not load has no object to iterate, and the list stays empty.
            if (f == nullptr) return out;
            fluid_sfont_iteration_start(f);
            while (fluid_preset_t* p = fluid_sfont_iteration_next(f))
                out.emplace_back(fluid_preset_get_banknum(p), fluid_preset_get_num(p));
            return out;
        }
        // Half a second of a note on each channel given with its program (channel 9: drums).
        std::vector<float> play(const std::vector<std::pair<int, int>>& channelprograms) {
            for (auto [channel, program] : channelprograms) {
                fluid_synth_program_change(s, channel, program);
                // On channel 9 the key selects a drum, and 38 is the snare; the other channels
                // play middle C.
                fluid_synth_noteon(s, channel, channel == 9 ? 38 : 60, 100);
            }
            // 22050 frames are half a second at FluidSynth's default rate of 44100. The right
            // channel is appended to the left, so the result has 44100 values and one comparison
            // covers both.
            std::vector<float> left(22050), right(22050);
            fluid_synth_write_float(s, 22050, left.data(), 0, 1, right.data(), 0, 1);
            left.insert(left.end(), right.begin(), right.end());
            return left;
        }
    };

    const testsupport::scratchfolder scratch;
    // Initialised from scratch, so it must stay declared after it.
    const std::string folder = scratch.path();
};

TEST_F(SoundFontSubset, PresetsPlayAsFromTheWholeFont) {
    soundfontsubset subset;
    ASSERT_TRUE(subset.open(defaultsoundfont));
    EXPECT_GT(subset.presetcount(), 100);
    const std::string name =
        subset.build({soundfontsubset::key(0, 14), soundfontsubset::key(0, 19), soundfontsubset::key(128, 0)});
    ASSERT_FALSE(name.empty());
    // Both instances get the same settings and the same notes in the same order; without that an
    // exact comparison would not hold.
    synth whole(defaultsoundfont, false), cut(name, true);
    ASSERT_GE(whole.font, 0);
    ASSERT_GE(cut.font, 0);
    EXPECT_EQ(cut.presets(), (presetlist{{0, 14}, {0, 19}, {128, 0}}));
    // Bells, an organ and the drum kit together, sample for sample.
    const std::vector<std::pair<int, int>> notes{{0, 14}, {1, 19}, {9, 0}};
    const std::vector<float> want = whole.play(notes), got = cut.play(notes);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(float)), 0);
    // Two silent renderings would also be equal, so at least one sample has to be clearly audible.
    float loudest = 0;
    for (float v : got)
        loudest = std::max(loudest, std::fabs(v));
    EXPECT_GT(loudest, 0.01f);
}

TEST_F(SoundFontSubset, KeepsOnlyThePresetsAskedForThatTheFontHas) {
    soundfontsubset subset;
    ASSERT_TRUE(subset.open(defaultsoundfont));
    // The second key names a preset that the font lacks; build leaves it out instead of failing,
    // and only the bell remains. An empty request is valid too and still gives a name.
    const std::string none = subset.build({}), bell = subset.build({soundfontsubset::key(0, 14), 127 * 128 + 5});
    ASSERT_FALSE(none.empty());
    EXPECT_NE(none, bell);
    EXPECT_EQ(synth(none, true).presets(), presetlist{});
    EXPECT_EQ(synth(bell, true).presets(), (presetlist{{0, 14}}));
    // The cut image is the original with a smaller preset list: the samples are untouched.
    const std::vector<uint8_t> image = soundfontsubset::imagebytes(bell), original = readall(defaultsoundfont);
    EXPECT_LT(image.size(), original.size());
    EXPECT_GT(image.size(), original.size() * 9 / 10);
    // Dropping one image frees only that name; the other stays loadable.
    subset.drop(bell);
    EXPECT_TRUE(soundfontsubset::imagebytes(bell).empty());
    EXPECT_FALSE(soundfontsubset::imagebytes(none).empty());
}

TEST_F(SoundFontSubset, ResolvesAsTheSynthesiserFallsBack) {
    soundfontsubset subset;
    ASSERT_TRUE(subset.open(defaultsoundfont));
    const struct {
        int bank, program;
        bool drum;
        int want;
    } cases[] = {
        {0, 14, false, soundfontsubset::key(0, 14)},   {5, 16, false, soundfontsubset::key(0, 16)},
        {128, 77, true, soundfontsubset::key(128, 0)}, {128, 16, true, soundfontsubset::key(128, 16)},
        {0, 14, true, soundfontsubset::key(0, 14)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(subset.resolve(c.bank, c.program, c.drum), c.want);
    }
    // What the whole font picks for the same requests.
    synth whole(defaultsoundfont, false);
    // Controller 0 selects the bank and only takes effect with the next program change, so it has
    // to come first.
    fluid_synth_cc(whole.s, 3, 0, 5);
    fluid_synth_program_change(whole.s, 3, 16);
    fluid_synth_program_change(whole.s, 9, 77);
    fluid_preset_t* melodic = fluid_synth_get_channel_preset(whole.s, 3);
    fluid_preset_t* drums = fluid_synth_get_channel_preset(whole.s, 9);
    ASSERT_NE(melodic, nullptr);
    ASSERT_NE(drums, nullptr);
    EXPECT_EQ(soundfontsubset::key(fluid_preset_get_banknum(melodic), fluid_preset_get_num(melodic)),
              subset.resolve(5, 16, false));
    EXPECT_EQ(soundfontsubset::key(fluid_preset_get_banknum(drums), fluid_preset_get_num(drums)),
              subset.resolve(128, 77, true));
}

TEST_F(SoundFontSubset, RefusesFilesItCannotCut) {
    // Fixtures: the font's header and preset data without the samples, then spoilt.
    const std::vector<uint8_t> original = readall(defaultsoundfont);
    // Walks the top-level chunks, starting after the 12 bytes of RIFF, size and form type. A chunk
    // has 8 bytes of header, and an odd length is followed by one pad byte: length 5 moves on by
    // 14.
    size_t at = 12, pdta = 0, pdtalength = 0;
    while (at + 12 <= original.size()) {
        // The sizes are little-endian. The top byte is widened before its shift, because a value
        // of 128 or more shifted by 24 does not fit a signed int.
        const uint32_t length = original[at + 4] | original[at + 5] << 8 | original[at + 6] << 16 |
                                static_cast<uint32_t>(original[at + 7]) << 24;
        if (std::memcmp(&original[at], "LIST", 4) == 0 && std::memcmp(&original[at + 8], "pdta", 4) == 0)
            pdta = at, pdtalength = 8 + length;
        at += 8 + length + (length & 1);
    }
    ASSERT_GT(pdta, 0u);
    std::vector<uint8_t> small(original.begin(), original.begin() + 12);
    small.insert(small.end(), original.begin() + static_cast<long>(pdta),
                 original.begin() + static_cast<long>(pdta + pdtalength));
    // The RIFF size leaves out its own first 8 bytes, and it must be set again because the sample
    // data is gone.
    const auto setsize = [](std::vector<uint8_t>& f) {
        const auto n = static_cast<uint32_t>(f.size() - 8);
        for (int i = 0; i < 4; ++i)
            f[4 + i] = static_cast<uint8_t>(n >> (8 * i));
    };
    setsize(small);
    const auto find = [](const std::vector<uint8_t>& f, const char* id) {
        for (size_t i = 0; i + 4 <= f.size(); ++i)
            if (std::memcmp(&f[i], id, 4) == 0) return i;
        return size_t{0};
    };
    soundfontsubset subset;
    // The stripped font itself must open; otherwise the refusals below could come from the missing
    // samples and not from the damage done to each copy.
    EXPECT_TRUE(subset.open(write("small.sf2", small)));

    std::vector<uint8_t> notfont = small;
    std::memcpy(&notfont[8], "WAVE", 4);
    // The size field still states the full length, so the file ends before its own header says it
    // does.
    std::vector<uint8_t> cut(small.begin(), small.begin() + static_cast<long>(small.size() / 2));
    std::vector<uint8_t> nopresets = small;
    // The chunk keeps its length, so the walk over the chunks still works and only the preset data
    // cannot be found.
    std::memcpy(&nopresets[find(nopresets, "pdta")], "xdta", 4);
    std::vector<uint8_t> badbag = small; // the first preset's zones start past the zone list
    // Past the 8 bytes of chunk header, a preset record has a 20 byte name, then program and bank
    // of 2 bytes each; the index of its first zone follows at 24. It becomes 65535.
    badbag[find(badbag, "phdr") + 8 + 24] = 0xFF;
    badbag[find(badbag, "phdr") + 8 + 25] = 0xFF;
    std::vector<uint8_t> badinstrument = small; // a preset zone names an instrument past the list
    const size_t pgen = find(badinstrument, "pgen") + 8;
    // A generator record is 4 bytes, a 2 byte type and a 2 byte amount. Type 41 names the
    // instrument, and its amount becomes 65535.
    for (size_t g = pgen; g + 4 <= pgen + 844; g += 4)
        if (badinstrument[g] == 41 && badinstrument[g + 1] == 0) badinstrument[g + 2] = badinstrument[g + 3] = 0xFF;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {{"notfont", notfont},
                 {"cut", cut},
                 {"nopresets", nopresets},
                 {"badbag", badbag},
                 {"badinstrument", badinstrument}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        soundfontsubset refused;
        EXPECT_FALSE(refused.open(write(std::string(c.name) + ".sf2", c.bytes)));
        // A font that opened gives a name even for an empty request, so an empty name here shows
        // that nothing of the refused file was kept.
        EXPECT_TRUE(refused.build({}).empty());
    }
    EXPECT_FALSE(soundfontsubset().open(folder + "/missing.sf2"));
}

// The renderer reads a preset when a note first needs it, and plays it.
TEST_F(SoundFontSubset, TheSynthesiserLoadsPresetsAsNotesNeedThem) {
    uint32_t now = 1000;
    plat::sys::settickSource([&] { return now; });
    const std::string path = folder + "/render.wav";
    {
        renderdevice device(path);
        ASSERT_TRUE(device.open(0)) << device.lasterror();
        EXPECT_EQ(device.loadedpresets(), std::set<int>{});
        // The program goes in the second byte: 14 << 8 with 0xC0 gives 0x000EC0 on channel 0.
        EXPECT_TRUE(device.send(0, 0x0000C0 | 14 << 8)); // a program change alone reads nothing
        EXPECT_EQ(device.loadedpresets(), std::set<int>{});
        EXPECT_TRUE(device.send(0, 0x643C90));
        EXPECT_EQ(device.loadedpresets(), std::set<int>{soundfontsubset::key(0, 14)});
        now += 500;
        // Status 0x99 is a note on for channel 9, with note 0x26 (38) and velocity 0x64. No
        // program was chosen there, so the standard kit, program 0 of bank 128, is loaded beside
        // the bell.
        EXPECT_TRUE(device.send(0, 0x642699)); // a snare on the drum channel
        EXPECT_EQ(device.loadedpresets(), (std::set<int>{soundfontsubset::key(0, 14), soundfontsubset::key(128, 0)}));
        now += 1000;
        EXPECT_TRUE(device.send(0, 0x003C80));
        EXPECT_TRUE(device.close(0));
    }
    // The clock refers to a local variable, so it is removed only after the device has closed and
    // before the test returns.
    plat::sys::settickSource(nullptr);
    EXPECT_GT(tolvex::measure(path, 0.0, 0.5).rms, 0.003); // the bell from the first note on
}

} // namespace
} // namespace plat::sound
