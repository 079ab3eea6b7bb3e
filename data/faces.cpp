#include "data/faces.h"

#include "platform/gfx/canvas.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace tolvexdata {

namespace {

using plat::rgb;

constexpr plat::color white = rgb(255, 255, 255);
constexpr double pi = 3.14159265358979323846;

// The point at the angle (degrees anticlockwise from three o'clock) and distance from a centre.
plat::point polar(double cx, double cy, double r, double deg) {
    const double t = deg * pi / 180.0;
    return {int(std::lround(cx + r * std::cos(t))), int(std::lround(cy - r * std::sin(t)))};
}

void disc(plat::canvas& c, int cx, int cy, int r, plat::color colour) {
    c.pen = {colour, 1, plat::penstyle::solid};
    c.brush = {colour, plat::brushstyle::solid};
    c.ellipse(cx - r, cy - r, cx + r, cy + r);
}

// A square with rounded corners of the given radius, inset from a canvas n pixels wide.
void cushion(plat::canvas& c, int n, int inset, int radius, plat::color colour) {
    c.pen = {colour, 1, plat::penstyle::solid};
    c.brush = {colour, plat::brushstyle::solid};
    const int r = std::max(radius - inset, 0);
    c.roundrect(inset, inset, n - inset, n - inset, 2 * r, 2 * r);
}

void ring(plat::canvas& c, int cx, int cy, int r, plat::color colour, int width) {
    c.pen = {colour, width, plat::penstyle::solid};
    c.brush.style = plat::brushstyle::clear;
    c.ellipse(cx - r, cy - r, cx + r, cy + r);
}

void ray(plat::canvas& c, int centre, double from, double to, double deg, plat::color colour, int width) {
    c.pen = {colour, width, plat::penstyle::solid};
    const plat::point a = polar(centre, centre, from, deg), b = polar(centre, centre, to, deg);
    c.moveto(a.x, a.y);
    c.lineto(b.x, b.y);
}

// A mark shaped like a short bar along the ray, its corners exact so its edges stay hard.
void bar(plat::canvas& c, int centre, double from, double to, double halfwidth, double deg, plat::color colour) {
    const double side = deg + 90;
    auto corner = [&](double r, double s) {
        const plat::point p = polar(centre, centre, r, deg);
        const double t = side * pi / 180.0;
        return plat::point{int(std::lround(p.x + s * std::cos(t))), int(std::lround(p.y - s * std::sin(t)))};
    };
    c.pen = {colour, 1, plat::penstyle::solid};
    c.brush = {colour, plat::brushstyle::solid};
    c.polygon({corner(from, -halfwidth), corner(to, -halfwidth), corner(to, halfwidth), corner(from, halfwidth)});
}

void centredtext(plat::canvas& c, double x, double y, const std::string& text) {
    const plat::size s = c.textextent(text);
    c.brush.style = plat::brushstyle::clear;
    c.textout(int(std::lround(x - s.cx / 2.0)), int(std::lround(y - s.cy / 2.0)), text);
}

// Halves a picture drawn at twice the size, each pixel the mean of its four: soft text and
// lines inside the dial.
void downsample(const plat::bitmap& big, plat::bitmap& out) {
    const int n = big.width() / 2;
    out.reset(n, n, white);
    for (int y = 0; y < n; ++y) {
        const uint8_t* a = big.row(2 * y);
        const uint8_t* b = big.row(2 * y + 1);
        uint8_t* o = out.row(y);
        for (int x = 0; x < n; ++x)
            for (int k = 0; k < 3; ++k)
                o[3 * x + k] = uint8_t((a[6 * x + k] + a[6 * x + 3 + k] + b[6 * x + k] + b[6 * x + 3 + k] + 2) / 4);
    }
}

// Draws on a canvas n pixels wide: a face, or in black the outline a face is cut to.
using drawing = std::function<void(plat::canvas&, int)>;

void circle(plat::canvas& c, int n) {
    disc(c, n / 2, n / 2, n / 2, rgb(0, 0, 0));
}

// The corner radius of the rounded square faces, a sixth of the face's width.
int cornerradius(int n) {
    return n / 6;
}

void roundedsquare(plat::canvas& c, int n) {
    cushion(c, n, 0, cornerradius(n), rgb(0, 0, 0));
}

// The outside of the dial's outline becomes plain white with a hard edge, and no pixel inside
// keeps pure white, which would cut a hole in the window.
void cut(plat::bitmap& face, const drawing& outline) {
    const int n = face.width();
    plat::bitmap mask(n, n);
    mask.clear(white);
    plat::canvas m(mask);
    outline(m, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            if (mask.pixel(x, y) == white)
                face.setpixel(x, y, white);
            else if (face.pixel(x, y) == white)
                face.setpixel(x, y, rgb(254, 254, 254));
        }
}

// Drawn at twice the size, then halved and cut to the outline.
bool smoothface(plat::bitmap& face, const drawing& draw, const drawing& outline = circle) {
    const int n = 2 * facesize;
    plat::bitmap big(n, n);
    big.clear(white);
    plat::canvas c(big);
    draw(c, n);
    downsample(big, face);
    cut(face, outline);
    return true;
}

// A classic ivory dial with a brass ring, a chapter ring and Roman numerals.
void roman(plat::canvas& c, int n) {
    const int m = n / 2;
    disc(c, m, m, m, rgb(58, 40, 28));
    disc(c, m, m, m - 12, rgb(186, 148, 72));
    disc(c, m, m, m - 22, rgb(247, 241, 224));
    const plat::color ink = rgb(52, 40, 30);
    ring(c, m, m, m - 32, ink, 3);
    ring(c, m, m, m - 66, ink, 2);
    for (int i = 0; i < 60; ++i) {
        const double deg = 90 - 6 * i;
        if (i % 5 == 0)
            ray(c, m, m - 64, m - 34, deg, ink, 7);
        else
            ray(c, m, m - 50, m - 34, deg, ink, 3);
    }
    static const char* numerals[] = {"XII", "I", "II", "III", "IIII", "V", "VI", "VII", "VIII", "IX", "X", "XI"};
    c.font = {"Times New Roman", 28, 0, ink, false};
    for (int h = 0; h < 12; ++h) {
        const plat::point p = polar(m, m, m - 108, 90 - 30 * h);
        centredtext(c, p.x, p.y, numerals[h]);
    }
    c.font = {"Times New Roman", 13, plat::fsitalic, rgb(120, 96, 60), false};
    centredtext(c, m, m + 96, "Tolvex");
}

// A dial for tinting: its pure-black area takes the dial colours' gradient, the marks and the
// rim keep their own colour. Drawn at its own size so that every edge stays hard: smoothed
// edges would leave dark fringes round the tinted area.
void tinted(plat::bitmap& face) {
    const int n = facesize, m = n / 2;
    face.reset(n, n, white);
    plat::canvas c(face);
    disc(c, m, m, m, rgb(44, 52, 70));
    disc(c, m, m, m - 7, rgb(0, 0, 0));
    const plat::color mark = rgb(26, 34, 52);
    for (int i = 0; i < 60; ++i) {
        const double deg = 90 - 6 * i;
        if (i % 15 == 0)
            bar(c, m, m - 40, m - 14, 6, deg, mark);
        else if (i % 5 == 0)
            bar(c, m, m - 34, m - 14, 4, deg, mark);
        else
            bar(c, m, m - 20, m - 14, 1.5, deg, mark);
    }
}

// A pale rounded square with a thin rim; its hands script draws the marks.
void minimal(plat::canvas& c, int n) {
    cushion(c, n, 0, cornerradius(n), rgb(60, 60, 64));
    cushion(c, n, 8, cornerradius(n), rgb(238, 238, 234));
}

// A dark blue-black dial with pale numerals and luminous dots.
void midnight(plat::canvas& c, int n) {
    const int m = n / 2;
    disc(c, m, m, m, rgb(86, 96, 126));
    disc(c, m, m, m - 10, rgb(30, 34, 56));
    disc(c, m, m, m - 22, rgb(20, 24, 42));
    const plat::color glow = rgb(190, 214, 160);
    for (int i = 0; i < 60; ++i) {
        const plat::point p = polar(m, m, m - 42, 90 - 6 * i);
        if (i % 15 == 0) continue;
        disc(c, p.x, p.y, i % 5 == 0 ? 9 : 4, glow);
    }
    c.font = {"Arial", 30, plat::fsbold, rgb(232, 228, 206), false};
    static const char* numbers[] = {"12", "3", "6", "9"};
    for (int q = 0; q < 4; ++q) {
        const plat::point p = polar(m, m, m - 80, 90 - 90 * q);
        centredtext(c, p.x, p.y, numbers[q]);
    }
}

const std::map<std::string, std::function<bool(plat::bitmap&)>>& table() {
    static const std::map<std::string, std::function<bool(plat::bitmap&)>> faces = {
        {"Roman", [](plat::bitmap& f) { return smoothface(f, roman); }},
        {"Tinted",
         [](plat::bitmap& f) {
             tinted(f);
             return true;
         }},
        {"Minimal", [](plat::bitmap& f) { return smoothface(f, minimal, roundedsquare); }},
        {"Midnight", [](plat::bitmap& f) { return smoothface(f, midnight); }},
    };
    return faces;
}

} // namespace

std::vector<std::string> facenames() {
    std::vector<std::string> names;
    for (const auto& [name, draw] : table())
        names.push_back(name);
    return names;
}

bool tintableface(const std::string& name) {
    return name == "Tinted";
}

bool drawface(const std::string& name, plat::bitmap& face) {
    const auto found = table().find(name);
    return found != table().end() && found->second(face);
}

} // namespace tolvexdata
