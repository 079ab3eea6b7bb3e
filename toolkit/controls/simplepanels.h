// The flash label and the separator: panels that neither take the focus nor highlight.
#pragma once

#include "toolkit/pages/virtualpage.h"

namespace tolvex {

// Alternates between its normal and its highlight colours at its timer interval.
class tvirtualflash : public tvirtualpanel {
public:
    explicit tvirtualflash(tvirtualform* owner);
    uint8_t flashstate = 0;
    void settimer(int64_t interval) override;
    void tick() override;
    void paint(plat::canvas& canvas) override;
};

// A one-pixel line across its row; "VSEP" makes it stand upright.
class tvirtualsep : public tvirtualpanel {
public:
    explicit tvirtualsep(tvirtualform* owner);
    uint8_t shaded = 1;
    // Upright: standard height, one pixel wide, 3 pixels after it.
    void makevertical();
    void paint(plat::canvas& canvas) override;
};

} // namespace tolvex
