/*
 * An audio editor page that holds the whole sound as raw sample bytes in data and shows it with
 * one pixel column per millisecond. Positions and selections are counted in ms and turned into
 * byte offsets with bytesms, which setup derives from the engine's current format, so setup must
 * run after each change of data or format. The time line control holds the position, and the
 * pressed state of the play and record buttons is the playing and recording state. The tick acts
 * on those states: it queues sound, takes in recorded data and scrolls during a selection. Edits
 * take a snapshot first, which undo and redo later exchange with the current sound.
 */
#include "audio/pages/audioedit.h"

#include "audio/services/audioservices.h"
#include "audio/wave/audiobasic.h"
#include "core/containers/tdynamictext.h"
#include "core/diag/swallowed.h"
#include "core/general/dates.h"
#include "core/general/textcodecs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "imaging/transfer/imagedata.h"
#include "platform/gfx/canvas.h"
#include "platform/sys/folders.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/look/appearance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tolvex {

// One limit for all editors, since the member is static. fits tests loaded and converted sounds
// against it, and the tick ends a recording there.
int64_t taudioedit::capbytes = tass::maxaudiobytes;

namespace {

constexpr int edgezone = 30; // pixels at each edge of the view that scroll during a selection

std::string twocells(const std::string& picture) {
    std::string out;
    makeblinkicon(picture, 750, out);
    return out;
}

std::string duration(int64_t ms) {
    return tdates::durationtext(true, true, ":", ms * msfixed);
}

// "untitled.wav" in the user's music folder, else the home folder: the file-system root
// would be a poor start for the dialogs.
std::string defaultname() {
    std::string folder = plat::sys::getspecialfolder(plat::sys::specialfolder::music);
    if (folder.empty() || !folderexists(folder)) folder = plat::sys::getspecialfolder(plat::sys::specialfolder::home);
    // The backslash is added only where the folder does not end in one.
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder + "untitled.wav";
}

// Low byte first: the bytes 00 80 give -32768. The caller must make sure that at + 1 is still
// inside the string.
int sample16(const std::string& bytes, size_t at) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                                      (static_cast<unsigned char>(bytes[at + 1]) << 8)));
}

// The level of one sample, 0..100: 8-bit |(byte - 128) x 0.78125| to the nearest (halves to
// even), 16-bit |sample div 328|.
int samplelevel(const std::string& bytes, size_t at, bool sixteen) {
    // The lowest 16-bit sample, -32768, gives 99, since the division drops the fraction. For 8
    // bits, byte 0 gives 100, 255 gives 99 and the silent 128 gives 0.
    const int v = sixteen ? std::abs(sample16(bytes, at) / 328)
                          : static_cast<int>(std::nearbyint(std::fabs(
                                (static_cast<unsigned char>(bytes[at]) - 128) * 0.78125)));
    return std::clamp(v, 0, 100);
}

// A running peak: a higher level takes over, else every 30th lower one lets it fall by 1.
struct peak {
    // count runs on when a new peak takes over. With a peak of 50 followed by 87 silent samples
    // the value ends at 48, as only two full thirties pass.
    int value = 0, count = 0;
    void add(int l) {
        if (l > value) {
            value = l;
        } else if (++count % 30 == 0 && value > 0) {
            --value;
        }
    }
};

} // namespace

taudioedit* taudioedit::createsysptr(tvirtualform* form, int sysptr) {
    return create<taudioedit>(form, sysptr);
}

taudioedit::taudioedit(tvirtualform* owner, int slot) : tvirtualpage(owner) {
    try {
        setheightmode(1);
        height = 300;
        setinteraction(0);
        setcursor(0);
        border = 1;
        if (slot < 0) {
            showerror("Invalid sysptr");
        } else {
            sysptr = slot;
            addsettingchild("hidden", "", "", "", tvirtualstorage::typetext, sysptr, {}, placenone);
        }
        filename = defaultname();
        lefttext = captiontext("l");
        righttext = captiontext("r");
        timetext = captiontext("time");
        ramtext = upperascii(escapemarkup("ram"));
        audiostreamtext = captiontext("audio stream");
        // The engine must exist before build, which sets the format on it; setformat does nothing
        // without one.
        engine = std::make_unique<taudiobasic>();
        engine->setvolume(100);
        build();
    } catch (...) {
        swallowed();
    }
}

taudioedit::~taudioedit() {
    try {
        // The controls go before the engine, because their handlers and the tick use it.
        teardown();
        engine.reset();
    } catch (...) {
        swallowed();
    }
}

void taudioedit::build() {
    const tnotifyevent handler = notifyof<&taudioedit::click>(this);
    toolbar = addchild("titlegrid", "", {}, placerow);
    if (toolbar != nullptr) {
        auto add = [&](const std::string& caption, const std::string& glyph, const std::string& hint) {
            // A null result is possible here, which is why each use of a link elsewhere tests the
            // pointer first. click tells the links apart by comparing them with its sender.
            return dynamic_cast<tvirtuallink*>(
                toolbar->addlinkleft(caption.empty() ? "" : captiontext(caption), glyph, handler, tolvex::hinttext(hint)));
        };
        newlink = add("new", builtinicon("*new*"), "Show new menu");
        openlink = add("open", builtinicon("*open*"), "Open audio stream");
        saveaslink = add("save as", builtinicon("*saveas*"), "Save audio stream");
        convertlink = add("convert", builtinicon("*refresh*"), "Convert audio stream format");
        editlink = add("edit", builtinicon("*cut*"), "Show edit menu");
        effectslink = add("effects", builtinicon("*options*"), "Show effects menu");
        redolink = add("", builtinicon("*redo*"), "Redo changes");
        undolink = add("undo", builtinicon("*undo*"), "Undo changes");
        recordbutton = add("rec", twocells(builtinicon("*rec*")), "Record audio");
        playbutton = add("play", twocells(builtinicon("*play*")), "Play audio");
        homelink = add("home", builtinicon("*home*"), "Goto audio stream beginning");
        endlink = add("end", builtinicon("*arrow*"), "Goto audio stream end");
        volumeslink = add("volumes", builtinicon("*volumes*"), "Show computer volume controls");
        for (tvirtuallink* latched : {recordbutton, playbutton})
            if (latched != nullptr) latched->setglyphanimating(false);
    }
    statuslabel = dynamic_cast<tvirtuallabel*>(addchild("label", "", {}, placerow));
    if (statuslabel != nullptr) statuslabel->buffered = 1;
    timeline = dynamic_cast<tvirtualscrollbar*>(addchild("scrollbar", "", {}, placerow, tolvex::hinttext("Audio stream timeline")));
    if (timeline != nullptr) {
        timeline->setlargestep(100);
        // Each move of the time line ends up in timelinechanged, which redraws the view and may
        // play a short piece.
        timeline->onchange = notifyof<&taudioedit::timelinechanged>(this);
    }
    formatlabel = dynamic_cast<tvirtuallabel*>(addchild("label", "", handler, placerow));
    waveview = addchild("control", "", {}, placerow,
                        tolvex::hinttext("Left click and drag to highlight") + "\r\n" + tolvex::hinttext("Right click to extend highlight") +
                            "\r\n" +
                            tolvex::hinttext("Scroll wheel to position by 1ms. Hold down function key for greater movement: "
                                     "Ctrl=x1000, Alt=x100, Shift=x10"));
    if (waveview != nullptr) {
        waveview->fillheight = 1;
        waveview->border = 5;
        waveview->buffered = 1;
        waveview->highlightbackground = 0;
        waveview->highlightframe = 0;
        // The tick scrolls at the edges only while this control has the focus, so it must be able
        // to take it.
        waveview->setinteraction(interactfocus);
        waveview->onpaintborder = [this](tvirtualcontrol* c, plat::canvas& canvas) {
            canvas.brush.color = c->colors->background;
            canvas.fillrect(c->outerrect());
        };
        waveview->onpaint = [this](tvirtualcontrol* c, plat::canvas& canvas) { paintwave(c, canvas); };
        waveview->oninput = notifyof<&taudioedit::viewinput>(this);
        waveview->onwheel = notifyof<&taudioedit::viewwheel>(this);
    }
    settimer(50);
    tick();
    timelinechanged(nullptr);
    // The format comes before clear, whose setup measures bytesms by it.
    if (tass* audio = getaudiostreams()) setformat(audio->rawspecoffile("z.as44"));
    clear();
    acceptsdrops = 1;
}

// Accessors.

int32_t taudioedit::position() const {
    // No copy of the position is kept anywhere else; without a time line it is 0.
    return timeline != nullptr ? timeline->position : 0;
}

int32_t taudioedit::selstart() const {
    // The stored limits may lie beyond the sound after it got shorter. These accessors clamp them
    // on each read, so other code should use them and not the raw fields.
    return total <= 0 ? 0 : std::clamp(selectionstart, 0, maxms());
}

int32_t taudioedit::selend() const {
    return total <= 0 ? 0 : std::clamp(selectionend, selstart(), maxms());
}

int32_t taudioedit::sellength() const {
    // Both ends belong to the selection, so a start equal to the end means 1 ms. Only an empty
    // sound has a length of 0.
    return total <= 0 ? 0 : selend() - selstart() + 1;
}

std::string taudioedit::beforeselection() const {
    // The offset is widened before the multiplication, since ms times bytes can exceed 32 bits.
    return data.substr(0, std::min<size_t>(data.size(), static_cast<size_t>(selstart()) * bytesms));
}

std::string taudioedit::selection() const {
    // substr throws for a start past the end, hence the limit.
    const size_t from = std::min<size_t>(data.size(), static_cast<size_t>(selstart()) * bytesms);
    return data.substr(from, static_cast<size_t>(selectionbytes()));
}

std::string taudioedit::afterselection() const {
    if (total <= 0) return {};
    // Starts one ms after the selection's last one. With 176 bytes per ms and a selection of 10 to
    // 19, the part before ends at byte 1760, the selection at 3520, and this part starts at 3520,
    // so the three joined give the whole sound.
    const size_t from = std::min<size_t>(data.size(), (static_cast<size_t>(selend()) + 1) * bytesms);
    return data.substr(from);
}

int64_t taudioedit::selectionbytes() const {
    return static_cast<int64_t>(sellength()) * bytesms;
}

std::string taudioedit::format() const {
    // The engine alone keeps the format, so undo slots and saved files take it from here.
    return engine != nullptr ? engine->playformattext : std::string();
}

void taudioedit::setformat(const std::string& text) {
    if (engine == nullptr) return;
    engine->setplayformat(text);
    // Recording takes the text the engine holds after setting the play format, not the argument,
    // so that recorded bytes can be appended to data without conversion.
    engine->setrecordformat(engine->playformattext);
}

void taudioedit::wholems(std::string& bytes) const {
    // The unit is kept at 1 or more even before setup has measured bytesms.
    bytes.resize(static_cast<size_t>(tass::wholeunits(static_cast<int64_t>(bytes.size()), std::max(bytesms, 1))));
}

void taudioedit::wholems() {
    wholems(data);
}

int taudioedit::framekind() const {
    // 8-bit mono gives 2, a frame of two bytes (8-bit stereo or 16-bit mono) gives 0, and 16-bit
    // stereo gives 1.
    const int frame = (is16bit ? 2 : 1) * channels;
    return frame == 1 ? 2 : frame == 2 ? 0 : 1;
}

bool taudioedit::fits(int64_t bytes) const {
    // A sound of exactly the limit passes. Callers ask before they touch the current sound, so a
    // refusal leaves it unchanged.
    if (bytes <= capbytes) return true;
    report("Capacity reached");
    return false;
}

void taudioedit::report(const std::string& error) const {
    // Cancelling is the user's own choice and needs no message.
    if (error != "Task cancelled") showerror(escapemarkup(error));
}

// Undo.

void taudioedit::snapshot() {
    try {
        // undoindex names the slot the next undo will use, or -1 for none. The new snapshot goes
        // one slot further on.
        const int32_t old = undoindex;
        undoindex = std::clamp(old + 1, 0, undoslots - 1);
        if (old == undoslots - 1) {
            // All slots are in use: the oldest moves to the last place, where it is overwritten
            // below.
            std::rotate(undoring.begin(), undoring.begin() + 1, undoring.end());
        } else {
            // A new edit ends the chance to redo, so the slots after the old index are emptied.
            for (int i = old + 1; i < undoslots; ++i)
                if (i >= 0) undoring[i] = undoslot{};
        }
        undoslot& slot = undoring[undoindex];
        slot.data = data;
        slot.format = format();
        slot.position = position();
        slot.selectionstart = selectionstart;
        slot.selectionend = selectionend;
        // canundo and canredo accept a slot only in this state.
        slot.state = 2;
    } catch (...) {
        swallowed();
    }
}

// Exchanges the whole editor state with the slot, which serves undo and redo alike: what was
// current lands in the slot, ready for the way back. The sound changes hands by swapping strings,
// so even a long one is not copied.
void taudioedit::swapwith(undoslot& slot) {
    undoslot current;
    current.state = 2;
    current.data.swap(data);
    current.format = format();
    current.position = position();
    current.selectionstart = selectionstart;
    current.selectionend = selectionend;
    std::swap(slot, current);
    data.swap(current.data);
    // The slot's format must be set before setup below, which would otherwise count the ms with
    // the wrong bytesms.
    setformat(current.format);
    selectionstart = current.selectionstart;
    selectionend = current.selectionend;
    setup(current.position, false);
}

bool taudioedit::canundo() const {
    return undoindex >= 0 && undoindex < undoslots && undoring[undoindex].state == 2;
}

bool taudioedit::canredo() const {
    // An index of -1 is allowed, because undoing the first snapshot leaves its redo state in slot
    // 0.
    return undoindex >= -1 && undoindex <= undoslots - 2 && undoring[undoindex + 1].state == 2;
}

void taudioedit::undo() {
    try {
        if (!canundo()) return;
        const int32_t old = undoindex;
        // With index 1, undo lowers it to 0 and exchanges slot 1. A redo then raises it to 1 and
        // exchanges that same slot again.
        undoindex = std::max(undoindex - 1, -1);
        swapwith(undoring[old]);
    } catch (...) {
        swallowed();
    }
}

void taudioedit::redo() {
    try {
        if (!canredo()) return;
        undoindex = std::min(undoindex + 1, undoslots - 1);
        swapwith(undoring[undoindex]);
    } catch (...) {
        swallowed();
    }
}

void taudioedit::resetundo() {
    undoring.fill(undoslot{});
    undoindex = -1;
}

void taudioedit::clearundo() {
    // Slot 0 is left empty under the index, so neither undo nor redo is possible until a snapshot
    // fills slot 1.
    undoring.fill(undoslot{});
    undoindex = 0;
}

// View.

void taudioedit::setup(int32_t at, bool toend) {
    try {
        tass* audio = getaudiostreams();
        // Used as a divisor from here on, so it is never less than 1. wholems and total below both
        // depend on the new value.
        bytesms = std::max(audio != nullptr ? audio->bytesperms(format()) : 176, 1);
        wholems();
        total = static_cast<int32_t>(static_cast<int64_t>(data.size()) / bytesms);
        if (engine != nullptr) {
            // Kept as members because the level routines read them for each column they measure.
            is16bit = engine->play16bit;
            channels = std::clamp(engine->playchannels, 1, 2);
        }
        // Shows the end of the sound with 10 pixels free at the right. With 5000 ms and a view of
        // 800 pixels the position is 4210, which puts the last ms in column 789.
        if (toend) at = std::max(total - (waveview != nullptr ? waveview->clientwidth() : 0) + 10, 0);
        if (timeline != nullptr) {
            // Positions run from 0 to total - 1. An empty sound gets the range 0 to 0 and a
            // disabled time line.
            timeline->setparams(0, std::clamp(at, 0, std::max(total - 1, 0)), std::max(total - 1, 0), false);
            timeline->setenabled(total > 0);
        }
        updateview();
    } catch (...) {
        swallowed();
    }
}

void taudioedit::refresh() {
    setup(position(), false);
}

void taudioedit::setposition(int32_t at) {
    // Only the time line is moved here; the redraw follows from its change handler.
    if (timeline != nullptr) timeline->setposition(std::clamp(at, 0, std::max(maxms(), 0)));
}

void taudioedit::updateview() {
    // Set by playfrom and the tick while they move the time line themselves, as they bring the
    // view up to date afterwards.
    if (viewsuspended) return;
    try {
        if (timeline != nullptr) timeline->invalidate();
        if (waveview != nullptr) waveview->invalidate();
        tass* audio = getaudiostreams();
        if (formatlabel != nullptr && audio != nullptr) {
            const std::string text = audiostreamtext + " (" + audio->specdisplay(format(), true) + ")";
            // Compared first, so an unchanged caption is not set again on each redraw.
            if (formatlabel->caption() != text) formatlabel->setcaption(text);
        }
        updatestatus();
    } catch (...) {
        swallowed();
    }
}

void taudioedit::updatestatus() {
    try {
        if (statuslabel == nullptr) return;
        // Positions count from 0, the display from 1: position 999 is shown as 1000 ms.
        std::string text = timetext + " - " + duration(int64_t(position()) + 1) + " " + escapemarkup("of") + " " +
                           duration(int64_t(maxms()) + 1);
        // 1 ms is what a plain click leaves, so it is not shown as a selection.
        if (sellength() > 1) text += " [" + duration(sellength()) + "]";
        // The second size covers the current sound and the copies in the undo slots together.
        int64_t held = static_cast<int64_t>(data.size());
        for (const undoslot& slot : undoring)
            if (slot.state == 2) held += static_cast<int64_t>(slot.data.size());
        text += " / " + tmisc::mbtext(true, static_cast<int64_t>(data.size()) * 10000) + " [" + ramtext + " " +
                tmisc::mbtext(true, held * 10000) + "]";
        if (statuslabel->caption() != text) statuslabel->setcaption(text);
    } catch (...) {
        swallowed();
    }
}

void taudioedit::clear() {
    data.clear();
    selectionstart = selectionend = 0;
    // The history belongs to the sound that is being dropped. The format stays.
    resetundo();
    refresh();
}

void taudioedit::timelinechanged(tobjectex*) {
    try {
        updateview();
        // Moving the time line by hand lets the user hear the place. What is still queued is
        // dropped first, so a quick drag plays the newest place and not a backlog.
        if (!isplaying() && !isrecording() && scrollplay && engine != nullptr && total > 0) {
            engine->clearplay();
            playfrom(100);
            if (tpg* pg = getpg()) pg->showactivity();
        }
    } catch (...) {
        swallowed();
    }
}

// Queues one piece from the current position and, during playback, moves the position to the end
// of that piece. The position therefore follows what has been queued, not what is being heard.
void taudioedit::playfrom(int32_t ms) {
    if (engine == nullptr || timeline == nullptr) return;
    const int64_t amount = std::max(ms, 50);
    const int32_t at = position();
    // Nothing is queued while the engine has enough, which lets the tick call this each time
    // without running ahead.
    if (!engine->needsdata(100) || at >= maxms()) return;
    const size_t from = static_cast<size_t>(at) * bytesms;
    if (from >= data.size()) return;
    // Near the end substr returns a shorter piece, so the position below is worked out from the
    // piece's real size.
    std::string piece = data.substr(from, static_cast<size_t>(amount * bytesms));
    const int64_t reached = static_cast<int64_t>(from + piece.size());
    engine->queueplay(piece);
    // While the user drags the time line it is left where the user holds it. Otherwise a 500 ms
    // piece from 1000 moves it to 1500.
    if (isplaying() && !timeline->dragging) {
        viewsuspended = true; // the time line's change handler would play again
        timeline->setposition(static_cast<int32_t>(std::min<int64_t>(reached / bytesms, maxms())));
        viewsuspended = false;
        updateview();
    }
}

bool taudioedit::isplaying() const {
    // The button is the state: setplaying only presses or releases it, and the next tick acts on
    // that.
    return playbutton != nullptr && playbutton->down != 0;
}

bool taudioedit::isrecording() const {
    return recordbutton != nullptr && recordbutton->down != 0;
}

void taudioedit::setplaying(bool on) {
    if (playbutton != nullptr) playbutton->setdown(on);
}

void taudioedit::setrecording(bool on) {
    if (recordbutton != nullptr) recordbutton->setdown(on);
}

// The tick.

void taudioedit::tick() {
    try {
        if (programstate >= 2 || dying) return;
        updatecontrols();
        tpg* pg = getpg();
        if (isrecording() && engine != nullptr) {
            std::string taken;
            if (engine->takerecorded(taken)) {
                // Never negative, so the resize below stays valid even when data already exceeds
                // the limit.
                const int64_t room = std::max<int64_t>(capbytes - static_cast<int64_t>(data.size()), 0);
                if (static_cast<int64_t>(taken.size()) >= room) {
                    taken.resize(static_cast<size_t>(room));
                    setrecording(false); // the sound is full
                }
                data += taken;
                // The view follows the growing end, except during playback, when the position
                // belongs to the player.
                setup(position(), !isplaying());
            }
            if (pg != nullptr) pg->showactivity();
        }
        if (isplaying()) {
            playfrom(500);
            // A drag may pass over the end without stopping or restarting the sound.
            if (position() >= maxms() && (timeline == nullptr || !timeline->dragging)) {
                if (loop)
                    setposition(0);
                else
                    setplaying(false);
            }
            if (pg != nullptr) pg->showactivity();
        }
        if (waveview != nullptr && form != nullptr && waveview->hasfocus() && form->buttondown &&
            form->source == sourcemouse && waveview->ispressed()) {
            // A mouse held still at the edge sends no input, so the tick does the scrolling. The
            // step grows with the distance outside: in a view of 800 pixels, x = 780 moves 10 ms,
            // x = 820 moves 30, and x = -15 moves back 25.
            const int x = waveview->mousex(), w = waveview->clientwidth();
            int32_t step = 0;
            if (x >= w - edgezone && position() < maxms())
                step = 10 + std::max(x - w, 0);
            else if (x <= edgezone && position() > 0)
                step = -(10 + std::max(-x, 0));
            if (step != 0) {
                viewsuspended = true;
                setposition(position() + step);
                viewsuspended = false;
                // Run again for the unmoved mouse, so that the selection grows to the ms now under
                // it; this also redraws the view once.
                viewinput(nullptr);
            }
        }
    } catch (...) {
        swallowed();
    }
}

void taudioedit::updatecontrols() {
    // The animation is switched only when it differs from the button's state, so a running one is
    // not started over at each tick.
    for (tvirtuallink* latched : {recordbutton, playbutton})
        if (latched != nullptr && latched->isglyphanimating() != (latched->down != 0))
            latched->setglyphanimating(latched->down != 0);
    if (undolink != nullptr) undolink->setenabled(canundo());
    if (redolink != nullptr) redolink->setenabled(canredo());
    if (editlink != nullptr) editlink->setenabled(true);
    if (homelink != nullptr) homelink->setenabled(position() > 0);
    if (endlink != nullptr) endlink->setenabled(position() < maxms());
    tpg* pg = getpg();
    if (volumeslink != nullptr) volumeslink->setenabled(pg != nullptr && pg->hasvolumecontrol());
    // At least one channel has to stay open for editing; with both off, both come back on.
    if (!editleft && !editright) editleft = editright = true;
}

// Mouse and wheel.

void taudioedit::viewinput(tobjectex*) {
    try {
        if (waveview == nullptr || form == nullptr || form->source != sourcemouse || !form->buttondown) return;
        // Playback moves the position, and with it the sound under the mouse, so a press ends it.
        if (form->phase == phasepress && isplaying()) setplaying(false);
        // Column plus position gives the ms. The mouse may be outside the view during a drag, so
        // the column is limited first.
        const int32_t m =
            std::clamp(waveview->mousex(), 0, std::max(waveview->clientwidth() - 1, 0)) + position();
        const bool right = form->currentkey == 2;
        if (form->phase == phasepress && !right) {
            anchor = m;
            selectionstart = selectionend = m;
        } else if (form->phase == phasepress && right) {
            // The right button moves one end and holds the other. With 100 to 200 selected, a
            // press at 50 gives 50 to 200, at 150 it gives 100 to 150, and at 300 it gives 100 to
            // 300.
            anchor = m < selstart() ? selend() : selstart();
        }
        // For the left button only movement widens the selection, as the press has just set both
        // ends. For the right button the press counts too.
        if ((form->phase == phasemove && !right) || right) {
            // Keeps the start at or below the end, whichever way the mouse crosses the anchor.
            if (m >= anchor) {
                selectionstart = anchor;
                selectionend = m;
            } else {
                selectionstart = m;
                selectionend = anchor;
            }
        }
        updateview();
    } catch (...) {
        swallowed();
    }
}

void taudioedit::viewwheel(tobjectex*) {
    try {
        if (form == nullptr) return;
        const int steps = static_cast<int>(std::trunc(form->wheelaccumulator));
        // The fraction stays for the next turn: 1.5 gives one step now and keeps 0.5.
        form->wheelaccumulator -= static_cast<float>(steps);
        if (steps == 0) return;
        // When several keys are held, Ctrl goes before Alt and Alt before Shift.
        const int64_t multiplier = form->ctrldown ? 1000 : form->altdown ? 100 : form->shiftdown ? 10 : 1;
        // Positive steps go back in the sound: 3 steps with Ctrl at 5000 lead to 2000. The sum is
        // made in 64 bits and limited before it is narrowed.
        const int64_t to = static_cast<int64_t>(position()) - static_cast<int64_t>(steps) * multiplier;
        setposition(static_cast<int32_t>(std::clamp<int64_t>(to, 0, std::max(maxms(), 0))));
    } catch (...) {
        swallowed();
    }
}

// The waveform.

int taudioedit::level(int32_t m) const {
    if (m < 0 || m >= total) return 0;
    const size_t from = static_cast<size_t>(m) * bytesms, to = from + bytesms;
    peak p;
    // The last byte of each sample must lie inside both this ms and the data, so a 16-bit read
    // cannot pass the end.
    for (size_t at = from; at + (is16bit ? 1 : 0) < to && at + (is16bit ? 1 : 0) < data.size(); at += is16bit ? 2 : 1)
        p.add(samplelevel(data, at, is16bit));
    return p.value;
}

void taudioedit::channellevels(int32_t m, int& leftlevel, int& rightlevel) const {
    leftlevel = rightlevel = 0;
    if (m < 0 || m >= total) return;
    const size_t from = static_cast<size_t>(m) * bytesms, to = from + bytesms, step = is16bit ? 2 : 1;
    peak p[2];
    int channel = 0;
    for (size_t at = from; at + step - 1 < to && at + step - 1 < data.size(); at += step) {
        p[channel].add(samplelevel(data, at, is16bit));
        // Stereo samples alternate, and each ms is taken to begin with the left one.
        if (channels == 2) channel ^= 1;
    }
    leftlevel = p[0].value;
    // In mono both results are the same level.
    rightlevel = channels == 2 ? p[1].value : p[0].value;
}

void taudioedit::paintwave(tvirtualcontrol* control, plat::canvas& canvas) {
    try {
        if (control == nullptr) return;
        const colorset& look = *control->colors;
        const int w = control->clientwidth(), h = control->clientheight();
        canvas.brush.style = plat::brushstyle::solid;
        canvas.brush.color = look.background;
        canvas.fillrect(control->clientrect());
        const bool stereo = channels == 2;
        // Stereo gives each channel half the height: at 200 pixels the centres are 50 and 150,
        // while mono uses 100.
        const int centres[2] = {stereo ? h / 4 : h / 2, h / 2 + h / 4};
        const int half = stereo ? h / 4 : h / 2;
        auto vline = [&](int x, int y0, int y1, tcolor color) {
            canvas.pen.color = color;
            canvas.pen.width = 1;
            canvas.moveto(x, y0);
            canvas.lineto(x, y1 + 1);
        };
        // A level of 100 reaches the edge of its band: with half = 50, a level of 30 draws 15
        // pixels up and 15 down.
        auto reach = [&](int l) { return static_cast<int>(std::nearbyint(static_cast<double>(l) * half / 100.0)); };
        const int32_t start = position(), first = selstart(), last = selend();
        const bool anyselection = total > 0;
        for (int i = 0; i < w; ++i) {
            const int32_t m = start + i;
            if (m > maxms()) break;
            const bool selected = anyselection && m >= first && m <= last;
            // The highlight is drawn before the wave, which would otherwise be covered by it.
            if (selected) vline(i, 0, h - 1, look.highlight);
            const tcolor ink = selected ? look.fonthighlight : look.font;
            int levels[2] = {0, 0};
            if (stereo)
                channellevels(m, levels[0], levels[1]);
            else
                levels[0] = level(m);
            for (int band = 0; band < (stereo ? 2 : 1); ++band) {
                const int d = reach(levels[band]);
                vline(i, centres[band] - d, centres[band] + d, ink);
            }
        }
        auto hline = [&](int x0, int x1, int y, tcolor color) {
            if (x1 <= x0) return;
            canvas.pen.color = color;
            canvas.pen.width = 1;
            canvas.moveto(x0, y);
            canvas.lineto(x1, y);
        };
        // The number of columns that hold sound: with the last ms at 4999 and the view starting at
        // 4210, a width of 800 shows 790.
        const int shown = static_cast<int>(std::clamp<int64_t>(int64_t(maxms()) - start + 1, 0, w));
        // Column limits with the second one excluded, hence the + 1. A selection outside the view
        // shrinks to nothing, and hline then draws nothing.
        const int sel0 = std::clamp(first - start, 0, w), sel1 = std::clamp(last - start + 1, 0, w);
        for (int band = 0; band < (stereo ? 2 : 1); ++band) {
            // The centre lines come after the columns and in an inverted colour, so they stay
            // visible across the wave.
            hline(0, shown, centres[band], invertcolor(look.font, 1));
            if (anyselection) hline(sel0, sel1, centres[band], invertcolor(look.fonthighlight, 1));
        }
        if (stereo) {
            canvas.font.color = look.font;
            canvas.brush.color = look.background;
            for (int band = 0; band < 2; ++band) {
                // A channel that is switched off for editing shows no letter.
                if (!(band == 0 ? editleft : editright)) continue;
                const std::string label = " " + std::string(band == 0 ? "L" : "R") + " ";
                const int th = canvas.textheight(label), tw = canvas.textwidth(label);
                canvas.textout(w - tw, centres[band] - th / 2, label);
            }
        }
    } catch (...) {
        swallowed();
    }
}

// The toolbar.

void taudioedit::replacesound(const std::string& name, std::string& bytes, const std::string& spec) {
    // Without a name the present one is kept.
    if (!name.empty()) filename = name;
    // clear has to come first: it empties data, so the swap also leaves the caller's string empty.
    // setup comes last, when both format and bytes are in place.
    clear();
    setformat(spec);
    data.swap(bytes);
    setup(0, false);
}

void taudioedit::click(tobjectex* sender) {
    try {
        if (sender == nullptr) return;
        tass* audio = getaudiostreams();
        std::string error = "OK";
        if (sender == newlink) {
            newmenu();
        } else if (sender == editlink) {
            editmenu();
        } else if (sender == effectslink) {
            effectsmenu();
        } else if (sender == formatlabel) {
            if (form != nullptr && waveview != nullptr) form->setfocuscontrol(waveview);
        } else if (sender == homelink) {
            setposition(0);
        } else if (sender == endlink) {
            setposition(maxms());
        } else if (sender == openlink && audio != nullptr) {
            // Loaded into locals, so a failed load or one over the limit leaves the current sound
            // and its name alone.
            std::string name = filename, bytes, spec;
            if (audio->loadaudiofile(this, name, true, error, bytes, spec)) {
                if (fits(static_cast<int64_t>(bytes.size()))) replacesound(name, bytes, spec);
            } else {
                report(error);
            }
        } else if (sender == saveaslink && audio != nullptr) {
            if (!audio->saveaudiofile(this, format(), true, error, data, filename)) report(error);
        } else if (sender == convertlink && audio != nullptr) {
            // The conversion works on a copy. Only when it has succeeded and fits is the old sound
            // put into the history and replaced.
            std::string copy = data, spec = format();
            if (audio->convertdialog(format(), spec, true, error, copy)) {
                if (fits(static_cast<int64_t>(copy.size()))) {
                    snapshot();
                    setformat(spec);
                    data.swap(copy);
                    refresh();
                }
            } else {
                report(error);
            }
        } else if (sender == recordbutton) {
            // Taken when recording starts, so the whole recording is undone in one step.
            if (!isrecording()) snapshot();
            setrecording(!isrecording());
        } else if (sender == playbutton) {
            // Nothing is left to play at the end, so a press there starts from the beginning.
            if (!isplaying() && position() >= maxms()) setposition(0);
            setplaying(!isplaying());
        } else if (sender == undolink) {
            undo();
            // Shows the new state of the two links at once and not only at the next tick.
            updatecontrols();
        } else if (sender == redolink) {
            redo();
            updatecontrols();
        } else if (sender == volumeslink) {
            if (tpg* pg = getpg()) pg->showvolumecontrol();
        }
    } catch (...) {
        swallowed();
    }
}

// Reports its own errors, so the callers just give up on false. Nothing in the editor has changed
// by then.
bool taudioedit::loadnamed(const std::string& name, std::string& bytes, std::string& spec) {
    tass* audio = getaudiostreams();
    if (audio == nullptr) return false;
    std::string path = name, error;
    if (!audio->loadaudiofile(this, path, false, error, bytes, spec)) {
        report(error);
        return false;
    }
    return fits(static_cast<int64_t>(bytes.size()));
}

bool taudioedit::openfile(const std::string& name) {
    try {
        std::string bytes, spec;
        if (!loadnamed(name, bytes, spec)) return false;
        replacesound(name, bytes, spec);
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool taudioedit::dropfile(tvirtualform* owner, const std::string& name, int, int, const std::string&) {
    try {
        // Only the first of several dropped files is offered.
        if (owner != nullptr && owner->dropindex > 0) return false;
        std::string bytes, spec;
        // The file is loaded before the question, so the user is asked only about a sound that can
        // be taken over.
        if (!loadnamed(name, bytes, spec)) return false;
        tmisc* misc = getmisc();
        if (misc == nullptr || !misc->askyescancel(this, escapemarkup("Accept new audio stream?"))) return false;
        replacesound(name, bytes, spec);
    } catch (...) {
        swallowed();
    }
    return false;
}

// Settings.

void taudioedit::loadsettings() {
    if (sysptr < 0) return;
    try {
        tvirtualstorage* storage = getstorage();
        tdynamictext values;
        // The defaults come in front of the stored text, so each value is defined even without a
        // storage.
        values.settext("loop: 0\r\nscrollplay: 1\r\nleft: 1\r\nright: 1\r\n" +
                       (storage != nullptr ? storage->gettext(sysptr) : std::string()));
        loop = values.getbool("loop");
        scrollplay = values.getbool("scrollplay");
        editleft = values.getbool("left");
        editright = values.getbool("right");
        if (!editleft && !editright) editleft = editright = true;
    } catch (...) {
        swallowed();
    }
}

void taudioedit::savesettings() {
    if (sysptr < 0) return;
    try {
        // These names must match the ones loadsettings reads.
        tdynamictext values;
        values.set("loop", loop ? "1" : "0");
        values.set("scrollplay", scrollplay ? "1" : "0");
        values.set("left", editleft ? "1" : "0");
        values.set("right", editright ? "1" : "0");
        if (tvirtualstorage* storage = getstorage()) storage->settext(sysptr, values.gettext());
    } catch (...) {
        swallowed();
    }
}

void taudioedit::settingsnotify(int phase) {
    try {
        if (phase == 1) {
            savesettings();
        } else if (phase == 2) {
            loadsettings();
            // The loaded channel switches decide which letters the wave view shows, so it is
            // redrawn.
            updateview();
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
