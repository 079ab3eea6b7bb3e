/*
 * Plays a sound file piece by piece instead of loading it whole. Choosing a file sets currentfile
 * and calls play, which finds the format and header length, hands the format to the engine and
 * latches the play button. From then on the timer does the work: each tick lets feed read the
 * bytes at the time line's position, move the line on and queue the piece. The latched button is
 * the playing state and the time line holds the read position, so moving the bar seeks.
 */
#include "audio/pages/audioplaycompact.h"

#include "audio/pages/audioplay.h"
#include "audio/pages/pageglyphs.h"
#include "audio/player/filesound.h"
#include "audio/player/musicfolder.h"
#include "audio/wave/audiobasic.h"
#include "core/diag/swallowed.h"
#include "core/general/folderscan.h"
#include "core/general/shellopen.h"
#include "core/general/textcodecs.h"
#include "core/io/tio.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/popups/poplist.h"

#include <algorithm>
#include <numeric>

namespace tolvex {

taudioplaycompact::taudioplaycompact(tvirtualform* owner, int slot) : tvirtualpage(owner) {
    try {
        sysptr = slot;
        heightmode = 9; // from the children
        interaction = 0;
        cursorkind = 0;
        border = 1;
        setstandardcolors(false);
        timecaption = captiontext("time");
        engine = std::make_unique<taudiobasic>();
        engine->setvolume(100);
        statuslabel = addchild("label", "", {}, placerow);
        if (statuslabel != nullptr) {
            statuslabel->setstandardcolors(false);
            statuslabel->buffered = 1;
        }
        const tnotifyevent onclick = notifyof<&taudioplaycompact::click>(this);
        auto link = [&](const std::string& caption, const std::string& glyph, const char* hint) {
            return dynamic_cast<tvirtualbutton*>(addlinkleft(caption, glyph, onclick, hint ? tolvex::hinttext(hint) : ""));
        };
        dotslink = link("...", "", "Select new sound folder");
        folderlink = link(captiontext("folder"), builtinicon("*folder*"), "Display sound folder");
        selectlink = link(captiontext("select"), "", "Select sound to play");
        fastlink = link(captiontext("fast"), "", nullptr);
        playbutton = link(captiontext("play"), blinkingicon("*play*"), nullptr);
        if (playbutton != nullptr) playbutton->setglyphanimating(false);

        const tnotifyevent onscroll = notifyof<&taudioplaycompact::scrollchanged>(this);
        // The folder has no visible control, so a hidden one ties slot + 1 to the settings; folder
        // and setfolder then go to the storage directly. With a negative slot neither this nor the
        // volume is bound.
        if (slot >= 0 && owner != nullptr)
            owner->newcontrol("hidden", "", "", "", placenone, this, {}, slot + 1, tvirtualstorage::typetext,
                              musicfolder(), "");
        volumebar = dynamic_cast<tvirtualscrollbar*>(
            addsettingchild("scrollbar", "", slot >= 0 ? tvirtualstorage::intlimits(0, 500) : "", "100",
                            tvirtualstorage::typeint, slot, {}, placeleft, tolvex::hinttext("Volume level")));
        if (volumebar != nullptr) {
            volumebar->setparams(0, 100, 500, false);
            volumebar->widthmode = 1;
            volumebar->width = 100;
            volumebar->onchange = onscroll;
        }
        timebar = dynamic_cast<tvirtualscrollbar*>(
            addchild("scrollbar", "", {}, placerow, tolvex::hinttext("Sound time line")));
        if (timebar != nullptr) timebar->onchange = onscroll;
        settimer(100);
        // Fills in the state before the first timer pass: tick sets the enabled links and the time
        // line's range, then scrollchanged gives the bar's position to the engine as its volume.
        tick();
        scrollchanged(volumebar);
        scrollchanged(timebar);
    } catch (...) {
        swallowed();
    }
}

taudioplaycompact* taudioplaycompact::createsysptr(tvirtualform* owner, int slot) {
    return tvirtualcontrol::create<taudioplaycompact>(owner, slot);
}

taudioplaycompact::~taudioplaycompact() {
    try {
        // An open pop-up means choosefile is still inside popupsized, so the modal list is told to
        // end before the page goes.
        if (popup != nullptr) popup->endmodal(2);
    } catch (...) {
        swallowed();
    }
}

bool taudioplaycompact::isplaying() const {
    return playbutton != nullptr && playbutton->down != 0;
}

std::string taudioplaycompact::folder() const {
    std::string path;
    if (tvirtualstorage* storage = sysptr >= 0 ? getstorage() : nullptr) path = storage->gettext(sysptr + 1);
    return addbackslash(path.empty() ? musicfolder() : path);
}

void taudioplaycompact::setfolder(const std::string& path) {
    if (tvirtualstorage* storage = sysptr >= 0 ? getstorage() : nullptr) storage->settext(sysptr + 1, addbackslash(path));
}

void taudioplaycompact::scrollchanged(tobjectex* sender) {
    try {
        // The constructor may pass a null bar, and two nulls compare equal, so the second test is
        // needed. During a drag only a flag is set; tick reports the change to the storage once
        // the drag ends.
        if (sender == volumebar && volumebar != nullptr && engine) {
            engine->setvolume(volumebar->position);
            if (volumebar->dragging) volumedragged = true;
        }
        const std::string text = captiontext("volume") + " " + std::to_string(engine ? engine->volume : 0) + "% | " +
                                 playtimetext(timecaption, timebar != nullptr ? timebar->position : 0, engine.get(),
                                              !currentfile.empty());
        setcaptionifchanged(statuslabel, text);
    } catch (...) {
        swallowed();
    }
}

std::vector<std::string> taudioplaycompact::choicelines() {
    std::vector<std::string> found, lines;
    std::vector<int32_t> sizes;
    popupnames.clear();
    if (!scanfolder(folder() + taudioplay::mask, "", 0, &found, nullptr, &sizes)) return lines;
    // Sorts indexes, not names, so each size stays with its file: b.wav, a.wav with sizes 10, 20
    // give the order 1, 0. The comparison is by character code, which puts B.wav before a.wav.
    // popupnames takes the same order because filechosen uses the picked row as an index into it.
    std::vector<size_t> order(found.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return found[a] < found[b]; });
    for (size_t i : order) {
        popupnames.push_back(found[i]);
        lines.push_back(soundlistline(found[i], i < sizes.size() ? sizes[i] : 0, true));
    }
    return lines;
}

void taudioplaycompact::choosefile() {
    if (popup != nullptr || form == nullptr || dying) return;
    try {
        std::string text;
        for (const std::string& line : choicelines())
            text += line + "\n";
        popup = new tpoplist(form);
        popup->titletext = captiontext("select audio file");
        popup->linestext = text;
        popup->setrowicon(builtinicon("*filewav*"));
        popup->tabcolumns = "TABS:S5,L15,L160,L300";
        popup->selectedindex = selectedindex;
        popup->visiblerows = 20;
        const bool picked = popup->popupsized(form, screenleft(), screentop() + height, height, width);
        // The index is read before the form is freed, and popup is cleared before filechosen, so
        // the list no longer counts as open when playing starts.
        const int index = popup->selectedindex;
        tvirtualform::freeform(popup);
        popup = nullptr;
        if (picked) filechosen(index);
    } catch (...) {
        popup = nullptr;
        swallowed();
    }
}

void taudioplaycompact::filechosen(int index) {
    if (index < 0 || size_t(index) >= popupnames.size()) return;
    selectedindex = index;
    currentfile = folder() + popupnames[size_t(index)];
    // play is a toggle and would merely stop a running file, so the button is released first.
    if (isplaying() && playbutton != nullptr) playbutton->setdown(false);
    play();
}

void taudioplaycompact::play() {
    try {
        if (!engine || playbutton == nullptr) return;
        if (isplaying()) {
            playbutton->setdown(false);
            return;
        }
        if (currentfile.empty()) return;
        // A different file starts at 0; stopping and playing the same file again goes on from the
        // time line's position.
        const bool changed = currentfile != previousfile;
        previousfile = currentfile;
        std::string spec;
        refused = !fileplayformat(currentfile, spec, headerlength);
        // The format must reach the engine before updatetime, which divides by the engine's
        // playbuffersize.
        engine->setplayformat(spec);
        updatetime(changed);
        playbutton->setdown(true);
    } catch (...) {
        swallowed();
    }
}

void taudioplaycompact::updatetime(bool restart) {
    if (timebar == nullptr || !engine) return;
    int maximum = 0, position = 0;
    if (!currentfile.empty()) {
        const int64_t size = refused ? 0 : sizeoffile(currentfile) - headerlength;
        // The range is the whole buffers of sound plus one: 10044 bytes with a 44-byte header and
        // a buffer of 4000 hold 2 whole buffers, so the maximum is 3. A refused file, or one
        // shorter than its header, gives 1; no chosen file gives 0.
        maximum = int(std::clamp<int64_t>(std::max<int64_t>(size / std::max(engine->playbuffersize, 1), 0) + 1, 0,
                                          INT32_MAX));
        position = restart ? 0 : timebar->position;
    }
    if (maximum != timebar->maximum || position != timebar->position)
        timebar->setparams(0, std::min(position, maximum), maximum, true);
}

void taudioplaycompact::feed() {
    if (!engine || timebar == nullptr || refused) return;
    const int64_t buffer = std::max(engine->playbuffersize, 1);
    // Turns time units into a byte offset past the header: position 3 with a buffer of 4000 and a
    // 44-byte header reads from 12044.
    int64_t at = int64_t(timebar->position) * buffer + headerlength;
    if (!engine->needsdata(100) || timebar->position >= timebar->maximum) return;
    tio* io = getio();
    if (io == nullptr) return;
    std::string piece, error;
    int64_t size = 0;
    double stamp = 0;
    if (!io->loadfilepart(currentfile, piece, error, size, at, engine->playbytespersecond, stamp)) return;
    // A piece shorter than one buffer is taken as the end of the file, so the line jumps to its
    // maximum and the next feed stops there. This must come before keepfirsthalf, or a halved
    // piece could pass for the end. A bar being dragged is left alone.
    if (!timebar->dragging)
        timebar->setposition(int64_t(piece.size()) < buffer
                                 ? timebar->maximum
                                 : int(std::clamp<int64_t>((at - headerlength) / buffer, 0, INT32_MAX)));
    if (fastlink != nullptr && fastlink->down) keepfirsthalf(piece, engine->playformattext);
    engine->queueplay(piece);
}

void taudioplaycompact::tick() {
    try {
        if (programstate >= 2 || dying) return;
        const bool playing = isplaying();
        if (playbutton != nullptr && playbutton->isglyphanimating() != playing) playbutton->setglyphanimating(playing);
        if (timebar != nullptr && timebar->isenabled() != playing) timebar->setenabled(playing);
        if (dotslink != nullptr && dotslink->isenabled() != (sysptr >= 0)) dotslink->setenabled(sysptr >= 0);
        const bool hasfolder = !folder().empty();
        if (folderlink != nullptr && folderlink->isenabled() != hasfolder) folderlink->setenabled(hasfolder);
        if (playing) feed();
        if (timebar != nullptr && !timebar->dragging) updatetime(false);
        if (volumebar != nullptr && !volumebar->dragging && volumedragged) {
            volumedragged = false;
            if (tvirtualstorage* storage = getstorage()) storage->changed();
        }
    } catch (...) {
        swallowed();
    }
}

void taudioplaycompact::click(tobjectex* sender) {
    try {
        if (sender == nullptr) return;
        if (sender == dotslink) {
            std::string chosen = folder();
            // A file that is already playing goes on after the folder changes, since currentfile
            // holds its full path.
            if (sysptr >= 0 && askfolder(this, chosen)) {
                setfolder(chosen);
                if (tvirtualstorage* storage = getstorage()) storage->changed();
            }
        } else if (sender == folderlink) {
            shellopen(folder(), "");
        } else if (sender == playbutton) {
            play();
        } else if (sender == selectlink) {
            choosefile();
        } else if (sender == fastlink) {
            fastlink->setdown(fastlink->down == 0);
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
