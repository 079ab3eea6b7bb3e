/*
 * Takes movies through their two stored forms: a text script with image and sound files beside it,
 * and a single package holding the same parts as records. A sample movie is written, read back and
 * compared field by field and pixel by pixel, while hand-built scripts and packages probe the
 * parser's defaults and limits. In both forms the script text decides size, settings, image names
 * and frames, and the images are then looked up by those names. A rejected load has to leave the
 * movie in its cleared state, so the failure cases check the defaults as well as the error text.
 */
#include "imaging/formats/virtualmoviebasic.h"

#include "core/general/littleendian.h"
#include "core/io/tzof.h"
#include "core/services/shellservices.h"
#include "imaging/loading/imageload.h"
#include "tests/imaging/formats/moviebuilder.h"
#include "tests/support/allocations.h"
#include "tests/support/commandoutput.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace tolvex {
namespace {

using namespace moviebuilder;
using plat::rgb;

constexpr plat::color red = rgb(255, 0, 0), green = rgb(0, 200, 0), blue = rgb(0, 0, 255);

using ranges = std::vector<std::pair<int, int>>;

// Each frame is stored as a point holding the first and last index into the placement arrays xs,
// ys and images, both inclusive. The sample movie gives {0, 1} and {2, 2}.
ranges rangesof(const tvirtualmoviebasic& m) {
    ranges r;
    for (const plat::point& p : m.frames)
        r.push_back({p.x, p.y});
    return r;
}

// A package as the format lays it out: "AAN#" and the records, each stored unless packed.
std::string package(const std::vector<std::pair<std::string, std::string>>& entries, bool pack = false) {
    std::string buffer = "AAN#", error;
    // Writing starts behind the four magic bytes.
    int used = 4;
    for (const auto& [name, data] : entries)
        EXPECT_TRUE(tmisc::archiveadd(used, buffer, name, data, error, pack));
    return buffer;
}

// Encodes through the real bitmap writer, so package entries hold a picture that decodes again.
std::string bmpof(int w, int h, plat::color c) {
    plat::bitmap b(w, h);
    b.clear(c);
    std::string data, error;
    EXPECT_TRUE(bitmapdata(&b, data, error));
    return data;
}

// Two frames: (1, 2, a) (3, 4, b), then (5, 6, b); a transparent 40 x 30 movie.
void sample(tvirtualmoviebasic& m) {
    setup(m, 40, 30, -1);
    m.setdelay(100);
    m.setpowers("50,100");
    m.setfeathers("0,20");
    m.applysettings();
    const int a = addimage(m, 4, 3, red), b = addimage(m, 2, 2, blue);
    // One odd pixel off the centre makes a mirrored or flipped image fail the comparison, which a
    // plain red one would pass.
    m.imagelist[a]->setpixel(2, 1, green);
    addframe(m, {{1, 2, a}, {3, 4, b}});
    addframe(m, {{5, 6, b}});
    m.background.reset(3, 2, green);
    // The length is given because the sound holds a zero byte at which a plain literal would end.
    // The 0xFF byte checks that the data is not treated as text.
    m.sound = std::string("RIFF\0\x01\xFFsnd", 10);
}

// Sizes are asserted before pixels are read, so neither bitmap is read outside its bounds. A
// failed assertion leaves only this helper; the calling test goes on.
void expectsame(const tvirtualmoviebasic& a, const tvirtualmoviebasic& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.color, b.color);
    EXPECT_EQ(a.delay, b.delay);
    EXPECT_EQ(a.xs, b.xs);
    EXPECT_EQ(a.ys, b.ys);
    EXPECT_EQ(a.images, b.images);
    EXPECT_EQ(rangesof(a), rangesof(b));
    EXPECT_EQ(a.getpowers(), b.getpowers());
    EXPECT_EQ(a.getfeathers(), b.getfeathers());
    EXPECT_EQ(a.sound, b.sound);
    ASSERT_EQ(a.imagelist.size(), b.imagelist.size());
    for (size_t i = 0; i < a.imagelist.size(); ++i) {
        SCOPED_TRACE(i);
        const plat::bitmap &x = *a.imagelist[i], &y = *b.imagelist[i];
        ASSERT_EQ(x.width(), y.width());
        ASSERT_EQ(x.height(), y.height());
        for (int py = 0; py < x.height(); ++py)
            for (int px = 0; px < x.width(); ++px)
                EXPECT_EQ(x.pixel(px, py), y.pixel(px, py)) << px << "," << py;
    }
    EXPECT_EQ(a.background.width(), b.background.width());
    // Pixel (2, 1) is the far corner of the sample's 3 x 2 background.
    EXPECT_EQ(a.background.pixel(2, 1), b.background.pixel(2, 1));
}

using MovieFiles = frameworkroottest;

TEST_F(MovieFiles, ScriptsReadHeadFramesAndComments) {
    struct scenario {
        const char* name;
        std::string text;
        bool ok;
        int width, height;
        plat::color color;
        int delay;
        ranges frames;
    };
    const std::string head = "#init\r\nwidth: 8\r\nheight: 6\r\n";
    // A script without a colour line gives -1, unlike the 0 of a new movie; a missing delay gives
    // 500, and an unreadable one ends at the floor of 20. Lines before the begin mark or after the
    // end mark add no frames. A blank or malformed line closes the current frame, and several in a
    // row make no empty frames, whereas a comment line leaves the frame open. In the comments case
    // a and b therefore share {0, 1} and the last line becomes {2, 2}.
    const std::vector<scenario> scenarios = {
        {"no colour, no delay", head + "#begin\r\n1 2 a\r\n#end", true, 8, 6, -1, 500, {{0, 0}}},
        {"delay 5", head + "color: 255\r\ndelay: 5\r\n", true, 8, 6, 255, 20, {}},
        {"delay abc", head + "delay: abc\r\n#begin\r\n", true, 8, 6, -1, 20, {}},
        {"size at least 1, applied at least 2", "width: 0\r\nheight: -4\r\n", true, 2, 2, -1, 500, {}},
        {"comments anywhere",
         "// width: 99\r\n" + head + "#BEGIN\r\n1 1 a\r\n// \r\n2 2 b\r\n\r\n3 3 a\r\n#end",
         true,
         8,
         6,
         -1,
         500,
         {{0, 1}, {2, 2}}},
        {"stray lines start frames",
         head + "#begin\r\n1 1 a\r\nx\r\n2 2 b\r\n1 2\r\n\r\n\r\n3 3 c d\r\n",
         true,
         8,
         6,
         -1,
         500,
         {{0, 0}, {1, 1}, {2, 2}}},
        {"end stops, lines without CR",
         "width: 8\nheight: 6\n#begin\n1 1 a\n#End\n2 2 b\n",
         true,
         8,
         6,
         -1,
         500,
         {{0, 0}}},
        {"no begin, no frames", head + "1 1 a\r\n", true, 8, 6, -1, 500, {}},
        {"too wide", "width: 100000\r\nheight: 2\r\n#begin\r\n1 1 a\r\n", false, 64, 64, 0, 500, {}},
        {"too many pixels", "width: 10000\r\nheight: 10000\r\n", false, 64, 64, 0, 500, {}},
    };
    for (const scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        tvirtualmoviebasic m;
        // The two rejected sizes break different limits: 100000 is too long for one side, while
        // 10000 x 10000 has acceptable sides but 100 million pixels. Both must show the defaults
        // of 64 x 64, colour 0 and delay 500.
        EXPECT_EQ(m.loadscript("", s.text), s.ok);
        EXPECT_EQ(m.width, s.width);
        EXPECT_EQ(m.height, s.height);
        EXPECT_EQ(m.color, s.color);
        EXPECT_EQ(m.delay, s.delay);
        EXPECT_EQ(rangesof(m), s.frames);
        // A script can load successfully and still leave the movie empty, as when it has a head
        // but no frames.
        EXPECT_EQ(m.empty, s.frames.empty());
        // A name that finds no file still gets a 1 x 1 bitmap, so placements have an image to
        // refer to.
        for (const auto& image : m.imagelist)
            EXPECT_EQ(image->width(), 1); // names of no file
    }
    // Every distinct name is one image, whatever its case.
    tvirtualmoviebasic m;
    // The first two names differ only in case and share index 0, so the third placement gets index
    // 1.
    m.loadscript("", "#begin\r\n1 1 a.bmp\r\n2 2 A.BMP\r\n3 3 b\r\n");
    EXPECT_EQ(m.images, (std::vector<int32_t>{0, 0, 1}));
    EXPECT_EQ(m.xs, (std::vector<int32_t>{1, 2, 3}));
    // A freed entry is taken first.
    m.imagenames[0].clear();
    // A free entry has an empty name and no bitmap. The movie is copied in this state, so assign
    // has to cope with the null image and keep the gap in place.
    m.imagelist[0].reset();
    tvirtualmoviebasic copy;
    copy.assign(m);
    // The new name c fills the gap at 0, d finds no gap and is appended at 2, and B matches the
    // stored b at 1 without changing its spelling.
    EXPECT_EQ(copy.registerimage("c", false), 0);
    EXPECT_EQ(copy.registerimage("d", false), 2);
    EXPECT_EQ(copy.registerimage("B", false), 1);
    EXPECT_EQ(copy.imagenames, (std::vector<std::string>{"c", "b", "d"}));
}

TEST_F(MovieFiles, ScriptIsWrittenByteForByteWithItsFiles) {
    tvirtualmoviebasic m;
    sample(m);
    std::string text;
    ASSERT_TRUE(m.writescript("C:\\clip\\", text));
    // Images are named by their index and not by the names they were loaded under. A blank line
    // ends each frame, which is what lets the reader split them again.
    EXPECT_EQ(text, "#init\r\nwidth: 40\r\nheight: 30\r\ncolor: -1\r\nimage: background.bmp\r\nsound: music.snd\r\n"
                    "delay: 100\r\npowers: 50,100\r\nfeathers: 0,20\r\n#begin\r\n1 2 0.bmp\r\n3 4 1.bmp\r\n\r\n"
                    "5 6 1.bmp\r\n\r\n#end");
    EXPECT_EQ(get("clip/music.snd"), m.sound);
    for (const auto& [file, size] :
         std::map<std::string, std::string>{{"background.bmp", "3x2"}, {"0.bmp", "4x3"}, {"1.bmp", "2x2"}}) {
        SCOPED_TRACE(file);
        // An outside program reads the files, so an error shared by our own reader and writer
        // cannot hide.
        EXPECT_EQ(commandoutput("/usr/bin/identify -format '%m %wx%h' '" + n("clip/" + file) + "'"),
                  "BMP3 " + size); // a version-3 BMP file
    }
    // Saved as a script and read back, with the files beside it.
    std::string error;
    // The text must be the same as before although the folder differs, because the script names
    // its files without a path.
    ASSERT_TRUE(m.savefile("C:\\saved\\clip.aas", "BMP", error)) << error;
    EXPECT_EQ(get("saved/clip.aas"), text);
    tvirtualmoviebasic back;
    ASSERT_TRUE(back.loadfile("C:\\saved\\clip.aas", error)) << error;
    expectsame(m, back);
    // Loading also renders the still; it would be 32 wide otherwise.
    EXPECT_EQ(back.still.width(), 40);
}

TEST_F(MovieFiles, PackagesKeepEverythingInEitherImageFormat) {
    tvirtualmoviebasic m;
    sample(m);
    // An unknown image format is not an error: the images fall back to BMP. GIF can still be
    // compared exactly because the sample's pictures have far fewer colours than its palette
    // holds.
    for (const char* format : {"BMP", "gif", "nonsense"}) {
        SCOPED_TRACE(format);
        std::string data, error;
        ASSERT_TRUE(m.savedata(data, "aan", error, format)) << error;
        // The records in the designed order, images in the chosen format under ".bmp" names.
        std::vector<std::string> names;
        // The reader counts bytes from one, so 5 is the first byte after the magic.
        int position = 5, total = static_cast<int>(data.size());
        std::string name, entry;
        while (tmisc::archivenext(position, total, data, name, entry, error)) {
            names.push_back(name);
            if (name == "background.bmp" || name == "0.bmp") {
                const std::string prefix = std::string(format) == "gif" ? "GIF8" : "BM";
                EXPECT_EQ(entry.substr(0, prefix.size()), prefix) << name;
            }
            if (name == "index.txt") {
                EXPECT_EQ(entry.substr(0, 7), "#init\r\n");
            }
            if (name == "sound.snd") {
                EXPECT_EQ(entry, m.sound);
            }
        }
        // The loop ends in the same way on the last record and on a broken one; the empty error
        // tells that the end was reached.
        EXPECT_EQ(error, "");
        EXPECT_EQ(names, (std::vector<std::string>{"index.txt", "background.bmp", "sound.snd", "0.bmp", "1.bmp"}));
        tvirtualmoviebasic back;
        ASSERT_TRUE(back.loaddata(data, error)) << error;
        expectsame(m, back);
        EXPECT_FALSE(back.empty);
    }
    std::string data, error;
    // The container kind is strict where the image format is not: anything unknown is refused and
    // no data is given back.
    EXPECT_FALSE(m.savedata(data, "gif", error, "BMP"));
    EXPECT_EQ(error, "Unknown format");
    EXPECT_EQ(data, "");
}

TEST_F(MovieFiles, DamagedPackagesFailCleanly) {
    // The index names two images, but the packages below hold 1.bmp in no case, so a good load has
    // to supply it.
    const std::string index = "width: 8\r\nheight: 6\r\ncolor: 5\r\n#begin\r\n1 1 0.bmp\r\n\r\n2 2 1.bmp\r\n";
    const std::string valid = package({{"index.txt", index}, {"0.bmp", bmpof(2, 2, red)}});
    std::string negative = valid; // a record whose length is negative
    // A record starts with a 16-bit name length and a signed 32-bit data length, both
    // little-endian, followed by the name, here the single letter z.
    putle<uint16_t>(negative, 1);
    putle<int32_t>(negative, -7);
    negative += "z";
    std::string nested = valid;
    // Eight wrappers around a valid package make nine levels, which must be refused, while the
    // single inner package in the table is accepted.
    for (int level = 0; level < 8; ++level)
        nested = package({{"index.txt", index}, {"0.bmp", nested}});
    struct scenario {
        const char* name;
        std::string data;
        bool ok;
        const char* error;
        int frames;
    };
    // Once the index has been read, a damaged record header just ends the reading and the movie
    // stays. The same damage in the first record fails, as does an entry that is complete but no
    // picture. The literal ending in z claims 65535 bytes of data and has none; its length of 7 is
    // given because it contains zero bytes.
    const std::vector<scenario> scenarios = {
        {"ends after the index", package({{"index.txt", index}}), true, "", 2},
        {"upper-case entry names", package({{"INDEX.TXT", index}, {"0.BMP", bmpof(2, 2, red)}}), true, "", 2},
        {"lower-case magic", "aan#" + valid.substr(4), true, "", 2},
        {"unreadable first record", "AAN#\x05", false, "Data corrupt", 0},
        {"magic only", "AAN#", false, "Data corrupt", 0},
        {"not a package", "KRB!" + valid.substr(4), false, "Unknown format", 0},
        {"negative length after the index", negative, true, "", 2},
        {"length beyond the data", valid + std::string("\x01\x00\xFF\xFF\x00\x00z", 7), true, "", 2},
        {"image that does not decode", package({{"index.txt", index}, {"0.bmp", "not a picture"}}), false,
         "Unknown format", 0},
        {"too wide", package({{"index.txt", "width: 100000\r\n#begin\r\n1 1 a\r\n"}}), false, "Capacity reached", 0},
        {"too many pixels", package({{"index.txt", "width: 10000\r\nheight: 10000\r\n"}}), false, "Capacity reached",
         0},
        {"packed entries", package({{"index.txt", index}, {"0.bmp", bmpof(2, 2, red)}}, true), true, "", 2},
        {"package inside a package", package({{"index.txt", index}, {"0.bmp", valid}}), true, "", 2},
        {"packages nested too deep", nested, false, "Data corrupt", 0},
    };
    for (const scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        tvirtualmoviebasic m;
        // The starting text shows that a successful load empties the error and does not merely
        // leave it alone.
        std::string error = "unset";
        EXPECT_EQ(m.loaddata(s.data, error), s.ok);
        EXPECT_EQ(error, s.error);
        EXPECT_EQ(m.framecount(), s.frames);
        // The index sets colour 5, so 0 after a failure means the values already read were cleared
        // again.
        EXPECT_EQ(m.color, s.ok ? 5 : 0);
        EXPECT_EQ(m.sound, "");
        if (s.ok) {
            ASSERT_EQ(m.imagelist.size(), 2u);
            EXPECT_EQ(m.imagelist[1]->width(), 1); // named by the index, not in the package
        }
    }
}

TEST_F(MovieFiles, PackedEntriesInflateOnlyWithinTheLimit) {
    // Three megabytes of one letter pack into very little. The package is built before the
    // measurement starts, so its own large string does not count.
    const std::string data =
        package({{"index.txt", "width: 8\r\n#begin\r\n"}, {"0.bmp", std::string(3 << 20, 'x')}}, true);
    setinflationcap(1 << 20); // the test's stand-in for the entry limit, so no test allocates 300 MB
    tvirtualmoviebasic m;
    std::string error;
    bool ok = true;
    const int64_t largest = largestallocation([&] { ok = m.loaddata(data, error); });
    // The cap outlives this movie, so it goes back to its normal value before the checks and
    // before other tests load packages.
    setinflationcap(maxinflated);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "Out of memory");
    // The index had already set the width to 8 when the image entry failed.
    EXPECT_EQ(m.width, 64); // cleared
    if (largest >= 0) {
        // An entry inflated in full and rejected afterwards would need at least 3 << 20 bytes in
        // one block; staying below shows that inflation stopped early.
        EXPECT_LT(largest, 3 << 20);
    }
}

TEST_F(MovieFiles, FilesAreKnownByTheirExtension) {
    // The content starts with a valid magic, so the refusal below can only come from the
    // extension.
    put("clip.mov", "AAN#");
    struct scenario {
        const char* file;
        bool ok;
        const char* error;
    };
    for (const scenario& s : {scenario{"C:\\clip.mov", false, "Unknown format"},
                              {"C:\\none.aan", false, "File not found"},
                              {"C:\\none.aas", false, "File not found"}}) {
        SCOPED_TRACE(s.file);
        tvirtualmoviebasic m;
        std::string error;
        EXPECT_EQ(m.loadfile(s.file, error), s.ok);
        EXPECT_EQ(error, s.error);
    }
    // A full name, an extension with its dot and a bare extension are all accepted, in either
    // case. Only the last extension counts, so a.aan.bmp is not a movie.
    EXPECT_TRUE(tvirtualmoviebasic::ismovieext("a.AAS"));
    EXPECT_TRUE(tvirtualmoviebasic::ismovieext(".aan"));
    EXPECT_TRUE(tvirtualmoviebasic::ismovieext("aan"));
    EXPECT_FALSE(tvirtualmoviebasic::ismovieext("a.aan.bmp"));
    std::string kind;
    EXPECT_TRUE(tvirtualmoviebasic::moviekind("aAn#...", kind));
    EXPECT_EQ(kind, "AAN");
    // Three letters without the # are not enough, and the kind left by the call before is emptied.
    EXPECT_FALSE(tvirtualmoviebasic::moviekind("AAN", kind));
    EXPECT_EQ(kind, "");
    tvirtualmoviebasic m;
    std::string error;
    EXPECT_FALSE(m.savefile("C:\\clip.gif", "BMP", error));
    EXPECT_EQ(error, "Unknown format");
    // A package saved as a file reads back.
    sample(m);
    ASSERT_TRUE(m.savefile("C:\\clip.aan", "BMP", error)) << error;
    tvirtualmoviebasic back;
    ASSERT_TRUE(back.loadfile("C:\\clip.aan", error)) << error;
    expectsame(m, back);
}

} // namespace
} // namespace tolvex
