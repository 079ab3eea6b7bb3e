/*
 * Shows the running time on a button by asking for it twice a second and rewriting the caption
 * when the second, the prefix or the caption itself has changed. A click hands over to the
 * set-time dialog of the shell services. Ticks and caption updates do nothing while
 * clockcontrolsactive is false.
 */
#include "clock/controls/settime.h"

#include "clock/controls/clockcontrols.h"
#include "core/diag/swallowed.h"
#include "core/general/dates.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"

namespace tolvex {

bool clockcontrolsactive() {
    if (programstate >= 2) return false;
    return !programstarting();
}

tsettime::tsettime(tvirtualform* owner, const std::string& caption) : tvirtualbutton(owner), captionprefix(caption) {
    setglyph(clockicon());
    hinttext = shorthint;
    settimer(500);
    updatecaption();
}

void tsettime::tick() {
    if (!clockcontrolsactive()) return;
    updatecaption();
    hinttext = timemode == 1 ? longhint : shorthint;
}

void tsettime::updatecaption() {
    if (!clockcontrolsactive()) return;
    try {
        tdates* dates = getdates();
        if (dates == nullptr) return;
        const tdatefields now = decodedatetime(dates->now(timemode));
        // The caption shows whole seconds: within the same second it is already the text.
        const int32_t second = (now.hour * 60 + now.minute) * 60 + now.second;
        // The caption is compared too, so a text set from elsewhere is replaced within the same
        // second. The initial -1 matches no time of day, so the first call always builds the text.
        if (second == shownsecond_ && captionprefix == shownprefix_ && caption() == showntext_) return;
        std::string text = timecaption(now.hour, now.minute, now.second);
        if (!captionprefix.empty()) text = captionprefix + " - " + text;
        if (text != caption()) setcaption(text);
        shownsecond_ = second;
        shownprefix_ = captionprefix;
        // Read back from the button instead of copied from text, so the next comparison is with
        // what the button really holds.
        showntext_ = caption();
    } catch (...) {
        swallowed();
    }
}

void tsettime::click() {
    try {
        if (isclicked())
            if (tmisc* misc = getmisc()) misc->settimedialog(this, timemode);
    } catch (...) {
        swallowed();
    }
    if (!dying) tvirtualbutton::click();
}

} // namespace tolvex
