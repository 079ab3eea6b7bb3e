// The page parser against libxml2's HTML parser on the same generated page (words, links,
// paragraphs, rules, fonts), the parser alone on hostile pages of two sizes, and the viewer's
// layout, first paint, whole repaint and scroll step on an 800 x 600 content page (the last two
// through a headless window, until the pixels are on its screen); and the log statistics report
// on access logs of 200,000 and 400,000 distinct visitors, whose times should grow in proportion.
#include "pageviewer/viewer/pageviewer.h"
#include "platform/gfx/canvas.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/formclass.h"
#include "toolkit/forms/virtualform.h"

#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

namespace {

using namespace tolvex;

// About size bytes of ordinary markup.
std::string page(size_t size) {
    std::mt19937 random(1);
    static const char* words[] = {"clock", "hand", "dial", "minute", "the", "of", "chime", "alarm", "quarter"};
    std::string out = "<html><head><title>Bench</title></head><body>";
    while (out.size() < size) {
        switch (random() % 12) {
        case 0:
            out += "<p>";
            break;
        case 1:
            out += "<a href=\"page" + std::to_string(random() % 50) + ".html\">link text</a> ";
            break;
        case 2:
            out += "<hr width=50%>";
            break;
        case 3:
            out += "<font face=Arial size=+1>big</font> ";
            break;
        case 4:
            out += "<b>bold</b> ";
            break;
        default:
            out += std::string(words[random() % 9]) + " ";
            break;
        }
    }
    return out + "</body></html>";
}

std::string repeatto(const std::string& part, size_t size) {
    std::string out = "<html><body>";
    while (out.size() < size)
        out += part;
    return out;
}

struct viewerhost {
    viewerhost() {
        createfontmaps();
        form = std::make_unique<tvirtualform>();
        viewer = new tpageviewer(form.get());
        viewer->currentaddressvalue = "*/bench/index.html";
        viewer->showvscroll = viewer->showhscroll = false;
        viewer->setboundsex(0, 0, 800, 600, true);
    }
    ~viewerhost() {
        tvirtualcontrol* control = viewer;
        tvirtualcontrol::freecontrol(control);
        form.reset();
        freefontmaps();
    }
    void parse(const std::string& text) {
        viewer->cleardocument();
        viewer->resetparser();
        std::string copy = text;
        viewer->parsepage(copy);
    }
    std::unique_ptr<tvirtualform> form;
    tpageviewer* viewer = nullptr;
};

void Parse(benchmark::State& state) {
    viewerhost host;
    const std::string text = page(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        host.parse(text);
        benchmark::DoNotOptimize(host.viewer->itemcount);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["items"] = host.viewer->itemcount;
}
BENCHMARK(Parse)->Arg(1000000)->Unit(benchmark::kMillisecond);

// An access log of n lines, each from its own visitor with its own referrer (about 12 MB for
// 200,000 lines), summarised into the statistics report.
std::string accesslog(int lines) {
    std::string out;
    for (int i = 0; i < lines; ++i)
        out += std::to_string(10 + (i >> 16)) + "." + std::to_string((i >> 8) & 255) + "." + std::to_string(i & 255) +
               " \"GET /f" + std::to_string(i % 100) + ".zip HTTP/1.1\" 200 " + std::to_string(i % 5000) +
               " \"http://r/" + std::to_string(i) + "\"\r\n";
    return out;
}

void LogStats(benchmark::State& state) {
    viewerhost host;
    host.viewer->currentaddressvalue = "c/logs/access.log";
    const std::string text = accesslog(static_cast<int>(state.range(0)));
    std::string report;
    for (auto _ : state) {
        host.viewer->logstatsreport(text, report);
        benchmark::DoNotOptimize(report.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["logMB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(LogStats)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond);

void Libxml2Parse(benchmark::State& state) {
    const std::string text = page(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        htmlDocPtr doc =
            htmlReadMemory(text.data(), static_cast<int>(text.size()), "bench.html", nullptr,
                           HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(Libxml2Parse)->Arg(1000000)->Arg(102400)->Unit(benchmark::kMillisecond);

// Parse and line layout of the generated page (2,000,000 bytes take the long-text path).
void ParseLayout(benchmark::State& state) {
    viewerhost host;
    const std::string text = page(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        host.parse(text);
        host.viewer->layout();
        benchmark::DoNotOptimize(host.viewer->linetops.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["lines"] = static_cast<double>(host.viewer->linetops.size());
}
BENCHMARK(ParseLayout)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond);

// What a user waits for: rebuild (parse), layout and the first whole repaint.
void FirstPaint(benchmark::State& state) {
    viewerhost host;
    host.viewer->source = page(static_cast<size_t>(state.range(0)));
    plat::bitmap screen(800, 600);
    plat::canvas canvas(screen);
    for (auto _ : state) {
        host.viewer->rebuild(true, true);
        host.viewer->paintcontent(host.viewer->content, canvas);
    }
}
BENCHMARK(FirstPaint)->Arg(102400)->Unit(benchmark::kMillisecond);

// A laid-out page half way down, shown in a framework window: the whole repaint; a scroll of
// three lines, which is one line step of the bar (three times the tallest character), what one
// wheel notch scrolls; the window moving the content's pixels alone by as much (what any scroll
// costs before it paints: the window's back buffer and its screen); and a scroll of three line
// steps (nine lines). Each runs until the pixels are on the window's screen; the last row is
// that wait alone.
void paintsteps(benchmark::State& state, bool x11) {
    const int mode = static_cast<int>(state.range(0));
    if (x11) {
        // The display's server is the screen: every step ends with a round trip, so its work is
        // part of the step.
        const char* display = std::getenv("TOLVEX_BENCH_DISPLAY");
        if (display == nullptr || !plat::win::usex11(display)) {
            state.SkipWithError("TOLVEX_BENCH_DISPLAY names no display");
            return;
        }
    } else {
        plat::win::useheadless();
    }
    registervirtualformclass();
    {
        viewerhost host;
        tpageviewer* viewer = host.viewer;
        viewer->parent = host.form->rootpage;
        host.form->rootpage->children->add(viewer, true);
        viewer->placement = placenone;
        viewer->attach();
        viewer->setvisible(true);
        host.form->setbounds({0, 0, 900, 700});
        host.form->show();
        viewer->setboundsex(10, 50, 800, 600, true); // below the form's head bar
        host.form->arrange();
        viewer->source = page(1000000);
        viewer->rebuild(true, true);
        viewer->vscroll->setposition(viewer->vscroll->maximum / 2);
        const plat::rect area = viewer->content->clientrectonform();
        const plat::rect onscreen = host.form->handle()->bounds();
        auto settle = [&] {
            host.form->paintdirty();
            plat::win::flushpresents();
            if (!x11) return;
            plat::win::dispatchevents(); // the answers to earlier copies
            benchmark::DoNotOptimize(plat::win::screenpixel(onscreen.left + area.left, onscreen.top + area.top));
        };
        settle();
        if (x11) // until the server shows the page (the window maps, the first paint arrives)
            for (int round = 0; round < 250; ++round) {
                plat::win::waitevents(20);
                settle();
                if (plat::win::screenpixel(onscreen.left + area.left + 1, onscreen.top + area.top + 1) ==
                    static_cast<plat::color>(viewer->bgcolor))
                    break;
            }
        const int lines = (mode == 3 ? 3 : 1) * viewer->vscroll->linestep;
        int direction = 1;
        for (auto _ : state) {
            if (mode == 1 || mode == 3)
                viewer->vscroll->setposition(viewer->vscrollpos() + direction * lines);
            else if (mode == 2)
                host.form->handle()->scroll(area, 0, direction * lines);
            else if (mode == 0)
                viewer->repaint();
            direction = -direction;
            settle();
        }
        static const char* labels[] = {"Paint/800x600", "ScrollStep", "WindowScroll", "ScrollStep/9 lines",
                                       "Settle"};
        state.SetLabel(labels[mode]);
        state.counters["rows"] = mode == 0 || mode == 4 ? 0 : lines;
        state.counters["lineheight"] = viewer->avglineheight;
        state.counters["painted"] = mode == 2 || mode == 4 ? 0 : viewer->paintedlast;
        if (!x11) { // what the last step put on screen (the window's scroll alone puts nothing)
            int64_t presented = 0;
            for (const plat::rect& r : plat::win::headless::lastpresentedregion(*host.form->handle()).rects())
                presented += int64_t(r.width()) * r.height();
            state.counters["presentedrows"] = mode == 2 || mode == 4 ? 0 : static_cast<double>(presented) / area.width();
        }
    }
    if (x11) plat::win::useheadless(); // the windows are gone: let the X connection go
}

void Paint(benchmark::State& state) {
    paintsteps(state, false);
}
BENCHMARK(Paint)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The same on the X11 back end, on the display TOLVEX_BENCH_DISPLAY names (skipped without).
void PaintX11(benchmark::State& state) {
    paintsteps(state, true);
}
BENCHMARK(PaintX11)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// Hostile pages: state.range(0) is the kind, state.range(1) the size.
void Hostile(benchmark::State& state) {
    static const char* parts[] = {"&", "<!--", "<script", "<style", "<title", "<font face=x>", "<br>", "&#1234567"};
    const std::string part = parts[state.range(0)];
    state.SetLabel(part);
    viewerhost host;
    const std::string text = repeatto(part, static_cast<size_t>(state.range(1)));
    for (auto _ : state)
        host.parse(text);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(Hostile)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {1000000, 2000000}})->Unit(benchmark::kMillisecond);

} // namespace
