// A page shaped like the clock's settings page, built by keywords only: a page set with two
// tabs, the first a scrolling page with a small title, captioned rows of label, tick, button,
// scrollbar, progress bar and chart, a link after a title, and the system buttons.
#pragma once

#include "core/settings/storage.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/pages/virtualpages.h"
#include "toolkit/pages/virtualpagescroll.h"

namespace tolvex::testing {

struct settingspage {
    tvirtualpages* pages = nullptr;
    tvirtualpagescroll* scroll = nullptr;
    tvirtualcontrol *heading = nullptr, *facerow = nullptr, *label = nullptr, *tick = nullptr, *button = nullptr;
    tvirtualcontrol *volumerow = nullptr, *scrollbar = nullptr, *meterrow = nullptr, *progress = nullptr,
                    *chart = nullptr;
    tvirtualcontrol *title = nullptr, *link = nullptr;
};

inline settingspage buildsettingspage(tvirtualform* form) {
    settingspage p;
    p.pages = static_cast<tvirtualpages*>(form->addcontrol("pages", "", "", "", placerow, nullptr, {}));
    p.scroll = static_cast<tvirtualpagescroll*>(p.pages->addscrollpageex("&clock", "", true, false, "Clock settings"));
    p.pages->addheadedpage("&alarms", "", true, "Alarm settings");
    p.heading = p.scroll->addchild("titlesmall", "Clock", {}, placerow, "The clock's face and chimes");
    p.facerow = p.scroll->addchild("grid", "Face", {}, placerow);
    p.label = p.facerow->addchild("label", "Style", {}, placeleft);
    p.tick = p.facerow->addsettingchild("tick", "Chimes", "", "1", tvirtualstorage::typeflag, 740, {}, placeleft);
    p.button = p.facerow->addchild("button", "&Reload", {}, placeleft, "Reload the face");
    p.volumerow = p.scroll->addchild("grid", "Volume", {}, placerow);
    p.scrollbar = p.volumerow->addsettingchild("scrollbar", "", tvirtualstorage::intlimits(0, 100), "50",
                                               tvirtualstorage::typeint, 741, {}, placeleft);
    p.meterrow = p.scroll->addchild("grid", "Meter", {}, placerow);
    p.progress = p.meterrow->addchild("progress", "", {}, placeleft);
    p.progress->widthmode = 1;
    p.progress->width = 120;
    p.chart = p.meterrow->addchild("chart", "", {}, placeleft);
    p.chart->widthmode = 1;
    p.chart->width = 120;
    p.chart->heightmode = 1;
    p.chart->height = 40;
    p.title = p.scroll->addchild("title", "Alarms", {}, placerow);
    p.link = p.scroll->addchild("link", "play chime", {}, placerow, "Play the chime");
    return p;
}

} // namespace tolvex::testing
