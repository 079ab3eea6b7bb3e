/*
 * Rewrites one pixel's red, green and blue in place through small functions, listed in a table
 * that pixeloperations hands to the filter service. Many of them reduce the pixel to its brightest
 * channel and derive the result from that; the pattern ones go by position, one of them by
 * brightness too, and paint with the light or dark colour of the call. Results that could leave
 * 0..255 pass through lookup tables or a local bound, so channels that come in range go out in
 * range. The tables and one random generator per thread are the only state kept between calls.
 */
#include "imaging/filters/pixelops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace tolvex {

namespace {

// Entry i stands for the value i - 1024, so 2049 entries cover -1024..1024 with both ends
// included. The two constants must change together.
constexpr int tablelow = -1024;
constexpr int tablesize = 2049;

struct tfiltertables {
    std::array<uint8_t, tablesize> clamp{};
    std::array<uint8_t, tablesize> wrap{};
    tfiltertables() {
        for (int i = 0; i < tablesize; ++i) {
            const int v = i + tablelow;
            clamp[i] = static_cast<uint8_t>(std::clamp(v, 0, 255));
            // Steps of 255, not 256, make 0 and 255 meet: 256 becomes 1, -1 becomes 254, while 255
            // itself stays.
            int w = v;
            while (w < 0)
                w += 255;
            while (w > 255)
                w -= 255;
            wrap[i] = static_cast<uint8_t>(w);
        }
    }
};

const tfiltertables& tables() {
    // Built once, on the first call; the language makes that safe when several threads arrive
    // together, and the tables are read-only afterwards.
    static const tfiltertables t;
    return t;
}

int nearest(double v) {
    // Under the default rounding mode halves go to the even neighbour, so 2.5 gives 2 and 127.5
    // gives 128.
    return static_cast<int>(std::nearbyint(v));
}

int random(int n) {
    // Both bounds of the distribution are inclusive, so the result is 0..n-1 and n must be at
    // least 1.
    return std::uniform_int_distribution<int>(0, n - 1)(filterrandom());
}

int largest(int r, int g, int b) {
    return std::max({r, g, b});
}

int smallest(int r, int g, int b) {
    return std::min({r, g, b});
}

void all(int& r, int& g, int& b, int v) {
    r = g = b = v;
}

void colourof(color c, int& r, int& g, int& b) {
    r = plat::getr(c);
    g = plat::getg(c);
    b = plat::getb(c);
}

bool sameparity(const tfilterpixel& at) {
    // True on the squares of one colour of a chessboard, (0,0) among them.
    return (at.x & 1) == (at.y & 1);
}

void lightordark(const tfilterpixel& at, bool dark, int& r, int& g, int& b) {
    colourof(dark ? at.dark : at.light, r, g, b);
}

// Colour and tone.
void faded(const tfilterpixel&, int& r, int& g, int& b) {
    const int m = largest(r, g, b);
    r = m;
    // The factors are below 1, so no clamp is needed: a brightest channel of 200 gives 200, 180,
    // 140.
    g = nearest(0.9 * m);
    b = nearest(0.7 * m);
}
template <int dr, int dg, int db> void sepiashift(const tfilterpixel&, int& r, int& g, int& b) {
    const int m = largest(r, g, b);
    r = filterclamp(m + dr);
    g = filterclamp(m + dg);
    b = filterclamp(m + db);
}
void sepia4(const tfilterpixel&, int& r, int& g, int& b) {
    const int m = largest(r, g, b);
    r = m;
    g = nearest(0.87 * m);
    b = nearest(0.3 * m);
}
void sepia5(const tfilterpixel&, int& r, int& g, int& b) {
    const double R = r, G = g, B = b;
    // 1.351 and 1.203 are the sums of the weights in their rows, so white keeps red and green at
    // 255. The blue row sums to 0.937 but is divided by 2.14, which takes white down to 112 and
    // gives the yellow cast.
    r = filterclamp(nearest((0.393 * R + 0.769 * G + 0.189 * B) * (1 / 1.351)));
    g = filterclamp(nearest((0.349 * R + 0.686 * G + 0.168 * B) * (1 / 1.203)));
    b = filterclamp(nearest((0.272 * R + 0.534 * G + 0.131 * B) * (1 / 2.14)));
}
void greyscale(const tfilterpixel&, int& r, int& g, int& b) {
    all(r, g, b, largest(r, g, b));
}
void greyscale2(const tfilterpixel&, int& r, int& g, int& b) {
    // The bounds keep the grey off the extremes: black comes out as 20, and white reaches 225
    // through the weights alone.
    all(r, g, b, std::clamp((r + nearest(0.9 * g) + nearest(0.75 * b)) / 3, 20, 230));
}
void greyscale3(const tfilterpixel&, int& r, int& g, int& b) {
    all(r, g, b, (r + g + b) / 3);
}
void luminosity(const tfilterpixel&, int& r, int& g, int& b) {
    // The two factors add up to about 0.94, so white becomes 240, and a pure 255 red becomes 120.
    all(r, g, b, filterclamp(nearest(0.4705882 * largest(r, g, b) + 0.4705882 * smallest(r, g, b))));
}
void replace(const tfilterpixel& at, int& r, int& g, int& b) {
    const int m = largest(r, g, b);
    // The brightest channel acts as the strength of the light colour: 128 with a light channel of
    // 255 gives 128, with 100 it gives 50.
    r = filterclamp(nearest(m * plat::getr(at.light) * (1 / 255.0)));
    g = filterclamp(nearest(m * plat::getg(at.light) * (1 / 255.0)));
    b = filterclamp(nearest(m * plat::getb(at.light) * (1 / 255.0)));
}
void red(const tfilterpixel&, int&, int& g, int& b) {
    g = b = 0;
}
void green(const tfilterpixel&, int& r, int&, int& b) {
    r = b = 0;
}
void blue(const tfilterpixel&, int& r, int& g, int&) {
    r = g = 0;
}
void cyan(const tfilterpixel&, int& r, int& g, int& b) {
    r = 255 - r;
    g = b = 255;
}
void yellow(const tfilterpixel&, int& r, int& g, int& b) {
    r = g = 255;
    b = 255 - b;
}
void magenta(const tfilterpixel&, int& r, int& g, int& b) {
    r = b = 255;
    g = 255 - g;
}
void shift(const tfilterpixel&, int& r, int& g, int& b) {
    // The channels are references, so copies are taken before the first one is overwritten.
    const int R = r, G = g, B = b;
    r = B;
    g = R;
    b = G;
}
void shift2(const tfilterpixel&, int& r, int& g, int& b) {
    const int R = r, G = g, B = b;
    r = G;
    g = B;
    b = R;
}
void invert(const tfilterpixel&, int& r, int& g, int& b) {
    r = 255 - r;
    g = 255 - g;
    b = 255 - b;
}
void mix(const tfilterpixel&, int& r, int& g, int& b) {
    const double R = r, G = g, B = b;
    // Each term is rounded by itself, which can push the sum over the top: white gives 64 + 128 +
    // 64 = 256, hence the bound.
    r = std::min(255, nearest(R / 4) + nearest(G / 2) + nearest(B / 4));
    g = std::min(255, nearest(G / 4) + nearest(B / 2) + nearest(R / 4));
    b = std::min(255, nearest(B / 4) + nearest(R / 2) + nearest(G / 4));
}
void tie(const tfilterpixel&, int& r, int& g, int& b) {
    const int m = largest(r, g, b);
    // Channels shrink in proportion to the brightest one, so dark pixels lose most: 50 with a
    // brightest of 100 becomes 19, and with 255 it stays 50.
    r = r * m / 255;
    g = g * m / 255;
    b = b * m / 255;
}
void flat(const tfilterpixel&, int& r, int& g, int& b) {
    // Squeezes 0..255 into 102..153, a low-contrast band around the middle.
    r = r / 5 + 102;
    g = g / 5 + 102;
    b = b / 5 + 102;
}
void plasma(const tfilterpixel&, int& r, int& g, int& b) {
    // This wraps by 256, unlike filterwrap: 200 + 105 = 305 becomes 49.
    r = (r + 105) % 256;
    g = (g + 100) % 256;
    b = (b + 95) % 256;
}
void warp(const tfilterpixel&, int& r, int& g, int& b) {
    // The gap between brightest and average is 0 for greys, which therefore stay as they are. For
    // 200, 100, 60 it is 80, giving 255, 180, 140.
    const int k = largest(r, g, b) - (r + g + b) / 3;
    r = filterclamp(r + k);
    g = filterclamp(g + k);
    b = filterclamp(b + k);
}
template <int sign> void wrapby(const tfilterpixel&, int& r, int& g, int& b) {
    // The sum stays within -255..510, well inside the table. Going up, 200 + 200 = 400 wraps to
    // 145; going down, the brightest channel always ends at 0 and 100 - 200 wraps to 155.
    const int m = sign * largest(r, g, b);
    r = filterwrap(r + m);
    g = filterwrap(g + m);
    b = filterwrap(b + m);
}

// Scaling by a factor given in thousandths.
template <int thousandths> void scaleby(const tfilterpixel&, int& r, int& g, int& b) {
    const double f = thousandths / 1000.0;
    r = filterclamp(nearest(r * f));
    g = filterclamp(nearest(g * f));
    b = filterclamp(nearest(b * f));
}

void addall(int& r, int& g, int& b, int k) {
    r = filterclamp(r + k);
    g = filterclamp(g + k);
    b = filterclamp(b + k);
}

int highlightstep(int m) {
    // The step grows from 1 at 165 to 20 at 184 and stays there, so there is no visible edge where
    // the highlights begin. The midtone and shadow steps taper at their borders in the same way.
    return m <= 184 ? m - 164 : 20;
}
template <int sign> void highlight(const tfilterpixel&, int& r, int& g, int& b) {
    const int m = largest(r, g, b);
    if (m > 164) addall(r, g, b, sign * highlightstep(m));
}
int midtonestep(int m) {
    // Rises from 1 at 91 to 20 at 110, holds, then falls from 19 at 146 to 1 at 164.
    return m <= 145 ? std::min(m - 90, 20) : 165 - m;
}
template <int sign> void midtone(const tfilterpixel&, int& r, int& g, int& b) {
    const int m = largest(r, g, b);
    // The three tone ranges, up to 90, 91..164 and from 165, do not overlap, so a pixel is touched
    // by just one of the tone filters.
    if (m >= 91 && m <= 164) addall(r, g, b, sign * midtonestep(m));
}
int shadowstep(int m) {
    return m >= 71 ? 91 - m : 20;
}
template <int sign> void shadow(const tfilterpixel&, int& r, int& g, int& b) {
    const int m = largest(r, g, b);
    // A positive sign lightens, so the table pairs shadowmore with -1: more shadow means darker.
    if (m <= 90) addall(r, g, b, sign * shadowstep(m));
}
template <int sign> void stretch(const tfilterpixel&, int& r, int& g, int& b) {
    const int m = largest(r, g, b);
    // The distance from the middle counts alike on both sides: 127 and 128 give 0, while 0 and 255
    // both give 152. Dark and bright pixels thus move in the same direction.
    const int k = m >= 128 ? nearest(1.2 * (m - 128)) : nearest(1.2 * (127 - m));
    addall(r, g, b, sign * k);
}
void fudge(const tfilterpixel&, int& r, int& g, int& b) {
    // A brightest channel of 90 is left alone; 255 loses 165 from every channel.
    addall(r, g, b, -std::abs(largest(r, g, b) - 90));
}

// Noise.
template <int spread> void noise(const tfilterpixel&, int& r, int& g, int& b) {
    // One draw from -spread..spread serves all three channels, so the grain changes brightness
    // rather than hue, clamping aside.
    addall(r, g, b, random(2 * spread + 1) - spread);
}
void fuzz(const tfilterpixel&, int& r, int& g, int& b) {
    r = random(256);
    g = random(256);
    b = random(256);
}
void fuzz2(const tfilterpixel&, int& r, int& g, int& b) {
    // Separate draws per channel give coloured grain; each offset lies in -126..128.
    r = filterclamp(r - random(255) + 128);
    g = filterclamp(g - random(255) + 128);
    b = filterclamp(b - random(255) + 128);
}

template <int s> void shades(const tfilterpixel&, int& r, int& g, int& b) {
    // Integer division rounds down to a multiple of s: with 70, 69 becomes 0 and 255 becomes 210.
    r = r / s * s;
    g = g / s * s;
    b = b / s * s;
}

void hotcold(const tfilterpixel&, int& r, int& g, int& b) {
    const int m = largest(r, g, b);
    // The bands are 64 wide and the factor 4 stretches one across a full channel: 32 gives 0, 128,
    // 255.
    if (m < 64) {
        r = 0, g = 4 * m, b = 255;
    } else if (m < 128) {
        r = 0, g = 255, b = 511 - 4 * m;
    } else if (m < 192) {
        r = 767 - 4 * m, g = 255, b = 0;
    } else {
        r = 255, g = 1023 - 4 * m, b = 0;
    }
    r = std::clamp(r, 0, 255);
    g = std::clamp(g, 0, 255);
    b = std::clamp(b, 0, 255);
}

// Patterns of the light and dark colours.
void monochrome(const tfilterpixel& at, int& r, int& g, int& b) {
    const int m = largest(r, g, b);
    // Below 64 is dark, above 196 light, and the range between becomes a chessboard of the two.
    // The brightest channel is read first because the call overwrites the pixel.
    lightordark(at, m < 64 || (m <= 196 && sameparity(at)), r, g, b);
}
void dither(const tfilterpixel& at, int& r, int& g, int& b) {
    lightordark(at, !sameparity(at), r, g, b);
}
void vstrip(const tfilterpixel& at, int& r, int& g, int& b) {
    lightordark(at, (at.x & 1) == 0, r, g, b);
}
void hstrip(const tfilterpixel& at, int& r, int& g, int& b) {
    lightordark(at, (at.y & 1) == 0, r, g, b);
}

// Black and white by a threshold test.
using tbwtest = bool (*)(int r, int g, int b);
// The test is a template argument, so each instance is a plain function that fits the operation
// pointer in the table.
template <tbwtest test> void blackwhite(const tfilterpixel&, int& r, int& g, int& b) {
    all(r, g, b, test(r, g, b) ? 255 : 0);
}
bool bw1(int r, int g, int b) {
    return largest(r, g, b) > 10;
}
bool bw2(int r, int g, int b) {
    return largest(r, g, b) > 50;
}
bool bw3(int r, int g, int b) {
    return largest(r, g, b) > 128;
}
bool bw4(int r, int g, int b) {
    // Here and in the tests with "less than", dark pixels turn white and bright ones black.
    return largest(r, g, b) < 128;
}
bool bw5(int r, int g, int b) {
    return largest(r, g, b) < 205;
}
bool bw6(int r, int g, int b) {
    return largest(r, g, b) < 245;
}
bool bw7(int r, int g, int b) {
    // Asks every channel, not just the brightest, so a saturated colour stays black and only
    // near-white passes.
    return r > 250 && g > 250 && b > 250;
}
bool bw8(int r, int g, int b) {
    const int m = largest(r, g, b);
    return m > 50 && m <= 204;
}
bool bw9(int r, int g, int b) {
    return (r + g + b) / 3 > 126;
}
bool bw10(int r, int g, int b) {
    return (r + g + b) / 3 < 127;
}

// Names repeat, sepia five times for instance, so a name alone does not identify a row. Callers
// get this array itself and see its row order.
const tpixelopentry entries[] = {
    {"none", "", pixelnone},
    {"faded", "", faded},
    {"sepia", "", sepiashift<0, -37, -92>},
    {"sepia", "", sepiashift<47, -22, -63>},
    {"sepia", "", sepiashift<0, -31, -46>},
    {"sepia", "", sepia4},
    {"sepia", "", sepia5},
    {"greyscale", "", greyscale},
    {"greyscale", "", greyscale2},
    {"greyscale", "", greyscale3},
    {"luminosity", "", luminosity},
    {"monochrome", "", monochrome},
    {"dither", "", dither},
    {"vstrip", "stripe vertical", vstrip},
    {"hstrip", "stripe horizontal", hstrip},
    {"replace", "", replace},
    {"red", "channel red", red},
    {"blue", "channel blue", blue},
    {"green", "channel green", green},
    {"cyan", "channel cyan", cyan},
    {"yellow", "channel yellow", yellow},
    {"magenta", "channel magenta", magenta},
    {"shift", "shift channels by 1", shift},
    {"shift2", "shift channels by 2", shift2},
    {"invert", "", invert},
    {"brighten", "", scaleby<1100>},
    {"brighten", "", scaleby<1250>},
    {"brighten", "", scaleby<1500>},
    {"darken", "", scaleby<900>},
    {"darken", "", scaleby<750>},
    {"darken", "", scaleby<500>},
    {"highlightmore", "increase highlight", highlight<1>},
    {"highlightless", "decrease highlight", highlight<-1>},
    {"midtonemore", "increase midtone", midtone<1>},
    {"midtoneless", "decrease midtone", midtone<-1>},
    {"shadowmore", "increase shadow", shadow<-1>},
    {"shadowless", "decrease shadow", shadow<1>},
    {"noise", "", noise<3>},
    {"noise", "", noise<8>},
    {"noise", "", noise<20>},
    {"fuzz", "", fuzz},
    {"fuzz", "", fuzz2},
    {"mix", "", mix},
    {"tie", "", tie},
    {"hotcold", "hot-cold", hotcold},
    {"flat", "", flat},
    {"plasma", "", plasma},
    {"warp", "", warp},
    {"wrapup", "wrap up", wrapby<1>},
    {"wrapdown", "wrap down", wrapby<-1>},
    {"shades", "", shades<25>},
    {"shades", "", shades<70>},
    {"shades", "", shades<120>},
    {"shades", "", shades<150>},
    {"stretchup", "stretch up", stretch<1>},
    {"stretchdown", "stretch down", stretch<-1>},
    {"fudge", "", fudge},
    {"bw", "b/w", blackwhite<bw1>},
    {"bw", "b/w", blackwhite<bw2>},
    {"bw", "b/w", blackwhite<bw3>},
    {"bw", "b/w", blackwhite<bw4>},
    {"bw", "b/w", blackwhite<bw5>},
    {"bw", "b/w", blackwhite<bw6>},
    {"bw", "b/w", blackwhite<bw7>},
    {"bw", "b/w", blackwhite<bw8>},
    {"bw", "b/w", blackwhite<bw9>},
    {"bw", "b/w", blackwhite<bw10>},
};

} // namespace

int filterclamp(int v) {
    // Bounding the value first keeps the index in 0..2048 for any input.
    return tables().clamp[std::clamp(v, tablelow, -tablelow) - tablelow];
}

int filterwrap(int v) {
    // Beyond the table the result no longer cycles: everything above 1024 gives 4, everything
    // below -1024 gives 251.
    return tables().wrap[std::clamp(v, tablelow, -tablelow) - tablelow];
}

std::mt19937& filterrandom() {
    // Each thread seeds its own generator on first use, so no lock is needed.
    thread_local std::mt19937 generator{std::random_device{}()};
    return generator;
}

void seedfilterrandom(uint32_t seed) {
    // Affects the calling thread only; a test that filters on other threads must seed there too.
    filterrandom().seed(seed);
}

void pixelnone(const tfilterpixel&, int&, int&, int&) {}

const tpixelopentry* pixeloperations(int& count) {
    count = static_cast<int>(std::size(entries));
    return entries;
}

} // namespace tolvex
