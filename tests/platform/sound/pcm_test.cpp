#include "platform/app/app.h"
#include "platform/sound/alsapcm.h"
#include "platform/sound/midiout.h"
#include "platform/sound/pcm.h"
#include "support/stderrcapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace plat::sound {
namespace {

// The memory back end in both directions, the reports and notices collected.
class Pcm : public ::testing::Test {
protected:
    void SetUp() override {
        memory = std::make_shared<memorypcm>();
        usepcmdevice(memory);
        setnoticehandler([this](const std::string& line) { notices.push_back(line); });
    }
    void TearDown() override {
        usepcmdevice(std::make_shared<nullpcm>());
        plat::app::processmessages();
        setnoticehandler(nullptr);
    }
    // One step of the fake clock, and the reports it made handled.
    void step(int n = 1) {
        memory->step(n);
        plat::app::processmessages();
    }
    pcmhandle openout(const pcmformat& format = {8000, 8, 1}) {
        pcmhandle h = 0;
        EXPECT_EQ(pcmoutopen(h, format, [this](pcmhandle done) { reports.push_back(done); }), pcmok);
        return h;
    }
    int write(pcmhandle h, const std::string& data) { return pcmoutwrite(h, data.data(), data.size()); }

    std::shared_ptr<memorypcm> memory;
    std::vector<pcmhandle> reports;
    std::vector<std::string> recorded;
    std::vector<std::string> notices;
};

TEST_F(Pcm, EveryBufferPlayedIsReportedOnTheLoopInOrder) {
    const pcmhandle h = openout({8000, 16, 2});
    EXPECT_EQ(write(h, "abcdEFGH"), pcmok);
    EXPECT_EQ(write(h, "ijklmn"), pcmok); // the half frame at its end is not played
    EXPECT_EQ(pcmoutpending(h), 2);
    memory->step();
    EXPECT_TRUE(reports.empty()); // reports come through the loop, not from inside the device
    plat::app::processmessages();
    EXPECT_EQ(reports, std::vector<pcmhandle>{h});
    EXPECT_EQ(pcmoutpending(h), 1);
    EXPECT_EQ(pcmoutposition(h), 2u);
    step();
    EXPECT_EQ(memory->played(), "abcdEFGHijkl");
    EXPECT_EQ(memory->outputs()[0]->writes, (std::vector<size_t>{8, 4}));
    EXPECT_EQ(pcmoutpending(h), 0);
    EXPECT_EQ(pcmoutposition(h), 3u);
    EXPECT_EQ(pcmoutclose(h), pcmok);
}

TEST_F(Pcm, CloseRefusesWhileBuffersArePendingAndDrainCloseFreesTheHandleAtOnce) {
    const pcmhandle h = openout();
    write(h, "one");
    write(h, "two");
    EXPECT_EQ(pcmoutclose(h), pcmstillplaying);
    memory->step(); // a report on its way when the handle goes
    EXPECT_EQ(pcmoutdrainclose(h), pcmok);
    EXPECT_EQ(pcmopenhandles(), 0);
    EXPECT_EQ(write(h, "x"), pcminvalidhandle);
    EXPECT_EQ(pcmoutclose(h), pcminvalidhandle);
    EXPECT_EQ(pcmoutdrainclose(h), pcminvalidhandle);
    EXPECT_EQ(pcmoutpending(h), -1);
    EXPECT_EQ(memory->openoutputs(), 1); // still playing what it holds
    step(3);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(memory->played(), "onetwo");
    EXPECT_EQ(memory->openoutputs(), 0);
}

TEST_F(Pcm, InputBuffersArriveInOrderThenSilence) {
    pcmhandle h = 0;
    auto keep = [this](pcmhandle, const std::string& data) { recorded.push_back(data); };
    ASSERT_EQ(pcminopen(h, {8000, 8, 2}, 5, keep), pcmok); // 5 bytes: two whole frames
    memory->giveinput("abcdefg");
    step(3);
    EXPECT_EQ(recorded, (std::vector<std::string>{"abcd", "efg\x80", "\x80\x80\x80\x80"}));
    memory->step(); // on its way when the input closes
    EXPECT_EQ(pcminclose(h), pcmok);
    plat::app::processmessages();
    step();
    EXPECT_EQ(recorded.size(), 3u);
    EXPECT_EQ(pcminclose(h), pcminvalidhandle);
}

TEST_F(Pcm, DirectionsOpenAndCloseInAnyOrder) {
    pcmhandle in = 0;
    const pcmhandle out = openout();
    ASSERT_EQ(pcminopen(in, {8000, 8, 1}, 4, [this](pcmhandle, const std::string& d) { recorded.push_back(d); }),
              pcmok);
    EXPECT_NE(in, out);
    EXPECT_EQ(pcmoutdrainclose(in), pcminvalidhandle); // an input handle is no output
    EXPECT_EQ(pcminclose(out), pcminvalidhandle);
    EXPECT_EQ(pcmoutclose(out), pcmok);
    memory->giveinput("wxyz");
    step();
    EXPECT_EQ(recorded, std::vector<std::string>{"wxyz"});
    const pcmhandle again = openout();
    EXPECT_EQ(pcminclose(in), pcmok);
    write(again, "ab");
    step();
    EXPECT_EQ(reports, std::vector<pcmhandle>{again});
    // A new device closes what the old one held open.
    usepcmdevice(std::make_shared<memorypcm>());
    EXPECT_EQ(pcmopenhandles(), 0);
    EXPECT_EQ(memory->openoutputs(), 0);
}

TEST_F(Pcm, BadFormatsAreRefusedBeforeTheDevice) {
    const std::vector<pcmformat> bad = {{44100, 24, 2}, {44100, 16, 3}, {0, 16, 2}, {500000, 8, 1}};
    for (const auto& format : bad) {
        SCOPED_TRACE(std::to_string(format.rate) + " " + std::to_string(format.bits) + " " +
                     std::to_string(format.channels));
        pcmhandle h = 7;
        EXPECT_EQ(pcmoutopen(h, format, nullptr), pcmbadformat);
        EXPECT_EQ(h, 0);
        EXPECT_EQ(pcminopen(h, format, 1000, nullptr), pcmbadformat);
    }
    pcmhandle h = 0;
    EXPECT_EQ(pcminopen(h, {8000, 16, 2}, 3, nullptr), pcmbadformat); // less than a frame
    EXPECT_EQ(memory->outputattempts + memory->inputattempts, 0);
    EXPECT_TRUE(notices.empty());
}

TEST_F(Pcm, AFailedOpenIsToldOncePerDirectionUntilAnOpenSucceeds) {
    memory->failoutput = memory->failinput = true;
    pcmhandle h = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pcmoutopen(h, {8000, 8, 1}, nullptr), pcmnodevice);
        EXPECT_EQ(pcminopen(h, {8000, 8, 1}, 100, nullptr), pcmnodevice);
    }
    EXPECT_EQ(memory->outputattempts, 3); // every open asks the device again
    EXPECT_EQ(notices, (std::vector<std::string>{
                           "tolvex: the sound output does not open (the open was refused); it is silent for now",
                           "tolvex: the sound input does not open (the open was refused); it is silent for now"}));
    memory->failoutput = false;
    ASSERT_EQ(pcmoutopen(h, {8000, 8, 1}, nullptr), pcmok);
    memory->failoutput = true;
    pcmhandle other = 0;
    EXPECT_EQ(pcmoutopen(other, {8000, 8, 1}, nullptr), pcmnodevice);
    EXPECT_EQ(pcminopen(other, {8000, 8, 1}, 100, nullptr), pcmnodevice);
    EXPECT_EQ(notices.size(), 3u); // the output tells again, the input stays silent
}

TEST_F(Pcm, NullOutputReportsEachBufferAfterItsLengthAndNullInputDoesNotOpen) {
    using namespace std::chrono;
    usepcmdevice(std::make_shared<nullpcm>());
    std::vector<steady_clock::duration> heard;
    const auto start = steady_clock::now(); // before the first write: a late start only adds lateness
    pcmhandle h = 0;
    ASSERT_EQ(pcmoutopen(h, {8000, 8, 1}, [&](pcmhandle) { heard.push_back(steady_clock::now() - start); }), pcmok);
    write(h, std::string(80, 'x')); // 10 ms
    write(h, std::string(80, 'x')); // played after the first: done at 20 ms
    while (heard.size() < 2 && steady_clock::now() - start < seconds(10))
        plat::app::waitmessages();
    ASSERT_EQ(heard.size(), 2u);
    // Never before the buffer's length (the loop's timers count whole milliseconds, so one may
    // come up to 1 ms early); any lateness is the machine's load, not a fault.
    EXPECT_GE(heard[0], milliseconds(10 - 1));
    EXPECT_GE(heard[1], milliseconds(20 - 1));
    EXPECT_EQ(pcmoutposition(h), 160u);
    pcmhandle in = 0;
    EXPECT_EQ(pcminopen(in, {8000, 8, 1}, 100, nullptr), pcmnodevice);
    EXPECT_EQ(notices, std::vector<std::string>{
                           "tolvex: the sound input does not open (no input device); it is silent for now"});
}

TEST_F(Pcm, SettingsNullAndWavChooseTheNullDevices) {
    for (const std::string setting : {"null", "wav:/tmp/x.wav"}) {
        std::shared_ptr<pcmdevice> out, in;
        pcmdevicesfor(setting, out, in);
        EXPECT_EQ(out->name(), "null");
        EXPECT_EQ(in->name(), "null");
    }
}

TEST_F(Pcm, AMissingAlsaDeviceIsToldOnceAndAlsaLibPrintsNothing) {
    testsupport::stderrcapture err;
    usepcmdevice(std::make_shared<alsapcm>("hw:99"));
    pcmhandle h = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pcmoutopen(h, {44100, 16, 2}, nullptr), pcmnodevice);
        EXPECT_EQ(pcminopen(h, {44100, 16, 1}, 22000, nullptr), pcmnodevice);
    }
    EXPECT_EQ(err.restore(), "");
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].rfind("tolvex: the sound output does not open (ALSA hw:99: ", 0), 0u) << notices[0];
    EXPECT_EQ(notices[1].rfind("tolvex: the sound input does not open (ALSA hw:99: ", 0), 0u) << notices[1];
}

} // namespace
} // namespace plat::sound
