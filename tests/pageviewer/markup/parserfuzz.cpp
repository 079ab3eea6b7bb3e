// The parser's fuzz entry point: any bytes as a page, parsed once on a viewer of its own. Built
// into the tests, which replay the seeds and generated inputs through it, and into a libFuzzer
// target when TOLVEX_FUZZ is on.
#include "pageviewer/viewer/pageviewer.h"
#include "toolkit/forms/virtualform.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tolvex;
    auto form = std::make_unique<tvirtualform>();
    auto* viewer = new tpageviewer(form.get());
    viewer->currentaddressvalue = "*/fuzz/page.html";
    std::string text(reinterpret_cast<const char*>(data), size);
    viewer->parsepage(text);
    (void)viewer->items.dump();
    tvirtualcontrol* control = viewer;
    tvirtualcontrol::freecontrol(control);
    return 0;
}
