/*
 * Tests an in-memory store of files and folders that is filled from archives, together with the
 * tmisc functions that walk the archive format and split paths. A fill runs from beginload, which
 * empties the store, through loadarchive to endload; after that files are found by path, read
 * whole or in ranges, listed, packed again or written to disk. Damage to the record structure ends
 * a load, while a record with a bad name or too many folders is passed over and reported. The disk
 * tests see the root folder of their fixture as drive C.
 */
#include "net/web/virtualfiles.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <zlib.h>

#include "core/services/shellservices.h"

namespace tolvex {
namespace {

// One record as the archive format lays it out: name length, marker-plus-data length, name,
// marker, data.
std::string record(const std::string& name, const std::string& marker, const std::string& data) {
    // Both lengths are written lowest byte first, two bytes for the name and four for the rest.
    // For a.txt with marker C!0 and data "one" that is 05 00, then 06 00 00 00, then 11 bytes of
    // text, 17 in all. The marker is counted in the second length.
    std::string r;
    const uint32_t length = static_cast<uint32_t>(marker.size() + data.size());
    r += static_cast<char>(name.size() & 255);
    r += static_cast<char>(name.size() >> 8);
    for (int i = 0; i < 4; ++i)
        r += static_cast<char>((length >> (8 * i)) & 255);
    return r + name + marker + data;
}

std::string packed(const std::string& data) {
    // compressBound gives the largest size the result can have; compress2 then puts the real
    // length in size, and the string is cut to it.
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(),
              1);
    out.resize(size);
    return out;
}

class tvirtualfilestest : public frameworktest {
protected:
    tvirtualfiles store;
    std::string error;

    // Each call starts from an empty store. The fill is closed even after a failed load, so a test
    // can look at what was taken in before the error.
    bool load(const std::string& archive) {
        store.beginload();
        const bool ok = store.loadarchive(archive, error);
        store.endload();
        return ok;
    }
    std::string names(const std::string& path) {
        tvirtuallisting listing;
        // A missing folder gets a text of its own, so it cannot be mistaken for a folder whose
        // listing is empty.
        if (!store.listfolder(path, listing)) return "<none>";
        std::string out;
        for (const std::string& n : listing.names)
            out += (out.empty() ? "" : ",") + n;
        return out;
    }
};

TEST_F(tvirtualfilestest, ArchivePathsBecomeVirtualFolders) {
    // The last three records are passed over without making the load fail: a name starting with a
    // bar, an empty name and a name that ends in a slash. The last one does not even create its
    // folder, as the count of 3 shows.
    const std::string archive = "KRB!" + record("a\\b\\c.txt", "C!0", "abc") + record("C:\\x.txt", "C!1", packed("xx")) +
                                record("|hidden", "C!0", "h") + record("", "C!0", "e") + record("dir/", "C!0", "d");
    ASSERT_TRUE(load(archive)) << error;
    EXPECT_EQ(store.filecontent("/a/b/c.txt"), "abc");
    EXPECT_EQ(store.filecontent("/x.txt"), "xx");
    EXPECT_EQ(store.filecount, 2);
    EXPECT_EQ(store.foldercount(), 3); // /, /a/, /a/b/
    EXPECT_EQ(store.folder(2)->parentindex, 1);
    EXPECT_EQ(store.folder(1)->name, "a");
    EXPECT_EQ(store.folder(1)->folderattributes, 16);
    // Byte totals count the marker and the data, as the records stored them.
    EXPECT_EQ(store.bytetotal, int64_t(6 + 3 + packed("xx").size()) * 10000);
    EXPECT_FALSE(store.fileexists("/hidden"));
}

TEST_F(tvirtualfilestest, LookupsIgnoreCaseAndFolderPathsNameNoFile) {
    ASSERT_TRUE(load("KRB!" + record("a/index.html", "C!0", "page") + record("a/pic.gif", "C!0", "g") +
                     record("a/b/photo.jpg", "C!0", "j") + record("a/notes.txt", "C!0", "t")));
    EXPECT_EQ(store.filecontent("/A/Index.HTML"), "page");
    EXPECT_FALSE(store.fileexists("/a/"));
    EXPECT_TRUE(store.folderexists("/a/"));
    EXPECT_TRUE(store.folderexists("/A/B/"));
    EXPECT_FALSE(store.folderexists("/c/"));
    // The index starts at 7 so that the check for -1 proves locate wrote it: a path to a folder
    // succeeds but has no file index.
    int folderindex = -1, fileindex = 7;
    EXPECT_TRUE(store.locate("/a/", folderindex, fileindex));
    EXPECT_EQ(fileindex, -1);
    EXPECT_FALSE(store.locate("/a/none.txt", folderindex, fileindex));
    EXPECT_EQ(names("/a/"), "b,index.html,pic.gif,notes.txt");
    // Masks are separated by semicolons and apply to files alone, so the folder b stays in the
    // list. The jpg lies inside b and is not looked for there.
    EXPECT_EQ(names("/a/*.gif;*.JPG"), "b,pic.gif");
    EXPECT_EQ(names("/a/   "), "b,index.html,pic.gif,notes.txt");
    EXPECT_EQ(names("/a/b/*.jpg"), "photo.jpg");
    EXPECT_EQ(names("/nothing/"), "<none>");
    tvirtuallisting listing;
    ASSERT_TRUE(store.listfolder("/a/", listing));
    EXPECT_EQ(listing.paths[0], "/a/b/");
    EXPECT_EQ(listing.paths[1], "/a/index.html");
    EXPECT_EQ(listing.sizes[1], 4);
    EXPECT_EQ(listing.attributes[0], 16);
}

TEST_F(tvirtualfilestest, ASecondRecordOfOneNameReplacesTheFirst) {
    ASSERT_TRUE(load("KRB!" + record("a.txt", "C!0", "one") + record("A.TXT", "C!0", "second")));
    EXPECT_EQ(store.filecount, 1);
    EXPECT_EQ(store.filecontent("/a.txt"), "second");
    // The total counts every record read and not what is kept: 3 + 3 bytes for the first record
    // and 3 + 6 for the one that replaced it, 15 in all.
    EXPECT_EQ(store.bytetotal, int64_t(6 + 9) * 10000);
    store.replacefile("/a.txt", "third!");
    EXPECT_EQ(store.filecontent("/a.txt"), "third!");
    EXPECT_EQ(store.folder(0)->size(0), 6);
    store.replacefile("/missing.txt", "x"); // nothing happens
    EXPECT_FALSE(store.fileexists("/missing.txt"));
}

TEST_F(tvirtualfilestest, RangesFollowTheStoreRules) {
    ASSERT_TRUE(load("KRB!" + record("f.bin", "C!0", "0123456789")));
    // A maximum of -1 reads to the end and 0 reads nothing. A negative position is taken as 0, so
    // 5 bytes from -3 are "01234" and the position ends at 5. Asking for 4 bytes at 8 gives the
    // last two and moves to 10. A position past the end is no error and stays as it was.
    struct row {
        int64_t maximum, position;
        bool ok;
        std::string content;
        int64_t after;
    } rows[] = {
        {4, 0, true, "0123", 4},     {4, 8, true, "89", 10},    {-1, 3, true, "3456789", 10},
        {99, 0, true, "0123456789", 10}, {0, 2, true, "", 2},   {5, 10, true, "", 10},
        {5, -3, true, "01234", 5},   {3, 11, true, "", 11},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.position);
        std::string content;
        double date = 0;
        int64_t position = r.position, size = 0;
        EXPECT_EQ(store.readrange("/f.bin", content, date, r.maximum, position, size, error), r.ok);
        EXPECT_EQ(content, r.content);
        EXPECT_EQ(position, r.after);
        EXPECT_EQ(size, 10);
    }
    std::string content;
    double date = 0;
    int64_t position = 0, size = 0;
    for (const char* path : {"/a/", "/missing.bin", "/"}) {
        EXPECT_FALSE(store.readrange(path, content, date, 5, position, size, error)) << path;
        EXPECT_EQ(error, "File not found");
    }
    EXPECT_TRUE(store.readfile("/F.BIN", content, error));
    EXPECT_EQ(content, "0123456789");
}

TEST_F(tvirtualfilestest, BadArchivesKeepWhatCameBefore) {
    const std::string good = record("ok.txt", "C!0", "fine");
    std::string cut = "KRB!" + good + record("late.txt", "C!0", "tail");
    cut.resize(cut.size() - 2);
    std::string pastend = "KRB!" + good + record("big.txt", "C!0", "x");
    // The signature takes 4 bytes and good takes 19, so this record starts at 23. Offset 2 within
    // it is the lowest byte of its length, which now claims 127 bytes where 4 follow. Offset 5,
    // used below, is the highest byte, and setting its top bit makes the length negative when it
    // is read as a signed number.
    pastend[4 + good.size() + 2] = '\x7F'; // length far past the archive
    std::string wrap = "KRB!" + good + record("neg.txt", "C!0", "x");
    wrap[4 + good.size() + 5] = '\xFF'; // bit 31 set
    std::string deep;
    // The name comes to about 32,000 characters, which still fits the two-byte length, so the
    // depth alone is what gets refused.
    for (int i = 0; i < 16000; ++i)
        deep += "a/";
    struct row {
        const char* name;
        std::string archive, error;
        bool keepsgood;
    } rows[] = {
        {"no signature", "KRX!" + good, "Unknown format", false},
        {"folders nested 16,000 deep", "KRB!" + good + record(deep + "f.txt", "C!0", "x"), "Data corrupt", true},
        {"cut inside a record", cut, "Data corrupt", true},
        {"length past the end", pastend, "Data corrupt", true},
        {"length with bit 31", wrap, "Data corrupt", true},
        {"packed data that does not inflate", "KRB!" + good + record("z.txt", "C!1", "not zlib"), "Data corrupt", true},
        {"header cut", "KRB!" + good + std::string("\x05\x00\x01", 3), "Data corrupt", true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(load(r.archive));
        EXPECT_EQ(error, r.error);
        // Records read before the damage stay in the store. A wrong signature is found before the
        // first record, so that row keeps nothing.
        EXPECT_EQ(store.fileexists("/ok.txt"), r.keepsgood);
    }
    // Another marker is stored with empty content.
    ASSERT_TRUE(load("KRB!" + record("odd.txt", "C!9", "zz")));
    EXPECT_TRUE(store.fileexists("/odd.txt"));
    EXPECT_EQ(store.filecontent("/odd.txt"), "");
}

TEST_F(tvirtualfilestest, DeepAndLongFolderPathsStayApart) {
    std::string atcap, pastcap;
    // Builds a path with exactly as many folders as the store accepts; pastcap has one more.
    for (int i = 0; i < tvirtualfiles::maxdepth; ++i)
        atcap += "d" + std::to_string(i) + "/";
    pastcap = atcap + "one/";
    // Two folders whose paths agree in their first 300 bytes.
    const std::string common(300, 'c');
    // If paths were told apart by a shortened copy or a prefix of fixed length, the x and y
    // folders would become one and their files would overwrite each other.
    ASSERT_TRUE(load("KRB!" + record(atcap + "f.txt", "C!0", "at the cap") + record(common + "/x/f.txt", "C!0", "x") +
                     record(common + "/y/f.txt", "C!0", "y")));
    EXPECT_EQ(store.filecontent("/" + atcap + "f.txt"), "at the cap");
    EXPECT_EQ(store.filecontent("/" + common + "/x/f.txt"), "x");
    EXPECT_EQ(store.filecontent("/" + common + "/y/f.txt"), "y");
    EXPECT_EQ(names("/" + common + "/*"), "x,y");
    // One level more is skipped, and what follows it still loads.
    EXPECT_FALSE(load("KRB!" + record(pastcap + "f.txt", "C!0", "deep") + record("after.txt", "C!0", "after")));
    EXPECT_EQ(error, "Data corrupt");
    EXPECT_FALSE(store.fileexists("/" + pastcap + "f.txt"));
    EXPECT_TRUE(store.fileexists("/after.txt"));
}

TEST_F(tvirtualfilestest, LoadingOutsideAFillAddsNothing) {
    // Without an open fill the archive is turned away, although its contents are valid.
    EXPECT_FALSE(store.loadarchive("KRB!" + record("a.txt", "C!0", "a"), error));
    EXPECT_EQ(error, "Unexpected error");
    EXPECT_FALSE(store.fileexists("/a.txt"));
    store.beginload();
    EXPECT_TRUE(store.loadarchive("KRB!" + record("a.txt", "C!0", "a"), error));
    store.beginload(); // ignored while the fill is open
    EXPECT_TRUE(store.fileexists("/a.txt"));
    store.endload();
    store.beginload(); // a new fill starts empty
    EXPECT_FALSE(store.fileexists("/a.txt"));
}

TEST_F(tvirtualfilestest, NamesThatLeaveTheirFolderAreSkipped) {
    // The literal with \x01 is split in two because a hex escape takes in every hex digit that
    // follows, and b is one. The name with a zero byte is added separately with its length, since
    // a plain C string would end at the zero.
    const char* hostile[] = {"../x", "a/../../x", "a//b", "a/./b", "a:b", "a\x01" "b", "..\\..\\etc\\passwd"};
    std::string archive = "KRB!" + record("good.txt", "C!0", "g");
    for (const char* name : hostile)
        archive += record(name, "C!0", "bad");
    archive += record(std::string("a\0b", 3), "C!0", "bad") + record("last.txt", "C!0", "l");
    EXPECT_FALSE(load(archive));
    EXPECT_EQ(error, "Bad file name");
    EXPECT_EQ(store.filecount, 2); // good.txt and last.txt
    // Only the root is left: a refused name such as a/../../x does not leave its first folder
    // behind.
    EXPECT_EQ(store.foldercount(), 1);
}

TEST_F(tvirtualfilestest, PackingGivesTheGoldenArchiveAndLoadsBack) {
    ASSERT_TRUE(load("KRB!" + record("b\\two.txt", "C!1", packed("22")) + record("one.txt", "C!0", "1")));
    std::string archive;
    ASSERT_TRUE(store.packall(archive, error));
    // Folders in list order (/ first), entries in entry order, every file stored.
    EXPECT_EQ(archive, "KRB!" + record("/one.txt", "C!0", "1") + record("/b/two.txt", "C!0", "22"));
    tvirtualfiles again;
    again.beginload();
    ASSERT_TRUE(again.loadarchive(archive, error));
    again.endload();
    std::string repacked;
    ASSERT_TRUE(again.packall(repacked, error));
    EXPECT_EQ(repacked, archive);
    EXPECT_EQ(again.filecontent("/b/two.txt"), "22");
    tvirtualfiles empty;
    ASSERT_TRUE(empty.packall(archive, error));
    EXPECT_EQ(archive, "KRB!");
}

class tvirtualfilesdisk : public frameworkroottest {};

TEST_F(tvirtualfilesdisk, SavesBelowTheFolderAndReadsArchivesFromDisk) {
    tvirtualfiles store;
    std::string error;
    store.beginload();
    ASSERT_TRUE(store.loadarchive("KRB!" + record("a\\b\\c.txt", "C!0", "abc") + record("top.txt", "C!0", "t"),
                                  error));
    store.endload();
    ASSERT_TRUE(store.savetofolder("C:\\out", error)) << error;
    EXPECT_EQ(get("out/a/b/c.txt"), "abc");
    EXPECT_EQ(get("out/top.txt"), "t");

    put("site.krb", "KRB!" + record("disk.txt", "C!0", "from disk"));
    store.beginload();
    // The same argument takes the path of an archive on disk as well as the archive's own bytes.
    ASSERT_TRUE(store.loadarchive("C:\\site.krb", error)) << error;
    store.endload();
    EXPECT_EQ(store.filecontent("/disk.txt"), "from disk");
    store.beginload();
    EXPECT_FALSE(store.loadarchive("C:\\missing.krb", error));
    EXPECT_EQ(error, "File not found");
    store.endload();
}

TEST_F(tvirtualfilesdisk, HostileArchivesWriteNothingOutsideTheFolder) {
    namespace fs = std::filesystem;
    tvirtualfiles store;
    std::string error;
    std::string archive = "KRB!" + record("fine.txt", "C!0", "f");
    for (const char* name : {"../escape.txt", "a/../../escape2.txt", "..\\escape3.txt", "C:\\..\\escape4.txt"})
        archive += record(name, "C!0", "bad");
    store.beginload();
    EXPECT_FALSE(store.loadarchive(archive, error));
    store.endload();
    // The target lies two levels below the root, so a file that climbed one folder out of it would
    // land in inside, where the listing still sees it. The listing covers the whole root and is
    // compared in full, so one stray file or folder fails the test.
    fs::create_directories(n("inside"));
    auto listing = [&] {
        std::string out;
        for (auto& e : fs::recursive_directory_iterator(root))
            out += e.path().string() + "\n";
        return out;
    };
    ASSERT_TRUE(store.savetofolder("C:\\inside\\target", error)) << error;
    EXPECT_EQ(listing(), root + "/inside\n" + root + "/inside/target\n" + root + "/inside/target/fine.txt\n");
}

TEST_F(tvirtualfilesdisk, FailedWritesAreCountedInTheError) {
    tvirtualfiles store;
    std::string error;
    store.beginload();
    ASSERT_TRUE(store.loadarchive("KRB!" + record("a.txt", "C!0", "a") + record("d/b.txt", "C!0", "b") +
                                      record("c.txt", "C!0", "c"),
                                  error));
    store.endload();
    // A file named d makes it impossible to create the folder d, so b.txt fails while the other
    // two are still written. In the second case the target folder itself cannot be created, which
    // gives an error without a count.
    put("out/d", "a file where the folder should be");
    EXPECT_FALSE(store.savetofolder("C:\\out", error));
    EXPECT_EQ(error, "1 out of 3 files could not be written to disk");
    EXPECT_EQ(get("out/a.txt"), "a");
    put("blocker", "x");
    EXPECT_FALSE(store.savetofolder("C:\\blocker\\sub", error));
    EXPECT_EQ(error, "Path not found");
}

TEST(tmisc, WalksRecordArchives) {
    std::string archive;
    int used = 0;
    std::string error;
    // The name is one character longer than two length bytes can express and is cut to 65,535,
    // seen below as FF FF. The length after it is 3, because even a record without data has its
    // marker.
    ASSERT_TRUE(tmisc::archivestore(used, archive, std::string(65536, 'n'), "", error));
    const std::string text(2000, 'a');
    ASSERT_TRUE(tmisc::archiveadd(used, archive, "packed", text, error, true));
    ASSERT_TRUE(tmisc::archiveadd(used, archive, "tiny", "z", error, true)); // deflating cannot shrink it
    ASSERT_TRUE(tmisc::archivestore(used, archive, "", "", error));
    EXPECT_EQ(archive.substr(4, 6), std::string("\xFF\xFF\x03\x00\x00\x00", 6));

    archive.replace(0, 4, "krb!"); // the magic is read in any case
    int position = 0, total = 0;
    std::string name, data;
    ASSERT_TRUE(tmisc::archivenext(position, total, archive, name, data, error));
    EXPECT_EQ(name.size(), 65535u);
    EXPECT_EQ(data, "");
    ASSERT_TRUE(tmisc::archivenext(position, total, archive, name, data, error));
    EXPECT_EQ(name, "packed");
    EXPECT_EQ(data, text);
    std::string tag;
    int dataposition = 0, datalength = 0;
    ASSERT_TRUE(tmisc::archivenextraw(position, total, archive, name, tag, dataposition, datalength, error));
    EXPECT_EQ(tag, "C!0");
    // The length covers the marker and the data, 3 + 1 bytes, and archivedata expects position and
    // length in just this form.
    EXPECT_EQ(datalength, 4);
    ASSERT_TRUE(tmisc::archivedata(archive, dataposition, datalength, data, error));
    EXPECT_EQ(data, "z");
    // The walk ends here without an error, although a record with an empty name and no data was
    // stored last. An empty error text is how a caller tells the end from damage.
    EXPECT_FALSE(tmisc::archivenextraw(position, total, archive, name, tag, dataposition, datalength, error));
    EXPECT_EQ(error, "");

    // Both values have to go back to 0 before another archive is walked, since they carry the
    // state from call to call.
    position = total = 0;
    EXPECT_FALSE(tmisc::archivenext(position, total, "KRB!", name, data, error));
    EXPECT_EQ(error, "");
    position = total = 0;
    EXPECT_FALSE(tmisc::archivenext(position, total, "KRX!" + record("a", "C!0", "a"), name, data, error));
    EXPECT_EQ(error, "Unknown format");
    position = total = 0;
    ASSERT_TRUE(tmisc::archivenext(position, total, "KRB!" + record("odd", "C!7", "zz"), name, data, error));
    EXPECT_EQ(name, "odd");
    EXPECT_EQ(data, "");
    // The archive is 4 + 6 + 3 + 3 + 2 = 18 bytes long, and 5 bytes from position 14 would reach
    // 19, one past its end.
    EXPECT_FALSE(tmisc::archivedata("KRB!" + record("odd", "C!7", "zz"), 14, 5, data, error));
    EXPECT_EQ(error, "Data corrupt");
}

TEST(tmisc, SplitsVirtualPaths) {
    struct row {
        // The folder part starts and ends with a slash in each row, even for an empty path, so it
        // can be used as a lookup path directly. A drive is dropped whether or not a slash follows
        // it: d:rel/f gives /rel/ and f.
        std::string path, name, folder;
    } rows[] = {
        {"a\\b\\c.txt", "c.txt", "/a/b/"}, {"C:\\x.txt", "x.txt", "/"}, {"/x/y/", "", "/x/y/"},
        {"plain", "plain", "/"},           {"", "", "/"},                {"d:rel/f", "f", "/rel/"},
    };
    for (const row& r : rows) {
        std::string name, folder;
        tmisc::splitvirtualpath(r.path, name, folder);
        EXPECT_EQ(name, r.name) << r.path;
        EXPECT_EQ(folder, r.folder) << r.path;
        EXPECT_EQ(tmisc::isfolderpath(folder), true);
    }
    EXPECT_FALSE(tmisc::isfolderpath("/a"));
    std::string name;
    EXPECT_TRUE(tmisc::virtualfilename("/a\\b.txt", name));
    EXPECT_EQ(name, "b.txt");
    EXPECT_FALSE(tmisc::virtualfilename("/a/", name));
}

} // namespace
} // namespace tolvex
