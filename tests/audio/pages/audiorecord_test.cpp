/*
 * Feeds chosen sound to the recorder page and checks the files it writes, what it plays back, its
 * settings and its status texts. Input comes either from the memory device, one buffer for each
 * 250 ms of test clock, or from a local web server. The trigger decides whether a piece starts or
 * prolongs a recording, so the recording tests set it before giving input. Files are then found by
 * listing the output folder, as their names depend on the clock.
 */
#include "audio/pages/audiorecord.h"

#include "audio/pages/virtualvolume.h"
#include "audio/wave/audiobasic.h"
#include "core/general/textcodecs.h"
#include "core/timers/tickclock.h"
#include "net/client/clientbasic.h"
#include "tests/audio/pages/audiofixture.h"
#include "tests/audio/pages/pythonsite.h"
#include "tests/support/soxstat.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtualscrollbar.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

// Slightly under the true 88200 bytes, so that a quarter of a second is a round 22000.
constexpr int secondbytes = 88000; // "44100 16 1" as the engine counts it
constexpr int bufferbytes = 22000; // one engine buffer, 250 ms

class AudioRecord : public testing::audiopagetest {
protected:
    void SetUp() override {
        audiopagetest::SetUp();
        recorder = dynamic_cast<taudiorecord*>(form->newcontrol("AUDIORECORD", "", "", "", placerow, nullptr, {}, 700,
                                                                tvirtualstorage::typeint, "", ""));
        ASSERT_NE(recorder, nullptr);
        // The folder does not exist yet; the recorder makes it when it first has something to
        // write.
        recorder->outputfolder = "C:\\rec\\";
    }
    void settrigger(int level) {
        // The bar is turned round, with level 0 at its maximum. Setting the position is not
        // enough: scrollchanged hands the level on to the recorder.
        recorder->triggerbar->setposition(recorder->triggerbar->maximum - level);
        recorder->scrollchanged(recorder->triggerbar);
    }
    // sox's reading of a headerless recording.
    soxstat stat(const std::string& name) {
        // A recording has no header, so sox is told the format and wraps the samples in a WAVE
        // file that can be measured.
        const std::string wav = temproot.n("probe.wav");
        temproot.run("sox -t raw -r 44100 -b 16 -e signed -c 1 'rec/" + name + "' probe.wav");
        return measure(wav);
    }
    std::string silence(int bytes) const { return std::string(size_t(bytes), '\0'); }
    // 0.3 s is 26460 bytes, a little more than one buffer, with peaks close to full scale.
    std::string tone() const { return soxmade("tone.raw", "-t raw -r 44100 -b 16 -e signed -c 1 tone.raw synth 0.3 sine 440 norm -0.1"); }

    taudiorecord* recorder = nullptr;
};

TEST_F(AudioRecord, AShortToneOverTheTriggerGivesOneFileOfAboutFiveSeconds) {
    const std::string loud = tone();
    ASSERT_FALSE(loud.empty());
    settrigger(30);
    // The tone begins exactly at the fifth buffer and reaches into the sixth. With the silence
    // after it the input lasts about 16 s, far beyond the end of the recording.
    memory->giveinput(silence(secondbytes) + loud + silence(15 * secondbytes));
    uint32_t started = 0;
    for (int step = 0; step < 170; ++step) {
        run(100);
        // Seen only every 100 ms, so the start is known no better than that; the length check
        // below therefore allows one buffer either way.
        if (started == 0 && recorder->isrecording()) started = now;
    }
    ASSERT_NE(started, 0u);
    const auto made = files("rec");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].rfind("Recording-", 0), 0u);
    EXPECT_EQ(made[0].substr(made[0].size() - 5), ".AU44");
    // At least 5 s from the tick that saw the tone, a second more for each later tick over the
    // trigger: every buffer that arrived from the start to the end, the one that crossed the
    // trigger included.
    const int64_t ends = recorder->recordingend / msfixed;
    EXPECT_GE(ends - started, 5000);
    // An end 5000 ms after the start gives 20 buffers and the one that crossed the trigger: 21 *
    // 22000 = 462000 bytes.
    const int64_t predicted = ((ends - started) / 250 + 1) * bufferbytes;
    const int64_t length = int64_t(temproot.get("rec/" + made[0]).size());
    EXPECT_NEAR(double(length), double(predicted), bufferbytes);
    const soxstat s = stat(made[0]);
    // The silence after the tone would not reach this, so the loud buffer itself must be in the
    // file.
    EXPECT_GT(s.maximum, 0.9);
    EXPECT_FALSE(recorder->isrecording());
}

TEST_F(AudioRecord, TriggerZeroRecordsNothingWhateverTheInput) {
    settrigger(0);
    // Two bytes of 0x7F make a sample of 32639, over 99% of full scale. The level check shows that
    // the input was heard, so it is the zero trigger that keeps it from being recorded.
    memory->giveinput(std::string(4 * secondbytes, char(0x7F)));
    run(3000);
    EXPECT_GT(recorder->engine->recordlevel, 90);
    EXPECT_TRUE(files("rec").empty());
    EXPECT_EQ(recorder->titlerow->caption(), recorder->monitoringcaption);
}

TEST_F(AudioRecord, PauseAndTheRollSizeEachStartANewFile) {
    settrigger(30);
    const std::string loud(secondbytes, char(0x7F));
    // Two seconds of input, so that sound is still arriving when the pause begins.
    memory->giveinput(loud + loud);
    run(1000);
    ASSERT_TRUE(recorder->isrecording());
    EXPECT_EQ(recorder->titlerow->caption().rfind(recorder->recordingcaption + " - ", 0), 0u);
    recorder->setpaused(true);
    run(300);
    EXPECT_FALSE(recorder->isrecording());
    EXPECT_EQ(recorder->titlerow->caption(), recorder->pausedcaption);
    EXPECT_EQ(files("rec").size(), 1u);
    now += 7; // another file stamp
    recorder->setpaused(false);
    memory->giveinput(loud);
    run(1000);
    EXPECT_EQ(files("rec").size(), 2u);
    // A roll size under what the file holds starts the next file at the next piece.
    recorder->rollbytes = 1;
    now += 7;
    // The runs so far add up to 2300 ms, 50 ms into a device turn, so exactly one more buffer
    // falls in these 300 ms. With a limit of one byte each further piece would start another file.
    run(300);
    EXPECT_EQ(files("rec").size(), 3u);
}

TEST_F(AudioRecord, AMissingOutputFolderIsMadeAndAnUnwritableOneLosesOnlyThePiece) {
    recorder->outputfolder = "C:\\deep\\er\\";
    settrigger(30);
    memory->giveinput(std::string(secondbytes, char(0x7F)));
    run(800);
    EXPECT_EQ(files("deep/er").size(), 1u);
    // A file of that name keeps the folder from being made, so the write must fail.
    temproot.put("blocked", "a file where the folder should be");
    recorder->outputfolder = "C:\\blocked\\";
    memory->giveinput(std::string(secondbytes, char(0x7F)));
    run(800);
    // The failed write must not end the recording.
    EXPECT_TRUE(recorder->isrecording());
}

TEST_F(AudioRecord, MonitoringPlaysTheInputBackOnceASecondIsBuffered) {
    recorder->setmonitoring(true);
    recorder->monitorbar->setposition(0); // full volume
    recorder->scrollchanged(recorder->monitorbar);
    std::string input;
    uint32_t x = 7;
    for (int i = 0; i < 3 * secondbytes; ++i) {
        // A fixed seed gives the same input in each run. The shift leaves 6 bits, so a byte is at
        // most 63 and a sample at most 16191.
        x = x * 1103515245 + 12345;
        input += char(x >> 26); // small values that never repeat a run: the volume changes nothing
    }
    memory->giveinput(input);
    // Two device turns take 44000 bytes, half of the second that must be buffered first.
    run(700);
    EXPECT_TRUE(memory->played().empty());
    run(3000);
    ASSERT_FALSE(memory->played().empty());
    // What comes back is the input as it was taken, from a buffer's start (the piece that found
    // the monitor newly switched on only starts it).
    const std::string& played = memory->played();
    // The first 2000 played bytes are enough to find the place in the input; the whole record is
    // then compared from there, so a gap or a repeated buffer would show.
    const size_t from = input.find(played.substr(0, 2000));
    ASSERT_NE(from, std::string::npos);
    EXPECT_EQ(from % bufferbytes, 0u);
    EXPECT_EQ(played, input.substr(from, played.size()));
}

TEST_F(AudioRecord, TheSettingsIntegerPacksFourBytes) {
    recorder->setpaused(true);
    settrigger(30);
    recorder->setmonitoring(true);
    recorder->monitorbar->setposition(20);
    recorder->scrollchanged(recorder->monitorbar);
    recorder->settingsnotify(1);
    // This is 0x50FF1EFF. From the low byte up: paused 255, trigger 30, monitoring 255, volume 80,
    // the last being 100 less the bar's position of 20.
    EXPECT_EQ(uint32_t(store->getint(700)), 1358896895u);
    const struct {
        uint32_t stored;
        bool paused, monitoring;
        int trigger, volume;
    } rows[] = {
        {1358896895u, true, true, 30, 80},
        {0u, false, false, 0, 0},
        {0xFAC8C807u, true, true, 100, 100}, // flags 7 and 200 are yes; levels 200 and 250 are 100
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.stored);
        // The third value has its top bit set and is stored as a negative number, so unpacking
        // must not let the sign into the volume byte.
        store->setint(700, int32_t(r.stored));
        recorder->settingsnotify(2);
        EXPECT_EQ(recorder->ispaused(), r.paused);
        EXPECT_EQ(recorder->ismonitoring(), r.monitoring);
        EXPECT_EQ(recorder->triggerlevel, r.trigger);
        EXPECT_EQ(recorder->engine->volume, r.volume);
        EXPECT_EQ(recorder->triggertext->caption(), std::to_string(r.trigger) + "%");
    }
}

TEST_F(AudioRecord, WithoutAnInputDeviceTheStatusSaysFailure) {
    memory->failinput = true;
    // Four device turns, enough for the failure to be noticed and, further down, for the input to
    // be opened again without any call on the page.
    run(1000);
    const std::string source = captiontext("internal soundcard") + " - ";
    EXPECT_EQ(recorder->statuslabel->caption(), source + captiontext("failure"));
    EXPECT_TRUE(files("rec").empty());
    memory->failinput = false;
    run(1000);
    EXPECT_EQ(recorder->statuslabel->caption(), source + "OK");
}

// A web source that answers its format with sound (holding the connection open, as a live
// stream does) and everything else with 404.
class AudioRecordWeb : public AudioRecord {
protected:
    std::unique_ptr<testing::pythonsite> source(const std::string& body) {
        auto server = std::make_unique<testing::pythonsite>(temproot, true);
        // The path is the format with hyphens for spaces. Without a body nothing is put there, and
        // the request for it gets a 404.
        if (!body.empty()) server->put("/44100-16-1", body);
        return server;
    }
};

TEST_F(AudioRecordWeb, AskForTheFormatAndRecordsTheToneByteForByte) {
    const std::string loud = tone();
    ASSERT_FALSE(loud.empty());
    auto server = source(loud);
    // Set before the address, so that the very first piece from the web can already start a
    // recording.
    settrigger(30);
    recorder->webaddress = server->base() + "/";
    ASSERT_TRUE(rununtil([&] { return !files("rec").empty(); }));
    // The file appears with its first piece; these rounds let the rest of the tone be written
    // before it is compared.
    run(300);
    // The connection is still open, so the recorder must not have asked a second time.
    ASSERT_EQ(server->requests().size(), 1u);
    EXPECT_EQ(server->requests()[0], "GET /44100-16-1 HTTP/1.0\r\nAccept: */*\r\nAccept-Language: en-us\r\nUser-Agent: " +
                                         tclientbasic::useragent() + "\r\nHost: 127.0.0.1:" +
                                         std::to_string(server->port()) + "\r\n\r\n");
    const auto made = files("rec");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(temproot.get("rec/" + made[0]), loud);
    EXPECT_EQ(recorder->statuslabel->caption().rfind(captiontext("web stream") + " - ", 0), 0u);
    EXPECT_NE(recorder->statuslabel->caption().find(" / "), std::string::npos);
}

TEST_F(AudioRecordWeb, AnotherFormatGets404ShowsItAndAsksAgainLater) {
    auto server = source("");
    recorder->setformat("8000 8 1");
    recorder->webaddress = server->base() + "/";
    // A second request shows that the refusal is not final; it must repeat the first one exactly.
    ASSERT_TRUE(rununtil([&] { return server->requests().size() >= 2; }));
    // The 15 characters include the space after the path, so a longer path would not match.
    EXPECT_EQ(server->requests()[0].substr(0, 15), "GET /8000-8-1 H");
    EXPECT_EQ(server->requests()[0], server->requests()[1]);
    EXPECT_NE(recorder->sourcestatus.find("404"), std::string::npos);
    EXPECT_NE(recorder->statuslabel->caption().find("404"), std::string::npos);
    EXPECT_TRUE(files("rec").empty());
}

TEST_F(AudioRecordWeb, DataSentFasterThanTakenIsCappedAtTheLimit) {
    // Nothing is fetched from here: the address makes the web the source, and the data is handed
    // to onreceive directly. No clock round runs in between, so nothing is taken out of the
    // buffer.
    recorder->webaddress = "http://127.0.0.1:1/";
    std::string piece(8 * 1024 * 1024, 'x');
    const std::string header = "HTTP/1.0 200 OK\r\n\r\n";
    recorder->onreceive(nullptr, const_cast<std::string&>(header), true, piece);
    // The whole piece is used up, including the part over the limit that is thrown away.
    EXPECT_TRUE(piece.empty());
    EXPECT_EQ(recorder->received.size(), taudiorecord::receivedlimit);
    std::string more = "abc";
    // With the buffer already full, even three bytes must not make it grow.
    recorder->onreceive(nullptr, const_cast<std::string&>(header), false, more);
    EXPECT_EQ(recorder->received.size(), taudiorecord::receivedlimit);
}

} // namespace
} // namespace tolvex
