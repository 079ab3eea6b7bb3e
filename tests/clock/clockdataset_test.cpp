// The clock data set as it ships: read back from the built program's pack, every item checked,
// and the default chimes heard on the recording device at injected times.
#include "clock/clockfixture.h"

#include "audio/midi/midibasic.h"
#include "clock/clockslotstable.h"
#include "clock/script/space.h"
#include "core/general/textsplit.h"
#include "core/io/tio.h"
#include "core/services/shellservices.h"
#include "imaging/loading/imageload.h"
#include "platform/win/headless.h"
#include "tests/support/programrun.h"
#include "tests/support/temproot.h"
#include "toolkit/forms/formclass.h"
#include "platform/sound/synth.h"
#include "support/soxstat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <unistd.h>

namespace tolvex {
namespace {

// Read and deciphered once for all the tests.
const std::string& builtpayload() {
    static const std::string data = [] {
        // Only the pack is read: the program's own bytes are large.
        size_t at = 0;
        const std::string pack = programrun::packpart(std::string(TOLVEX_BUILD_DIR) + "/tolvex", at);
        std::string payload, error;
        EXPECT_FALSE(pack.empty()) << "the program carries no pack";
        if (!pack.empty()) {
            EXPECT_TRUE(tmisc::readpayloadfrom(pack, payload, error)) << error;
        }
        return payload;
    }();
    return data;
}

// The items of one kind in pack order, as stored name and value.
std::vector<std::pair<std::string, std::string>> itemsof(tdynamictext& store, char letter) {
    std::vector<std::pair<std::string, std::string>> items;
    for (int i = 0; i < store.vars().count(); ++i)
        if (!store.vars().nameat(i).empty() && store.vars().nameat(i)[0] == letter)
            items.emplace_back(store.vars().nameat(i), store.vars().valueat(i));
    return items;
}

std::string itemname(const std::string& stored) {
    return stored.substr(1, stored.rfind('.') - 1);
}

class ClockDataSet : public clockfixture {
protected:
    void SetUp() override {
        clockfixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(data.unpack("core", builtpayload()));
        dial = new ttolvexface;
        dial->loadclockdatafrom(builtpayload());
        ASSERT_TRUE(dial->dataloaded);
    }
    tdynamictext data;
};

TEST_F(ClockDataSet, EveryFaceDecodesSquareWithItsHandsScript) {
    const auto faces = itemsof(data, 'F');
    ASSERT_GE(faces.size(), 4u);
    int tintable = 0, untintable = 0;
    for (auto [stored, value] : faces) {
        SCOPED_TRACE(stored);
        std::string error;
        ASSERT_TRUE(getio()->unpack(value, error)) << error;
        plat::bitmap face;
        ASSERT_TRUE(loadimage(&face, value, error)) << error;
        EXPECT_EQ(face.width(), face.height());
        EXPECT_GE(face.width(), 200);
        EXPECT_LE(face.width(), 400);
        EXPECT_FALSE(data.get("H" + itemname(stored) + ".txt").empty());
        dial->colour1 = plat::rgb(0, 110, 255);
        dial->colour2 = plat::rgb(255, 255, 255);
        dial->tintface(&face);
        (dial->tinted ? tintable : untintable)++;
        if (dial->tinted) {
            // The tint reached the dial: the pure black at the centre took the gradient.
            EXPECT_NE(face.pixel(face.width() / 2, face.height() / 2), 0);
            EXPECT_EQ(face.pixel(0, 0), plat::rgb(255, 255, 255));
        }
    }
    EXPECT_GE(tintable, 1);
    EXPECT_GE(untintable, 1);
}

TEST_F(ClockDataSet, EveryScriptCompilesAndDrawsEveryPhaseAtEveryQuarter) {
    const auto scripts = itemsof(data, 'H');
    ASSERT_EQ(scripts.size(), itemsof(data, 'F').size());
    bool antique = false, syscolours = false;
    for (const auto& [stored, script] : scripts) {
        SCOPED_TRACE(stored);
        EXPECT_FALSE(data.get("F" + itemname(stored) + ".img").empty());
        for (const char* banned : {"halt", "sleep", "showbasic", "debug"})
            EXPECT_FALSE(std::regex_search(script, std::regex(std::string("(^|\\n)") + banned + "\\b")));
        antique =
            antique || (script.find("$antique 1") != std::string::npos && script.find("shadego") != std::string::npos);
        syscolours = syscolours ||
                     (script.find("$syscol1") != std::string::npos && script.find("$syscol2") != std::string::npos);
        for (int angle : {0, 90, 180, 270}) {
            tspace engine;
            int line = 0;
            std::string error;
            ASSERT_TRUE(engine.compile(script, line, error)) << error;
            plat::bitmap target(300, 300);
            target.clear(plat::rgb(255, 255, 255));
            plat::canvas canvas(target);
            for (int mode = 0; mode <= 4; ++mode) {
                engine.execute(&canvas, 150, 150, 150, 150, angle, mode);
                EXPECT_EQ(engine.lasterror(), "") << "angle " << angle << " mode " << mode;
            }
            // The hands were drawn: something left the plain white.
            int drawn = 0;
            for (int y = 0; y < 300; ++y)
                for (int x = 0; x < 300; ++x)
                    drawn += target.pixel(x, y) != plat::rgb(255, 255, 255);
            EXPECT_GT(drawn, 300) << "angle " << angle;
        }
    }
    EXPECT_TRUE(antique);
    EXPECT_TRUE(syscolours);
}

TEST_F(ClockDataSet, EveryChimePartParsesWithNotesOnTubularBells) {
    const auto mains = itemsof(data, '1');
    ASSERT_GE(mains.size(), 4u);
    EXPECT_EQ(itemname(mains[0].first), "Westminster");
    std::vector<std::pair<std::string, std::string>> parts = mains;
    for (char letter : {'0', '2'})
        for (const auto& part : itemsof(data, letter)) {
            EXPECT_FALSE(data.get("1" + part.first.substr(1)).empty()) << part.first << " has no main part";
            parts.push_back(part);
        }
    for (const auto& [stored, smf] : parts) {
        SCOPED_TRACE(stored);
        ASSERT_GE(smf.size(), 14u);
        EXPECT_EQ(smf.substr(0, 4), "MThd");
        EXPECT_EQ(smf.substr(12, 2), std::string("\x00\x78", 2));           // division 120
        EXPECT_NE(smf.find(std::string("\xC0\x0E", 2)), std::string::npos); // tubular bells
        tmidibasic player;
        std::string error;
        ASSERT_TRUE(player.loadsmf(smf, error)) << error;
        int notes = 0;
        for (const auto& track : player.tracks)
            notes += track.notecount;
        EXPECT_GT(notes, 0);
    }
    std::string list;
    dial->chimelist("|", list);
    EXPECT_TRUE(dial->chimehasintro(0));
    EXPECT_TRUE(dial->chimehasending(0));
    const int single = int(mains.size()) - 1;
    EXPECT_EQ(itemname(mains[single].first), "Single Bell");
    EXPECT_FALSE(dial->chimehasintro(single));
    EXPECT_FALSE(dial->chimehasending(single));
}

TEST_F(ClockDataSet, StylesAndModesFollowTheirRules) {
    const auto styles = itemsof(data, 'T');
    ASSERT_GE(styles.size(), 3u);
    for (const auto& [stored, text] : styles) {
        tdynamictext style;
        style.settext(text);
        EXPECT_FALSE(style.get("test").empty()) << stored;
    }
    tdynamictext quarter, strike;
    quarter.settext(styles[0].second);
    EXPECT_EQ(quarter.get("15"), "i");
    EXPECT_EQ(quarter.get("30"), "ii");
    EXPECT_EQ(quarter.get("45"), "iii");
    for (int hour = 0; hour < 12; ++hour) {
        const std::string sequence = quarter.get(zeropad(hour, 2) + "00");
        SCOPED_TRACE(sequence);
        EXPECT_EQ(sequence.substr(0, 1), "i");
        EXPECT_EQ(std::count(sequence.begin(), sequence.end(), 's'), hour == 0 ? 12 : hour);
    }
    std::string list;
    dial->stylelist("|", list);
    bool hourstrike = false, endingfirst = false;
    for (size_t i = 0; i < styles.size(); ++i) {
        tdynamictext style;
        style.settext(styles[i].second);
        bool quarters = false;
        for (const char* key : {"00", "15", "30", "45"})
            quarters = quarters || style.vars().exists(key);
        hourstrike = hourstrike || (!quarters && style.vars().exists("0100"));
        endingfirst = endingfirst || dial->stylekind(int(i)) == 2;
    }
    EXPECT_EQ(dial->stylekind(0), 0);
    EXPECT_TRUE(hourstrike);
    EXPECT_TRUE(endingfirst);

    const auto modes = itemsof(data, 'M');
    ASSERT_GE(modes.size(), 3u);
    tdynamictext quarters;
    quarters.settext(modes[2].second);
    for (const char* minute : {"00", "15", "30", "45"})
        EXPECT_TRUE(quarters.getbool(minute)) << minute;

    // Every item has a name of plain words.
    for (int i = 0; i < data.vars().count(); ++i)
        EXPECT_TRUE(std::regex_match(itemname(data.vars().nameat(i)), std::regex("[A-Z][A-Za-z]*( [A-Z][A-Za-z]*)*")))
            << data.vars().nameat(i);
}

// The dial as the start-up makes it, with the shipped data and defaults, on the headless screen.
TEST_F(ClockDataSet, TheShippedDialTakesTheDefaultFacesShapeAndMovesItsHands) {
    registervirtualformclass();
    plat::win::headless::setscreensize(1280, 1024);
    declareclockslots(store);
    settime(10, 8, 30, 20);
    ASSERT_TRUE(dial->createhandle());
    dial->show();
    dial->reload();
    ASSERT_TRUE(dial->applied);
    EXPECT_EQ(dial->width(), 300);
    EXPECT_EQ(dial->height(), 300);

    // The shape is the default face's runs of pixels other than its white outside.
    auto faces = itemsof(data, 'F');
    std::string picture = faces[0].second, error;
    ASSERT_TRUE(getio()->unpack(picture, error)) << error;
    plat::bitmap face;
    ASSERT_TRUE(loadimage(&face, picture, error)) << error;
    std::set<std::pair<int, int>> inside, shaped;
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x)
            if (face.pixel(x, y) != face.pixel(0, 0)) inside.insert({x, y});
    for (const plat::rect& r : plat::win::headless::shaperects(*dial->handle()))
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                shaped.insert({x, y});
    EXPECT_TRUE(shaped == inside) << shaped.size() << " shaped, " << inside.size() << " inside";

    // The hands follow the time: at 10:08:33 hour 146, minute 398 and second 252 degrees; the
    // second hand moves on every second and each move paints.
    const int before = plat::win::headless::presentcount(*dial->handle());
    for (uint32_t mark = tick + 3000; tick < mark;) {
        ++tick;
        timers->tick(nullptr);
        plat::win::flushpresents();
    }
    EXPECT_EQ(dial->hourangle, 146);
    EXPECT_EQ(dial->minuteangle, 398);
    EXPECT_EQ(dial->secondangle, 252); // 10:08:33
    EXPECT_GE(plat::win::headless::presentcount(*dial->handle()) - before, 3);
}

// The data build over a copy of the sources with one item broken: it fails and names the item.
TEST(ClockDataBuild, ABadItemStopsTheBuildNamingIt) {
    namespace fs = std::filesystem;
    const fs::path sources = fs::path(TOLVEX_SOURCE_DIR) / "data";
    const std::string tool = std::string(TOLVEX_BUILD_DIR) + "/data/tolvexdata";
    ASSERT_TRUE(fs::exists(sources / "items.txt")) << sources;
    const struct {
        const char* file;
        const char* added;            // appended to the file
        const char* named;            // the start of the build's message
        const char* listed = nullptr; // a line added to the item list
    } cases[] = {
        {"hands/Tinted.txt", "setdeg\n", "HTinted.txt: the script does not compile"},
        {"hands/Roman.txt", "halt\n", "HRoman.txt: the script uses \"halt\""},
        {"chimes/Single Bell.txt", "main: X9/100\n", "1Single Bell.mid: the note \"X9/100\""},
        {"chimes/Single Bell.txt", "ending: C4\n", "2Single Bell.mid: the note \"C4\""},
        {"chimes/Silent.txt", "main.ring: 100\n", "1Silent.mid: a chime needs its main part", "chime Silent\n"},
        {"styles/Hour Strike.txt", "test: \n", "THour Strike.txt: a style needs its \"test\""},
        {"items.txt", "face Sundial\n", "FSundial.img: no face of that name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const testsupport::scratchfolder scratch;
        const std::string pattern = scratch.path();
        const fs::path copy = fs::path(pattern) / "data";
        fs::copy(sources, copy, fs::copy_options::recursive);
        std::ofstream(copy / c.file, std::ios::app) << c.added;
        if (c.listed) std::ofstream(copy / "items.txt", std::ios::app) << c.listed;
        const std::string command = "ASAN_OPTIONS=detect_leaks=0 TOLVEX_BACKEND=headless '" + tool + "' build '" +
                                    copy.string() + "' '" + pattern + "/out.pack' 2>&1";
        std::string output;
        FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p) != nullptr)
            output += buffer;
        EXPECT_NE(pclose(p), 0);
        EXPECT_EQ(output.rfind(std::string("tolvexdata: ") + c.named, 0), 0u) << output;
        EXPECT_FALSE(fs::exists(fs::path(pattern) / "out.pack"));
    }
}

// The shipped defaults (Westminster, the quarter chimes, the quarters mode) as the settings page
// declares them, heard on the recording device.
class ShippedChimes : public ClockDataSet {
protected:
    void SetUp() override {
        ClockDataSet::SetUp();
        if (HasFatalFailure()) return;
        declareclockslots(store);
        dial->applied = true;
        dial->chime->on = true;
    }
    // The notes heard from just before the time until the chime has rung out.
    std::vector<int> heard(int h, int m, uint32_t ms, std::vector<uint32_t>* at = nullptr) {
        if (m == 0)
            settime(h == 0 ? 23 : h - 1, 59, 59, 0);
        else
            settime(h, m - 1, 59, 0);
        runto(tick + 999);
        const uint32_t from = tick;
        runto(tick + ms);
        std::vector<int> notes;
        for (const auto& [when, note] : noteons(from)) {
            notes.push_back(note);
            if (at) at->push_back(when);
        }
        return notes;
    }
};

const std::vector<int> quarterchange = {68, 66, 64, 59}; // G#4 F#4 E4 B3
constexpr int hourbell = 52;                             // E3

TEST_F(ShippedChimes, AQuarterPastPlaysTheQuarterTune) {
    EXPECT_EQ(heard(12, 15, 6000), quarterchange);
}

TEST_F(ShippedChimes, OneOClockPlaysTheTuneThenOneStrikeAfterThePause) {
    std::vector<uint32_t> at;
    std::vector<int> expected = quarterchange;
    expected.push_back(hourbell);
    EXPECT_EQ(heard(13, 0, 9000, &at), expected);
    ASSERT_EQ(at.size(), 5u);
    // The tune's last bell rings out (1.7 s) before the style's 450 ms pause and the strike.
    EXPECT_GE(at[4] - at[3], 1700u + 450u);
}

TEST_F(ShippedChimes, MidnightPlaysTheTuneThenTwelveStrikes) {
    std::vector<uint32_t> at;
    const std::vector<int> notes = heard(0, 0, 45000, &at);
    ASSERT_EQ(notes.size(), 16u);
    EXPECT_EQ(std::vector<int>(notes.begin(), notes.begin() + 4), quarterchange);
    for (size_t i = 4; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i], hourbell);
        // Each strike waits until the previous one has died away.
        if (i > 4) {
            EXPECT_GE(at[i] - at[i - 1], 2600u);
        }
    }
}

// At the default settings the quarter chime is loud enough to hear over a room and far from
// clipping: its peak lies between -9 and -3 dBFS in the synthesiser's rendering, as sox reads it.
TEST_F(ShippedChimes, TheQuarterChimePeaksBetweenMinusNineAndMinusThreeDecibels) {
    if (::access(plat::sound::defaultsoundfont, R_OK) != 0) GTEST_SKIP() << "no sound font";
    if (std::system("sox --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no sox";
    const std::string path = native + "/quarter.wav";
    delete dial;
    plat::sound::usedevice(std::make_shared<plat::sound::renderdevice>(path));
    dial = new ttolvexface;
    dial->loadclockdatafrom(builtpayload());
    dial->applied = true;
    dial->chime->on = true;
    settime(12, 14, 59, 0);
    runto(tick + 7000);
    delete dial; // closes the device and finishes the file
    dial = nullptr;
    const soxstat whole = measure(path);
    ASSERT_GT(whole.length, 5);
    EXPECT_GE(whole.maximum, std::pow(10.0, -9 / 20.0)); // 0.355
    EXPECT_LE(whole.maximum, std::pow(10.0, -3 / 20.0)); // 0.708
}

TEST_F(ShippedChimes, NothingChimesBetweenTheQuarters) {
    EXPECT_EQ(heard(12, 7, 5000), std::vector<int>{});
}

} // namespace
} // namespace tolvex
