#include "imaging/formats/virtualmoviebasic.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

TEST(MovieStandIn, EmptyMovieThatKnowsNoFormat) {
    tvirtualmoviebasic movie;
    EXPECT_EQ(movie.framecount(), 0);
    EXPECT_EQ(movie.delay, 500);
    EXPECT_EQ(movie.background.width(), 32);
    EXPECT_EQ(movie.background.pixel(0, 0), 0xFFFFFF);
    movie.setdelay(5);
    EXPECT_EQ(movie.delay, 20);
    std::string error, data = "x";
    EXPECT_FALSE(movie.loaddata("AAN#", error));
    EXPECT_EQ(error, "Unknown format");
    EXPECT_EQ(movie.delay, 500); // a failed load clears the movie
    EXPECT_FALSE(movie.savedata(data, "aan", "gif", error));
    EXPECT_EQ(data, "");
    EXPECT_FALSE(movie.loadfile("a.aas", error));
    EXPECT_FALSE(movie.tostrip(nullptr));
    EXPECT_EQ(movie.transparentcolor(), plat::clnone);
    movie.backgroundcolor = -1;
    EXPECT_EQ(movie.transparentcolor(), 0xFFFFFF);
    tvirtualmoviebasic other;
    other.assign(movie);
    EXPECT_EQ(other.backgroundcolor, -1);
}

} // namespace
} // namespace tolvex
