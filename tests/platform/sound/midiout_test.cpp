/*
 * Exercises the MIDI output from the opening of a handle to what a device receives, together with
 * the choice of device and the WAV writer. The device, notice handler and clock are process-wide,
 * so the fixtures put them back in TearDown. Tests on MidiOut mostly send through handles to a
 * recording device and read its log, moving time by changing now. Tests on AlsaConfig replace
 * ALSA's configuration and run on the real clock. The WavWriter tests need no fixture and look at
 * the files left on disk.
 */
#include "platform/sound/midiout.h"
#include "platform/sound/synth.h"
#include "platform/sys/time.h"

#include "support/temproot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace plat::sound {
namespace {

// The recording device behind the module, an injected tick and the notices collected.
class MidiOut : public ::testing::Test {
protected:
    void SetUp() override {
        plat::sys::settickSource([this] { return now; });
        recorder = std::make_shared<recordingdevice>();
        usedevice(recorder);
        setnoticehandler([this](const std::string& line) { notices.push_back(line); });
    }
    // The clock and the notice handler hold this fixture's address, so both must be taken out
    // before it is destroyed.
    void TearDown() override {
        usedevice(std::make_shared<nulldevice>());
        setnoticehandler(nullptr);
        plat::sys::settickSource(nullptr);
    }
    uint32_t now = 5000;
    std::shared_ptr<recordingdevice> recorder;
    std::vector<std::string> notices;
};

TEST_F(MidiOut, EveryHandleSendsOnABlockOfItsOwn) {
    midihandle a = 0, b = 0;
    ASSERT_EQ(midiopen(a), midiok);
    ASSERT_EQ(midiopen(b), midiok);
    EXPECT_NE(a, b);
    EXPECT_EQ(midiopenhandles(), 2);
    // The status is the lowest byte: 0x403C90 is a note on (0x90) on channel 0, note 0x3C,
    // velocity 0x40.
    EXPECT_EQ(midisend(a, 0x403C90), midiok);
    now = 5007;
    EXPECT_EQ(midisend(b, 0x0E0C0), midiok);
    // Each entry is tick, block, message. The first handle got block 0 and the second block 1, and
    // each message carries the tick at which it was sent.
    EXPECT_EQ(recorder->messages, (std::vector<recordingdevice::entry>{{5000, 0, 0x403C90}, {5007, 1, 0x0E0C0}}));
    EXPECT_EQ(midireset(b), midiok);
    EXPECT_EQ(recorder->resets, 1);
    ASSERT_EQ(midiclose(a), midiok);
    EXPECT_EQ(midisend(a, 0x90), midiinvalidhandle);
    EXPECT_EQ(midiclose(a), midiinvalidhandle);
    EXPECT_EQ(midireset(0), midiinvalidhandle);
    midihandle c = 0;
    ASSERT_EQ(midiopen(c), midiok); // takes the freed first block again
    midisend(c, 0x90);
    EXPECT_EQ(recorder->messages.back().block, 0);
    // The block is used again but the handle's number is not, so a kept copy of the closed handle
    // does not name the new owner.
    EXPECT_NE(c, a);
}

TEST_F(MidiOut, OpensStopWhenEveryBlockIsTaken) {
    std::vector<midihandle> handles(maxblocks);
    for (auto& h : handles)
        ASSERT_EQ(midiopen(h), midiok);
    // Starts at a value other than zero to show that a refused open clears the handle.
    midihandle extra = 7;
    EXPECT_EQ(midiopen(extra), midiallocated);
    EXPECT_EQ(extra, 0);
    EXPECT_EQ(midiclose(handles[3]), midiok);
    EXPECT_EQ(midiopen(extra), midiok);
}

TEST_F(MidiOut, AFailedOpenPausesOpensAndIsToldOnce) {
    recorder->failopen = true;
    midihandle h = 0;
    EXPECT_EQ(midiopen(h), midinodevice);
    EXPECT_EQ(h, 0);
    // The first failure is at tick 5000, so this open falls one millisecond before the pause ends;
    // the next one falls exactly on its end and reaches the device.
    now += retryms - 1;
    EXPECT_EQ(midiopen(h), midinodevice);
    EXPECT_EQ(recorder->openattempts, 1); // the device was not asked again
    now += 1;
    EXPECT_EQ(midiopen(h), midinodevice);
    EXPECT_EQ(recorder->openattempts, 2);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "tolvex: the MIDI output does not open (the open was refused); MIDI is silent for now");
    // A success ends the pause; the next failure is told again.
    recorder->failopen = false;
    // The second failure was at the present tick, so a whole pause has to pass before the device
    // is sure to be asked again.
    now += retryms;
    ASSERT_EQ(midiopen(h), midiok);
    recorder->failopen = true;
    midihandle other = 0;
    // No time needs to pass here: the success before it ended the pause, so this open reaches the
    // device and its failure makes a second notice.
    EXPECT_EQ(midiopen(other), midinodevice);
    EXPECT_EQ(notices.size(), 2u);
}

TEST_F(MidiOut, AFontTheSynthesiserCannotReadIsToldOnceAtTheFirstMessage) {
    if (::access(defaultsoundfont, R_OK) != 0) GTEST_SKIP() << "no sound font";
    const testsupport::scratchfolder folder;
    folder.put("broken.sf2", "RIFF\x04\x00\x00\x00sfbk");
    usedevice(std::make_shared<renderdevice>(folder.n("out.wav"), folder.n("broken.sf2")));
    midihandle h = 0;
    ASSERT_EQ(midiopen(h), midiok); // the file is there: the open reads nothing of it
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(midisend(h, 0x643C90), midierror);
    // The second message fails as well but adds no notice, which is why the count below is still
    // one.
    EXPECT_EQ(midisend(h, 0x003C80), midierror);
    ASSERT_EQ(notices.size(), 1u);
    // rfind with position 0 only tests the start of the string; the rest of the line is the
    // library's own wording and is not fixed here.
    EXPECT_EQ(notices[0].rfind("tolvex: the MIDI output does not play (fluidsynth: ", 0), 0u) << notices[0];
    EXPECT_EQ(midiclose(h), midiok); // the block is free; no file is left
    EXPECT_FALSE(std::filesystem::exists(folder.n("out.wav")));
}

TEST_F(MidiOut, AFailedCloseKeepsTheHandle) {
    midihandle h = 0;
    ASSERT_EQ(midiopen(h), midiok);
    recorder->failclose = true;
    EXPECT_EQ(midiclose(h), midierror);
    // The failed close must leave the handle counted and valid, or the second close below could
    // not succeed.
    EXPECT_EQ(midiopenhandles(), 1);
    recorder->failclose = false;
    EXPECT_EQ(midiclose(h), midiok);
    EXPECT_EQ(midiopenhandles(), 0);
}

TEST_F(MidiOut, ResetOnARealDeviceSendsSustainOffThenAllNotesOff) {
    // The base reset, as the synthesiser's callers see it, over a device that only records sends.
    struct sendsonly : recordingdevice {
        // Names the base class explicitly to get past the recording device's own reset, which
        // counts calls instead of sending messages.
        bool reset(int block) override { return mididevice::reset(block); }
    };
    auto device = std::make_shared<sendsonly>();
    usedevice(device);
    midihandle h = 0;
    ASSERT_EQ(midiopen(h), midiok);
    ASSERT_EQ(midireset(h), midiok);
    // Two controller messages for each of 16 channels. 0x40B0 is controller 0x40 (sustain) with
    // value 0 on channel 0, 0x7BB0 is controller 0x7B (all notes off), and the last entry ends in
    // 0xBF, channel 15.
    ASSERT_EQ(device->messages.size(), 32u);
    EXPECT_EQ(device->messages[0].message, 0x40B0u);
    EXPECT_EQ(device->messages[1].message, 0x7BB0u);
    EXPECT_EQ(device->messages[31].message, 0x7BBFu);
}

TEST_F(MidiOut, TheSettingPicksTheDevice) {
    EXPECT_EQ(devicefor("null", defaultsoundfont)->name(), "null");
    EXPECT_EQ(devicefor("wav:/tmp/x.wav", defaultsoundfont)->name(), "wav:/tmp/x.wav");
    EXPECT_TRUE(notices.empty());
    // No sound font: auto takes null with its one line, whatever ALSA says.
    EXPECT_EQ(devicefor("auto", "/nonexistent/font.sf2")->name(), "null");
    // An unknown setting gives two notices, its own and then the one from auto, so the list below
    // has three lines for two calls.
    EXPECT_EQ(devicefor("loud", "/nonexistent/font.sf2")->name(), "null");
    EXPECT_EQ(notices, (std::vector<std::string>{
                           "tolvex: no sound output device; sound is off",
                           "tolvex: TOLVEX_SOUND=loud is not auto, null or wav:<file>; taking auto",
                           "tolvex: no sound output device; sound is off",
                       }));
}

// ALSA's configuration points at a file of the test's own; restored afterwards.
class AlsaConfig : public ::testing::Test {
protected:
    void use(const std::string& text) {
        folder.put("alsa.conf", text);
        path = folder.n("alsa.conf");
        config.emplace("ALSA_CONFIG_PATH", path);
    }
    void TearDown() override {
        // Puts the environment back while the folder that holds the configuration file still
        // exists.
        config.reset();
        setnoticehandler(nullptr);
        usedevice(std::make_shared<nulldevice>());
    }
    const testsupport::scratchfolder folder;
    std::string path;
    std::optional<testsupport::scopedenv> config;
};

TEST_F(AlsaConfig, AutoWithoutAnAlsaDeviceTakesNullWithOneLine) {
    use("");
    setnoticehandler(nullptr); // notices go to standard error, where alsa-lib would print too
    testing::internal::CaptureStderr();
    const auto device = devicefor("auto", defaultsoundfont);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(device->name(), "null");
    // Compares the whole of standard error, so a single extra line from alsa-lib fails the test.
    EXPECT_EQ(err, "tolvex: no sound output device; sound is off\n");
}

TEST_F(AlsaConfig, TheSynthesiserPlaysThroughAlsaAndStopsItsDriverWhenIdle) {
    // ALSA's null output proves the path opens; it is not paced, so nothing here is timed by it.
    use("pcm.!default { type null }\n");
    ASSERT_TRUE(alsadefaultopens());
    synthdevice synth;
    // Shortens the idle time before the first note so that the wait below ends soon.
    synth.idlestop = 300;
    ASSERT_TRUE(synth.open(0)) << synth.lasterror();
    EXPECT_FALSE(synth.loaded()); // made when the block first plays
    EXPECT_TRUE(synth.send(0, 0x643C90));
    EXPECT_TRUE(synth.loaded());
    EXPECT_TRUE(synth.driverrunning());
    EXPECT_TRUE(synth.send(0, 0x003C80));
    // Polls instead of sleeping for a fixed time: at most 200 rounds of 20 ms, about four seconds,
    // then reports whether the state was reached.
    auto waitfor = [&](bool running) {
        for (int i = 0; i < 200 && synth.driverrunning() != running; ++i)
            plat::sys::sleepms(20);
        return synth.driverrunning() == running;
    };
    EXPECT_TRUE(waitfor(false));
    EXPECT_TRUE(synth.send(0, 0x643C90)); // a note starts it again
    EXPECT_TRUE(synth.driverrunning());
    EXPECT_TRUE(synth.reset(0));
    EXPECT_TRUE(synth.close(0));
}

TEST(WavWriter, WritesTheHeaderAndSamplesLittleEndian) {
    const testsupport::scratchfolder folder;
    const std::string path = folder.n("out.wav");
    {
        wavwriter w;
        ASSERT_TRUE(w.begin(path, 44100, 2));
        const int16_t samples[] = {1, -2, 0x1234, -32768};
        // The count is in frames, not samples: two stereo frames are the four values above.
        ASSERT_TRUE(w.write(samples, 2));
        EXPECT_NE(::access(path.c_str(), F_OK), 0); // not under its name before it is finished
        ASSERT_TRUE(w.finish());
    }
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The length is given because the literal contains zero bytes. The RIFF size 0x2C is 44, the
    // 52 bytes less the first 8; 0x02B110 is 176400 bytes a second (44100 frames of 4 bytes); -2
    // is stored as FE FF.
    const std::string expected("RIFF\x2C\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xAC\0\0\x10\xB1\x02\0\x04\0\x10\0"
                               "data\x08\0\0\0\x01\0\xFE\xFF\x34\x12\0\x80",
                               52);
    EXPECT_EQ(bytes, expected);
}

TEST(WavWriter, AnAbandonedFileLeavesNothing) {
    const testsupport::scratchfolder folder;
    {
        // The inner scope destroys the writer without finish, and that destruction has to do the
        // removal.
        wavwriter w;
        ASSERT_TRUE(w.begin(folder.n("out.wav"), 44100, 2));
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())); // neither the file nor its temporary is left
}

TEST(WavWriter, ABeginIntoAMissingFolderFailsWithAText) {
    wavwriter w;
    EXPECT_FALSE(w.begin("/nonexistent/dir/out.wav", 44100, 2));
    EXPECT_FALSE(w.error().empty());
}

} // namespace
} // namespace plat::sound
