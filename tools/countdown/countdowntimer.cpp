/*
 * Counts a remaining time down on a timer and acts when it reaches zero. The buttons only change
 * the remaining time or the start button's down state; tick() measures the elapsed time, subtracts
 * it, and fires the alarm actions on the step from non-zero to zero. Running at zero is the
 * ringing state, which goes on shaking or flashing until the countdown is stopped or time is
 * added. The action options live in consecutive settings slots, which the constructor binds to
 * controls and settingsnotify copies into fields. The run list is split line by line into a target
 * and its parameters before being started.
 */
#include "tools/countdown/countdowntimer.h"

#include "audio/pages/pageglyphs.h"
#include "audio/player/virtualmusicplayer.h"
#include "core/diag/swallowed.h"
#include "core/general/dates.h"
#include "core/general/lines.h"
#include "core/general/shellopen.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/general/windowhelpers.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "platform/sys/process.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/pages/virtualpages.h"

#include <algorithm>
#include <cmath>

namespace tolvex {

namespace {

constexpr int64_t secondms = 1000;
// Follows the order of the step enum. The hint and caption tables below are read with the same
// index, so a new step needs an entry at the same place in each.
constexpr int64_t stepms[tcountdowntimer::stepcount] = {
    7 * 86400 * secondms, 86400 * secondms, 3600 * secondms, 15 * 60 * secondms,
    5 * 60 * secondms,    60 * secondms,    secondms};
const char* const plushints[tcountdowntimer::stepcount] = {"+1 week",    "+1 day",    "+1 hour",  "+15 minutes",
                                                           "+5 minutes", "+1 minute", "+1 second"};
const char* const minushints[tcountdowntimer::stepcount] = {"-1 week",    "-1 day",    "-1 hour",  "-15 minutes",
                                                            "-5 minutes", "-1 minute", "-1 second"};
const char* const minuscaptions[tcountdowntimer::stepcount] = {"wk", "dy", "h", "15m", "5m", "1m", "1s"};

const std::string runlisthint =
    "Type one filename / command line entry per line | For portable folders/files on same drive as program, "
    "substitute root folder for \"[root]\". Example: \"D:\\MyFiles\\Program.exe\" would be "
    "\"[root]MyFiles\\Program.exe\"";

// Keeps a missing slot missing: -1 with n = 5 stays -1 instead of becoming 4, which would be some
// other setting's slot.
int slotof(int sysptr, int n) {
    return sysptr < 0 ? -1 : sysptr + n;
}

} // namespace

tcountdowntimer::tcountdowntimer(tvirtualform* owner, int slot) : ttoolpage(owner) {
    try {
        // Converts milliseconds to the fixed-point unit of remaining, so that step() can add the
        // values directly.
        for (int i = 0; i < stepcount; ++i)
            steps[size_t(i)] = stepms[i] * msfixed;
        begintoolpage(slot, slotcheck::indexoutofrange);
        interaction = 0;
        border = 1;
        // Without a misc service the question counts as refused, so reset() leaves the time alone.
        askreset = [this](const std::string& question) {
            tmisc* misc = getmisc();
            return misc != nullptr && misc->askyescancel(this, question);
        };
        starter = [](const std::string& program, const std::vector<std::string>& args) {
            return plat::sys::startprogram(program, args);
        };
        tvirtualpages* own = tabs();
        // Leaves the button and display pointers null and starts no timer; the methods that use
        // these pointers test them first.
        if (own == nullptr) return;
        const std::string startglyph = blinkingicon("*start*");
        int index = -1;
        tvirtualpage* timerpage = own->addnewpage(captiontext("&timer"), startglyph, index, tvirtualpages::kindpage,
                                                  tolvex::hinttext("Timer"));
        if (timerpage != nullptr) {
            toolbar = timerpage->addchild("titlegrid", "", {}, placerow, tolvex::hinttext("Toolbar"));
            if (toolbar != nullptr) {
                toolbar->border = 0;
                toolbar->setstandardcolors(false);
            }
            startstop = addtoolbutton("start / stop", startglyph, "Start / stop countdown");
            if (startstop != nullptr) startstop->setglyphanimating(false);
            resetbutton = addtoolbutton("reset", builtinicon("*refresh*"), "Reset");
            const tnotifyevent click = notifyof<&ttoolpage::onbutton>(this);
            for (int i = 0; i < stepcount; ++i) {
                plusbuttons[size_t(i)] = addtoolbutton("", builtinicon("*new*"), plushints[i]);
                // The cast yields null if the link is of another type, and tick() skips null
                // entries when enabling the minus buttons.
                if (toolbar != nullptr)
                    minusbuttons[size_t(i)] = dynamic_cast<tvirtuallink*>(
                        toolbar->addlinkleft(escapemarkup(minuscaptions[i]), builtinicon("*close*"), click,
                                             tolvex::hinttext(minushints[i])));
            }
            display = timerpage->addchild("control", "", {}, placerow,
                                          tolvex::hinttext("Click window to start / stop countdown"));
            if (display != nullptr) {
                display->fillheight = 1;
                // A click on the display arrives in onbutton just like one on a button, and
                // toggles the countdown there.
                display->onclick = notifyof<&ttoolpage::onbutton>(this);
                display->onpaint = [this](tvirtualcontrol* c, plat::canvas& canvas) { paintdisplay(c, canvas); };
            }
        }
        tvirtualpage* actions = own->addscrollpageex(captiontext("&actions"), builtinicon("*options*"), false, false,
                                                     tolvex::hinttext("Perform actions on countdown completion"));
        if (actions != nullptr) {
            const struct {
                const char* caption;
                const char* hint;
                const char* value;
            } ticks[] = {{"shake window", "Shake window", "1"},
                         {"flash window", "Flash window", "1"},
                         {"sound alarm", "Sound alarm", "0"},
                         {"run list", "Run a list of files, folders, and urls", "0"}};
            // The ticks take slots +0 to +3 in table order and the run list text takes +4.
            // settingsnotify reads them back by these offsets, so reordering the table would swap
            // the meaning of the options.
            for (int i = 0; i < 4; ++i)
                actions->addsettingchild("tick", captiontext(ticks[i].caption), "", ticks[i].value,
                                         tvirtualstorage::typeflag, slotof(slot, i), {}, placerow,
                                         tolvex::hinttext(ticks[i].hint));
            actions->addsettingchild("text", "", "", "", tvirtualstorage::typetext, slotof(slot, 4), {}, placerow,
                                     tolvex::hinttext(runlisthint));
        }
        // The player adds itself to the page set of the form: for this while, our own tabs.
        tvirtualcontrol* formset = form->pageset;
        // The form's own set is saved first and put back right after the player is created, so
        // that later pages go to the form again.
        form->pageset = own;
        alarmplayer = tvirtualmusicplayer::createsysptr(form, slotof(slot, 5), captiontext("alarm"), startglyph, false);
        form->pageset = formset;
        // It rings by a restart when zero is reached, and starts silent.
        if (alarmplayer != nullptr) alarmplayer->applystoredplay = false;
        own->showpage(0);
        // Loads the stored options into the fields, which hold only their defaults until now.
        settingsnotify(3);
        // The clock reading is taken before the timer starts, so the first tick measures from here
        // and not from zero.
        lasttick = tickms();
        settimer(250);
    } catch (...) {
        swallowed();
    }
}

tcountdowntimer* tcountdowntimer::create(tvirtualform* form, int slot) {
    return tvirtualcontrol::create<tcountdowntimer>(form, slot);
}

tcountdowntimer::~tcountdowntimer() {
    try {
        teardown();
    } catch (...) {
        swallowed();
    }
}

// The start button's down state is the only record of running; without the button the countdown
// counts as stopped.
bool tcountdowntimer::running() const {
    return startstop != nullptr && startstop->down != 0;
}

void tcountdowntimer::setrunning(bool on) {
    if (startstop != nullptr) startstop->setdown(on);
}

void tcountdowntimer::step(int index, bool plus) {
    if (index < 0 || index >= stepcount) return;
    // Clamps at zero: taking a minute from 30 seconds leaves 0, not a negative time. This works
    // while running too, as tick() subtracts from whatever value it finds.
    remaining = std::max<int64_t>(0, remaining + (plus ? 1 : -1) * steps[size_t(index)]);
}

// Changes only the time, not the running state. The zero is set outside tick(), which then sees no
// step down to zero and does not run the alarm actions.
void tcountdowntimer::reset() {
    if (askreset && askreset("Reset timer?")) remaining = 0;
}

void tcountdowntimer::onbutton(tobjectex* sender) {
    try {
        if (sender == nullptr) return;
        if (sender == startstop || sender == display) {
            setrunning(!running());
        } else if (sender == resetbutton) {
            reset();
        } else {
            // A null button pointer cannot match here, because a null sender has already returned.
            for (int i = 0; i < stepcount; ++i) {
                if (sender == plusbuttons[size_t(i)]) step(i, true);
                if (sender == minusbuttons[size_t(i)]) step(i, false);
            }
        }
    } catch (...) {
        swallowed();
        showerror(escapemarkup("Unexpected error"));
    }
}

void tcountdowntimer::settingsnotify(int phase) {
    // Only phase 3 matters here: it copies the five stored options into fields, so tick() and the
    // alarm need not ask the storage.
    if (phase != 3 || sysptr < 0) return;
    try {
        tvirtualstorage* store = getstorage();
        if (store == nullptr) return;
        shake = store->getbool(sysptr);
        flash = store->getbool(sysptr + 1);
        sound = store->getbool(sysptr + 2);
        runlist = store->getbool(sysptr + 3);
        runlisttext = store->gettext(sysptr + 4);
    } catch (...) {
        swallowed();
    }
}

// Subtracts the time since the last tick, fires the alarm once, repaints if needed and then
// shakes. The shake comes last because it lets messages run, during which this page may be freed.
void tcountdowntimer::tick() {
    if (inside_) return;
    inside_ = true;
    try {
        if (maytick(tickalways)) {
            // Kept so that the alarm fires only on the tick that brings the time to zero, not on
            // later ticks while it rings.
            const int64_t before = remaining;
            const int64_t now = tickms();
            const int64_t elapsed = now - lasttick;
            // Less than one millisecond is not counted. The rest is rounded to whole milliseconds,
            // so 250.4 ms takes 250 ms off and remaining keeps no fraction.
            if (elapsed >= msfixed && running()) {
                const int64_t whole = int64_t(std::nearbyint(double(elapsed) / double(msfixed))) * msfixed;
                remaining = std::max<int64_t>(0, remaining - whole);
            }
            // Updated while stopped as well; otherwise the whole pause would be subtracted at the
            // first tick after starting.
            lasttick = now;
            if (running() && remaining == 0 && before != 0) {
                // Gives each alarm the same first colour, whatever the toggling during the
                // countdown left behind.
                inverse = false;
                alarmactions();
            }
            // Read after alarmactions(), which may have stopped the countdown and so ended the
            // ringing.
            const bool ring = ringing();
            // lastshown starts below zero, a value remaining never takes, so the first tick paints
            // even when the time is 0. While ringing the value no longer changes, so the ring test
            // keeps the flashing display repainted.
            if (remaining != lastshown || ring) {
                if (display != nullptr) display->invalidate();
                lastshown = remaining;
                if (flash) inverse = !inverse;
            }
            // The buttons are updated only while the form is visible; counting and the alarm do
            // not depend on it.
            if (form != nullptr && form->isvisible()) {
                if (resetbutton != nullptr) resetbutton->setenabled(remaining != 0);
                for (tvirtuallink* minus : minusbuttons)
                    if (minus != nullptr) minus->setenabled(remaining > 0);
                // Compares first, so the glyph's animation is set only when the running state has
                // changed.
                if (startstop != nullptr && startstop->isglyphanimating() != running())
                    startstop->setglyphanimating(running());
            }
            if (ringing()) {
                if (shake && form != nullptr) {
                    shakecontrol(form->placeable());
                    // Closing may have begun while the shake let messages run, freeing this page.
                    if (programstate != 0) return;
                }
                if (tpg* pg = runningpg()) pg->showactivity();
            }
        }
    } catch (...) {
        swallowed();
    }
    // The early return above skips this on purpose: writing the member would touch a page that may
    // already be gone.
    inside_ = false;
}

void tcountdowntimer::alarmactions() {
    if (sound && alarmplayer != nullptr) alarmplayer->restart();
    // A minimised window would show neither flash nor shake, so it is restored first.
    if (flash || shake)
        if (tpg* pg = runningpg(); pg != nullptr && pg->isminimised()) pg->setminimised(0);
    if (runlist) runthelist();
    // Without flash or shake nothing keeps ringing: the countdown stops by itself.
    if (!flash && !shake) setrunning(false);
}

// Splits at the first blank followed by a slash: "D:\a.exe /x /y" gives the target "D:\a.exe" and
// the parameters "/x /y". Without such a pair the whole line is the target, so names containing
// blanks stay intact. A line that starts with " /" has an empty target and returns false. The
// target is returned untrimmed.
bool tcountdowntimer::splitrunline(const std::string& given, const std::string& root, std::string& target,
                                   std::string& parameters) {
    std::string line = given;
    // Moves past the inserted root, so text brought in by a replacement is not searched again.
    for (size_t at = 0; (at = line.find("[root]", at)) != std::string::npos; at += root.size())
        line.replace(at, 6, root);
    size_t split = std::string::npos;
    for (size_t i = 0; i + 1 < line.size(); ++i)
        if (line[i] == ' ' && line[i + 1] == '/') {
            split = i;
            break;
        }
    target = split == std::string::npos ? line : line.substr(0, split);
    parameters = split == std::string::npos ? std::string() : line.substr(split + 1);
    return trim(target) != "";
}

std::vector<std::string> tcountdowntimer::splitparameters(const std::string& parameters) {
    std::vector<std::string> out;
    std::string current;
    // any records that a parameter has begun even if it holds no characters: /a "b c" "" gives
    // three entries, /a, b c and an empty one. Runs of blanks add none.
    bool quoted = false, any = false;
    for (char c : parameters) {
        if (c == '"') {
            // The quotes themselves are dropped and may open inside a word: x"y z" becomes xy z.
            // An unclosed quote groups everything up to the end.
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) out.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any) out.push_back(current);
    return out;
}

void tcountdowntimer::runthelist() {
    // The first three characters are the drive root: "D:\MyFiles\Program.exe" gives "D:\".
    const std::string root = exename.substr(0, 3);
    for (const std::string& line : splitlines(runlisttext)) {
        std::string target, parameters;
        if (!splitrunline(line, root, target, parameters)) continue;
        target = trim(target);
        // Inside the loop, so an entry that throws does not keep the following ones from starting.
        try {
            // A program starts by argument vector, never through a shell; anything else goes
            // to the desktop's opener.
            if (plat::sys::isprogramfile(target)) {
                if (starter) starter(target, splitparameters(parameters));
            } else {
                shellopen(target, parameters);
            }
        } catch (...) {
            swallowed();
        }
    }
}

std::string tcountdowntimer::displaytext(int64_t value) {
    return tdates::durationtext(true, false, " ", value);
}

void tcountdowntimer::paintdisplay(tvirtualcontrol* control, plat::canvas& canvas) {
    try {
        if (control == nullptr) return;
        const plat::rect client = control->clientrect();
        // Four times the canvas's font size but at most 50: 10 gives 40, while 14 gives 50 instead
        // of 56.
        canvas.font.size = std::min(4 * canvas.font.size, 50);
        // The flash colours apply only while ringing; tick() also flips inverse during the
        // countdown, where it has no effect on the painting.
        if (ringing() && flash) {
            canvas.brush.color = inverse ? plat::rgb(0, 0, 0) : plat::rgb(255, 255, 255);
            canvas.font.color = inverse ? plat::rgb(255, 255, 255) : plat::rgb(0, 0, 0);
        }
        canvas.brush.style = plat::brushstyle::solid;
        canvas.fillrect(client);
        // The text is drawn with a clear brush so that it leaves the filled background as it is;
        // solid is set again afterwards.
        canvas.brush.style = plat::brushstyle::clear;
        const std::string text = displaytext(remaining);
        plat::rect line = client;
        // Centres the line vertically: a client height of 100 and a text height of 40 put it 30
        // below the top.
        line.top = client.top + (client.bottom - client.top - canvas.textheight(text)) / 2;
        canvas.drawtextline(line, text, plat::textalign::center);
        canvas.brush.style = plat::brushstyle::solid;
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
