/*
 * Builds the texts that the time controls share, taking the 12-hour forms from the dates service.
 */
#include "clock/controls/clockcontrols.h"

#include "clock/dial/dialmenuicons.h"
#include "core/general/dates.h"
#include "core/general/textsplit.h"

namespace tolvex {

namespace {

constexpr int setclockentry = 600; // the dial menu's set-time entry shows the same small dial

} // namespace

const std::string& clockicon() {
    return dialmenuicon(setclockentry);
}

std::string timecaption(int hour, int minute, int second) {
    std::string twelve = "AM";
    if (tdates* dates = getdates()) twelve = dates->timetext12(hour, minute, false, ":", ".", " ", second);
    return zeropad(hour, 2) + ":" + zeropad(minute, 2) + "." + zeropad(second, 2) + " / " + twelve;
}

void hourlist(std::string& text) {
    text.clear();
    tdates* dates = getdates();
    // Rows are added in hour order from 0, which lets the alarm dialog use a row's index as the
    // hour.
    for (int hour = 0; hour < 24; ++hour) {
        int twelve = hour;
        // hour12 changes twelve in place, so it must run before twelve is padded below: 13 becomes
        // 1 and shows as "13 / 01 PM".
        const std::string ampm = dates != nullptr ? dates->hour12(twelve, true) : std::string(hour < 12 ? "AM" : "PM");
        text += '\x01' + zeropad(hour, 2) + " / " + zeropad(twelve, 2) + " " + ampm;
    }
}

} // namespace tolvex
