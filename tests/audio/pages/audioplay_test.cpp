/*
 * Drives the player page against the memory sound device and compares the bytes the device took
 * with the samples sox made. A test writes its files below the music folder, lets the page list
 * them, selects a line and clicks play, then moves the clock on so that the device takes its
 * buffers. Files must exist before the listing, and output is read only after enough rounds have
 * run. The device's record of played bytes grows through a whole test, so later checks cut it at a
 * remembered length. The web tests put a local server in place of the folder and wait on
 * conditions instead of fixed times.
 */
#include "audio/pages/audioplay.h"

#include "audio/services/audioservices.h"
#include "audio/wave/audiobasic.h"
#include "core/general/dates.h"
#include "core/general/numbers.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/timers/tickclock.h"
#include "net/client/clientfile.h"
#include "tests/audio/pages/audiofixture.h"
#include "tests/audio/pages/pythonsite.h"
#include "tests/support/soxstat.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/lists/virtuallist.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

// A WAVE file with a chunk before "fmt ": the header is walked, not assumed 44 bytes.
std::string withlistchunk(const std::string& wave) {
    // The first 12 bytes are "RIFF", the size and "WAVE", so the new chunk lands just before "fmt
    // ". It has 12 bytes itself: the name, a length of 4 and "INFO". The explicit count is needed
    // because the length field holds zero bytes, which would end a plain C string.
    std::string out = wave.substr(0, 12) + std::string("LIST\x04\x00\x00\x00INFO", 12) + wave.substr(12);
    // The RIFF size leaves out its own 8 leading bytes and must grow with the chunk; it is written
    // back low byte first at offsets 4 to 7.
    const uint32_t size = uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[size_t(4 + i)] = char(size >> (8 * i));
    return out;
}

// The samples of a sox-made WAVE file: what follows the "data" chunk's size field.
std::string samplesof(const std::string& wave) {
    // Four bytes of name and four of size precede the samples, hence the 8. A text without the
    // chunk gives an empty string.
    const size_t at = wave.find("data");
    return at == std::string::npos ? "" : wave.substr(at + 8);
}

class AudioPlay : public testing::audiopagetest {
protected:
    void SetUp() override {
        audiopagetest::SetUp();
        player = dynamic_cast<taudioplay*>(form->newcontrol("AUDIOPLAY", "", "", "", placerow, nullptr, {}, 710,
                                                            tvirtualstorage::typetext, "", ""));
        ASSERT_NE(player, nullptr);
        player->folder = "C:\\music\\";
    }
    // sox makes a file below the music folder; its bytes come back.
    std::string make(const std::string& name, const std::string& format, const std::string& effect) {
        // sox does not make folders, so this comes first. The name is given twice below, once as
        // the path to read back and once as sox's output file; a failed run returns an empty
        // string.
        std::filesystem::create_directories(temproot.n("music"));
        return soxmade("music/" + name, format + " music/" + name + " " + effect);
    }
    // The listing is done by the page in its own time: the flag asks for it and the ten clock
    // rounds let it happen.
    void listfiles() {
        showandarrange();
        player->refreshpending = true;
        run(100);
    }
    void play(int line) {
        player->filelist->setitemindex(line);
        player->click(player->playbutton);
    }
    // The played bytes with the trailing silence the device adds cut off.
    std::string played() const {
        // A sound can itself end in zero bytes, such as the high byte of a small positive sample.
        // Whatever is compared with this result must therefore go through nonzero as well.
        std::string p = memory->played();
        while (!p.empty() && p.back() == '\0')
            p.pop_back();
        return p;
    }
    static std::string nonzero(std::string s) {
        while (!s.empty() && s.back() == '\0')
            s.pop_back();
        return s;
    }

    taudioplay* player = nullptr;
};

// Four bytes a frame, so sox writes 176400 bytes for a second of sound.
const char* stereo = "-t raw -r 44100 -b 16 -e signed -c 2";

TEST_F(AudioPlay, ARawFileReachesTheDeviceByteForByteAndItsDurationMatchesSox) {
    const std::string sound = make("tone.as44", stereo, "synth 1.3 sine 440 norm -1");
    ASSERT_EQ(sound.size(), 1.3 * 176400);
    listfiles();
    ASSERT_EQ(player->names, std::vector<std::string>{"tone.as44"});
    // The tolerance is 3.9 ms. It leaves room for rounded byte rates: 229320 bytes at 176000 a
    // second would be 1302.95 ms.
    const int64_t ms = getaudiostreams()->durationms("44100 16 2", int64_t(sound.size()));
    EXPECT_NEAR(double(ms), 1300.0, 1300 * 0.003);
    EXPECT_EQ(player->filelist->lines()[0],
              std::string("0.229 MB\t") + tdates::durationtext(true, false, ":", ms * msfixed) +
                  "\ttone.as44");
    play(0);
    EXPECT_TRUE(player->playing);
    // One step of the time line stands for 44000 bytes: 229320 / 44000 is 5, and one more makes 6.
    EXPECT_EQ(player->timebar->maximum, int(sound.size() / 44000) + 1);
    run(3000);
    EXPECT_EQ(played(), nonzero(sound));
    EXPECT_EQ(memory->outputs().back()->format, (plat::sound::pcmformat{44100, 16, 2}));
    EXPECT_TRUE(player->playing); // at the end without "next": silent, still playing
    // The format with its brackets is exactly 12 characters long.
    EXPECT_EQ(player->timelabel->caption().substr(player->timelabel->caption().size() - 12), "(44100 16 2)");
}

TEST_F(AudioPlay, AWaveFilePlaysItsSamplesInItsOwnFormatWhateverChunksComeFirst) {
    const std::string plain = make("a.wav", "-r 8000 -b 8 -c 1", "synth 0.6 sine 300");
    ASSERT_FALSE(plain.empty());
    temproot.put("music/b.wav", withlistchunk(plain));
    listfiles();
    ASSERT_EQ(player->names.size(), 2u);
    // The name is the last column, so the text from the last tab on is compared, tab included.
    EXPECT_EQ(player->filelist->lines()[0].substr(player->filelist->lines()[0].rfind('\t')), "\ta.wav");
    // The second file holds the same samples behind an extra chunk, so the same expectation serves
    // both lines.
    for (int line : {0, 1}) {
        SCOPED_TRACE(line);
        // Both files go to the same device, so the second one's bytes begin where the record stood
        // before it was started.
        const size_t before = memory->played().size();
        play(line);
        run(2000);
        EXPECT_EQ(memory->outputs().back()->format, (plat::sound::pcmformat{8000, 8, 1}));
        std::string got = memory->played().substr(before);
        // Cuts off what the device played after the file's 4800 samples; the start is left alone,
        // so silence ahead of the first sample would fail the comparison.
        got.resize(std::min(got.size(), samplesof(plain).size()));
        EXPECT_EQ(got, samplesof(plain));
    }
}

TEST_F(AudioPlay, ARefusedWaveHeaderPlaysNothing) {
    const std::string wave = make("a.wav", "-r 8000 -b 8 -c 1", "synth 0.6 sine 300");
    // In the far row the LIST length at offset 16 becomes 240, so a walk by chunk lengths goes on
    // at 12 + 8 + 240 = 260, although the real "fmt " still stands at 24. The cut row ends at byte
    // 30, within the format fields that begin at 20. The float row changes only the format tag at
    // offset 20.
    const struct {
        const char* name;
        std::string content;
    } rows[] = {
        {"cut.wav", wave.substr(0, 30)},                          // cut inside its header
        {"far.wav", withlistchunk(wave).replace(16, 4, "\xF0\x00\x00\x00", 4) + std::string(300, 'x')}, // "fmt " past 200
        {"float.wav", [&] { std::string w = wave; w[20] = 3; return w; }()}, // IEEE float
    };
    for (const auto& r : rows)
        temproot.put(std::string("music/") + r.name, r.content);
    temproot.put("music/a.wav", "");
    listfiles();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The position is looked up by name, so the test does not depend on the list's order. A
        // name that is not listed gives the size of the list, which the next check catches.
        const size_t at = size_t(std::find(player->names.begin(), player->names.end(), r.name) - player->names.begin());
        ASSERT_LT(at, player->names.size());
        play(int(at));
        run(1000);
        EXPECT_TRUE(player->playing);
        // The record covers the earlier rows too, so one audible byte from any row fails this and
        // the rows after it.
        EXPECT_TRUE(nonzero(memory->played()).empty());
    }
}

TEST_F(AudioPlay, FastSendsWholeFrameFirstHalves) {
    std::string sound = make("t.as44", stereo, "synth 1.1 sine 440 norm -1");
    // One full piece of 176000 bytes and a short one of 1002. Half of the short piece is 501
    // bytes, which is no whole number of 4-byte frames, so 500 are expected from it.
    sound.resize(176000 + 1002);
    temproot.put("music/t.as44", sound);
    listfiles();
    player->click(player->fastlink);
    play(0);
    run(3000);
    EXPECT_EQ(played(), nonzero(sound.substr(0, 88000) + sound.substr(176000, 500)));
}

TEST_F(AudioPlay, NextPlaysTheFollowingFileAndTheLastEndsInSilence) {
    const std::string a = make("a.as44", stereo, "synth 0.5 sine 440 norm -1");
    const std::string b = make("b.as44", stereo, "synth 0.5 sine 660 norm -1");
    listfiles();
    // Switched on before playing, so that it already holds when the first file runs out.
    player->click(player->nextbutton);
    play(0);
    run(3000);
    EXPECT_EQ(player->filelist->cursor, 1);
    EXPECT_TRUE(player->playing);
    const std::string got = memory->played();
    EXPECT_EQ(got.substr(0, a.size()), a);
    // The second file is searched for instead of being expected at a.size(), so silence between
    // the two files is allowed.
    EXPECT_NE(got.find(b), std::string::npos);
    EXPECT_EQ(nonzero(got.substr(got.find(b))), nonzero(b)); // nothing after the last file
}

TEST_F(AudioPlay, SettingsHaveNoDefaultsAndRoundTrip) {
    store->settext(710, "next: 1\r\n");
    // The argument 2 loads the page from its slot and 1, further down, saves it back.
    player->settingsnotify(2);
    EXPECT_EQ(player->engine->volume, 0); // no "volume" line: muted
    // The bar runs from loud to silent: its position is 500 less the volume, so volume 0 stands at
    // 500 and position 250 means 250%.
    EXPECT_EQ(player->volumebar->position, 500);
    EXPECT_TRUE(player->nextbutton->down);
    player->volumebar->setposition(250);
    player->scrollchanged(player->volumebar);
    EXPECT_EQ(player->volumetext->caption(), "250%");
    player->settingsnotify(1);
    // Saving writes all three lines in a fixed order, "web" too, though the loaded text had no
    // such line.
    EXPECT_EQ(store->gettext(710), "volume: 250\r\nnext: 1\r\nweb: 0\r\n");
}

TEST_F(AudioPlay, AMissingFolderGivesAnEmptyList) {
    player->folder = "C:\\nowhere\\";
    listfiles();
    EXPECT_TRUE(player->names.empty());
    EXPECT_TRUE(player->filelist->lines().empty());
}

// A web folder: a page of links with sizes, and a file served with byte ranges.
class AudioPlayWeb : public AudioPlay {
protected:
    // The caller owns the server and must keep it for as long as the page may ask for something.
    std::unique_ptr<testing::pythonsite> site(const std::string& page, const std::string& file) {
        auto server = std::make_unique<testing::pythonsite>(temproot, false);
        server->put("/music/", page);
        server->put("/music/song.as44", file);
        return server;
    }
};

TEST_F(AudioPlayWeb, ListsTheLinkedFilesAndStreamsOneByteForByte) {
    // Only the first link may be listed: the second is not http and the third is no sound file,
    // written with capitals and single quotes to try the parser. The size after the first link,
    // 211,680, is that of 1.2 s of sound, and its MB text is cut to 0.211, not rounded to 0.212.
    const std::string sound = make("x.as44", stereo, "synth 1.2 sine 440 norm -1");
    const std::string page = "<html><a href=\"song.as44\">song</a> 211,680<br><a href=\"ftp://h/x.as44\">ftp</a>"
                             "<A HREF='/music/notes.txt'>notes</A> 12<br></html>";
    auto server = site(page, sound);
    player->webaddress = server->base() + "/music/";
    player->click(player->webbutton);
    ASSERT_TRUE(player->isweb());
    showandarrange();
    // The page comes over a real socket, so the number of rounds it takes is not known beforehand.
    ASSERT_TRUE(rununtil([&] { return !player->names.empty(); }));
    EXPECT_EQ(player->names, std::vector<std::string>{"song.as44"});
    EXPECT_EQ(player->paths[0], server->base() + "/music/song.as44");
    EXPECT_EQ(player->filelist->lines()[0].substr(0, player->filelist->lines()[0].find('\t')),
              "0.211 MB");
    play(0);
    ASSERT_TRUE(rununtil([&] { return played().size() >= nonzero(sound).size(); }));
    EXPECT_EQ(played(), nonzero(sound));
}

TEST_F(AudioPlayWeb, DraggingTheTimeLineAsksForThatOffset) {
    const std::string sound = make("x.as44", stereo, "synth 3 sine 440 norm -1");
    auto server = site("<a href=\"song.as44\">song</a>", sound);
    player->webaddress = server->base() + "/music/";
    player->click(player->webbutton);
    showandarrange();
    ASSERT_TRUE(rununtil([&] { return !player->names.empty(); }));
    play(0);
    // The link carries no size here, so the time line gets its length only once the file is being
    // fetched.
    ASSERT_TRUE(rununtil([&] { return player->timebar->maximum > 1; }));
    // With 529200 bytes and the same step as for a local file the maximum is 13, half is 6 and the
    // offset is 264000.
    const int half = player->timebar->maximum / 2;
    const size_t from = size_t(half) * 44000;
    // Held back before the drag; otherwise the new bytes could arrive before the waiting state is
    // looked at.
    server->holdreplies(true);
    player->timebar->dragging = true;
    player->timebar->setposition(half);
    player->scrollchanged(player->timebar);
    player->timebar->dragging = false;
    // Taken from the raw record, not the trimmed one, since it serves as an exact offset below.
    const size_t before = memory->played().size();
    const std::string range = "Range: bytes=" + std::to_string(from) + "-";
    ASSERT_TRUE(rununtil([&] {
        for (const std::string& r : server->requests())
            if (r.find(range) != std::string::npos) return true;
        return false;
    }));
    // While the bytes from there are on their way the time line waits at the offset instead of
    // jumping to the end, and the device only finishes what it held from before.
    run(2000);
    EXPECT_EQ(player->timebar->position, half);
    const std::string held = memory->played().substr(before);
    // The bytes must come from ahead of the offset. If the device held nothing, the empty text is
    // found at 0 and this passes.
    EXPECT_NE(sound.substr(0, from).find(held), std::string::npos);
    // Once they come the device gets the bytes from the offset on, to the end of the file.
    server->holdreplies(false);
    const std::string rest = nonzero(sound.substr(from));
    ASSERT_TRUE(rununtil([&] { return played().size() >= before + held.size() + rest.size(); }));
    EXPECT_EQ(played().substr(before + held.size()), rest);
}

} // namespace
} // namespace tolvex
