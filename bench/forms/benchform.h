// The form the framework-window benchmarks measure: on the headless back end, with the timer
// service on the event loop's timer as the program runs it, the font maps and the standard
// colours, a 580 x 640 form whose root holds n captioned controls in flowed lines.
#pragma once

#include "core/services/getters.h"
#include "core/timers/timerservice.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/formclass.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualpage.h"

#include <functional>
#include <memory>
#include <string>

namespace tolvex::bench {

// shape sets each control's caption, size and texts (the control and its index).
inline std::unique_ptr<tvirtualform> makeform(int n, const std::function<void(tvirtualcontrol&, int)>& shape) {
    plat::win::useheadless();
    plat::win::headless::setscreensize(1280, 1024);
    registervirtualformclass();
    gettimers();
    createfontmaps();
    standardcolors = standardpreset();
    auto form = std::make_unique<tvirtualform>();
    form->setbounds({0, 0, 580, 640});
    for (int i = 0; i < n; ++i) {
        tvirtualcontrol* c = form->addcontrol(form->rootpage, "panel", "", placeleft);
        c->widthmode = 1;
        c->heightmode = 1;
        shape(*c, i);
    }
    form->show();
    form->arrange();
    form->repaintwindow();
    return form;
}

} // namespace tolvex::bench
