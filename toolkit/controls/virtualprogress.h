// The progress bar: a percentage with two decimals shown as a bar and as text drawn inverted
// over it; the text repaints on a 100 ms tick, and only when it changed.
#pragma once

#include "toolkit/pages/virtualpage.h"

namespace tolvex {

class tvirtualprogress : public tvirtualpanel {
public:
    explicit tvirtualprogress(tvirtualform* owner);

    float percent = 0;
    std::string percenttext;
    uint8_t textchanged = 0;
    uint8_t showtext = 1;

    // Clamped to 0..100; a value that is not a number counts as 0.
    void setpercent(double value);
    void tick() override;
    void paint(plat::canvas& canvas) override;
};

} // namespace tolvex
