// The viewer's fuzz entry point: any bytes as a page, parsed once on a viewer of its own, read as a
// markings file and as pasted markings, laid out 640 pixels wide and painted into a 320 x 240
// view at the top, the middle and the end. Built into the tests, which replay the seeds and
// generated inputs through it, and into a libFuzzer target when TOLVEX_FUZZ is on.
#include "pageviewer/viewer/pageviewer.h"
#include "platform/gfx/canvas.h"
#include "toolkit/controls/virtualscrollbar.h"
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
    tvirtualcontrol* control = viewer;
    tvirtualcontrol::freecontrol(control);
    return 0;
}
