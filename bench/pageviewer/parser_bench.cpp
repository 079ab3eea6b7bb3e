// The page parser against libxml2's HTML parser on the same generated page (words, links,
// paragraphs, rules, fonts), and the parser alone on hostile pages of two sizes.
#include "pageviewer/viewer/pageviewer.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/virtualform.h"

#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>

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
BENCHMARK(Libxml2Parse)->Arg(1000000)->Unit(benchmark::kMillisecond);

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
