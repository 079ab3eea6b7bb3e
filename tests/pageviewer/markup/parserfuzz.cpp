// The viewer's fuzz entry point: any bytes as a page, parsed once on a viewer of its own and read
// as an access log for the statistics report, read as a markings file and as pasted markings,
// laid out 640 pixels wide and painted into a 320 x 240 view at the top, the middle and the end;
// then the same bytes served as a network document through the page resource hub, whose fake
// clients answer every resource of the page with random bytes seeded by the input; then as help
// markup for both help converters and as an item list of the internal commands. Built into the
// tests, which replay the seeds and generated inputs through it, and into a libFuzzer target when
// TOLVEX_FUZZ is on.
#include "core/containers/tdynamictext.h"
#include "core/services/getters.h"
#include "pageviewer/help/helpviewers.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/gfx/canvas.h"
#include "tests/pageviewer/services/fakehub.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/forms/virtualform.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

namespace {

using namespace tolvex;

// Answers every running fetch: the document with the input, other resources with random bytes
// or a failure.
void answer(testing::fakehub& hub, const std::string& document, std::mt19937& random) {
    for (int i = 0; i < tpagehub::clientcount; ++i) {
        testing::fakeclient* c = hub.fake(i);
        if (c == nullptr || !c->fetchrunning) continue;
        if (c->firsturl == hub.fetched.front()) { // the document is fetched first
            c->reply("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n", document, int64_t(document.size()));
            c->end(200);
            continue;
        }
        static const int32_t codes[] = {200, 200, 200, 404, 0, 917, 919};
        std::string bytes(random() % 600, '\0');
        for (char& b : bytes) b = char(random());
        c->reply("HTTP/1.1 200 OK\r\n\r\n", bytes, random() % 2 ? int64_t(bytes.size()) : -1);
        c->end(codes[random() % std::size(codes)]);
    }
}

// The viewer's slot was taken in the hub when the viewer was made.
void servedpass(tpageviewer* viewer, testing::fakehub& hub, const std::string& text) {
    const std::string page = "http://fuzz.test/page.html";
    viewer->navigate(page);
    std::seed_seq seed(text.begin(), text.end());
    std::mt19937 random(seed);
    // Every round starts or polls the load, lets the hub start what waits and answers it.
    for (int round = 0; round < 12 && (viewer->loading || round == 0); ++round) {
        viewer->tick();
        hub.tick();
        answer(hub, text, random);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    trootobject* savedhub = pagehubslot;
    auto* hub = new testing::fakehub();
    pagehubslot = hub;
    auto form = std::make_unique<tvirtualform>();
    auto* viewer = new tpageviewer(form.get());
    viewer->currentaddressvalue = "*/fuzz/page.html";
    std::string text(reinterpret_cast<const char*>(data), size);
    viewer->parsepage(text);
    (void)viewer->items.dump();
    // The same bytes as an access log, summarised into the statistics report.
    std::string report;
    viewer->logstatsreport(text, report);
    // The same bytes as a markings file and as pasted clipboard text.
    viewer->applymarkings(text);
    std::string pasted;
    if (tpageviewer::markingsfromclipboard(text, pasted)) viewer->applymarkings(pasted);
    viewer->showvscroll = viewer->showhscroll = false;
    viewer->setboundsex(0, 0, 640, 240, true);
    viewer->content->setboundsex(0, 0, 320, 240, true); // laid out at 640, viewed at 320
    plat::bitmap view(320, 240);
    plat::canvas canvas(view);
    const int bottom = viewer->vscroll->maximum;
    for (int position : {0, bottom / 2, bottom}) {
        viewer->vscroll->setparams(0, position, bottom, false);
        viewer->updatevisible();
        viewer->paintcontent(viewer->content, canvas);
    }
    servedpass(viewer, *hub, text);
    // The same bytes as help markup for both converters, and as an item list.
    auto* help = tpageviewerhelp::create(form.get(), "fuzz", "", nullptr);
    auto* status = tpageviewerstatus::create(form.get(), "", nullptr);
    std::string helppage(reinterpret_cast<const char*>(data), size), statuspage = helppage;
    help->makehtml(help, helppage);
    status->makehtml(status, statuspage);
    tdynamictext list;
    viewer->parseitemlist(std::string(reinterpret_cast<const char*>(data), size), list);
    for (tvirtualcontrol* control : {static_cast<tvirtualcontrol*>(viewer), static_cast<tvirtualcontrol*>(help),
                                     static_cast<tvirtualcontrol*>(status)})
        tvirtualcontrol::freecontrol(control);
    pagehubslot = savedhub;
    delete hub;
    return 0;
}
