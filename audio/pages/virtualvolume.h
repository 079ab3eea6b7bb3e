// The level meter made by the keyword "AUDIOVOLUME": a level 0..100 shown as a bar rising from
// the bottom, green below and red on top, with the percentage drawn inverted over it. It
// repaints on its 100 ms tick, and only when its text changed.
#pragma once

#include "toolkit/pages/virtualpage.h"

#include <string>

namespace tolvex {

class tvirtualvolume : public tvirtualpanel {
public:
    explicit tvirtualvolume(tvirtualform* owner);

    // Starts at 1 so that the first set to 0 takes effect.
    float level = 1;
    std::string leveltext;
    bool repaintneeded = false;
    bool showtext = true;

    // Below 0 or not a number gives 0, above 100 gives 100.
    void setlevel(float value);
    void tick() override;
    void paint(plat::canvas& canvas) override;
};

} // namespace tolvex
