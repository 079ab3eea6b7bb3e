/*
 * Plays wave and MIDI files through the file media device without sound hardware or real time.
 * Helpers build the files byte by byte, and the fixture installs a memory PCM output, a recording
 * MIDI device and a clock the tests move by hand. Wave playback is driven by step(), which
 * consumes buffers, and MIDI playback by advance(), which moves the clock; both pump the event
 * loop so that the device can react. The tests then compare the bytes played, or the messages and
 * their times, with what the file holds. The last test covers the scripted fake device on its own.
 */
#include "platform/sound/mediadevice.h"

#include "audio/midi/smfbuilder.h"
#include "platform/app/app.h"
#include "platform/sound/midiout.h"
#include "platform/sound/pcm.h"
#include "platform/sys/paths.h"
#include "platform/sys/time.h"
#include "support/temproot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace plat::sound {
namespace {

using namespace tolvex::smf;

// Gives the low bytes of v, least significant first, as RIFF fields need them: le(8000, 2) is 0x40
// 0x1F.
std::string le(uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += char(v >> (8 * i) & 0xFF);
    return out;
}

std::string fmtchunk(int tag, int channels, uint32_t rate, int bits) {
    // Bytes in one frame across all channels: 16-bit mono gives 2, so the byte rate at 8000 Hz is
    // 16000.
    const int align = channels * bits / 8;
    return "fmt " + le(16, 4) + le(tag, 2) + le(channels, 2) + le(rate, 4) + le(rate * align, 4) + le(align, 2) +
           le(bits, 2);
}

std::string wave(const std::string& samples, int channels = 1, uint32_t rate = 8000, int bits = 8, int tag = 1) {
    // The 36 counts what follows the RIFF size besides the samples: 4 for "WAVE", 24 for the fmt
    // chunk and 8 for the data chunk's header. Samples therefore start at byte 44, which the
    // damage test relies on.
    return "RIFF" + le(uint32_t(36 + samples.size()), 4) + "WAVE" + fmtchunk(tag, channels, rate, bits) + "data" +
           le(uint32_t(samples.size()), 4) + samples;
}

// Every byte a different value, so a shifted or repeated buffer shows.
std::string ramp(size_t n) {
    std::string out;
    // The sequence comes round after 251 bytes, a prime, so successive 800-byte buffers start at
    // different values.
    for (size_t i = 0; i < n; ++i)
        out += char(i * 7 % 251);
    return out;
}

// The file device over the memory PCM output and the recording MIDI device, with one injected
// clock for the tick and the event loop's timers.
class MediaDevice : public ::testing::Test {
protected:
    void SetUp() override {
        memory = std::make_shared<memorypcm>();
        usepcmdevice(memory);
        recorder = std::make_shared<recordingdevice>();
        usedevice(recorder);
        plat::sys::settickSource([this] { return uint32_t(now); });
        plat::app::setclocksource([this] { return now; });
        // Marks the loop before a test adds anything to it, so that TearDown can restore this
        // state.
        mark = plat::app::markloop();
    }
    void TearDown() override {
        // The device under test is a member and outlives this function, so media a test left open
        // are destroyed with the null devices already in place.
        plat::app::restoreloop(mark);
        usepcmdevice(std::make_shared<nullpcm>());
        usedevice(std::make_shared<nulldevice>());
        plat::app::processmessages();
        // Both sources capture this fixture and must be gone before it is destroyed.
        plat::sys::settickSource(nullptr);
        plat::app::setclocksource(nullptr);
    }
    std::string write(const std::string& name, const std::string& data) {
        const std::string path = folder + "/" + name;
        // Mode "wb" truncates, so a short case written under a reused name keeps no tail of the
        // longer one before it.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
        return plat::sys::systempath(path);
    }
    // Each step plays one buffer, 100 ms in these tests, then lets the device answer its
    // completion and queue more. The clock stands still, so wave positions can only come from
    // frames played.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            memory->step();
            plat::app::processmessages();
        }
    }
    // Moves a single millisecond at a time so that each timer runs at the moment it is due. One
    // big jump would stamp all the messages with the final time.
    void advance(int ms) {
        for (int i = 0; i < ms; ++i) {
            ++now;
            plat::app::processmessages();
        }
    }

    uint64_t now = 100000;
    // Declared before folder, which is initialised from it, and before device, so the directory
    // outlives the device that reads from it.
    const testsupport::scratchfolder scratch;
    const std::string folder = scratch.path();
    std::shared_ptr<memorypcm> memory;
    std::shared_ptr<recordingdevice> recorder;
    filemediadevice device;
    plat::app::loopmark mark;
};

TEST_F(MediaDevice, OneSecondWavePlaysItsSamplesToTheEndWithTheFramesPlayedAsPosition) {
    const std::string samples = ramp(8000);
    const mediaid id = device.open(write("tone.snd", wave(samples)));
    ASSERT_NE(id, 0);
    EXPECT_EQ(device.length(id), 1000);
    EXPECT_EQ(device.position(id), 0);
    ASSERT_TRUE(device.play(id, -1));
    ASSERT_EQ(memory->outputs().size(), 1u);
    EXPECT_EQ(memory->outputs()[0]->format, (pcmformat{8000, 8, 1}));
    EXPECT_LE(memory->outputs()[0]->held.size(), 3u); // streamed, not handed over whole
    step();
    EXPECT_EQ(device.position(id), 100);
    step(4);
    EXPECT_EQ(device.position(id), 500);
    // Ten steps in all would finish the second of sound. The surplus shows that nothing is played
    // twice and that the position stays at the end.
    step(20);
    EXPECT_EQ(memory->played(), samples);
    EXPECT_EQ(device.position(id), 1000);
    EXPECT_TRUE(device.close(id));
    EXPECT_EQ(memory->openoutputs(), 0);
    EXPECT_EQ(pcmopenhandles(), 0);
}

TEST_F(MediaDevice, PlayFromAPositionStartsAtThatFrameAndStopHaltsAtOnce) {
    const std::string samples = ramp(16000); // 1 s of 16-bit mono
    const mediaid id = device.open(write("a.wav", wave(samples, 1, 8000, 16)));
    ASSERT_TRUE(device.play(id, 250));
    step();
    // 250 ms is 2000 frames, or byte 4000 at two bytes a frame, and one step plays 800 frames,
    // 1600 bytes.
    EXPECT_EQ(memory->played(), samples.substr(4000, 1600));
    EXPECT_EQ(device.position(id), 350);
    EXPECT_TRUE(device.stop(id));
    EXPECT_EQ(memory->openoutputs(), 0); // nothing held plays on
    step(3);
    EXPECT_EQ(device.position(id), 350);
    ASSERT_TRUE(device.play(id, -1)); // on from where it stopped
    step();
    // What was played before the stop stays in the record, so its 1600 bytes are skipped. Playback
    // resumes at 350 ms, which is frame 2800 and byte 5600.
    EXPECT_EQ(memory->played().substr(1600), samples.substr(5600, 1600));
}

TEST_F(MediaDevice, ContentDecidesNotTheExtension) {
    // Names and contents are crossed on purpose: a wave called .mid and a MIDI file called .wav
    // must both open. The RMID case also lacks an end of track and still has to open.
    struct {
        const char* name;
        std::string data;
        bool opens;
    } cases[] = {
        {"song.mid", wave(ramp(800)), true},
        {"sound.wav", header(0, 1) + track(on(0, 60) + off(96, 60) + endoftrack()), true},
        {"tune.rmi", "RIFF" + le(100, 4) + "RMID" + chunk("data", header(0, 1) + track(on(0, 60) + off(96, 60))), true},
        {"tune.mp3", "ID3\x03\x00 not a sound we play", false},
        {"Track03.cda", "RIFF" + le(36, 4) + "CDDAfmt " + le(24, 4) + std::string(24, '\0'), false},
        {"empty.wav", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const mediaid id = device.open(write(c.name, c.data));
        EXPECT_EQ(id != 0, c.opens);
        // Also runs with id 0 for files that did not open; the result is not looked at.
        device.close(id);
    }
    EXPECT_EQ(device.open(plat::sys::systempath(folder + "/missing.wav")), 0);
}

TEST_F(MediaDevice, DamagedWaveFilesFailOrPlayOnlyWhatTheFileHolds) {
    const std::string samples = ramp(800);
    const std::string good = wave(samples);
    std::vector<std::pair<std::string, std::string>> cases;
    // Covers each cut through the 44-byte header, from an empty file to a complete header with no
    // samples.
    for (size_t cut = 0; cut <= 44; ++cut)
        cases.push_back({"cut at " + std::to_string(cut), good.substr(0, cut)});
    cases.push_back({"cut in the samples", good.substr(0, 44 + 333)});
    cases.push_back({"fmt after data",
                     "RIFF" + le(36 + 800, 4) + "WAVE" + "data" + le(800, 4) + samples + fmtchunk(1, 1, 8000, 8)});
    std::string huge = good;
    // Byte 4 holds the RIFF size and byte 40 the data size. A device that opens this file must
    // stop at the 800 samples really present.
    huge.replace(4, 4, le(0xFFFFFFFF, 4));
    huge.replace(40, 4, le(0xFFFFFFFF, 4));
    cases.push_back({"sizes 0xFFFFFFFF", huge});
    std::string hugefmt = good;
    hugefmt.replace(16, 4, le(0xFFFFFFFF, 4));
    cases.push_back({"fmt size 0xFFFFFFFF", hugefmt});
    // A wrongly accepted format fails the length check below, which assumes one byte a frame at
    // 8000 Hz: 900 bytes of 24-bit sound are 300 frames, 37 ms, not the 100 ms expected.
    cases.push_back({"24-bit", wave(ramp(900), 1, 8000, 24)});
    cases.push_back({"float", wave(ramp(800), 1, 8000, 32, 3)});
    cases.push_back({"three channels", wave(ramp(900), 3, 8000, 8)});
    std::string odd = "RIFF" + le(0, 4) + "WAVE" + "LIST" + le(3, 4) + "abc" + "\0" + fmtchunk(1, 1, 8000, 8) + "data" +
                      le(800, 4) + samples;
    cases.push_back({"odd chunk padded", odd});
    for (const auto& [label, data] : cases) {
        SCOPED_TRACE(label);
        // The record of played bytes runs on across the cases, so each one compares only what was
        // added after this point.
        const size_t before = memory->played().size();
        const mediaid id = device.open(write("damaged.wav", data));
        // Refusing a damaged file is as good as playing what it holds.
        if (id == 0) continue;
        const size_t start = data.find("data") + 8;
        const std::string held = data.substr(start, std::min<size_t>(800, data.size() - start));
        // The division rounds down: the file cut after 333 samples lasts 41 ms.
        EXPECT_EQ(device.length(id), int64_t(held.size() * 1000 / 8000));
        ASSERT_TRUE(device.play(id, 0));
        step(12);
        EXPECT_EQ(memory->played().substr(before), held);
        device.close(id);
    }
    // Twenty bytes end right after the header of the fmt chunk, with no format to read, so here
    // refusal is required.
    EXPECT_EQ(device.open(write("a.wav", good.substr(0, 20))), 0);
}

TEST_F(MediaDevice, MidiFilePlaysOnItsOwnBlockTimedByDivisionAndTempoMap) {
    // Division 96 at 500,000 us a quarter note: 5.208 ms a tick. Then twice as fast.
    const std::string song =
        header(1, 2) + track(tempo(0, 500000) + tempo(192, 250000) + endoftrack()) +
        track(ev(0, {0xC0, 14}) + on(0, 60) + off(96, 60) + on(96, 64) + off(96, 64) + endoftrack());
    midihandle other = 0;
    ASSERT_EQ(midiopen(other), midiok); // an alarm tune's block is taken first
    const mediaid id = device.open(write("tune.bin", song));
    ASSERT_NE(id, 0);
    EXPECT_EQ(device.length(id), 1250); // 192 ticks of 5.208 ms, then 96 of 2.604 ms
    const uint64_t start = now;
    ASSERT_TRUE(device.play(id, -1));
    advance(1300);
    std::vector<std::pair<uint32_t, uint32_t>> sent; // ms from the start, message
    for (const auto& e : recorder->messages) {
        // Block 0 belongs to the handle opened above, so the song must not send anything there.
        EXPECT_EQ(e.block, 1);
        sent.push_back({uint32_t(e.tick - start), e.message});
    }
    // Messages are packed with the status in the low byte: 0x643C90 is note on (0x90), note 60
    // (0x3C), velocity 100 (0x64).
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0, 0x0EC0}, {0, 0x643C90}, {500, 0x3C80}, {1000, 0x644090}, {1250, 0x4080}};
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(device.position(id), 1250);
    EXPECT_TRUE(device.stop(id));
    EXPECT_GE(recorder->resets, 2);
    EXPECT_TRUE(device.close(id));
    // The handle that remains is the one this test opened itself; the song's has been given back.
    EXPECT_EQ(midiopenhandles(), 1);
    midiclose(other);
}

TEST_F(MediaDevice, MidiPlayFromAPositionKeepsTheProgramAndSkipsEarlierNotes) {
    const std::string song =
        header(0, 1) + track(ev(0, {0xC0, 14}) + on(0, 60) + off(96, 60) + on(0, 64) + off(96, 64) + endoftrack());
    const mediaid id = device.open(write("t.mid", song));
    const uint64_t start = now;
    // With no tempo event, MIDI's default of 500,000 us a quarter applies, so note 60 sounds from
    // 0 to 500 ms and note 64 from 500 to 1000 ms.
    ASSERT_TRUE(device.play(id, 600));
    advance(500);
    std::vector<std::pair<uint32_t, uint32_t>> sent;
    for (const auto& e : recorder->messages)
        sent.push_back({uint32_t(e.tick - start), e.message});
    // The program change is sent at once although its time has passed, or later notes would sound
    // with the wrong instrument. Note 64 began before 600 ms and is not started; only its note off
    // follows, 400 ms in.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{0, 0x0EC0}, {400, 0x4080}};
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(device.position(id), 1000);
}

TEST_F(MediaDevice, MidiFileWithoutChannelMessagesHasNoLength) {
    const mediaid id = device.open(write("quiet.mid", header(0, 1) + track(tempo(0, 400000) + endoftrack(500))));
    ASSERT_NE(id, 0);
    // The end of track lies 500 ticks in, but only channel messages count towards the length. The
    // file still opens.
    EXPECT_EQ(device.length(id), 0);
}

TEST(FakeMediaDevice, RecordsTheCommandsAndAnswersTheScriptedLengthAndPosition) {
    fakemediadevice fake;
    fake.lengths["a.wav"] = 12345;
    EXPECT_EQ(fake.open("b.wav"), 0);
    const mediaid id = fake.open("a.wav");
    EXPECT_EQ(fake.length(id), 12345);
    EXPECT_TRUE(fake.play(id, 300));
    EXPECT_EQ(fake.position(id), 300);
    fake.positionms = 99999;
    // The scripted position is capped at the length of the open file.
    EXPECT_EQ(fake.position(id), 12345);
    EXPECT_TRUE(fake.stop(id));
    EXPECT_TRUE(fake.close(id));
    // A closed id answers -1, which sets it apart from a file of length 0.
    EXPECT_EQ(fake.length(id), -1);
    // A failed open is recorded too, while asking for length or position leaves no entry.
    EXPECT_EQ(fake.commands, (std::vector<std::string>{"open b.wav", "open a.wav", "play 300", "stop", "close"}));
}

} // namespace
} // namespace plat::sound
