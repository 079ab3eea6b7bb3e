/*
 * Builds the clock's settings page and keeps it in step with the clock face and the settings
 * store. The constructor adds three inner tabs and the link bar, binding controls to numbered
 * store slots. Changes meet in controlchanged, which notifies the control in phases and then
 * refreshes captions, chime speed and the intro flag. List picks on the chime tab take a detour
 * through pendingpick, which tick applies later. The same tick updates the live state and, during
 * shutdown, silences sound before letting the window close. Page and face point at each other, so
 * the destructor undoes that link.
 */
#include "clock/page/tolvex.h"

#include "audio/player/virtualmusicplayer.h"
#include "clock/chime/chiming.h"
#include "clock/controls/alarmbasic.h"
#include "clock/controls/settime.h"
#include "clock/dial/tolvexface.h"
#include "clock/page/tolvexicons.h"
#include "core/containers/tdynamictext.h"
#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "core/startup/startup.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "imaging/pixels/virtualbitmap.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtualchart.h"
#include "toolkit/controls/virtualprogress.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/lists/virtuallist.h"
#include "toolkit/pages/virtualgrid.h"
#include "toolkit/pages/virtualpages.h"

#include <algorithm>

namespace tolvex {

namespace {

constexpr int number = tvirtualstorage::typeint, flag = tvirtualstorage::typeflag;
// Half a second in the units of tickms, because nextrefresh is a tickms value plus this interval.
constexpr int64_t refreshinterval = 500 * msfixed;

// The error text is dropped, so the caller receives a bitmap object even when the icon's text
// could not be loaded.
std::unique_ptr<tvirtualbitmap> picture(pageicon which) {
    auto bitmap = std::make_unique<tvirtualbitmap>();
    std::string error;
    bitmap->loadtep(tolvexicon(which), error);
    return bitmap;
}

// A missing store counts as suspended, so callers need one test before they act on a change.
bool storesuspended() {
    tvirtualstorage* storage = getstorage();
    return storage == nullptr || storage->suspended;
}

// Without a store this gives 0, so a caption then reads 0% instead of failing.
int slotint(int slot) {
    tvirtualstorage* storage = getstorage();
    return storage != nullptr ? storage->getint(slot) : 0;
}

} // namespace

// An exception in the body ends the build early and is swallowed. Members not yet built then stay
// null, which is why the other methods test the pointers before use.
ttolvex::ttolvex(tvirtualform* owner, ttolvexface* dial) : tvirtualpage(owner), face(dial) {
    try {
        placement = placerow;
        // Holds the window's close back; tick sets this to 1 during shutdown, once nothing sounds
        // and the program agrees to close.
        if (form != nullptr) form->readytoclose = 0;
        auto* pages = form != nullptr ? dynamic_cast<tvirtualpages*>(form->pageset) : nullptr;
        if (pages == nullptr || face == nullptr) showerror("Invalid control");
        // Due immediately, so the direct tick call at the end of the constructor already runs
        // refresh.
        nextrefresh = tickms();
        clockicon = picture(pageicon::clock);
        // The order is fixed by rowicon, which indexes this array: 0 intro, 1 plain, 2 ending, 3
        // blank.
        icons = {picture(pageicon::intro), picture(pageicon::plain), picture(pageicon::ending),
                 picture(pageicon::blank)};
        int slot = -1;
        // Without a page set, or when addpage returns null, the page is parented to the form's
        // root page instead.
        if (pages == nullptr || pages->addpage(captiontext("&settings"), tolvexicon(pageicon::clocklarge), slot, this,
                                               tvirtualpages::kindpage, tolvex::hinttext("Tolvex Settings")) == nullptr)
            if (form != nullptr) setparent(form->rootpage); // still freed with the window
        if (tvirtualpages* inner = tabs()) {
            dialtab = inner->addscrollpageex(captiontext("dial"), tolvexicon(pageicon::clock), true, false,
                                             tolvex::hinttext("Dial settings"));
            chimetab = inner->addscrollpageex(captiontext("chime"), tolvexicon(pageicon::intro), true, true,
                                              tolvex::hinttext("Chime settings"));
            optionstab = inner->addscrollpageex(captiontext("options"), builtinicon("*settings*"), true, false,
                                                tolvex::hinttext("Additional options"));
        }
        // A tab that could not be added is skipped, and the controls it would have held remain
        // null.
        if (dialtab != nullptr) builddialtab();
        if (chimetab != nullptr) buildchimetab();
        if (optionstab != nullptr) buildoptionstab();
        buildbar();
        settimer(100);
        // Called once by hand so that links and lists show their proper state without waiting for
        // the timer. It has to follow the builders, whose controls it updates.
        tick();
        if (form != nullptr) form->esccancels = 1;
        // Set last, so the face does not get a pointer to a page whose build was cut short by an
        // exception.
        if (face != nullptr) face->page = this;
    } catch (...) {
        swallowed();
    }
}

ttolvex::~ttolvex() {
    // The back pointer is cleared only if it is still this page, so a newer page that has taken
    // over the face keeps its link.
    if (face != nullptr && face->page == this) face->page = nullptr;
}

// Returns null when the tab yields no list control; callers store that null and skip the list from
// then on.
tvirtuallist* ttolvex::addlist(tvirtualpage* tab, const std::string& caption, int slot, const char* value,
                               const std::string& hint, const std::string& items, int maxrows,
                               const tnotifyevent& handler) {
    // No handler is passed here. It is attached as the last step, so filling the rows and setting
    // limits cannot reach it.
    auto* list =
        dynamic_cast<tvirtuallist*>(tab->addsettingchild("list", caption, "", value, number, slot, {}, placerow, hint));
    if (list == nullptr) return nullptr;
    // The text has to go in first, because both the limits and the visible rows are computed from
    // the resulting count.
    list->settext(items);
    // The slot's range is the valid row indexes: 5 items give 0 to 4. An empty list gives 0 to 0,
    // since max stops the upper limit falling to -1.
    if (tvirtualstorage* storage = getstorage())
        storage->setlimits(slot, tvirtualstorage::intlimits(0, std::max(list->count - 1, 0)));
    list->fillheight = 0;
    list->heightmode = 6; // as many text rows as it shows
    // With maxrows 10, 12 items show 10 rows and 3 items show 3; an empty list still shows one.
    list->rows = std::clamp(list->count, 1, maxrows);
    list->onindexchange = handler;
    return list;
}

void ttolvex::builddialtab() {
    const tnotifyevent change = notifyof<&ttolvex::controlchanged>(this);
    // Inside this function the name hides the page's own tick method. The result is null if the
    // child is not a tick control, and several callers ignore it.
    auto tick = [&](const char* caption, int slot, const char* value, const char* hint) {
        return dynamic_cast<tvirtualtick*>(dialtab->addsettingchild("tick", captiontext(caption), "", value, flag, slot,
                                                                    change, placerow, tolvex::hinttext(hint)));
    };
    // Range and slot go in at creation, while the handler is attached afterwards through onchange.
    auto bar = [&](int slot, const char* value, int minimum, int maximum, const std::string& hint) {
        auto* scrollbar = dynamic_cast<tvirtualscrollbar*>(dialtab->addsettingchild(
            "scrollbar", "", tvirtualstorage::intlimits(minimum, maximum), value, number, slot, {}, placerow, hint));
        if (scrollbar != nullptr) scrollbar->onchange = change;
        return scrollbar;
    };

    dialtab->addchild("titlesmall", captiontext("dial"), {}, placerow, tolvex::hinttext("Dial cpu load"));
    std::string faces;
    // The face supplies one name per line. Without a face the text stays empty and the list is
    // still created, limited to index 0.
    if (face != nullptr) face->facelist("\n", faces);
    dialslist =
        addlist(dialtab, captiontext("dials"), 500, "0", tolvex::hinttext("Available clock dials"), faces, 8, change);
    if (dialslist != nullptr) dialslist->setrowicon(tolvexicon(pageicon::clock));
    // Kept in a member because refresh enables it only for a tinted face and reads its state to
    // enable the colour grid.
    customcolourstick = tick("use custom colors", 513, "1",
                             "Bullet: Colorize dial and hands with custom colors. No bullet: Colorize dial and hands "
                             "with system colors.");
    colourgrid = dialtab->addchild("grid", "", {}, placerow);
    const struct {
        const char* caption;
        int slot;
        const char* value;
    } colours[] = {{"background 1", 506, "16739840"},
                   {"background 2", 507, "16777215"},
                   {"hands 1", 508, "16777215"},
                   {"hands 2", 509, "16739840"}};
    // Each swatch reports through onchanged, set after creation. The grid is kept as a member
    // because refresh enables or disables it as a unit.
    for (const auto& c : colours)
        if (colourgrid != nullptr)
            if (tvirtualcontrol* swatch = colourgrid->addsettingchild("color", captiontext(c.caption), "", c.value,
                                                                      number, c.slot, {}, placeleft, ""))
                swatch->onchanged = change;
    tick("second hand movement", 504, "1", "Bullet: Show second hand movement");
    std::string movements;
    // The separator goes in front of every item but the first, giving "normal", newline, "2x rate"
    // and so on, so no empty row appears at either end.
    for (const char* m : {"normal", "2x rate", "3x rate", "continuous"})
        movements += (movements.empty() ? "" : "\n") + captiontext(m);
    movementlist =
        addlist(dialtab, "", 502, "0", tolvex::hinttext("Available second hand movements"), movements, 4, change);
    if (movementlist != nullptr) movementlist->setrowicon(builtinicon("*bullet*"));
    if (tvirtualcontrol* effects =
            dialtab->addchild("titlesmall", captiontext("effects"), {}, placerow, tolvex::hinttext("Dial effects")))
        effects->topgap = 5;
    tick("lock position", 525, "0", "Bullet: Lock clock dial position on screen");
    tick("hands only", 519, "0", "Bullet: Hide dial");
    // Kept because refresh enables it only while the face is antiquecapable.
    antiquetick = tick("antique hands", 529, "1", "Bullet: Antique hand color");
    tick("smooth edge", 505, "0", "Bullet: Soften clock dial edge");
    // The tick's flag is in slot 524 and the amount in slot 528, set by the bar below.
    // updatecaptions writes the amount into the tick's caption, so a change to 528 must be matched
    // there.
    smoothhandstick = tick("smooth hands", 524, "1", "Bullet: Soften clock dial hands");
    smoothhandsbar = bar(528, "50", 0, 100, tolvex::hinttext("Bullet: Soften clock dial hands"));
    smoothdialtick = tick("smooth dial", 503, "0", "Bullet: Soften clock dial");
    smoothdialbar = bar(527, "50", 0, 100, tolvex::hinttext("Bullet: Soften clock dial"));
    const std::string sizehint = tolvex::hinttext("Adjust clock dial size from 20% to 400%");
    // The caption is provisional: updatecaptions appends the value of slot 501, so the default of
    // 100 reads "size 100%".
    sizelabel = dialtab->addchild("label", captiontext("size"), {}, placerow, sizehint);
    sizebar = bar(501, "100", 20, 400, sizehint);
}

void ttolvex::buildchimetab() {
    const tnotifyevent change = notifyof<&ttolvex::controlchanged>(this);
    // Lists on this tab use listpicked, which defers the work to tick, while ticks and the bar use
    // controlchanged and act at once.
    const tnotifyevent picked = notifyof<&ttolvex::listpicked>(this);
    // One callback serves both lists; rowicon tells them apart by the list pointer. It captures
    // this, so it must not be called after the page is gone.
    auto rows = [this](tvirtualcontrol* list, int row, int& cell, tvirtualimage*& image) {
        rowicon(list, row, cell, image);
    };
    progress = dynamic_cast<tvirtualprogress*>(chimetab->addchild("progress", captiontext("chime progress"), {},
                                                                  placerow, tolvex::hinttext("Chime progress 0-100%")));
    std::string chimes, styles, modes;
    if (face != nullptr) {
        face->chimelist("\n", chimes);
        face->stylelist("\n", styles);
        face->modelist("\n", modes);
    }
    chimeslist = addlist(chimetab, captiontext("chimes"), 510, "0",
                         tolvex::hinttext("Available chimes | Highlight to play a sample chime"), chimes, 10, picked);
    // Icons are asked for row by row because they depend on the chime and on the selected style.
    // The modes list needs one fixed icon instead.
    if (chimeslist != nullptr) chimeslist->onrowicon = rows;
    styleslist = addlist(chimetab, captiontext("styles"), 511, "0", tolvex::hinttext("Available chime styles"), styles,
                         4, picked);
    if (styleslist != nullptr) styleslist->onrowicon = rows;
    chimestick = dynamic_cast<tvirtualtick*>(
        chimetab->addsettingchild("tick", captiontext("sound chimes"), "", "1", flag, 514, change, placerow,
                                  tolvex::hinttext("Bullet: Sound chimes. No Bullet: Mute chimes")));
    modeslist = addlist(chimetab, "", 512, "2", tolvex::hinttext("Available chime modes"), modes, 4, picked);
    if (modeslist != nullptr) modeslist->setrowicon(builtinicon("*bullet*"));
    if (tvirtualcontrol* misc = chimetab->addchild("titlesmall", captiontext("miscellaneous"), {}, placerow))
        misc->topgap = 5;
    chimetab->addsettingchild(
        "tick", captiontext("always on midi"), "", "1", flag, 521, change, placerow,
        tolvex::hinttext("Bullet: Midi device maintained for zero chime lag time. No Bullet: Midi "
                         "device acquired when needed"));
    const std::string speedhint =
        tolvex::hinttext("Bullet: Adjust chime speed from 25%..400%. No Bullet: Chime speed 100%");
    // As with smoothing, the flag (522) and the amount (523) are separate slots, and the tick's
    // caption shows the amount.
    chimespeedtick = dynamic_cast<tvirtualtick*>(
        chimetab->addsettingchild("tick", captiontext("chime speed"), "", "0", flag, 522, change, placerow, speedhint));
    chimespeedbar = dynamic_cast<tvirtualscrollbar*>(chimetab->addsettingchild(
        "scrollbar", "", tvirtualstorage::intlimits(25, 400), "100", number, 523, {}, placerow, speedhint));
    if (chimespeedbar != nullptr) chimespeedbar->onchange = change;
}

void ttolvex::buildoptionstab() {
    const tnotifyevent change = notifyof<&ttolvex::controlchanged>(this);
    optionstab->addchild("titlesmall", captiontext("time / time zone"), {}, placerow);
    // Both show and use the time moved by the independent time-zone offset.
    if (auto* settime = dynamic_cast<tsettime*>(
            optionstab->addchild("settime", captiontext("set time"), change, placerow)))
        settime->timemode = 1;
    if (tvirtualcontrol* heading = optionstab->addchild("titlesmall", captiontext("alarms"), {}, placerow))
        heading->topgap = 10;
    // Captions count from 1 and slots from 515, so alarm 1 uses slot 515 and alarm 4 uses 518. A
    // null entry is allowed; sounding and silence skip it.
    for (int n = 0; n < 4; ++n) {
        alarms[n] = dynamic_cast<talarmbasic*>(optionstab->addsettingchild(
            "alarm", captiontext("alarm " + std::to_string(n + 1)), "", "0", number, 515 + n, change, placerow));
        if (alarms[n] != nullptr) alarms[n]->timemode = 1;
    }
    if (tvirtualcontrol* heading = optionstab->addchild("titlesmall", captiontext("automatic volume"), {}, placerow))
        heading->topgap = 10;
    // Bound to slot 526 without a change handler, so this page's controlchanged is not attached to
    // it here.
    optionstab->addsettingchild("monvol", "", "", "", number, 526, {}, placerow);
    if (tvirtualcontrol* misc = optionstab->addchild("titlesmall", captiontext("miscellaneous"), {}, placerow))
        misc->topgap = 5;
    optionstab->addsettingchild("tick", captiontext("show hint"), "", "1", flag, 520, change, placerow,
                                tolvex::hinttext("Bullet: Show dial hint"));
}

// Without an inner bar nothing is added and the link and chart pointers stay null, which refresh
// allows for.
void ttolvex::buildbar() {
    tvirtualpages* inner = tabset;
    if (inner == nullptr || inner->bar == nullptr) return;
    const tnotifyevent click = notifyof<&ttolvex::linkclick>(this);
    tvirtualcontrol* bar = inner->bar;
    stoplink =
        bar->addlinkleft(captiontext("stop"), builtinicon("*stop*"), click, tolvex::hinttext("Stop chime and alarms"));
    playchimelink = bar->addlinkleft(captiontext("play chime"), tolvexicon(pageicon::playchime), click,
                                     tolvex::hinttext("Play sample chime sequence"));
    // The icon has two animation cells; it is held still here until refresh sees the chime busy.
    if (auto* link = dynamic_cast<tvirtualbutton*>(playchimelink)) link->setglyphanimating(false);
    volumeslink = bar->addlinkleft(captiontext("volumes"), builtinicon("*filewav*"), click,
                                   tolvex::hinttext("Show computer volume controls"));
    cpuchart =
        dynamic_cast<tvirtualchart*>(bar->addchild("chart", "", {}, placeleft, tolvex::hinttext("Program CPU load%")));
    if (cpuchart != nullptr) {
        cpuchart->setflags(74); // middle line, filled area, sweep lines
        cpuchart->widthmode = 1;
        cpuchart->width = 64;
        cpuchart->heightmode = 4;
        // A placeholder until the first refresh replaces it with text such as "CPU 12%".
        cpuchart->suffix = "CPU";
        cpuchart->setborder(0);
        cpuchart->sidevalue = -1;
    }
}

// Reads the "sound chimes" slot; a missing store counts as muted.
bool ttolvex::chimeson() const {
    tvirtualstorage* storage = getstorage();
    return storage != nullptr && storage->getbool(514);
}

// An exception counts as silence, so a failing player does not keep tick from closing the window
// during shutdown.
bool ttolvex::sounding() {
    try {
        for (talarmbasic* alarm : alarms)
            if (alarm != nullptr && alarm->player != nullptr && alarm->player->isplaying()) return true;
        return face != nullptr && face->chime != nullptr && face->chime->busy();
    } catch (...) {
        swallowed();
        return false;
    }
}

// Only players that are playing are touched. Both the stop link and the shutdown path in tick end
// up here.
void ttolvex::silence() {
    try {
        for (talarmbasic* alarm : alarms)
            if (alarm != nullptr && alarm->player != nullptr && alarm->player->isplaying())
                alarm->player->setplaying(false);
        if (face != nullptr && face->chime != nullptr && face->chime->busy()) face->chime->silence();
    } catch (...) {
        swallowed();
    }
}

// When no icon applies, cell and image are left as the caller passed them. The image is borrowed:
// icons keeps ownership, so it is valid only while the page lives.
void ttolvex::rowicon(tvirtualcontrol* list, int row, int& cell, tvirtualimage*& image) {
    try {
        if (face == nullptr) return;
        int which = -1;
        if (list == chimeslist && styleslist != nullptr) {
            // The style selected in the other list decides the chime's icon. Kind 0 shows the
            // intro icon if both style and chime have an intro, otherwise plain; kind 1 is plain.
            // Other kinds show the ending icon, or blank: a kind 2 style with a chime lacking an
            // ending gives index 3.
            switch (face->stylekind(styleslist->cursor)) {
            case 0:
                which = styleintro && face->chimehasintro(row) ? 0 : 1;
                break;
            case 1:
                which = 1;
                break;
            default:
                which = face->chimehasending(row) ? 2 : 3;
                break;
            }
        } else if (list == styleslist) {
            // Clamping keeps an unexpected kind inside the first three icons: 5 becomes 2 and -1
            // becomes 0.
            which = std::clamp<int>(face->stylekind(row), 0, 2);
        }
        if (which >= 0 && icons[which]) {
            image = icons[which].get();
            cell = 0;
        }
    } catch (...) {
        swallowed();
    }
}

void ttolvex::listpicked(tobjectex* control) {
    // Only the latest pick is remembered, so several picks between two ticks are handled as one.
    if (!storesuspended()) pendingpick = dynamic_cast<tvirtualcontrol*>(control);
}

void ttolvex::controlchanged(tobjectex* sender) {
    try {
        tpg* pg = getpg();
        auto* control = dynamic_cast<tvirtualcontrol*>(sender);
        // Changes that arrive before the program has started, or while the store is suspended, are
        // ignored.
        if (pg == nullptr || !pg->started || storesuspended() || control == nullptr) return;
        if (control->sysptr >= 0)
            for (int phase = 1; phase <= 3; ++phase)
                control->settingsnotify(phase);
        updatecaptions();
        // The chime icons depend on the selected style, so a style change must repaint the chimes
        // list although its own rows did not change.
        if (control == styleslist && chimeslist != nullptr) chimeslist->invalidate();
    } catch (...) {
        swallowed();
    }
}

void ttolvex::settingsnotify(int phase) {
    // Earlier phases are ignored; the captions are rebuilt once, in the last one.
    if (phase == 3) updatecaptions();
}

void ttolvex::updatecaptions() {
    try {
        auto percent = [](tvirtualcontrol* control, const char* caption, int slot) {
            // The number is appended after captiontext, so the lookup sees the same fixed key
            // whatever the value is.
            if (control != nullptr)
                control->setcaption(captiontext(caption) + " " + std::to_string(slotint(slot)) + "%");
        };
        percent(sizelabel, "size", 501);
        // Slots 527, 528 and 523 hold the amounts set by the bars, not the flags of the ticks that
        // carry these captions.
        percent(smoothdialtick, "smooth dial", 527);
        percent(smoothhandstick, "smooth hands", 528);
        percent(chimespeedtick, "chime speed", 523);
        tvirtualstorage* storage = getstorage();
        if (face == nullptr) return;
        // The bar counts only while flag 522 is on: with 523 at 250 the speed is 250 when ticked
        // and 100 when not.
        if (face->chime != nullptr)
            face->chime->setspeed(storage != nullptr && storage->getbool(522) ? slotint(523) : 100);
        // Reset first, so a missing style name or missing data leaves the flag false.
        styleintro = false;
        const std::string style = face->stylename();
        if (!style.empty() && face->data != nullptr) {
            tdynamictext text;
            text.settext(face->data->get("T" + style + ".txt"));
            // The style counts as having an intro if its "test" entry contains the letter i.
            // rowicon uses the result for kind 0 styles.
            styleintro = text.get("test").find('i') != std::string::npos;
        }
    } catch (...) {
        swallowed();
    }
}

void ttolvex::refresh() {
    try {
        const bool chimebusy = face != nullptr && face->chime != nullptr && face->chime->busy();
        if (stoplink != nullptr) stoplink->setenabled(sounding());
        // Compared first, so the button is told only when the state changes, not on every refresh.
        if (auto* link = dynamic_cast<tvirtualbutton*>(playchimelink))
            if (link->isglyphanimating() != chimebusy) link->setglyphanimating(chimebusy);
        if (progress != nullptr && face != nullptr && face->chime != nullptr)
            progress->setpercent(face->chime->progress());
        const bool tinted = face != nullptr && face->tinted;
        // Custom colours need both a tinted face and the tick set, while the tick itself needs
        // only the tinted face.
        if (colourgrid != nullptr)
            colourgrid->setenabled(tinted && customcolourstick != nullptr && customcolourstick->checked());
        if (customcolourstick != nullptr) customcolourstick->setenabled(tinted);
        // Modes can be chosen only for a quarterstyle face with chimes switched on.
        if (modeslist != nullptr) modeslist->setenabled(face != nullptr && face->quarterstyle && chimeson());
        tpg* pg = getpg();
        if (volumeslink != nullptr) volumeslink->setenabled(pg != nullptr && pg->hasvolumecontrol());
        if (antiquetick != nullptr) antiquetick->setenabled(face != nullptr && face->antiquecapable);
        if (cpuchart != nullptr) {
            tmt* timers = gettimers();
            const int busy = timers != nullptr ? timers->busypercentage() : 0;
            cpuchart->suffix = "CPU " + std::to_string(busy) + "%";
            // A value is added on every refresh, 0 if there is no timer service, so the chart
            // moves at the refresh rate.
            cpuchart->addvalue(busy);
        }
    } catch (...) {
        swallowed();
    }
}

void ttolvex::tick() {
    try {
        if (dying) return;
        // A non-zero state takes the shutdown path and skips all normal work. The first tick that
        // finds sound silences it, and later ticks wait until sounding is false. Then, if
        // programcanclose agrees, the form may close.
        if (programstate != 0) {
            if (sounding()) {
                // The flag limits this to one silence call, however many ticks the sound takes to
                // stop.
                if (!silenced) silence();
                silenced = true;
            } else if (programcanclose(false) && form != nullptr) {
                form->readytoclose = 1;
            }
            return;
        }
        const int64_t now = tickms();
        if (now >= nextrefresh) {
            refresh();
            // Counted from now, not from the old deadline, so a late tick does not cause a burst
            // of catch-up refreshes.
            nextrefresh = now + refreshinterval;
        }
        // The pick stays pending while a button is held or the store is suspended, so dragging
        // through a list does not start a sample for each row.
        if (pendingpick != nullptr && form != nullptr && form->buttondown == 0 && !storesuspended()) {
            tvirtualcontrol* picked = pendingpick;
            // Cleared before the work, so an exception cannot repeat the pick and a new one made
            // meanwhile is not lost.
            pendingpick = nullptr;
            controlchanged(picked);
            // A pick in the modes list is applied but plays nothing. The sample follows
            // controlchanged, which has by then set the chime speed.
            if ((picked == chimeslist || picked == styleslist) && chimeson() && face != nullptr &&
                face->chime != nullptr)
                face->chime->sample();
        }
    } catch (...) {
        swallowed();
    }
}

void ttolvex::linkclick(tobjectex* sender) {
    try {
        tchiming* chime = face != nullptr ? face->chime : nullptr;
        if (sender == playchimelink && chime != nullptr) {
            // The link is a toggle: a second click while the chime is busy stops it. Unlike a list
            // pick, it does not consult chimeson here. Alarms are left alone; the stop link covers
            // those too.
            if (chime->busy())
                chime->silence();
            else
                chime->sample();
        } else if (sender == stoplink) {
            silence();
        } else if (sender == volumeslink) {
            if (tpg* pg = getpg()) pg->showvolumecontrol();
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
