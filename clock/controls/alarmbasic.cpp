/*
 * Keeps one time of day and compares it on a timer tick with the current time, to restart a music
 * player when it is reached. The value goes to its settings slot packed into one integer and comes
 * back from there or from the dialog; both ways can reset nextcheck, the tick time up to which no
 * test is made. tick first looks after a ring in progress through keepsounding, then tests for a
 * new one and calls ring. While ringing is set, keepsounding decides on each tick whether the
 * fallback tune has to start, repeat or stop.
 */
#include "clock/controls/alarmbasic.h"

#include "audio/midi/midibasic.h"
#include "audio/player/virtualmusicplayer.h"
#include "clock/controls/clockcontrols.h"
#include "clock/controls/settime.h"
#include "core/diag/swallowed.h"
#include "core/general/dates.h"
#include "core/general/generalroutines.h"
#include "core/general/textcodecs.h"
#include "core/services/dialogparts.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "core/startup/shutdown.h"
#include "core/timers/tickclock.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/pages/virtualheader.h"

#include <algorithm>

namespace tolvex {

namespace {

constexpr int64_t ringwindow = 60'000; // ms after the alarm time in which it still rings
constexpr int64_t dayms = 86'399'999;  // 23:59:59.999
// Must stay longer than ringwindow: with 65 s against 60 s, the window of an alarm that has rung
// is over before the next test, so it rings once. Scaled by msfixed because it is added to tickms
// values.
constexpr int64_t holdoff = 65'000 * msfixed;

// The shift is done unsigned so that a negative integer brings no sign bits down. A byte above its
// range is cut to the highest value: a minute byte of 200 becomes 59.
uint8_t bytefield(int32_t packed, int shift, int high) {
    return static_cast<uint8_t>(std::min<int>((static_cast<uint32_t>(packed) >> shift) & 0xFF, high));
}

} // namespace

talarmvalue talarmvalue::unpack(int32_t packed) {
    return {bytefield(packed, 0, 1), bytefield(packed, 8, 23), bytefield(packed, 16, 59), bytefield(packed, 24, 59)};
}

// The inverse of unpack for fields in range: 07:30:00 enabled gives 1 + 7 * 256 + 30 * 65536 =
// 1967873. A second of at most 59 in the top byte keeps the result positive.
int32_t talarmvalue::pack() const {
    return static_cast<int32_t>(uint32_t(enabled) | uint32_t(hour) << 8 | uint32_t(minute) << 16 |
                                uint32_t(second) << 24);
}

talarmbasic::talarmbasic(tvirtualform* owner, const std::string& caption, int slot)
    : tvirtualbutton(owner), captionprefix(caption) {
    nextcheck = tickms();
    if (slot < 0) {
        showerror("Invalid sysptr");
        fatalstop();
    }
    sysptr = slot;
    if (form != nullptr)
        form->newcontrol("hidden", "", "", "", placenone, this, {}, slot, tvirtualstorage::typeint, "0", "");
    setglyph(clockicon());
    hinttext = "Set alarm";
    settimer(500);
    updatecaption();
}

void talarmbasic::setplayer(tvirtualmusicplayer* musicplayer) {
    player = musicplayer;
    // Only the fallback player is deleted by the destructor; this one stays the caller's and has
    // to outlive its use here.
    if (player != nullptr) player->applystoredplay = false;
}

void talarmbasic::settingsnotify(int phase) {
    try {
        tvirtualstorage* storage = getstorage();
        // Phase 1 writes the alarm to the slot, phase 2 reads it back and phase 3 shows it.
        if (phase == 1) {
            if (sysptr >= 0 && storage != nullptr) storage->setint(sysptr, alarm.pack());
        } else if (phase == 2) {
            if (sysptr < 0 || storage == nullptr) return;
            const talarmvalue stored = talarmvalue::unpack(storage->getint(sysptr));
            // Only a different value ends the hold-off. Reading the same alarm again just after it
            // rang would otherwise let it ring a second time within its window.
            if (!(stored == alarm)) nextcheck = tickms();
            alarm = stored;
        } else if (phase == 3) {
            updatecaption();
        }
    } catch (...) {
        swallowed();
    }
}

void talarmbasic::updatecaption() {
    try {
        std::string text =
            alarm.enabled != 0 ? timecaption(alarm.hour, alarm.minute, alarm.second) : captiontext("set alarm...");
        if (!captionprefix.empty()) text = captionprefix + " - " + text;
        if (text != caption()) setcaption(text);
    } catch (...) {
        swallowed();
    }
}

void talarmbasic::click() {
    try {
        if (isclicked()) editalarm();
    } catch (...) {
        swallowed();
    }
    // The dialog has run by now, so dying is tested here, after it, and not on entry.
    if (!dying) tvirtualbutton::click();
}

bool talarmbasic::editalarm() {
    // Guards against a second dialog while executeat is still running for the first.
    if (editing) return false;
    editing = true;
    bool accepted = false;
    try {
        tdialogowner holder;
        tvirtualdlg& d = *holder.dialog;
        d.esccancels = 1;
        d.enteraccepts = 0;
        d.setcaption(captiontext("set alarm"));
        if (d.header != nullptr && d.header->head != nullptr) d.header->head->setvisible(false);

        std::string hours;
        hourlist(hours);
        const std::string sixty = paddedchoices(0, 59, 2);
        const std::string& glyph = droplistglyph();

        auto* enable = dynamic_cast<tvirtualtick*>(d.addtick(captiontext("alarm"), ""));
        tvirtualcontrol* hour = d.adddropliststatic(captiontext("hour"), alarm.hour, hours, glyph);
        tvirtualcontrol* minute = d.adddropliststatic(captiontext("minute"), alarm.minute, sixty, glyph);
        tvirtualcontrol* second = d.adddropliststatic(captiontext("second"), alarm.second, sixty, glyph);
        d.addbutton(captiontext("ok"), okglyph(), "", 1);
        if (tvirtualcontrol* cancel = d.addbutton(captiontext("cancel"), cancelglyph(), "", 2))
            cancel->setcountdown(120);
        if (enable != nullptr && hour != nullptr && minute != nullptr && second != nullptr) {
            enable->hinttext = "Bullet: Enable alarm";
            enable->setchecked(alarm.enabled != 0);
            hour->hinttext = "Set hour";
            minute->hinttext = "Set minute";
            second->hinttext = "Set second";
            d.setfocuscontrol(hour);
            if (d.executeat(this, 400, 0)) {
                alarm.enabled = enable->checked() ? 1 : 0;
                // Both lists start at 0 and rise by one, so the row index is the value itself: row
                // 13 is hour 13. An index outside the list, such as -1, is pulled into range.
                alarm.hour = static_cast<uint8_t>(std::clamp(choiceindex(hour), 0, 23));
                alarm.minute = static_cast<uint8_t>(std::clamp(choiceindex(minute), 0, 59));
                alarm.second = static_cast<uint8_t>(std::clamp(choiceindex(second), 0, 59));
                accepted = true;
            }
        }
    } catch (...) {
        swallowed();
    }
    // Outside the try block, so that an exception in the dialog cannot leave the button refusing
    // to open it again.
    editing = false;
    if (accepted) {
        // Ends the hold-off of an earlier ring, so that a newly set time can ring from the next
        // tick on.
        nextcheck = tickms();
        updatecaption();
    }
    return accepted;
}

talarmbasic::~talarmbasic() {
    try {
        delete fallback;
        fallback = nullptr;
    } catch (...) {
        swallowed();
    }
}

void talarmbasic::ring() {
    if (player != nullptr) player->restart();
    // Without a player there is nothing to follow up, so keepsounding stays idle; the handler is
    // called all the same.
    ringing = player != nullptr;
    callnotify(this, onclick);
}

void talarmbasic::keepsounding() {
    if (!ringing) return;
    // The restart takes the player a few ticks: until then it neither plays nor is stopped.
    const bool settled =
        player != nullptr && player->restartstate == tvirtualmusicplayer::restartidle && !player->startpending;
    if (programstate != 0 || player == nullptr || player->fileloaded() || (settled && !player->isplaying())) {
        // Stopped, closing, or its folder plays: the fallback has done its part for this ring.
        ringing = false;
        stopfallback();
        return;
    }
    // Still restarting, or no tune to play: ringing stays set and the next tick looks again.
    if (!settled || fallbacktune.empty()) return;
    if (fallback == nullptr) fallback = new tmidibasic;
    fallback->keepopen = true;
    // A tune that has run out leaves playing false, so the next tick gets past this line and
    // starts it again; that makes the repetition.
    if (fallback->playing) return;
    std::string error;
    // The player's own tick runs at once, so that the first notes go out now.
    if (fallback->playmididata(fallbacktune, error)) fallback->tick(this);
}

void talarmbasic::stopfallback() {
    if (fallback == nullptr) return;
    if (fallback->playing) fallback->stop();
    // The output is let go at the player's next tick.
    fallback->keepopen = false;
}

void talarmbasic::tick() {
    try {
        // Comes before the return below, because it also has to silence the fallback once
        // programstate is no longer 0.
        keepsounding();
        if (programstate != 0 || !clockcontrolsactive()) return;
        tdates* dates = getdates();
        if (dates == nullptr) return;
        const int64_t ticknow = tickms();
        if (alarm.enabled == 0) {
            nextcheck = ticknow;
            return;
        }
        if (ticknow <= nextcheck) return;
        // The time of day only once the alarm may ring: a disabled or held-off one needs none.
        const tdatefields now = decodedatetime(dates->now(timemode));
        const int64_t nowofday = ((now.hour * 60 + now.minute) * 60 + now.second) * int64_t(1000) + now.millisecond;
        const int64_t at = alarm.ofday();
        // The second line carries the window over midnight. With the alarm at 23:59:30 (86370000)
        // and the time 00:00:10 (10000), the first test fails, but 10000 + 86399999 = 86409999
        // lies between 86370000 and 86430000, so it rings.
        const bool inwindow = (at <= nowofday && nowofday <= at + ringwindow) ||
                              (at <= nowofday + dayms && nowofday + dayms <= at + ringwindow);
        if (!inwindow) return;
        ring();
        nextcheck = ticknow + holdoff;
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
