// Hostile pages at full size. A quadratic step would take minutes on these and fail the ctest
// time limit; the tests themselves check what was read and how much memory it took.
#include "pageviewer/viewer/pageviewer.h"

#include "core/containers/tdynamicvars.h"
#include "tests/pageviewer/viewerfixture.h"
#include "tests/support/allocations.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <random>
#include <sstream>

// Declared by hand with the exact C signature of its definition, so the linker joins the two. The
// bytes come with their length and need no closing zero.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
#ifdef TOLVEX_ALLOCATIONHOOKS
// Declared only where the allocation hooks are built in. Without them nothing refers to it, so the
// link does not need the symbol.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace tolvex {
namespace {

// Bytes the heap holds now; -1 when this build cannot tell.
int64_t heapinuse() {
#ifdef TOLVEX_ALLOCATIONHOOKS
    // Made signed so that a later reading may be lower than an earlier one and the difference
    // still comes out right.
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    return -1;
#endif
}

// Reserves the full length once, so even millions of appends stay linear and the building of a
// page does not hide the cost of parsing it.
std::string repeat(const std::string& part, size_t times) {
    std::string out;
    out.reserve(part.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += part;
    return out;
}

using HostilePages = testing::viewertest;

// Each row holds its page in memory before the first heap reading, so the page itself is not
// counted, only what the viewer keeps of it. Parsing an empty page first keeps the previous row's
// items out of the baseline.
TEST_F(HostilePages, HostileInputsParseWithinBoundedMemory) {
    struct row {
        const char* name;
        std::string page;
        // Zero for unclosed scripts, styles and titles: their tags are passed over and no text
        // stands between them, so these rows check the memory alone.
        size_t mincount; // items at least
    };
    const std::string body = "<html><body>";
    const row rows[] = {
        {"ampersands", body + std::string(1000000, '&') + ";", 1},
        {"numeric entities", body + repeat("&#1234567", 100000), 1},
        {"comments", body + repeat("<!--", 250000), 1},
        {"scripts", body + repeat("<script>", 250000), 0},
        {"styles", body + repeat("<style>", 250000), 0},
        {"titles", body + repeat("<title>", 250000), 0},
        // Past 1,024,000 characters a line is one word.
        {"long href", body + "<a href=\"" + std::string(10000000, 'h') + "\">" + repeat("w ", 250000), 1},
        {"open quote", body + "a <img alt=\"" + std::string(10000000, 'q'), 1},
        {"attributes", body + "<img " + repeat("a=1 ", 200000) + ">", 1},
        {"fonts", body + repeat("<font face=x>", 100000) + "x", 1},
        {"centres", body + repeat("<center>", 100000), 100000},
        {"links", body + repeat("<a href=x>", 100000) + "x", 1},
        {"breaks", body + repeat("<br>", 1000000), 1000000},
        {"bold words", body + repeat("<b>x", 1000000), 1000000},
        {"paragraphs", body + repeat("<p>", 1000000), 1000000},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        parse("");
        const int64_t before = heapinuse();
        const int64_t largest = largestallocation([&] { parse(r.page); });
        const int64_t held = heapinuse() - before;
        EXPECT_GE(viewer->items.count(), r.mincount);
        // A negative result means that allocations were not measured. Otherwise no single block
        // may exceed twice the page plus 1 MiB: the breaks row has 12 + 4,000,000 characters, so
        // its limit is 9,048,600 bytes.
        if (largest >= 0) {
            EXPECT_LT(largest, static_cast<int64_t>(2 * r.page.size() + (1 << 20)));
        }
        // What stays allocated may reach 64 bytes a character plus 16 MiB. The paragraphs row is
        // the tightest of those with a million items: 3,000,012 characters allow 208,777,984
        // bytes, about 208 for each item. A new field in every item counts against this.
        if (before >= 0) {
            EXPECT_LT(held, static_cast<int64_t>(64 * r.page.size() + (16 << 20)));
        }
    }
}

TEST_F(HostilePages, HostileAttributeCountsAndLinksAreBounded) {
    parse("<html><body><a href=\"" + std::string(10000000, 'h') + "\">x");
    // Item 0 is the word "x". It is still shown, but the ten-million-character address is dropped
    // and leaves the empty link.
    EXPECT_EQ(viewer->items.itemlink.at(0), "");
    tdynamicvars store;
    const std::string tag = "<img " + repeat("a=1 ", 200000) + ">";
    // Positions count from one, so this is the "<". The call moves it forward.
    int position = 1;
    ASSERT_TRUE(viewer->readattributes(store, tag, static_cast<int>(tag.size()), position));
    EXPECT_EQ(store.count(), 2); // one name repeated: the first 256 pairs read
}

// An unreadable folder gives an empty list, which the caller's assertion turns into a failure
// instead of a test that replays nothing. The order of the pages is whatever the directory yields.
std::vector<std::string> seeds() {
    std::vector<std::string> out;
    const std::string folder = std::string(TOLVEX_SOURCE_DIR) + "/tests/pageviewer/data/fuzz/";
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            // Passes over "." and ".." as well as hidden files.
            if (e->d_name[0] == '.') continue;
            // Binary mode keeps line ends and odd bytes exactly as stored.
            std::ifstream in(folder + e->d_name, std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            out.push_back(s.str());
        }
        closedir(dir);
    }
    return out;
}

// No result is compared here: a page fails by crashing or by running out of time. A plain TEST is
// enough, because each call of the entry point makes and frees its own form and viewer.
TEST(ParserFuzz, SeedsAndGeneratedTagSoupParse) {
    processstate state;
    const auto corpus = seeds();
    ASSERT_FALSE(corpus.empty());
    for (const auto& page : corpus)
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(page.data()), page.size());
    // Tag soup from a fixed seed: tags, quotes, entities and flipped bytes.
    std::mt19937 random(60);
    // Most parts are cut short on purpose, so that chance joins leave quotes, comments and tags
    // open.
    const char* parts[] = {"<",
                           ">",
                           "\"",
                           "'",
                           "&",
                           ";",
                           "&#",
                           "<!--",
                           "-->",
                           "<a href=",
                           "</a>",
                           "<img src=x ",
                           "<font size=+9 ",
                           "</font>",
                           "<p",
                           "<store name=s value=c64:",
                           "<override name=",
                           "<title>",
                           "</title>",
                           "<body>",
                           " ",
                           "\n",
                           "x",
                           "=",
                           "<input type=checkbox checked ",
                           "<hr width=99% ",
                           "<script>",
                           "<h1>",
                           "</h",
                           "<meta name=a content=b>",
                           "\xA0"};
    for (int n = 0; n < 2000; ++n) {
        std::string page;
        // Gives 0 to 59 parts, so empty pages occur too. The generator's output is fixed by the
        // standard and reduced by plain remainders, so a failing page comes back on the next run.
        const int count = static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i)
            page += parts[random() % (sizeof(parts) / sizeof(parts[0]))];
        // The empty test comes first, since a remainder by a size of zero is undefined. One page
        // in four then has one bit flipped: bit 1 turns "<" (0x3C) into ">" (0x3E).
        if (!page.empty() && random() % 4 == 0) page[random() % page.size()] ^= static_cast<char>(1 << (random() % 8));
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(page.data()), page.size());
    }
}

} // namespace
} // namespace tolvex
