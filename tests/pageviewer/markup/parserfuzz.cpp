// The viewer's fuzz entry point: any bytes as a page, parsed once on a viewer of its own, laid
// out 640 pixels wide and painted into a 320 x 240 view at the top, the middle and the end. Built
// into the tests, which replay the seeds and generated inputs through it, and into a libFuzzer
// target when TOLVEX_FUZZ is on. The same bytes also go through both help converters and the
// item-list parser of the internal commands.
#include "core/containers/tdynamictext.h"
#include "pageviewer/help/helpviewers.h"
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
    return 0;
}
