/*
 * Turns a help text of several lines into one row and moves it along under a timer. sethelp joins
 * the lines into displaytext and rewinds position; tick calls scroll once nextstep is reached, and
 * paint draws the text from position on, to the right of the icon. The background gradient is kept
 * in a bitmap between repaints.
 */
#include "clock/controls/virtualhelp.h"

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/timers/tickclock.h"
#include "imaging/effects/gradients.h"
#include "toolkit/draws/captionrow.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/look/appearance.h"

namespace tolvex {

namespace {

constexpr int64_t startpause = 2000 * msfixed;
constexpr int64_t scrollstep = 250 * msfixed;

} // namespace

std::string helplinetext(const std::string& line) {
    // The size test comes first, and only the marker is compared in lower case; the rest of the
    // line keeps its case.
    if (line.size() >= 5 && lowercase(line.substr(0, 5)) == "[raw]") return line.substr(5);
    return escapemarkup(line);
}

tvirtualhelp::tvirtualhelp(tvirtualform* owner) : thelpstrip(owner) {
    heightmode = 2;
    border = 0;
    setinteraction(0);
    link = addlinkleft("", builtinicon("*help20*"), {});
    if (link != nullptr) {
        // Only a picture: it neither takes the focus nor answers the mouse.
        link->cursorkind = cursorkind;
        link->setinteraction(0);
        link->tabstop = 0;
    }
    settimer(250);
    // A lone line break holds no text, so the default text is shown; but it is not empty, and tick
    // scrolls only when currenthelp_ is not empty.
    sethelp("\r\n");
}

void tvirtualhelp::sethelp(const std::string& text) {
    try {
        // helpgiven_ lets the first text through even if it is empty and so equals the initial
        // currenthelp_.
        if (helpgiven_ && text == currenthelp_) return;
        helpgiven_ = true;
        currenthelp_ = text;
        std::string shown;
        size_t start = 0;
        // Empty lines are dropped: "a", a blank line and "b" give "a  |  b". After the last line
        // start becomes size + 2, which ends the loop.
        while (start <= text.size()) {
            size_t end = text.find("\r\n", start);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            if (!line.empty()) shown += (shown.empty() ? "" : "  |  ") + helplinetext(line);
            start = end + 2;
        }
        displaytext = shown.empty() ? helplinetext(defaulttext) : shown;
        position = 1;
        nextstep = tickms() + startpause;
        invalidate();
    } catch (...) {
        swallowed();
    }
}

void tvirtualhelp::scroll() {
    if (displaytext.empty()) return;
    position += 3;
    // With ten characters the text starts at 1, 4 and 7, then at 1 again. Up to four characters it
    // stays at 1 and never moves.
    if (position >= static_cast<int32_t>(displaytext.size())) position = 1;
    nextstep = tickms() + (position == 1 ? startpause : scrollstep);
    invalidate();
}

void tvirtualhelp::tick() {
    if (!currenthelp_.empty() && tickms() >= nextstep) scroll();
}

const plat::bitmap* tvirtualhelp::gradientstrip(int width, int height, tcolor back) {
    // The strip repaints at every scroll step: the gradient only when its size or colour moved.
    if (gradientvalid_ && strip_.width() == width && strip_.height() == height && stripback_ == back) return &strip_;
    // Cleared before the bitmap is touched, so a failure halfway is not taken for a finished
    // gradient at the next paint.
    gradientvalid_ = false;
    std::string error;
    if (!strip_.setsize(width, height) || !paintcolorgradient(&strip_, back, 12, 12, false, error)) return nullptr;
    stripback_ = back;
    gradientvalid_ = true;
    return &strip_;
}

void tvirtualhelp::paint(plat::canvas& canvas) {
    if (link == nullptr) return;
    try {
        const plat::rect client = clientrect();
        const tcolor back = colors != nullptr ? colors->background : 0xFFFFFF;
        canvas.brush.style = plat::brushstyle::solid;
        canvas.brush.color = back;
        bool painted = false;
        if (enhancedlook && client.width() > 0 && client.height() > 0) {
            if (const plat::bitmap* strip = gradientstrip(client.width(), client.height(), back)) {
                canvas.draw(0, 0, *strip);
                painted = true;
            }
        }
        if (!painted) canvas.fillrect(client);
        // The text is drawn without a background of its own, so that the gradient shows behind it.
        canvas.brush.style = plat::brushstyle::clear;
        if (colors != nullptr) canvas.font.color = colors->font;
        // What does not fit before the right edge ends in an ellipsis instead of mid-word.
        const int x = link->left + link->width + 1;
        canvas.textout(x, 0, fitwithellipsis(canvas, copyfrom(displaytext, position), client.right - x - 2));
        canvas.brush.style = plat::brushstyle::solid;
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
