// The canvas's hot paths on a 400 x 400 picture, each beside the same work done by cairo on an
// image surface, so that the ratio shows how far the simple row loops are from a tuned library.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <string>

#include "platform/gfx/canvas.h"

namespace {

constexpr int side = 400;
// Byte 0x80 is the euro sign in Windows-1252; cairo_text spells the same character as three UTF-8
// bytes, so both sides draw the same text.
const std::string sample = "The quarter chime rings at 10:15 \x80 5";

// Members are built in the order they are declared, so bmp must stay above cv, which is
// constructed from it.
struct ours {
    plat::bitmap bmp{side, side};
    plat::canvas cv{bmp};
};

struct theirs {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
    cairo_t* cr = cairo_create(surface);
    ~theirs() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

// The caller owns the returned surface and must destroy it. The pattern and the context can go
// here: each destroy drops one reference, and the pixels belong to the surface.
cairo_surface_t* cairopicture(int w, int h) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, h);
    cairo_pattern_add_color_stop_rgb(g, 0, 1, 0.5, 0);
    cairo_pattern_add_color_stop_rgb(g, 1, 0, 0.3, 1);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    cairo_destroy(cr);
    return s;
}

plat::bitmap ourpicture(int w, int h) {
    plat::bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setpixel(x, y, plat::rgb(x * 255 / w, y * 255 / h, 128));
    return b;
}

// Twelve spokes through the centre, as the dial's hands and marks are.
template <class F> void spokes(F&& line) {
    for (int i = 0; i < 12; ++i) {
        const double a = i * M_PI / 6;
        // Rows count downwards, so the sine is subtracted: i = 3 ends at (200, 10), straight above
        // the centre, and i = 0 at (390, 200).
        line(side / 2, side / 2, side / 2 + static_cast<int>(190 * std::cos(a)),
             side / 2 - static_cast<int>(190 * std::sin(a)));
    }
}

void ours_fillrect(benchmark::State& st) {
    ours o;
    int n = 0;
    for (auto _ : st) {
        // Two colours in turn, so that no round writes what is already there.
        o.cv.brush.color = (++n & 1) ? plat::rgb(200, 100, 50) : plat::rgb(20, 40, 60);
        o.cv.fillrect({0, 0, side, side});
        benchmark::DoNotOptimize(o.bmp.bits());
    }
}

void cairo_fillrect(benchmark::State& st) {
    theirs t;
    int n = 0;
    for (auto _ : st) {
        if (++n & 1)
            cairo_set_source_rgb(t.cr, 200 / 255.0, 100 / 255.0, 50 / 255.0);
        else
            cairo_set_source_rgb(t.cr, 20 / 255.0, 40 / 255.0, 60 / 255.0);
        cairo_rectangle(t.cr, 0, 0, side, side);
        cairo_fill(t.cr);
        // Flushing makes cairo finish any drawing it still holds back, so its cost falls inside
        // the timed round.
        cairo_surface_flush(t.surface);
    }
}

void ours_copy(benchmark::State& st) {
    ours o;
    const plat::bitmap src = ourpicture(side, side);
    for (auto _ : st) {
        o.cv.draw(0, 0, src);
        benchmark::DoNotOptimize(o.bmp.bits());
    }
}

void cairo_copy(benchmark::State& st) {
    theirs t;
    cairo_surface_t* src = cairopicture(side, side);
    // SOURCE overwrites the target as a plain copy does, where the default operator would blend.
    cairo_set_operator(t.cr, CAIRO_OPERATOR_SOURCE);
    for (auto _ : st) {
        cairo_set_source_surface(t.cr, src, 0, 0);
        cairo_paint(t.cr);
        cairo_surface_flush(t.surface);
    }
    cairo_surface_destroy(src);
}

void ours_stretch(benchmark::State& st) {
    ours o;
    // 207 x 203 to 400 x 400 scales by about 1.93 across and 1.97 down, so neither factor is a
    // whole number.
    const plat::bitmap src = ourpicture(side / 2 + 7, side / 2 + 3);
    for (auto _ : st) {
        o.cv.stretchdraw({0, 0, side, side}, src);
        benchmark::DoNotOptimize(o.bmp.bits());
    }
}

void cairo_stretch(benchmark::State& st) {
    theirs t;
    const int w = side / 2 + 7, h = side / 2 + 3;
    cairo_surface_t* src = cairopicture(w, h);
    cairo_set_operator(t.cr, CAIRO_OPERATOR_SOURCE);
    for (auto _ : st) {
        // Scaling multiplies the current matrix, so without save and restore the factors would
        // compound from round to round. The source is set after the scaling because it is fixed to
        // the matrix in force at that moment.
        cairo_save(t.cr);
        cairo_scale(t.cr, double(side) / w, double(side) / h);
        cairo_set_source_surface(t.cr, src, 0, 0);
        // The filter belongs to the pattern that cairo_set_source_surface has just created, so it
        // has to be set again each round; NEAREST takes single source pixels instead of mixing
        // neighbours.
        cairo_pattern_set_filter(cairo_get_source(t.cr), CAIRO_FILTER_NEAREST);
        cairo_paint(t.cr);
        cairo_restore(t.cr);
        cairo_surface_flush(t.surface);
    }
    cairo_surface_destroy(src);
}

void ours_lines(benchmark::State& st) {
    ours o;
    o.cv.pen.width = static_cast<int>(st.range(0));
    for (auto _ : st) {
        spokes([&](int x0, int y0, int x1, int y1) {
            o.cv.moveto(x0, y0);
            o.cv.lineto(x1, y1);
        });
        benchmark::DoNotOptimize(o.bmp.bits());
    }
}

void cairo_lines(benchmark::State& st) {
    theirs t;
    cairo_set_line_width(t.cr, static_cast<double>(st.range(0)));
    cairo_set_line_cap(t.cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_antialias(t.cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(t.cr, 0, 0, 0);
    for (auto _ : st) {
        spokes([&](int x0, int y0, int x1, int y1) {
            // Whole coordinates lie on pixel edges in cairo, so the half moves each end to a
            // pixel's centre. cairo_stroke then clears the path, and each spoke is drawn on its
            // own.
            cairo_move_to(t.cr, x0 + 0.5, y0 + 0.5);
            cairo_line_to(t.cr, x1 + 0.5, y1 + 0.5);
            cairo_stroke(t.cr);
        });
        cairo_surface_flush(t.surface);
    }
}

void ours_ellipse(benchmark::State& st) {
    ours o;
    o.cv.brush.color = plat::rgb(250, 240, 200);
    for (auto _ : st) {
        o.cv.ellipse(10, 20, 390, 380);
        benchmark::DoNotOptimize(o.bmp.bits());
    }
}

void cairo_ellipse(benchmark::State& st) {
    theirs t;
    cairo_set_antialias(t.cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(t.cr, 1);
    for (auto _ : st) {
        // The unit circle becomes an ellipse with radii 190 and 180 round (200, 200), the box from
        // (10, 20) to (390, 380) of ours_ellipse. Restoring before the stroke keeps the path's
        // shape but stops the scale from widening the pen.
        cairo_save(t.cr);
        cairo_translate(t.cr, 200, 200);
        cairo_scale(t.cr, 190, 180);
        cairo_arc(t.cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(t.cr);
        cairo_set_source_rgb(t.cr, 250 / 255.0, 240 / 255.0, 200 / 255.0);
        // Preserving the path lets the stroke below reuse it; a plain fill would clear it.
        cairo_fill_preserve(t.cr);
        cairo_set_source_rgb(t.cr, 0, 0, 0);
        cairo_stroke(t.cr);
        cairo_surface_flush(t.surface);
    }
}

void ours_text(benchmark::State& st) {
    ours o;
    o.cv.brush.style = plat::brushstyle::clear;
    o.cv.font.size = 12;
    o.cv.textout(0, 0, sample); // the glyph cache fills outside the loop, as in use
    for (auto _ : st) {
        for (int y = 0; y < side; y += 40)
            o.cv.textout(10, y, sample);
        benchmark::DoNotOptimize(o.bmp.bits());
    }
}

void cairo_text(benchmark::State& st) {
    theirs t;
    cairo_select_font_face(t.cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(t.cr, 16); // 12 points at 96 dpi
    cairo_set_source_rgb(t.cr, 0, 0, 0);
    const std::string utf8 = "The quarter chime rings at 10:15 \xE2\x82\xAC 5";
    for (auto _ : st) {
        for (int y = 0; y < side; y += 40) {
            // cairo_show_text starts at the baseline, so the point is moved 15 pixels below the
            // row's y.
            cairo_move_to(t.cr, 10, y + 15);
            cairo_show_text(t.cr, utf8.c_str());
        }
        cairo_surface_flush(t.surface);
    }
}

} // namespace

BENCHMARK(ours_fillrect);
BENCHMARK(cairo_fillrect);
BENCHMARK(ours_copy);
BENCHMARK(cairo_copy);
BENCHMARK(ours_stretch);
BENCHMARK(cairo_stretch);
BENCHMARK(ours_lines)->Arg(1)->Arg(3);
BENCHMARK(cairo_lines)->Arg(1)->Arg(3);
BENCHMARK(ours_ellipse);
BENCHMARK(cairo_ellipse);
BENCHMARK(ours_text);
BENCHMARK(cairo_text);
