/*
 * Checks that fitwithellipsis leaves a text alone when the width allows it, and otherwise returns
 * the longest beginning that still fits with three dots behind it. The limits are measured on the
 * same canvas that is passed in, so both sides use one font.
 */
#include "toolkit/draws/captionrow.h"

#include <gtest/gtest.h>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"

namespace tolvex {
namespace {

TEST(FitWithEllipsis, KeepsWhatFitsAndCutsTheRestWithAnEllipsis) {
    plat::bitmap target(10, 10);
    plat::canvas canvas(target);
    canvas.font.name = "Arial";
    const std::string text = "Hover cursor over program for realtime help";
    const int whole = canvas.textwidth(text);
    struct row {
        const char* what;
        int width;
    } rows[] = {{"wide enough", whole}, {"a little short", whole - 1}, {"half", whole / 2}, {"only the dots", 12}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string fitted = fitwithellipsis(canvas, text, r.width);
        EXPECT_LE(canvas.textwidth(fitted), r.width);
        if (r.width >= whole) {
            EXPECT_EQ(fitted, text);
            continue;
        }
        ASSERT_GE(fitted.size(), 3u);
        EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
        const std::string kept = fitted.substr(0, fitted.size() - 3);
        EXPECT_EQ(text.compare(0, kept.size(), kept), 0);
        EXPECT_NE(kept.back(), ' ');
        // The next character that is not a blank would not have fitted.
        const size_t next = text.find_first_not_of(' ', kept.size());
        // Trailing blanks are dropped before the dots, so the search skips them: if "Hover" was
        // kept, next is 6 and the longer candidate is "Hover c...".
        EXPECT_GT(canvas.textwidth(text.substr(0, next + 1) + "..."), r.width);
    }
    EXPECT_EQ(fitwithellipsis(canvas, text, 3), "");
    // A cut never lands inside a character of several bytes.
    const std::string accents = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
    // Starting at the width of the dots keeps the result at three bytes or more, so size() - 3
    // cannot wrap.
    for (int w = canvas.textwidth("..."); w < canvas.textwidth(accents); ++w) {
        const std::string fitted = fitwithellipsis(canvas, accents, w);
        EXPECT_EQ((fitted.size() - 3) % 2, 0u) << w;
    }
}

} // namespace
} // namespace tolvex
