// The owner-drawn scrollbar: an arrow at each end, a track and a thumb; it holds a position
// between a minimum and a maximum and moves it by lines, pages, to the ends, by dragging the
// thumb, by the wheel and by the navigation keys, and can store it in a settings slot.
#pragma once

#include <memory>

#include "toolkit/controls/virtualcontrol.h"

namespace tolvex {

class tvirtualbitmap;

// Parts: 0 none or the thumb, 1 line back, 2 page back, 3 to the minimum, 4 line forward,
// 5 page forward, 6 to the maximum. Back is towards the minimum.
class tvirtualscrollbar : public tvirtualcontrol {
public:
    explicit tvirtualscrollbar(tvirtualform* owner);
    ~tvirtualscrollbar() override;

    std::unique_ptr<tvirtualbitmap> startarrow, endarrow;
    int32_t thumbscale = 1, dragstartposition = 0, tracklength = 0, arrowlength = 0, thumblength = 0;
    int32_t linestep = 1, pagestep = 10, range = 100, minimum = 0, maximum = 100, position = 0;
    bool dragging = false, vertical = false;
    long double unitsperpixel = 0;
    uint8_t activepart = 0;
    tnotifyevent onchange;

    void setvertical(bool flag);
    bool setparams(int min, int pos, int max, bool notify);
    void setposition(int pos);
    void setmin(int min);
    void setmax(int max);
    void setsmallstep(int step) { linestep = std::max(step, 1); }
    void setlargestep(int step) { pagestep = std::max(step, 1); }
    void setthumbscale(int units) { thumbscale = std::max(units, 1); }
    void measure();
    // Start and end of the thumb from the track's start; (0, 0) without a thumb.
    void thumbspan(int& start, int& end) const;
    plat::rect trackrect() const;
    plat::rect thumbrect() const;
    int mousepos() const;
    int presspos() const;
    uint8_t hittest() const;
    void step();

    void settingsnotify(int phase) override;
    void paint(plat::canvas& canvas) override;
    void handleinput() override;
    void mousewheel() override;
    void autorepeat() override;
    bool canlayout() override;
    void layout() override;

private:
    int axislength() const { return vertical ? clientheight() : clientwidth(); }
    int crosssize() const { return vertical ? clientwidth() : clientheight(); }
    void applypart(uint8_t part);
    void paintarrow(plat::canvas& canvas, tvirtualbitmap* arrow, bool atstart, bool pressed);
};

// A scrollbar that is part of the owner, placed by it, taking neither hover nor focus; the hint
// (already in the user's language) goes before the bar's own usage help.
tvirtualscrollbar* addpartscrollbar(tvirtualcontrol* owner, bool vertical, const std::string& hint);

} // namespace tolvex
