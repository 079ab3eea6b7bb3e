// The clock's settings across runs of the program as it ships: a stored clock setting survives
// the start-up, in which the settings file is read before the settings page's controls declare
// their slots; and the settings window has its six tabs, the last the options and information page.
#include "support/programrun.h"

namespace {

using namespace tolvex::programrun;

// A "STORAGE" block of integer records.
std::string storageblock(std::initializer_list<std::pair<int32_t, std::string>> records) {
    std::string block = "STORAGE";
    for (const auto& [slot, value] : records) {
        block += std::string("\x05\x00", 2) + le32(uint32_t(value.size()));
        block += char(4) + le32(uint32_t(slot)) + value;
    }
    return block;
}

// The integer records of a block by slot.
std::map<int32_t, std::string> records(const std::string& block) {
    std::map<int32_t, std::string> out;
    for (size_t at = 7; at + 6 <= block.size();) {
        const size_t namelength = uint8_t(block[at]) | uint8_t(block[at + 1]) << 8;
        uint32_t valuelength = 0;
        for (int i = 0; i < 4; ++i)
            valuelength |= uint32_t(uint8_t(block[at + 2 + i])) << (8 * i);
        at += 6;
        if (namelength == 0 || at + namelength + valuelength > block.size()) break;
        int32_t slot = 0;
        if (namelength == 5)
            for (int i = 0; i < 4; ++i)
                slot |= int32_t(uint8_t(block[at + 1 + i])) << (8 * i);
        out[slot] = block.substr(at + namelength, valuelength);
        at += namelength + valuelength;
    }
    return out;
}

class ClockSettings : public programfixture {
protected:
    void SetUp() override {
        programfixture::SetUp();
        exe = install("prog/tolvex");
        currentmarker("tolvex");
    }
    fs::path exe;
};

TEST_F(ClockSettings, AStoredFaceAndSizeSurviveTheStartUp) {
    const fs::path scheme = settingsfolder() / "tolvex.SCHEME";
    writeall(scheme, storageblock({{500, "1"}, {501, "150"}, {526, "3276801"}}));
    ASSERT_EQ(run(exe, {"/nomenu"}), 0);
    const auto state = values();
    EXPECT_EQ(state.at("face"), "1");
    EXPECT_EQ(state.at("tabs"), "&Settings|&Alarm 1|&Alarm 2|&Alarm 3|&Alarm 4|&Help");
    // Whatever the program wrote back on closing keeps them.
    const auto stored = records(readall(scheme));
    EXPECT_EQ(stored.at(500), "1");
    EXPECT_EQ(stored.at(501), "150");
    EXPECT_EQ(stored.at(526), "3276801");
}

// The program as it ships starts as the clock, carries the options and information page on its
// help tab, and frees every service when SIGTERM ends it.
TEST_F(ClockSettings, TheClockEndsOnSigtermWithEveryServiceFreed) {
    ASSERT_EQ(run(exe, {"/nomenu"}, true), 0);
    const auto state = values();
    EXPECT_EQ(state.at("activeswitch"), "");
    const std::string tabs = state.at("tabs");
    EXPECT_EQ(tabs.substr(tabs.rfind('|') + 1), "&Help");
    EXPECT_EQ(state.at("allfreed"), "1");
}

} // namespace
