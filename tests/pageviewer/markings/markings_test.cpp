// Editing markings: the ".mark" file's bytes, loading on every rebuild, the stale notice, the
// clipboard form both ways, the file names and hostile files.
#include "tests/pageviewer/viewerfixture.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogfixture.h"

#include "core/diag/messages.h"

#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "platform/sys/files.h"
#include "platform/win/win.h"
#include "toolkit/look/appearance.h"
#include "toolkit/text/virtualdroplist.h"

#include <gtest/gtest.h>

namespace tolvex::testing {
namespace {

// Low byte first whatever the machine: 0x80000000 becomes 00 00 00 80. Negative values are passed
// as their unsigned form, so -5 becomes FB FF FF FF.
std::string int32le(uint32_t v) {
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// The note's length stands after the note, which lets a reader start at the end of the file and
// step backwards. A record without a note takes 9 bytes; "see p. 3" adds 8 and makes it 17.
std::string record(uint32_t item, uint8_t marks, const std::string& note) {
    return int32le(item) + std::string(1, static_cast<char>(marks)) + note + int32le(uint32_t(note.size()));
}

// Gives each test a temporary document of five words, with the marker setting on and no mark file
// yet. Tests name words by their position, 0 to 4, and the helpers turn that into item indexes.
class Markings : public viewertest {
protected:
    testsupport::temporaryroot temp;
    // Read when the fixture is constructed, before SetUp switches the setting on, so TearDown can
    // put back the value found.
    const bool wasshown = editingmarkers;
    const std::string page = "<html><body>one two three four five";
    std::string markfile;

    void SetUp() override {
        viewertest::SetUp();
        editingmarkers = true;
        temp.put("doc/page.html", page);
        markfile = temp.n("doc/page.html.mark");
        open();
    }
    void TearDown() override {
        editingmarkers = wasshown;
        viewertest::TearDown();
    }
    // Repeats what a rebuild does: parse, then load the markings onto the new items, which have to
    // exist first. Status 200 is set because a failed page has no mark file. Another text stands
    // for a changed document; the file on disk is left as it is.
    void open(const std::string& text = "") {
        viewer->currentaddressvalue = "c/doc/page.html";
        viewer->statuscode = 200;
        parse(text.empty() ? page : text);
        viewer->loadmarkings();
    }
    // The indexes of the word items.
    std::vector<int> words() const {
        // Spaces between words are word items too and are left out here, so neighbouring words do
        // not have neighbouring item indexes.
        std::vector<int> out;
        for (size_t i = 0; i < viewer->items.count(); ++i)
            if (viewer->items.itemkind[i] == itemword && viewer->items.itemtext.at(i) != " ") out.push_back(int(i));
        return out;
    }
    // The numbers are positions in words(), not item indexes. The old selection is cleared first,
    // so only the listed words end up selected.
    void select(std::initializer_list<int> which) {
        for (size_t i = 0; i < viewer->items.count(); ++i)
            viewer->items.itemselected[i] = 0;
        for (int w : which)
            viewer->items.itemselected[size_t(words()[size_t(w)])] = 1;
    }
    // One decimal number for each word with a space after it, so the expected texts end in a
    // space: "4 0 160 0 1 ".
    std::string marks() const {
        std::string out;
        for (int w : words())
            out += std::to_string(viewer->items.itemmarks[size_t(w)]) + " ";
        return out;
    }
};

TEST_F(Markings, GoldenFileRoundTripStaleNoticeAndDeletion) {
    const std::vector<int> w = words();
    ASSERT_GE(w.size(), 5u);
    // Marker n is bit n of the byte: marker 2 gives 4, and markers 5 and 7 together give 32 + 128
    // = 160, the 0xA0 of the expected file.
    viewer->items.itemmarks[size_t(w[0])] = 1 << 2;
    viewer->items.itemmarks[size_t(w[2])] = (1 << 5) | (1 << 7);
    viewer->items.itemnote.set(size_t(w[2]), "see p. 3");
    viewer->items.itemmarks[size_t(w[4])] = 1;
    ASSERT_TRUE(viewer->savemarkings());
    // Only marked words get a record, in item order. The checksum of the parsed source closes the
    // file and is what later tells whether the document has changed.
    const std::string golden = record(uint32_t(w[0]), 4, "") + record(uint32_t(w[2]), 0xA0, "see p. 3") +
                               record(uint32_t(w[4]), 1, "") + int32le(tmisc::crc32(viewer->parsedsource));
    EXPECT_EQ(temp.get("doc/page.html.mark"), golden);
    // Every rebuild reads them again.
    open();
    EXPECT_EQ(marks(), "4 0 160 0 1 ");
    EXPECT_EQ(viewer->items.itemnote.at(size_t(w[2])), "see p. 3");
    EXPECT_FALSE(viewer->markingsstale);
    // The document changed: still applied, but stale until saved again.
    open("<html><body>one two three four five six");
    EXPECT_EQ(marks(), "4 0 160 0 1 0 ");
    EXPECT_TRUE(viewer->markingsstale);
    // Saving writes the checksum of the changed text, so the markings count as current again.
    viewer->savemarkings();
    EXPECT_FALSE(viewer->markingsstale);
    // Removing the last marking deletes the file.
    EXPECT_TRUE(viewer->clearmarkings(true));
    EXPECT_FALSE(plat::sys::fileexists(markfile));
    // Markers off: nothing is loaded or saved.
    temp.put("doc/page.html.mark", golden);
    editingmarkers = false;
    open();
    EXPECT_EQ(marks(), "0 0 0 0 0 ");
    // The golden file is on disk at this point, so the zeros above show that it was ignored, not
    // that it was missing.
    EXPECT_FALSE(viewer->savemarkings());
}

TEST_F(Markings, HostileFilesEndTheReadingAndKeepEarlierRecords) {
    const std::vector<int> w = words();
    const std::string crc = int32le(tmisc::crc32(viewer->parsedsource));
    const std::string good = record(uint32_t(w[1]), 2, "ok");
    struct row {
        const char* what;
        std::string data;
        const char* marks;
    };
    // Reading runs from the checksum at the end towards the front. A record with an index out of
    // range leaves the good one before it readable, but a bad length gives no way to find where
    // the earlier record ends. Two stray bytes at the front are too few for a record and do no
    // harm.
    const row rows[] = {
        {"good", good + crc, "0 2 0 0 0 "},
        // Read backwards: the bad record is met first, so nothing before it is read.
        {"length -5", good + int32le(uint32_t(w[3])) + "\x08" + int32le(uint32_t(-5)) + crc, "0 0 0 0 0 "},
        {"length 2^31", good + int32le(uint32_t(w[3])) + "\x08" + int32le(0x80000000u) + crc, "0 0 0 0 0 "},
        {"three bytes", "abc", "0 0 0 0 0 "},
        {"index beyond the items", good + record(100000, 8, "") + crc, "0 2 0 0 0 "},
        {"negative index", record(uint32_t(-1), 8, "") + good + crc, "0 2 0 0 0 "},
        {"truncated front", std::string("\x01\x02", 2) + good + crc, "0 2 0 0 0 "},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        temp.put("doc/page.html.mark", r.data);
        open();
        EXPECT_EQ(marks(), r.marks);
    }
    // Over 16 MiB the file is not read at all.
    temp.put("doc/page.html.mark", std::string(20 << 20, '\0') + good + crc);
    open();
    // The good record stands at the very end, where reading would begin, so a mark of 2 would show
    // if the file had been read at all.
    EXPECT_EQ(marks(), "0 0 0 0 0 ");
}

TEST_F(Markings, TogglingAddsToAllThenRemovesFromAllAndProposesTheFirstNote) {
    // One of the three selected words already has the marker. The first toggle therefore completes
    // the set, and only the second, with all three marked, removes it.
    viewer->items.itemmarks[size_t(words()[1])] = 1 << 2;
    select({0, 1, 2});
    EXPECT_TRUE(viewer->togglemarker(2));
    EXPECT_EQ(marks(), "4 4 4 0 0 ");
    EXPECT_TRUE(viewer->togglemarker(2));
    EXPECT_EQ(marks(), "0 0 0 0 0 ");
    // The last marking is gone, so the toggle has deleted the file too.
    EXPECT_FALSE(plat::sys::fileexists(markfile));
    viewer->items.itemnote.set(size_t(words()[1]), "first");
    std::string proposed, choices;
    // The mixed line ends are deliberate: the list must offer both notes with CR LF after each.
    temp.put("doc/markings--common-notes.txt", "alpha\r\nbeta\n");
    // The steps answer the dialog while togglemarker is waiting in it. The first reads what is
    // proposed and types another note, the second accepts. Word 0 has no note, so the one of word
    // 1 is proposed.
    EXPECT_TRUE(answering({look([&](tvirtualdlg& d) {
                               auto* drop = dynamic_cast<tvirtualdroplist*>(d.focused);
                               ASSERT_NE(drop, nullptr);
                               proposed = drop->gettext();
                               choices = drop->getitems();
                               drop->settext("typed");
                           }),
                           press(1)},
                          [&] { return viewer->togglemarker(viewer->notemarker); }));
    EXPECT_EQ(proposed, "first");
    EXPECT_EQ(choices, "alpha\r\nbeta\r\n");
    // The note marker is bit 7, so each selected word shows 128, and the typed note replaces the
    // earlier one.
    EXPECT_EQ(marks(), "128 128 128 0 0 ");
    EXPECT_EQ(viewer->items.itemnote.at(size_t(words()[2])), "typed");
    // Cancel changes nothing.
    select({3});
    EXPECT_FALSE(answering({press(2)}, [&] { return viewer->togglemarker(viewer->notemarker); }));
    EXPECT_EQ(marks(), "128 128 128 0 0 ");
}

TEST_F(Markings, ClipboardFormBothWays) {
    // 100 bytes are 33 groups of three and one byte over, so the Base64 text has 136 characters,
    // ends in "==" and is broken over two lines.
    const std::string data(100, 'x');
    const std::string text = viewer->markingsclipboard(data);
    EXPECT_EQ(text, "--Markings--\r\n"
                    "eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eH\r\n"
                    "h4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eA==\r\n"
                    "--end--\r\n");
    struct row {
        const char* what;
        std::string text;
        bool known;
        std::string data;
    };
    // The marker lines match in any case, and text around them or foreign characters between them
    // are skipped: "eHh4" and "eA==" give "xxx" and "x". Without both markers the text is refused
    // and the output left empty.
    const row rows[] = {
        {"own form", text, true, data},
        {"other case, junk", "junk\n--markings--\neHh4*!\neA==\n--END--\ntail", true, "xxxx"},
        {"no end line", "--Markings--\neHh4\n", false, ""},
        {"no markers", "eHh4", false, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::string out;
        EXPECT_EQ(viewer->markingsfromclipboard(r.text, out), r.known);
        EXPECT_EQ(out, r.data);
    }
    // Copy puts the file on the clipboard; paste asks, then replaces the file and loads it.
    std::string error;
    // There is no mark file yet, so there is nothing to copy.
    EXPECT_FALSE(viewer->copymarkings(error));
    EXPECT_EQ(error, "Task failed");
    const std::string file = record(uint32_t(words()[3]), 16, "") + int32le(tmisc::crc32(viewer->parsedsource));
    temp.put("doc/page.html.mark", file);
    ASSERT_TRUE(viewer->copymarkings(error));
    std::string clip;
    ASSERT_TRUE(plat::win::getclipboardtext(clip));
    EXPECT_EQ(clip, viewer->markingsclipboard(file));
    temp.put("doc/page.html.mark", "");
    // Cancelling also returns true, so the result alone does not say that the file was replaced;
    // the file's content shows it.
    EXPECT_TRUE(answering({press(answercancel)}, [&] { return viewer->pastemarkings(error); }));
    EXPECT_EQ(temp.get("doc/page.html.mark"), "");
    EXPECT_TRUE(answering({press(answeryes)}, [&] { return viewer->pastemarkings(error); }));
    EXPECT_EQ(temp.get("doc/page.html.mark"), file);
    // The pasted markings reach the items at once, without another rebuild.
    EXPECT_EQ(marks(), "0 0 0 16 0 ");
    plat::win::setclipboardtext("nothing of ours");
    EXPECT_FALSE(viewer->pastemarkings(error));
    EXPECT_EQ(error, "Unknown format");
}

TEST_F(Markings, FileNamesBesideTheDocumentOrInTheMarkingsFolder) {
    std::string path;
    ASSERT_TRUE(viewer->markingspath(path));
    EXPECT_EQ(path, "c:\\doc\\page.html.mark");
    // A document that is itself a mark file gets none of its own, whatever the case of its ending.
    // A page with status 404 gets none either.
    viewer->currentaddressvalue = "c/doc/page.html.MARK";
    EXPECT_FALSE(viewer->markingspath(path));
    viewer->statuscode = 404;
    viewer->currentaddressvalue = "c/doc/page.html";
    EXPECT_FALSE(viewer->markingspath(path));
    viewer->statuscode = 200;
    // These are program-wide values, so they are kept here and put back at the end for the tests
    // that follow.
    const std::string oldexe = exename;
    const bool oldwritable = datawritable;
    exename = "C:\\bin\\tolvex";
    datawritable = true;
    viewer->currentaddressvalue = "host/a?b=c";
    ASSERT_TRUE(viewer->markingspath(path));
    EXPECT_NE(path.find("\\Files\\Markings\\tolvex-http---host-a-b=c.mark"), std::string::npos) << path;
    // A long address keeps the name within 200 bytes and tells addresses apart by their CRC.
    viewer->currentaddressvalue = "host/" + std::string(5000, 'a');
    ASSERT_TRUE(viewer->markingspath(path));
    const std::string name = path.substr(path.rfind('\\') + 1);
    // 191 bytes of the name, a separator and 8 hex digits make the 200, and ".mark" adds 5. The
    // digits start at position 192.
    EXPECT_EQ(name.size(), 191u + 1 + 8 + 5);
    EXPECT_EQ(name.substr(0, 20), "tolvex-http---host-a");
    EXPECT_EQ(name.substr(192, 8).find_first_not_of("0123456789abcdef"), std::string::npos);
    // With the data folder not writable a path is still found, under a different name.
    datawritable = false;
    viewer->currentaddressvalue = "host/x";
    ASSERT_TRUE(viewer->markingspath(path));
    EXPECT_NE(path.find("be.tolvex-http---host-x.mark"), std::string::npos) << path;
    exename = oldexe;
    datawritable = oldwritable;
}

} // namespace
} // namespace tolvex::testing
