#include "platform/sound/synth.h"
#include "platform/sys/time.h"
#include "support/temproot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace plat::sound {
namespace {

std::string readall(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RenderDevice : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access(defaultsoundfont, R_OK) != 0) GTEST_SKIP() << "no sound font";
        quietsoundlibraries();
    }
    void TearDown() override { plat::sys::settickSource(nullptr); }
    const testsupport::scratchfolder folder;
};

// Opening reads no font: the synthesiser is made by the first message, and the file holds the
// same samples as one whose synthesiser was made at the open.
TEST_F(RenderDevice, TheFirstMessageMakesTheSynthesiserWithTheSameSamples) {
    uint32_t now = 1000;
    plat::sys::settickSource([&] { return now; });
    auto render = [&](const std::string& name, bool loadatopen) {
        const std::string path = folder.path() + "/" + name;
        now = 1000;
        renderdevice device(path);
        EXPECT_TRUE(device.open(0)) << device.lasterror();
        EXPECT_TRUE(device.reset(0));
        if (loadatopen) {
            EXPECT_TRUE(device.send(0, 0x6407B0)); // volume 100, as it is already
        }
        EXPECT_EQ(device.loaded(), loadatopen);
        now += 700;
        EXPECT_TRUE(device.send(0, 0x0EC0)); // tubular bells
        EXPECT_TRUE(device.loaded());
        EXPECT_TRUE(device.send(0, 0x643C90));
        now += 400;
        EXPECT_TRUE(device.send(0, 0x003C80));
        EXPECT_TRUE(device.close(0));
        return readall(path);
    };
    const std::string early = render("early.wav", true), late = render("late.wav", false);
    EXPECT_GT(early.size(), 44u + 4 * samplerate);
    EXPECT_TRUE(early == late) << "the two renders differ";

    // A file closed before anything played still holds its silence and tail.
    now = 1000;
    const std::string path = folder.path() + "/silent.wav";
    {
        renderdevice device(path);
        ASSERT_TRUE(device.open(0));
        now += 500;
        EXPECT_TRUE(device.close(0));
    }
    EXPECT_EQ(readall(path).size(), 44 + 4 * (size_t(samplerate) * (500 + renderdevice::tailms) / 1000));
}

TEST_F(RenderDevice, ABlockNotOpenTakesNothingAndAMissingFontRefusesTheOpen) {
    renderdevice device(folder.path() + "/out.wav");
    EXPECT_FALSE(device.send(1, 0x643C90));
    EXPECT_FALSE(device.reset(1));
    EXPECT_FALSE(device.close(1));
    EXPECT_FALSE(device.loaded());
    renderdevice missing(folder.path() + "/missing.wav", folder.path() + "/none.sf2");
    EXPECT_FALSE(missing.open(0));
    EXPECT_NE(missing.lasterror().find("no sound font"), std::string::npos);
    EXPECT_FALSE(missing.send(0, 0x643C90));
}

} // namespace
} // namespace plat::sound
