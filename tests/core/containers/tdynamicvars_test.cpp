/*
 * Tests a store of name and value texts that looks names up without regard to letter case, and the
 * formats it reads and writes. An entry keeps its index for life; clearing one leaves a free place
 * that the next new name takes. The line syntax, packed data, query texts and multipart bodies all
 * end up in the same entries, so most tests compare the whole list in index order. They differ in
 * whether earlier entries survive a load, which several tests probe by setting an entry first.
 */
#include "core/containers/tdynamicvars.h"

#include <gtest/gtest.h>

#include "core/containers/tdynamictext.h"
#include "platform/win/headless.h"

namespace tolvex {
namespace {

using pairs = std::vector<std::pair<std::string, std::string>>;

// Walks by index, so a comparison checks the place of each entry as well as its text.
pairs contents(tdynamicvars& v) {
    pairs all;
    for (int i = 0; i < v.count(); ++i)
        all.emplace_back(v.nameat(i), v.valueat(i));
    return all;
}

TEST(tdynamictext, ReadsTheLineSyntax) {
    // A pair needs a colon followed by a blank, and the first such spot splits the line. "m:" and
    // "c:3" have none and ": v" has no name, so those lines are dropped. Only the final CR LF is
    // taken off a line, which is why "v\r\r\n" keeps one CR.
    struct {
        std::string name, text;
        pairs want;
    } cases[] = {
        {"later duplicate replaces in place", "a: 1\r\nB: two words\nc:3\r\na: 9", {{"a", "9"}, {"B", "two words"}}},
        {"nothing is trimmed", " x : y ", {{" x ", "y "}}},
        {"first colon-blank splits", "k: v: w\r\n", {{"k", "v: w"}}},
        {"empty value kept", "k: \r\nm:\r\n: v\r\n", {{"k", ""}}},
        {"later letter case wins", "Title: a\r\nTITLE: b", {{"TITLE", "b"}}},
        {"lone CR stays in the value", "k: v\r\r\n", {{"k", "v\r"}}},
        {"blank lines and comments", "\r\n# comment\r\n\r\nz: 1", {{"z", "1"}}},
    };
    for (const auto& c : cases) {
        tdynamictext t;
        t.settext(c.text);
        EXPECT_EQ(contents(t.vars()), c.want) << c.name;
    }
}

TEST(tdynamictext, WritesFirstLinesOnlyAndSkipsFreeEntries) {
    tdynamictext t;
    EXPECT_EQ(t.gettext(), "");
    t.set("k", "first\r\nsecond");
    t.set("gone", "x");
    t.set("e", "");
    t.vars().clearat(1);
    // The value is cut at its line feed, so the CR before it stays and the normal line end
    // follows. The freed entry "gone" writes nothing.
    EXPECT_EQ(t.gettext(), "k: first\r\r\ne: \r\n");
    // With false the new text is added to the entries already there, so "k" keeps both of its
    // lines.
    t.readtext("n: 1", false);
    EXPECT_EQ(t.get("k"), "first\r\nsecond");
    EXPECT_EQ(t.get("n"), "1");
    const std::string text = t.gettext();
    tdynamictext back;
    back.settext(text);
    // Text that was written once survives a further round: "first" with its CR is read back as the
    // value and written the same way again.
    EXPECT_EQ(back.gettext(), text);
}

TEST(tdynamicvars, EntriesKeepTheirPlaceAndFreeOnesAreReused) {
    tdynamicvars v;
    v.set("x", "1");
    v.set("y", "2");
    v.set("z", "3"); // one-character names all hash to 0
    EXPECT_EQ(v.count(), 3);
    // With equal hashes only the comparison of the names can tell the three entries apart.
    EXPECT_EQ(v.get("Y"), "2");
    // The entry becomes free but still counts, so "new" takes place 0 and the count stays at 3.
    v.clearat(0);
    v.set("new", "n");
    EXPECT_EQ(v.indexof("new"), 0);
    EXPECT_EQ(v.count(), 3);
    v.set("", "ignored");
    EXPECT_EQ(v.count(), 3);
    v.set("pos.x", "1");
    // Same name in another case: the entry is reused and takes over the later spelling.
    v.set("Pos.X", "2");
    EXPECT_EQ(v.nameat(3), "Pos.X");
    EXPECT_EQ(v.count(), 4);
    EXPECT_EQ(v.nameat(9), "");
    // The pointer leads to the stored text itself, so a write through it shows in later reads. An
    // index outside the list gives null.
    EXPECT_EQ(v.valueref(9), nullptr);
    *v.valueref(3) = "3";
    EXPECT_EQ(v.getint("pos.x"), 3);
    int index = -1;
    EXPECT_FALSE(v.findex("none", index));
    EXPECT_EQ(index, -1);
    v.clear();
    EXPECT_EQ(v.count(), 0);
}

TEST(tdynamicvars, TypedValues) {
    tdynamicvars v;
    // Currency is a whole number with four implied decimals: 12345 is 1.2345. Trailing zeros are
    // not written, so 15000 becomes 1.5.
    v.setcurrency("c", 12345);
    EXPECT_EQ(v.get("c"), "1.2345");
    v.setcurrency("c", 15000);
    EXPECT_EQ(v.get("c"), "1.5");
    v.setint("i", -20);
    EXPECT_EQ(v.get("i"), "-20");
    v.setbool("b", true);
    EXPECT_EQ(v.get("b"), "1");
    EXPECT_TRUE(v.getbool("b"));
    v.setpoint("p", {10, -5});
    EXPECT_EQ(v.get("p"), "10|-5");
    // Half of the last decimal rounds away from zero: 0.00005 gives 1 and -0.00005 gives -1. A
    // text that is no number gives 0, so "10|-5" is no currency. As a point, a value without a bar
    // sets only x, and "2.5" is cut to 2.
    struct {
        std::string value;
        int64_t currency;
        tpoint point;
    } cases[] = {{"0.00005", 1, {0, 0}}, {"-0.00005", -1, {0, 0}}, {"abc", 0, {0, 0}}, {"10|-5", 0, {10, -5}},
                 {"7", 70000, {7, 0}},   {"2.5", 25000, {2, 0}},   {"", 0, {0, 0}}};
    for (const auto& c : cases) {
        v.set("t", c.value);
        EXPECT_EQ(v.getcurrency("t"), c.currency) << c.value;
        EXPECT_EQ(v.getpoint("t"), c.point) << c.value;
    }
    EXPECT_EQ(v.getpoint("absent"), (tpoint{0, 0}));
    EXPECT_EQ(v.getint("absent"), 0);
}

TEST(tdynamicvars, MissesAreReportedWhenAsked) {
    // The recorded message boxes are shared by the process, so leftovers from other tests have to
    // go first.
    plat::win::headless::clearmessageboxes();
    tdynamicvars v;
    v.get("quiet");
    EXPECT_TRUE(plat::win::headless::messageboxes().empty());
    v.reportmisses = true;
    v.title = "tclockpage";
    // The miss still returns an empty text; the message is extra. It shows the title and then the
    // name with ": " after it.
    EXPECT_EQ(v.get("Colour"), "");
    ASSERT_EQ(plat::win::headless::messageboxes().size(), 1u);
    EXPECT_EQ(plat::win::headless::messageboxes()[0].text, "tclockpage - Not Found \"Colour: \"");
}

TEST(tdynamicvars, MergeAndPack) {
    tdynamicvars a, b;
    a.set("a", "1");
    a.set("bb", "");
    std::string packed;
    ASSERT_TRUE(a.pack("core", packed));
    // After the 4-byte signature each record has a 2-byte name length, a 4-byte value length, the
    // name and the value, lowest byte first. That makes 4 + 8 + 8 = 20 bytes.
    EXPECT_EQ(packed, std::string("core\x01\x00\x01\x00\x00\x00"
                                  "a1\x02\x00\x00\x00\x00\x00"
                                  "bb",
                                  20));
    b.set("keep", "k");
    b.set("a", "old");
    std::string error;
    // The final true keeps what is there: "keep" stays, "a" is overwritten in its place and "bb"
    // is appended.
    ASSERT_TRUE(b.unpackex("core", packed, error, true));
    EXPECT_EQ(contents(b), (pairs{{"keep", "k"}, {"a", "1"}, {"bb", ""}}));
    // The signature is compared with case and before anything is cleared, so a wrong one leaves
    // all three entries in place even with false.
    EXPECT_FALSE(b.unpackex("CORE", packed, error, false));
    EXPECT_EQ(error, "Unknown format");
    EXPECT_EQ(b.count(), 3);
    // One byte short, the second record is refused. The old entries are already gone by then and
    // the first record has been stored, so only "a" remains.
    EXPECT_FALSE(b.unpackex("core", packed.substr(0, 19), error, false));
    EXPECT_EQ(error, "Data corrupt");
    EXPECT_EQ(contents(b), (pairs{{"a", "1"}}));

    tdynamicvars c;
    c.set("z", "26");
    c.set("a", "x");
    c.clearat(0);
    // The free first entry of c is skipped, and "a" is overwritten without losing its place.
    a.merge(c);
    EXPECT_EQ(contents(a), (pairs{{"a", "x"}, {"bb", ""}}));
}

// A name runs up to the next "=", so "a&b=2" gives the name "a&b", and a tail without "=" is
// dropped. Pairs with an empty name or an empty value are not stored. The "stale" entry shows that
// parsing clears the list first.
TEST(tdynamicvars, ParsesQueryTexts) {
    struct {
        std::string text;
        pairs want;
    } cases[] = {
        {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        {"a=x=y", {{"a", "x=y"}}},
        {"a&b=2", {{"a&b", "2"}}},
        {"a=1&b", {{"a", "1"}}},
        {"name=J%C3%B6rg+K&x=", {{"name", "J\xc3\xb6rg K"}}},
        {"=5&c=3", {{"c", "3"}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        tdynamicvars v;
        v.set("stale", "1");
        v.parsequery(c.text);
        EXPECT_EQ(contents(v), c.want) << c.text;
    }
    tdynamicvars raw;
    raw.keepraw = true;
    raw.parsequery("q=a%20b");
    // The undecoded value is stored under the name with "_raw" added, ahead of the decoded one.
    EXPECT_EQ(contents(raw), (pairs{{"q_raw", "a%20b"}, {"q", "a b"}}));
}

TEST(tdynamicvars, ParsesMultipartFormData) {
    const std::string header = "POST /up HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=XyZ\r\n\r\n";
    // The length is passed because the content holds a zero byte. Its line breaks must come
    // through untouched as well.
    const std::string file("line one\r\nline two\n\x00\xff end", 24);
    // Text before the first boundary and parts after the closing one are ignored. Header attribute
    // names match in any case. "--XyZ-- not alone" has more text on its line, so it belongs to the
    // value and ends nothing.
    const std::string body =
        "preamble\r\n--XyZ\r\n"
        "Content-Disposition: form-data; name=\"up\"; filename=\"a.txt\"\r\n"
        "Content-Type: text/plain\r\n\r\n" +
        file +
        "\r\n--XyZ\r\n"
        "Content-Disposition: form-data; NAME=\"empty\"\r\n\r\n--XyZ\r\n"
        "Content-Disposition: form-data; name=\"note\"\r\n\r\n--XyZ-- not alone\r\nhi\r\n--XyZ--\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"after\"\r\n\r\nno\r\n--XyZ--\r\n";
    tdynamicvars v;
    v.set("kept", "1");
    // Unlike a query text, a multipart body adds to the entries already there.
    v.parseformdata(header, body);
    EXPECT_EQ(contents(v), (pairs{{"kept", "1"},
                                  {"up", file},
                                  {"up-filename", "a.txt"},
                                  {"empty", ""},
                                  {"note", "--XyZ-- not alone\r\nhi"}}));

    // A header line without a name ends the parse; what was read stays.
    tdynamicvars w;
    w.parseformdata(header, "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--XyZ\r\n"
                            "Content-Type: text/plain\r\n\r\n2\r\n--XyZ--\r\n");
    EXPECT_EQ(contents(w), (pairs{{"a", "1"}}));

    // The file name written first becomes the part's name.
    tdynamicvars f;
    f.parseformdata(header,
                    "--XyZ\r\nContent-Disposition: form-data; filename=\"b.bin\"; name=\"up\"\r\n\r\nB\r\n--XyZ--");
    EXPECT_EQ(contents(f), (pairs{{"b.bin", "B"}}));

    // Without a boundary the body is a query text.
    tdynamicvars q;
    q.parseformdata("Content-Type: application/x-www-form-urlencoded\r\n", "a=1&b=%41");
    EXPECT_EQ(contents(q), (pairs{{"a", "1"}, {"b", "A"}}));
}

} // namespace
} // namespace tolvex
