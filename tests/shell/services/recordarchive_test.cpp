/*
 * Tests the archive format of tmisc from both sides: archives are written and compared with bytes
 * laid out by hand, and damaged ones are built by hand and read. An archive is the magic "KRB!"
 * followed by records, each with the length of its name, the length of its data, the name, and the
 * data led by a three-character tag. The writing calls pass used and archive on from one to the
 * next and end with a call that has an empty name. The folder tests pack real files below a
 * temporary drive C: and read the result back with the same walk.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>

#include "core/general/littleendian.h"
#include "core/native/counted.h"
#include "core/services/shellservices.h"
#include "support/processstate.h"
#include "support/temproot.h"

namespace tolvex {
namespace {

namespace fs = std::filesystem;

// One record as the format lays it out, built by hand.
std::string record(const std::string& name, const std::string& tagged) {
    // Both lengths come before both texts, and the second one counts the tag. Name "a" with
    // "C!0xy" gives 1 in two bytes, 5 in four bytes, then the six characters: 12 bytes in all.
    std::string r;
    putle<uint16_t>(r, static_cast<uint16_t>(name.size()));
    putle<int32_t>(r, static_cast<int32_t>(tagged.size()));
    return r + name + tagged;
}

std::string inflated(const std::string& stream) {
    std::string out(1 << 20, '\0');
    // size goes in as the room available and comes out as the number of bytes written, to which
    // the buffer is then cut. A stream that needs more than the 1 MiB fails the check.
    uLongf size = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(stream.data()),
                         static_cast<uLong>(stream.size())),
              Z_OK);
    out.resize(size);
    return out;
}

struct walked {
    std::string name, data;
};

// Every record of an archive, and the error the walk ended with.
std::vector<walked> walk(const std::string& archive, std::string& error, bool& ended) {
    std::vector<walked> records;
    // Both start at 0 and are carried from call to call by archivenext, which finds its place in
    // the archive through them.
    int position = 0, total = 0;
    walked r;
    while (tmisc::archivenext(position, total, archive, r.name, r.data, error))
        records.push_back(r);
    // archivenext answers false at the end and on damage alike; only an empty error means that the
    // end was reached in order.
    ended = error.empty();
    return records;
}

TEST(tmisc, ArchiveMatchesTheHandBuiltLayoutAndPackedRecordsInflateWithZlib) {
    processstate state;
    const std::string text(5000, 'a');        // shrinks, so it is packed
    const std::string noise = "\x01\x7F\xFE"; // cannot shrink: stored behind "C!0" even when packing
    // Holds the length written so far. The size of archive is compared with it only after the
    // finishing call.
    int used = 0;
    std::string archive, error;
    ASSERT_TRUE(tmisc::archivestore(used, archive, "one.txt", "plain", error)) << error;
    ASSERT_TRUE(tmisc::archiveadd(used, archive, "sub\\two.txt", text, error, true)) << error;
    ASSERT_TRUE(tmisc::archiveadd(used, archive, "three", noise, error, true)) << error;
    ASSERT_TRUE(tmisc::archivestorecopy(used, archive, "empty", "", error)) << error;
    ASSERT_TRUE(tmisc::archivestore(used, archive, "", "", error)); // finishes
    EXPECT_EQ(static_cast<int>(archive.size()), used);

    // The packed record's tag and stream, found in place: the rest is fixed by hand.
    const size_t second = 4 + record("one.txt", "C!0plain").size();
    // The first record takes 6 + 7 + 8 = 21 bytes after the magic, so the second starts at 25. Its
    // lengths take 6 bytes and its name 11, which puts the tag at 42.
    ASSERT_EQ(archive.substr(second + 6 + 11, 3), "C!1");
    // The data length follows the two bytes of the name length. It includes the tag, so the stream
    // is 3 bytes shorter.
    const int32_t d = getle<int32_t>(archive, second + 2);
    const std::string stream = archive.substr(second + 6 + 11 + 3, static_cast<size_t>(d) - 3);
    // The packed bytes are up to zlib, so they are checked by what they inflate to and then taken
    // over into the expected archive.
    EXPECT_EQ(inflated(stream), text);
    const std::string expected = "KRB!" + record("one.txt", "C!0plain") + record("sub\\two.txt", "C!1" + stream) +
                                 record("three", "C!0" + noise) + record("empty", "C!0");
    EXPECT_EQ(archive, expected);

    bool ended = false;
    const std::vector<walked> back = walk(archive, error, ended);
    EXPECT_TRUE(ended) << error;
    ASSERT_EQ(back.size(), 4u);
    const std::pair<const char*, std::string> want[] = {
        {"one.txt", "plain"}, {"sub\\two.txt", text}, {"three", noise}, {"empty", ""}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(back[i].name, want[i].first);
        EXPECT_EQ(back[i].data, want[i].second) << want[i].first;
    }
}

TEST(tmisc, ArchiveDataInflatesWithinTheCallersLimit) {
    processstate state;
    int used = 0;
    std::string archive, error, name, tag, data;
    ASSERT_TRUE(tmisc::archiveadd(used, archive, "a", std::string(5000, 'a'), error, true)) << error;
    int position = 0, total = 0, dataposition = 0, datalength = 0;
    // The raw walk only reports where the data lies and how long it is; inflating is left to
    // archivedata, which can then be tried with several limits.
    ASSERT_TRUE(tmisc::archivenextraw(position, total, archive, name, tag, dataposition, datalength, error));
    struct limitcase {
        int64_t limit;
        bool ok;
        const char* error;
    };
    // The text has 5000 bytes: a limit of 4999 is one too few and leaves data empty, 5000 just
    // fits, and -1 sets no limit. As the failing case comes first, the next one also shows that a
    // success clears the old error.
    for (const limitcase& c : {limitcase{4999, false, "Out of memory"}, {5000, true, ""}, {-1, true, ""}}) {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(tmisc::archivedata(archive, dataposition, datalength, data, error, c.limit), c.ok);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(data.size(), c.ok ? 5000u : 0u);
    }
}

TEST(tmisc, ArchiveCutsLongNamesToTheLargest16BitLength) {
    processstate state;
    int used = 0;
    std::string archive, error;
    // One character more than 16 bits can count: written uncut, the length would wrap to 0 and the
    // name would be read as data.
    ASSERT_TRUE(tmisc::archivestore(used, archive, std::string(65536, 'n'), "x", error));
    tmisc::archivestore(used, archive, "", "", error);
    EXPECT_EQ(getle<uint16_t>(archive, 4), 0xFFFF);
    // The magic, the two lengths, the cut name, and four bytes for the tag "C!0" with the "x".
    EXPECT_EQ(archive.size(), 4u + 6 + 65535 + 4);
    int position = 0, total = 0;
    std::string name, data;
    ASSERT_TRUE(tmisc::archivenext(position, total, archive, name, data, error));
    EXPECT_EQ(name, std::string(65535, 'n'));
    EXPECT_EQ(data, "x");
}

TEST(tmisc, ArchiveWalkTellsTheEndFromDamage) {
    processstate state;
    const std::string good = record("a", "C!0xy");
    struct walkcase {
        const char* what;
        std::string archive;
        size_t records;
        const char* error; // of the call that ends the walk
    };
    // The strings with zero bytes state their length, as they would otherwise end at the first
    // zero, and they are split before the "a", which would else be read as part of the hex number.
    // The lengths tried are -1, 2, which is less than the tag needs, and the largest 32-bit value,
    // which overflows when added to a position. Records in front of the damage still count.
    const walkcase cases[] = {
        {"only the magic", "KRB!", 0, ""},
        {"magic in lower case", "krb!" + good, 1, ""},
        {"no magic", "KRX!" + good, 0, "Unknown format"},
        {"shorter than the magic", "KR", 0, "Unknown format"},
        {"one stray byte", "KRB!" + good + "\x01", 1, "Data corrupt"},
        {"five stray bytes", "KRB!" + good + std::string(5, '\0'), 1, "Data corrupt"},
        {"a record cut short", "KRB!" + good + good.substr(0, good.size() - 1), 1, "Data corrupt"},
        {"a negative length",
         "KRB!" + std::string("\x01\x00\xFF\xFF\xFF\xFF"
                              "a",
                              7),
         0, "Data corrupt"},
        {"a length below the tag",
         "KRB!" + std::string("\x01\x00\x02\x00\x00\x00"
                              "aC!",
                              9),
         0, "Data corrupt"},
        {"a length far past the end",
         "KRB!" + std::string("\x01\x00\xFF\xFF\xFF\x7F"
                              "aC!0",
                              10),
         0, "Data corrupt"},
        {"an unknown tag yields no data", "KRB!" + record("odd", "X!9zz") + good, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts with a text of its own, so an expected empty error proves that the walk cleared
        // it.
        std::string error = "unset";
        bool ended = false;
        EXPECT_EQ(walk(c.archive, error, ended).size(), c.records);
        EXPECT_EQ(error, c.error);
    }
    // The raw walk gives an unknown tag's record without a data position.
    int position = 0, total = 0, dataposition = 9, datalength = 9;
    std::string name, tag, error;
    ASSERT_TRUE(tmisc::archivenextraw(position, total, "KRB!" + record("odd", "X!9zz"), name, tag, dataposition,
                                      datalength, error));
    EXPECT_EQ(name, "odd");
    EXPECT_EQ(tag, "X!9");
    // Both values started as 9, so the 1 and the 0 were set by the call and not just left alone.
    EXPECT_EQ(dataposition, 1);
    EXPECT_EQ(datalength, 0);
}

// Each test's own folder is drive C:.
class folderpack : public frameworkroottest {
protected:
    // Packs a folder and reads the archive back. A failure has to leave the archive empty and
    // gives no records, which looks the same as an empty folder, so callers check error too.
    std::vector<walked> pack(const std::string& path, bool subfolders, int64_t limit, std::string& error,
                             bool compress = false) {
        std::string archive;
        const bool ok = tmisc::archivefolderex(path, subfolders, limit, archive, error, compress);
        if (!ok) {
            EXPECT_EQ(archive, "");
            return {};
        }
        bool ended = false;
        std::string walkerror;
        auto records = walk(archive, walkerror, ended);
        EXPECT_TRUE(ended) << walkerror;
        return records;
    }
};

TEST_F(folderpack, PacksRelativeNamesInFolderOrderAndFollowsNoLinks) {
    put("a.txt", "first");
    put("b.bin", std::string(3000, 'b'));
    put("sub/c.txt", "deeper");
    put("sub/inner/d.txt", "deepest");
    testsupport::scratchfolder outside;
    outside.put("secret.txt", "not for the pack");
    // This link leads back to the folder that contains it, so following it would never come to an
    // end. The other two lead outside, to a folder and to a file.
    fs::create_directory_symlink(root, n("sub/loop"));
    fs::create_directory_symlink(outside.path(), n("away"));
    fs::create_symlink(outside.n("secret.txt"), n("secret.txt"));

    std::string error;
    for (bool compress : {false, true}) {
        const auto records = pack("C:\\*", true, 0, error, compress);
        EXPECT_EQ(error, "");
        std::vector<std::string> names;
        // Seven characters are enough to tell the files apart and keep the 3000 bytes of b.bin out
        // of the expected list.
        for (const auto& r : records)
            names.push_back(r.name + "=" + r.data.substr(0, 7));
        const std::vector<std::string> expected = {"a.txt=first", "b.bin=bbbbbbb", "sub\\c.txt=deeper",
                                                   "sub\\inner\\d.txt=deepest"};
        EXPECT_EQ(names, expected) << compress;
    }
    // Without subfolders only the top files; a mask picks among them.
    auto top = pack("C:\\*", false, 0, error);
    // These are a.txt and b.bin; the link secret.txt lies beside them and is not counted.
    EXPECT_EQ(top.size(), 2u);
    top = pack("C:\\*.txt", false, 0, error);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].name, "a.txt");
}

TEST_F(folderpack, StopsAtTheSizeLimitAndRefusesPathsWithoutAFolder) {
    put("a.txt", std::string(10, 'a'));
    put("b.txt", std::string(10, 'b'));
    put("c.txt", std::string(10, 'c'));
    struct limitcase {
        int64_t bytes;
        size_t records;
    };
    // Limits are given in ten-thousandths of a byte, and 0 means none. With files of 10 bytes, 5
    // admits nothing, 29 admits two because the third would make 30, and 30 admits all three.
    // Stopping at the limit is no error.
    for (const auto& c : {limitcase{0, 3}, {5, 0}, {20, 2}, {29, 2}, {30, 3}}) {
        std::string error;
        EXPECT_EQ(pack("C:\\*", false, c.bytes * 10000, error).size(), c.records) << c.bytes;
        EXPECT_EQ(error, "") << c.bytes;
    }
    // Filled beforehand to show that a refused path empties the archive.
    std::string archive = "left", error;
    EXPECT_FALSE(tmisc::archivefolder("nofolder*", false, 0, archive, error));
    EXPECT_EQ(error, "Path not found");
    EXPECT_EQ(archive, "");
    EXPECT_FALSE(tmisc::archivefolder("C:\\missing\\*", false, 0, archive, error));
    EXPECT_EQ(error, "Path not found");
    // A folder that exists but has no matching file is packed with success, and the archive is the
    // magic alone.
    ASSERT_TRUE(tmisc::archivefolder("C:\\*.none", false, 0, archive, error));
    EXPECT_EQ(archive, "KRB!");
}

TEST_F(folderpack, ListsFoldersAndFilesWithTheirCounters) {
    put("x.txt", "12345");
    put("sub/y.txt", "123");
    put("sub/deep/z.txt", "1");
    tstringlist list;
    int64_t folders = 0, files = 0, bytes = 0;
    std::string error;
    // The first flag asks for full paths, and the last three for files, folders and subfolders.
    // The counters are scaled by 10000 like the limit, so the 5 + 3 + 1 bytes come back as 90000.
    ASSERT_TRUE(tmisc::listfiles("C:\\*", false, error, 0, folders, files, bytes, &list, true, true, true));
    const std::vector<std::string> expected = {"x.txt", "sub\\", "sub\\y.txt", "sub\\deep\\", "sub\\deep\\z.txt"};
    EXPECT_EQ(list.items, expected);
    EXPECT_EQ(folders, 2 * 10000);
    EXPECT_EQ(files, 3 * 10000);
    EXPECT_EQ(bytes, 9 * 10000);
    ASSERT_TRUE(tmisc::listfiles("C:\\*", true, error, 0, folders, files, bytes, &list, false, true, false));
    EXPECT_TRUE(list.items.empty()); // folders are listed only when recursing
    ASSERT_TRUE(tmisc::listfiles("C:\\*", true, error, 0, folders, files, bytes, &list, true, false, false));
    EXPECT_EQ(list.items, std::vector<std::string>{"C:\\x.txt"});
    // Without a list to fill, the call is refused.
    EXPECT_FALSE(tmisc::listfiles("C:\\*", true, error, 0, folders, files, bytes, nullptr, true, false, false));
    EXPECT_EQ(error, "Unexpected error");
    // x.txt alone has 5 bytes, more than the 4 allowed. Unlike the packing above, which keeps what
    // fitted, this ends in an error and an empty list.
    EXPECT_FALSE(tmisc::listfiles("C:\\*", false, error, 4 * 10000, folders, files, bytes, &list, true, false, true));
    EXPECT_EQ(error, "Capacity reached");
    EXPECT_TRUE(list.items.empty());
}

} // namespace
} // namespace tolvex
