// The realtime help strip: one row below a window's head bar that shows the hover help of the
// control under the mouse, scrolling it along when it is longer than the strip.
#pragma once

#include "platform/gfx/bitmap.h"
#include "toolkit/pages/helpstrip.h"

#include <string>

namespace tolvex {

// A help line as the strip shows it: markup escaped, unless the line starts with "[raw]" (in
// any case), which keeps the rest of the line as it stands.
std::string helplinetext(const std::string& line);

class tvirtualhelp : public thelpstrip {
public:
    explicit tvirtualhelp(tvirtualform* owner);

    std::string defaulttext = "Hover cursor over program for realtime help";
    std::string displaytext;
    tvirtualcontrol* link = nullptr; // the help icon at the left edge
    int32_t position = 1;            // the first character shown, 1-based
    int64_t nextstep = 0;            // fixed-point ms of the tick clock

    // Takes the hover help of the control under the mouse; the same text again changes nothing.
    void sethelp(const std::string& text) override;
    const std::string& currenthelp() const override { return currenthelp_; }
    // Moves the text on by three characters, back to the start (with a pause) at its end.
    void scroll();
    void tick() override;
    void paint(plat::canvas& canvas) override;

private:
    // The background gradient of the given size over the colour, made again only when one of
    // them changed; none when it cannot be made.
    const plat::bitmap* gradientstrip(int width, int height, tcolor back);

    std::string currenthelp_;
    bool helpgiven_ = false;
    plat::bitmap strip_;
    tcolor stripback_ = 0;
    bool gradientvalid_ = false;
};

} // namespace tolvex
