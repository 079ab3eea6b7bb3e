// The set-time dialog of the shell service: the computer's local time in one pane and the
// program's own time-zone offset (settings slot 20) in the other.
#include "clock/controls/clockcontrols.h"
#include "core/diag/swallowed.h"
#include "core/general/dates.h"
#include "core/general/textcodecs.h"
#include "core/services/dialogparts.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "shell/services/clocksetter.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/errorbox.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpagevsplit.h"

#include <algorithm>
#include <string>

namespace tolvex {

namespace {

constexpr int offsetslot = 20;
// The bounds also give the row of zero in the offset lists: adding one turns an offset into a row,
// and subtracting it turns the row back. With 23, an offset of -5 hours is row 18 and "+5" is row
// 28.
constexpr int hourbound = 23, minutebound = 59;

// "-N" .. "-1", "0", "+1" .. "+N", each after the character with code 1; index = n + N.
std::string offsetchoices(int bound) {
    std::string text;
    for (int n = -bound; n <= bound; ++n)
        text += '\x01' + std::string(n > 0 ? "+" : "") + std::to_string(n);
    return text;
}

// Builds and runs the dialog; true when accepted and everything was applied.
bool runsettime(tobjectex* anchor, uint8_t mode) {
    tdates* dates = getdates();
    tvirtualstorage* storage = getstorage();
    if (dates == nullptr || storage == nullptr) return false;
    // d refers to the object behind holder.dialog, and its lists are still read after the dialog
    // has closed, so holder has to stay in scope to the end.
    tdialogowner holder;
    tvirtualdlg& d = *holder.dialog;
    if (d.header != nullptr && d.header->head != nullptr) d.header->head->setvisible(false);
    d.minimumwidth = 100;
    d.esccancels = 1;
    d.enteraccepts = 0;

    d.splitbody(false, false);
    if (d.split == nullptr) return false;
    // Mode 0 gives the first pane the full width with no gap. The offset pane is still filled
    // below, so the code after the dialog reads its lists without a case for the mode.
    d.split->setsplitpercent(mode == 0 ? 100 : 50);
    d.split->gap = mode == 0 ? 0 : 5;

    // What the lists show when the dialog opens.
    const tdatefields opened = decodedatetime(dates->now(0));
    // Each value is also a row number, since the lists start at 0. The clamped values are kept so
    // that a changed list can be told from an untouched one after the dialog closes.
    const int hour0 = std::clamp(opened.hour, 0, 23), minute0 = std::clamp(opened.minute, 0, 59);
    const int second0 = std::clamp(opened.second, 0, 59);
    const int32_t stored = storage->getint(offsetslot);
    int offsethours = 0, offsetminutes = 0, offsetseconds = 0;
    unpacktimeoffset(stored, offsethours, offsetminutes, offsetseconds);

    std::string hours;
    hourlist(hours);
    const std::string sixty = paddedchoices(0, 59, 2);
    const std::string& glyph = droplistglyph();

    d.selectpane(0);
    if (tvirtualcontrol* title = d.currentpage->addchild("titlesmall", captiontext("local time"), {}, placerow))
        title->hinttext = "Local time as by computer clock";
    tvirtualcontrol* hourchoice = d.adddropliststatic(captiontext("hour"), hour0, hours, glyph);
    tvirtualcontrol* minutechoice = d.adddropliststatic(captiontext("minute"), minute0, sixty, glyph);
    tvirtualcontrol* secondchoice = d.adddropliststatic(captiontext("second"), second0, sixty, glyph);
    // The lists are used without further checks from here on, so a list that could not be made
    // ends the dialog before it is shown.
    if (hourchoice == nullptr || minutechoice == nullptr || secondchoice == nullptr) return false;
    hourchoice->hinttext = "Set hour";
    minutechoice->hinttext = "Set minute";
    secondchoice->hinttext = "Set second";

    d.selectpane(1);
    if (tvirtualcontrol* title =
            d.currentpage->addchild("titlesmall", captiontext("independent time zone"), {}, placerow))
        title->hinttext = "Independent time zone | Adjust offset "
                          "hour/minute/second values to shift time without "
                          "altering computer clock time or zone";
    tvirtualcontrol* offsethour =
        d.adddropliststatic(captiontext("hour"), offsethours + hourbound, offsetchoices(hourbound), glyph);
    tvirtualcontrol* offsetminute =
        d.adddropliststatic(captiontext("minute"), offsetminutes + minutebound, offsetchoices(minutebound), glyph);
    tvirtualcontrol* offsetsecond =
        d.adddropliststatic(captiontext("second"), offsetseconds + minutebound, offsetchoices(minutebound), glyph);
    if (offsethour == nullptr || offsetminute == nullptr || offsetsecond == nullptr) return false;
    offsethour->hinttext = "Offset hour";
    offsetminute->hinttext = "Offset minute";
    offsetsecond->hinttext = "Offset second";

    if (tvirtualcontrol* cancel = d.addbutton(captiontext("cancel"), cancelglyph(), "", 2)) cancel->setcountdown(120);
    d.addbutton(captiontext("ok"), okglyph(), "", 1);
    d.setfocuscontrol(hourchoice);

    d.autosizeflag = 1;
    // Leaving here happens before any list is read, so neither the clock nor the stored offset is
    // touched.
    if (!d.executeat(anchor, mode == 0 ? 200 : 460, 0)) return false;

    // The clock is set only when a time list was changed, so that an untouched accept after a
    // minute boundary does not put the clock back.
    const int hour = std::clamp(choiceindex(hourchoice), 0, 23);
    const int minute = std::clamp(choiceindex(minutechoice), 0, 59);
    const int second = choiceindex(secondchoice);
    std::string refusal;
    if (hour != hour0 || minute != minute0 || second != second0) {
        // The clock is read again because time has passed while the dialog was open. Opened at
        // 10:15:20, with the minute changed to 16 and accepted at 10:15:48, it is set to 10:16:48:
        // the date, the milliseconds and an unchanged second come from the fresh reading.
        const tdatefields fresh = decodedatetime(dates->now(0));
        const int newsecond = second != second0 ? std::clamp(second, 0, 59) : fresh.second;
        double local = 0;
        if (!encodedatetime(fresh.year, fresh.month, fresh.day, hour, minute, newsecond, fresh.millisecond, local))
            refusal = "Unexpected error";
        else
            setcomputerclock(local, refusal);
    }

    // The offset needs no rights: it is applied whatever became of the clock.
    const int32_t packed = packtimeoffset(choiceindex(offsethour) - hourbound, choiceindex(offsetminute) - minutebound,
                                          choiceindex(offsetsecond) - minutebound);
    // The packed forms are compared, so an unchanged offset is not written and announces no
    // change. The call to changed() follows the store, so whatever it triggers finds the new
    // value.
    if (packed != stored) {
        storage->setint(offsetslot, packed);
        storage->changed();
    }
    // A refused clock gives false even when the new offset has just been stored, so false does not
    // mean that nothing was applied.
    if (refusal.empty()) return true;
    showerror(escapemarkup(captiontext("computer clock not set") + ": " + refusal));
    return false;
}

} // namespace

bool tmisc::settimedialog(tobjectex* anchor, uint8_t mode) {
    // A call that arrives while the dialog is still running returns false at once instead of
    // opening a second one.
    if (settimebusy != 0) return false;
    settimebusy = 1;
    bool result = false;
    // An exception must not skip the reset below: with settimebusy left at 1, every later call
    // would be turned away. The result then stays false.
    try {
        result = runsettime(anchor, mode);
    } catch (...) {
        swallowed();
    }
    settimebusy = 0;
    return result;
}

} // namespace tolvex
