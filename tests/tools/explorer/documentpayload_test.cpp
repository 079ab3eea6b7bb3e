// The standalone document payload: the marker, the layout the writer gives and the reader
// takes, and the checks that keep a hostile payload from opening.
#include "tools/explorer/documentpayload.h"

#include "core/services/shellservices.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace tolvex {
namespace {

// Builds payloads in memory, takes them apart again and checks them, without a page or a folder of
// documents. The path runs from archiveof through buildpayloadfile to splitpayload, which gives
// back the start name and the archive, and then to checkpayload, which accepts or refuses the
// pair. readownpayload does the same split but leaves its result in three process-wide variables,
// so the fixture clears them after each test; a payload left there would be seen by the next one.
class DocumentPayload : public ::testing::Test {
protected:
    void TearDown() override {
        payloadstartname.clear();
        payloadcontent.clear();
        payloadlookedfor = false;
    }
};

std::string archiveof(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string buffer, error;
    int used = 0;
    for (const auto& [name, data] : entries)
        EXPECT_TRUE(tmisc::archivestore(used, buffer, name, data, error)) << error;
    // The entries share one buffer and one used count, so the order of the list is the order in
    // the archive. A last call with an empty name and no data follows them, and the buffer is
    // returned only after it.
    tmisc::archivestore(used, buffer, "", "", error);
    return buffer;
}

TEST_F(DocumentPayload, TheMarkerIsPrintableAndNeverStandsInTheProgram) {
    const std::string marker = buildpayloadmarker();
    ASSERT_EQ(marker.size(), 35u);
    // Read as unsigned, a byte above 127 fails on the upper bound and is reported as 128 to 255,
    // not as a negative number.
    for (unsigned char c : marker)
        EXPECT_TRUE(c >= 32 && c < 127) << int(c);
    std::ifstream in(std::string(TOLVEX_BUILD_DIR) + "/tolvex", std::ios::binary | std::ios::ate);
    ASSERT_TRUE(in.good());
    std::string program(size_t(in.tellg()), '\0');
    // The file was opened at its end so that tellg gives its size; without going back to 0 the
    // read would get nothing.
    in.seekg(0);
    in.read(program.data(), std::streamsize(program.size()));
    // The split opens at the first marker, so a copy inside the program itself would be taken for
    // the start of the payload.
    EXPECT_EQ(program.find(marker), std::string::npos);
}

TEST_F(DocumentPayload, TheFirstMarkerOpensThePayload) {
    const std::string m = buildpayloadmarker();
    // Built by count, because a "\0" literal turned into a string would be empty.
    const std::string nul(1, '\0');
    const struct {
        std::string what, data, start, content;
        bool found;
    } rows[] = {
        {"one payload", "PROGRAM" + m + "a.txt" + nul + "KRB!data", "a.txt", "KRB!data", true},
        {"two payloads: the first wins", "P" + m + "first" + nul + "one" + m + "second" + nul + "two", "first",
         "one" + m + "second" + nul + "two", true},
        {"no NUL: empty start name", "P" + m + "all of it", "", "all of it", true},
        {"folders: the NUL follows the marker", "P" + m + nul + "KRB!", "", "KRB!", true},
        {"no marker", "PROGRAM", "", "", false},
        {"a cut marker", "P" + m.substr(0, 34), "", "", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        std::string start, content;
        EXPECT_EQ(splitpayload(r.data, start, content), r.found);
        EXPECT_EQ(start, r.start);
        EXPECT_EQ(content, r.content);
        // The variables are not reset between rows, so the rows without a marker also show that an
        // earlier row's content is replaced by empty text.
        readownpayload(r.data);
        EXPECT_TRUE(payloadlookedfor);
        EXPECT_EQ(payloadstartname, r.start);
        EXPECT_EQ(payloadcontent, r.content);
    }
}

TEST_F(DocumentPayload, TheWriterGivesTheLayoutTheReaderTakes) {
    const std::string archive = archiveof({{"a.txt", "alpha"}});
    const std::string file = buildpayloadfile("PROGRAM", "a.txt", archive);
    EXPECT_EQ(file, "PROGRAM" + buildpayloadmarker() + "a.txt" + std::string(1, '\0') + archive);
    std::string start, content;
    ASSERT_TRUE(splitpayload(file, start, content));
    EXPECT_EQ(start, "a.txt");
    EXPECT_EQ(content, archive);
}

TEST_F(DocumentPayload, AHostilePayloadIsRefused) {
    const std::string good = archiveof({{"a.txt", "alpha"}, {"sub\\b.txt", "beta"}});
    // The error column also gives the expected result: empty means accepted. A bad start name is
    // refused even with a sound archive.
    const struct {
        std::string what, start, content, error;
    } rows[] = {
        {"a sound payload", "a.txt", good, ""},
        {"folders: no start name", "", good, ""},
        {"a cut archive", "a.txt", good.substr(0, good.size() - 2), "Data corrupt"},
        {"no archive at all", "", "C:\\etc\\passwd", "Data corrupt"},
        {"an entry above the folder", "", archiveof({{"..\\x", "x"}}), "Invalid file name"},
        {"a drive entry", "", archiveof({{"C:\\x", "x"}}), "Invalid file name"},
        {"an absolute entry", "", archiveof({{"\\x", "x"}}), "Invalid file name"},
        {"a start above the folder", "..\\x", good, "Invalid file name"},
        {"a start that is a command", "../uc.run?x", good, "Invalid file name"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        std::string error;
        EXPECT_EQ(checkpayload(r.start, r.content, error), r.error.empty());
        EXPECT_EQ(error, r.error);
    }
}

} // namespace
} // namespace tolvex
