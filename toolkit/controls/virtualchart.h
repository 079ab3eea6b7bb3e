// The history chart: the last 60 samples (newest first) as a filled outline over grid lines,
// with tick marks, sweep lines and an optional side bar.
#pragma once

#include <array>

#include "toolkit/pages/virtualpage.h"

namespace tolvex {

class tvirtualchart : public tvirtualpanel {
public:
    static constexpr int samplecount = 60;
    // Flags: 1 all three grid lines, 2 sweep lines, 4 tick marks, 8 filled area, 16 side bar,
    // 32 the line at three quarters of the height, 64 the middle line, 128 the line at a quarter.
    enum : uint8_t { chartgrid = 1, chartsweep = 2, charticks = 4, chartfill = 8, chartside = 16 };

    explicit tvirtualchart(tvirtualform* owner);

    uint8_t flags = chartgrid | chartsweep | charticks | chartfill;
    uint8_t direction = 0; // 0 newest at the right, side bar at the right; 1 the other way
    std::string suffix;
    std::array<plat::point, samplecount + 2> outline{};
    std::array<int32_t, samplecount> samples{};
    int32_t sidevalue = -1;
    int32_t sweepindex = 0;
    int32_t lastindex = samplecount - 1;
    int32_t maximum = 100;
    int32_t captiony = 0;

    void setflags(int value);
    void setdirection(int value);
    void setmaximum(int value);
    void addvalue(int value) { addsample(value, -1); }
    void addsample(int value, int side);
    // Where sample i (0 the newest) lies in the client area.
    plat::point samplepoint(int index) const;

    void paint(plat::canvas& canvas) override;

private:
    int plotwidth() const;
    int barwidth() const { return (flags & chartside) ? 16 : 0; }
};

} // namespace tolvex
