/*
 * Pins the cipher first on strings, then on files. The string tests fix the byte layout, the
 * accepted range of rounds and the rule that a refused text comes back unchanged. The file tests
 * run in a root folder of their own and check which names exist afterwards: success replaces the
 * source by a new file, and failure leaves the source alone with nothing beside it. A random
 * source or name hook put in by a test is shared state and has to be taken out again.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/general/randomsource.h"
#include "core/general/tbt.h"
#include "core/io/tio.h"
#include "platform/sys/files.h"
#include "tests/support/processstate.h"

namespace tolvex {
namespace {

std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

std::string sample(size_t length) {
    std::string s(length, '\0');
    // The term i / 7 shifts the pattern every seven bytes, so neighbouring stretches differ and a
    // block put in the wrong place would show up in the comparison.
    for (size_t i = 0; i < length; ++i)
        s[i] = static_cast<char>((i * 37 + i / 7) & 0xFF);
    return s;
}

TEST(ttbtcipher, mixesAndChecksAsFixedByTheFormat) {
    std::string k = bytes({0x12, 0x34});
    ASSERT_TRUE(ttbt::mix(k));
    EXPECT_EQ(k, bytes({0x35, 0x27}));
    std::string one = "x";
    // A text of one character cannot be mixed, and neither can a two-character key together with a
    // three-character partner.
    EXPECT_FALSE(ttbt::mix(one));
    std::string key = "ab", longer = "abc";
    EXPECT_FALSE(ttbt::mix(key, &longer, 1));
    EXPECT_EQ(ttbt::checksum("ab"), 200);
}

TEST(ttbtcipher, enciphersToTheGoldenZev4Bytes) {
    // Enciphering draws random bytes, so a fixed source is needed to compare with known bytes. The
    // remainder keeps the answer below the range asked for.
    setrandomsource([](int range) { return 7 % range; });
    std::string text = "abc", error;
    ASSERT_TRUE(tbtcryptinplace("pw", text, error, 2, 1)) << error;
    setrandomsource(nullptr);
    const std::string golden = bytes({0x5a, 0x45, 0x56, 0x34, 0x09, 0x9c, 0x02, 0x00, 0x00, 0x03,
                                      0x00, 0x00, 0x00, 0x02, 0x00, 0x38, 0x4d, 0xbc, 0xeb, 0xf1});
    EXPECT_EQ(text, golden);
    // The 1000 given here differs from the 2 used for enciphering: the count of rounds is read
    // from the text itself, and the argument matters only when enciphering.
    ASSERT_TRUE(tbtcryptinplace("pw", text, error, 1000, 0)) << error;
    EXPECT_EQ(text, "abc");
}

TEST(ttbtcipher, emptyDataGivesSeventeenBytesAndBack) {
    std::string text, error;
    ASSERT_TRUE(tbtcryptinplace("secret", text, error, 2, 1));
    // The size is 15 bytes of header, one byte for each round and the data: 15 + 2 + 0 = 17.
    EXPECT_EQ(text.size(), 17u);
    ASSERT_TRUE(tbtcryptinplace("secret", text, error, 2, 0));
    EXPECT_EQ(text, "");
}

TEST(ttbtcipher, roundTripsEveryLengthAndForm) {
    for (int rounds : {2, 999, 1000}) {
        // The lengths lie around the block limits, since data is handled in blocks as long as the
        // count of rounds. With 999 rounds, 3000 bytes make three full blocks and a rest of 3.
        for (size_t length :
             {size_t(0), size_t(1), size_t(2), size_t(3), size_t(999), size_t(1000), size_t(1001), size_t(3000)}) {
            const std::string plain = sample(length);
            std::string text = plain, result, error;
            ASSERT_TRUE(tbtcrypt("pass", text, result, error, rounds, 1, false)) << rounds << " " << length;
            // The source text must come through untouched, as the result goes to a separate
            // string.
            EXPECT_EQ(text, plain);
            EXPECT_EQ(result.size(), 15 + rounds + length);
            std::string back;
            ASSERT_TRUE(tbtcrypttext("pass", result, back, error, 5, 0)) << error;
            EXPECT_EQ(back, plain);
        }
    }
    for (size_t length : {size_t(0), size_t(1000), size_t(2999)}) {
        std::string text = sample(length), zev, error;
        ASSERT_TRUE(zev3crypttext("pass", text, zev, error, 1));
        // In the ZEV3 form the extra size is fixed at 1013 bytes, as there is no count of rounds
        // to choose.
        EXPECT_EQ(zev.size(), 1013 + length);
        EXPECT_EQ(zev.substr(0, 4), "ZEV3");
        ASSERT_TRUE(zev3cryptinplace("pass", zev, error, 0)) << error;
        EXPECT_EQ(zev, sample(length));
    }
}

TEST(ttbtcipher, shortPasswordsUseTheFiller) {
    std::string a = "data", b, error;
    // An empty password is filled up with a fixed text, so that text given as the password opens
    // the result too. In the same way "x" equals "x" followed by the filler, which means these
    // short passwords are not distinct from their filled forms.
    ASSERT_TRUE(tbtcrypttext("", a, b, error, 100, 1));
    std::string back;
    EXPECT_TRUE(tbtcrypttext("P7wumeBferqit", b, back, error, 100, 0));
    EXPECT_EQ(back, "data");
    ASSERT_TRUE(tbtcrypttext("x", a, b, error, 100, 1));
    EXPECT_TRUE(tbtcrypttext("xP7wumeBferqit", b, back, error, 100, 0));
    EXPECT_EQ(back, "data");
}

TEST(ttbtcipher, twoEncipheringsDifferAndAcceptLowerCaseMagic) {
    std::string one, two, error, back;
    ASSERT_TRUE(tbtcrypttext("pw", "hello", one, error, 50, 1));
    ASSERT_TRUE(tbtcrypttext("pw", "hello", two, error, 50, 1));
    // Fresh random bytes go into each result, so equal password and data still give different
    // texts.
    EXPECT_NE(one, two);
    one.replace(0, 4, "zev4");
    ASSERT_TRUE(tbtcrypttext("pw", one, back, error, 50, 0));
    EXPECT_EQ(back, "hello");
}

TEST(ttbtcipher, refusesBadTextsAndLeavesThemUnchanged) {
    std::string good, error;
    ASSERT_TRUE(tbtcrypttext("right", sample(2500), good, error, 300, 1));
    // Bytes 13 and 14 hold the count of rounds, low byte first: 1001 is 0x03E9 and becomes E9 03.
    // The refused values 0, 1 and 1001 frame the accepted range of 2 to 1000.
    auto withsize = [&](int s) {
        std::string t = good;
        t[13] = static_cast<char>(s & 0xFF);
        t[14] = static_cast<char>(s >> 8);
        return t;
    };
    std::string flipped = good;
    // Header 15, random bytes 300 and one full block of 300 give index 615, the first byte of the
    // second block.
    flipped[15 + 300 + 300] ^= 0x5A; // the first byte of a block is in the check value
    // Cutting one byte off the end leaves a readable header and counts as corrupt data, while 14
    // bytes are one short of the header and count as an unknown format. The ZEV3 row has 104
    // bytes, far below the 1013 that form needs.
    struct row {
        std::string text, password, error;
    } rows[] = {
        {good, "wrong", "Access Denied"},
        {flipped, "right", "Access Denied"},
        {good.substr(0, good.size() - 1), "right", "Data corrupt"},
        {good.substr(0, 14), "right", "Unknown format"},
        {withsize(0), "right", "Data corrupt"},
        {withsize(1), "right", "Data corrupt"},
        {withsize(1001), "right", "Data corrupt"},
        {"ZEV5" + good.substr(4), "right", "Unknown format"},
        {"ZEV3" + good.substr(4, 100), "right", "Unknown format"},
    };
    for (const row& r : rows) {
        std::string text = r.text;
        EXPECT_FALSE(tbtcryptinplace(r.password, text, error, 300, 0));
        EXPECT_EQ(error, r.error);
        // Callers may go on using their text after a refusal, so a partly deciphered text must not
        // be left in it.
        EXPECT_EQ(text, r.text);
    }
    std::string text = good;
    // The mode is 1 for enciphering and 0 for deciphering; another number is refused without
    // touching the text.
    EXPECT_FALSE(tbtcryptinplace("right", text, error, 300, 7));
    EXPECT_EQ(text, good);
}

class tbtfiles : public frameworkroottest {
protected:
    std::string error;
    void SetUp() override {
        frameworkroottest::SetUp();
        getio()->quiet = true;
    }
    void TearDown() override {
        // The hooks capture locals of the test body by reference. Those are gone by now, so a
        // later rename that called the hook would read dead variables.
        getio()->namehook = nullptr;
        frameworkroottest::TearDown();
    }
    // The names of the plain files directly in the root, hidden ones included.
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root))
            if (entry.is_regular_file()) names.insert(entry.path().filename().string());
        return names;
    }
    // Gives the permission bits without the file type. A file that cannot be examined gives 0,
    // which matches none of the modes expected below.
    mode_t permissions(const std::string& rel) const {
        struct stat st {};
        return ::stat(n(rel).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

TEST_F(tbtfiles, enciphersAFileToSecureAndBack) {
    put("a.txt", "plain words");
    ASSERT_TRUE(tbtcryptfile("pw", "C:\\a.txt", error, 1000, 1, false)) << error;
    EXPECT_FALSE(plat::sys::fileexists("C:\\a.txt"));
    ASSERT_TRUE(plat::sys::fileexists("C:\\a.txt.secure"));
    EXPECT_EQ(get("a.txt.secure").substr(0, 4), "ZEV4");
    EXPECT_FALSE(tbtcryptfile("pw", "C:\\a.txt.secure", error, 1000, 1, false));
    EXPECT_EQ(error, "Already encrypted");
    // The name a.txt is taken again, so deciphering has to write to a free copy name and leave the
    // newer file as it is.
    put("a.txt", "newer");
    ASSERT_TRUE(tbtcryptfile("pw", "C:\\a.txt.secure", error, 1000, 0, false)) << error;
    EXPECT_EQ(get("Copy 2__a.txt"), "plain words");
    EXPECT_EQ(get("a.txt"), "newer");
    EXPECT_FALSE(tbtcryptfile("pw", "C:\\a.txt", error, 1000, 0, false));
    EXPECT_EQ(error, "Already decrypted");
}

TEST_F(tbtfiles, refusesMissingFilesAndShortPasswords) {
    put("b.txt", "x");
    // Files need a password of at least two characters, although the string routines above accept
    // "x" and even an empty one.
    EXPECT_FALSE(tbtcryptfile("p", "C:\\b.txt", error, 1000, 1, false));
    EXPECT_EQ(error, "Password required");
    EXPECT_FALSE(tbtcryptfile("pw", "C:\\none.txt", error, 1000, 1, false));
    EXPECT_EQ(error, "File not found");
    EXPECT_FALSE(tbtcryptfile("pw", "", error, 1000, 1, false));
    EXPECT_EQ(error, "File not found");
    // The ending alone does not make a cipher text: the content is checked too, and the refused
    // file keeps its bytes.
    put("w.txt.secure", "not a cipher text");
    EXPECT_FALSE(tbtcryptfile("pw", "C:\\w.txt.secure", error, 1000, 0, false));
    EXPECT_EQ(error, "Unknown format");
    EXPECT_EQ(get("w.txt.secure"), "not a cipher text");
}

TEST_F(tbtfiles, aRefusedRenameKeepsTheOriginalAndLeavesNothingNew) {
    put("a.txt", "plain words");
    int attempts = 0;
    // Answering false refuses the name, as if another program held the file. The count shows that
    // the routine gives up after five attempts, and the file list shows that it cleans up its own
    // output.
    getio()->namehook = [&](const std::string&) {
        ++attempts;
        return false;
    };
    EXPECT_FALSE(tbtcryptfile("pw", "C:\\a.txt", error, 1000, 1, false));
    EXPECT_EQ(error, "File in use / access denied");
    EXPECT_EQ(attempts, 5);
    EXPECT_EQ(files(), std::set<std::string>{"a.txt"});
    EXPECT_EQ(get("a.txt"), "plain words");
}

TEST_F(tbtfiles, aNameTakenMeanwhileIsNeverReplaced) {
    put("a.txt", "plain words");
    // Between choosing the free name and taking it, another file takes the name.
    bool first = true;
    getio()->namehook = [&](const std::string& name) {
        if (first) put(plat::sys::lastelement(name), "someone else's");
        first = false;
        // True lets the renaming go ahead, and it must then fail by itself on the name just taken.
        // The next attempt chooses "Copy 2__a.txt.secure".
        return true;
    };
    ASSERT_TRUE(tbtcryptfile("pw", "C:\\a.txt", error, 1000, 1, false)) << error;
    EXPECT_EQ(get("a.txt.secure"), "someone else's");
    EXPECT_EQ(files(), (std::set<std::string>{"a.txt.secure", "Copy 2__a.txt.secure"}));
    EXPECT_EQ(get("Copy 2__a.txt.secure").substr(0, 4), "ZEV4");
}

TEST_F(tbtfiles, privateFilesStayPrivateBothWays) {
    put("p.txt", "secret");
    ASSERT_EQ(::chmod(n("p.txt").c_str(), 0600), 0);
    ASSERT_TRUE(tbtcryptfile("pw", "C:\\p.txt", error, 1000, 1, false)) << error;
    EXPECT_EQ(permissions("p.txt.secure"), 0600u);
    // A mode other than 0600 shows that the bits are taken from the file at hand and not from a
    // constant.
    ASSERT_EQ(::chmod(n("p.txt.secure").c_str(), 0640), 0);
    ASSERT_TRUE(tbtcryptfile("pw", "C:\\p.txt.secure", error, 1000, 0, false)) << error;
    EXPECT_EQ(permissions("p.txt"), 0640u);
    EXPECT_EQ(get("p.txt"), "secret");
}

// A write that the system cuts short (a file size limit, its signal ignored) in a child of its
// own: the original stays byte for byte, and no temporary file is left.
TEST_F(tbtfiles, aFailedWriteLeavesTheOriginalByteIdentical) {
    const std::string original = sample(200000);
    put("big.bin", original);
    // The size limit holds for a whole process, so it is set in a child and cannot disturb the
    // other tests.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process. Once it is ignored, a write past 65536 bytes
        // fails with an error that the code can report, and 200000 bytes are sure to get there.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{65536, 65536};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string childerror;
        const bool done = tbtcryptfile("pw", "C:\\big.bin", childerror, 1000, 1, false);
        // Leaving through _exit skips the exit handlers and buffers inherited from the parent.
        // Code 0 means the expected error, 1 an unexpected success and 2 some other error.
        _exit(done ? 1 : childerror == "Out of disk space" ? 0 : 2);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(files(), std::set<std::string>{"big.bin"});
    EXPECT_TRUE(get("big.bin") == original);
}

TEST_F(tbtfiles, freeCopyNamesCountUp) {
    EXPECT_EQ(freecopyname("C:\\f.txt"), "C:\\f.txt");
    put("f.txt", "1");
    // Counting starts at 2, the file already there being the first, and the prefix goes before the
    // last path element.
    EXPECT_EQ(freecopyname("C:\\f.txt"), "C:\\Copy 2__f.txt");
    put("Copy 2__f.txt", "2");
    EXPECT_EQ(freecopyname("C:\\f.txt"), "C:\\Copy 3__f.txt");
}

TEST_F(tbtfiles, batchReportsEachFileAndTheOverview) {
    put("one.txt", "1");
    put("two.txt", "2");
    std::string report;
    // The missing file in the middle does not stop the batch: the third is still processed, and
    // the result is false because one failed.
    EXPECT_FALSE(
        tbtcryptfilesdefault(nullptr, "pw", "C:\\one.txt\r\nC:\\gone.txt\r\nC:\\two.txt", report, error, 1, false));
    EXPECT_EQ(error, "One or more tasks failed");
    EXPECT_EQ(report, "Overview: 2 of 3 files processed\r\n"
                      "Encrypted: C:\\one.txt\r\n"
                      "File not found: C:\\gone.txt\r\n"
                      "Encrypted: C:\\two.txt\r\n");
    // The report string is read before it is written: "HTML" in either case asks for the HTML
    // form, and the report then replaces it.
    report = "HTML";
    EXPECT_TRUE(tbtcryptfilesdefault(nullptr, "pw", "C:\\one.txt.secure", report, error, 0, false));
    EXPECT_EQ(report, "<img src=\"http://*/info.tep\" height=20>Overview: 1 of 1 files processed<br>\r\n"
                      "<img src=\"http://*/good.tep\" height=20>Decrypted: C:\\one.txt.secure<br>\r\n");
    // Names go into the HTML report escaped, whether the file was processed or not found;
    // otherwise they would act as markup.
    put("<b>x.txt", "3");
    report = "html";
    EXPECT_FALSE(tbtcryptfilesdefault(nullptr, "pw", "C:\\<b>x.txt\r\nC:\\<i>gone", report, error, 1, false));
    EXPECT_EQ(report, "<img src=\"http://*/info.tep\" height=20>Overview: 1 of 2 files processed<br>\r\n"
                      "<img src=\"http://*/good.tep\" height=20>Encrypted: C:\\&lt;b&gt;x.txt<br>\r\n"
                      "<img src=\"http://*/bad.tep\" height=20>File not found: C:\\&lt;i&gt;gone<br>\r\n");
    // Empty again, so the plain form is chosen. The password is checked ahead of the files, which
    // is why one line comes back without a count.
    report.clear();
    EXPECT_FALSE(tbtcryptfilesdefault(nullptr, "p", "C:\\one.txt", report, error, 1, false));
    EXPECT_EQ(error, "Password required");
    EXPECT_EQ(report, "Password required\r\n");
}

} // namespace
} // namespace tolvex
