/*
 * Plays sounds from a local folder or a web folder, with a list, a time bar and a volume bar. A
 * timer drives the work: each tick brings the buttons in line with the playing flag, feeds the
 * engine about a second of sound when it runs low, and refreshes the time bar. Choosing an entry
 * only sets the current file, its format and the flags; the reading happens in later ticks. The
 * time bar's position, counted in engine buffers, is also the read position, so moving the bar is
 * how a seek is made. List refreshes are requested through a flag and carried out by the tick once
 * the window shows.
 */
#include "audio/pages/audioplay.h"

#include "audio/pages/pageglyphs.h"
#include "audio/pages/virtualvolume.h"
#include "audio/player/filesound.h"
#include "audio/player/musicfolder.h"
#include "audio/services/audioservices.h"
#include "audio/wave/audiobasic.h"
#include "core/containers/tdynamictext.h"
#include "core/diag/swallowed.h"
#include "core/general/dates.h"
#include "core/general/folderscan.h"
#include "core/general/numbers.h"
#include "core/general/shellopen.h"
#include "core/general/textcodecs.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/proxysettings.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "net/client/clientfile.h"
#include "net/client/webfolderscan.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/lists/virtuallist.h"

#include <algorithm>
#include <numeric>

namespace tolvex {

namespace {

constexpr int columnwidth = 31;

} // namespace

// Gives the fast mode its effect: only the first half of each piece is played, while the read
// position moves on by the full piece.
void keepfirsthalf(std::string& piece, const std::string& spec) {
    int rate = 0, bits = 0, channels = 0;
    if (tass* ass = getaudiostreams())
        ass->parsespec(spec, rate, bits, channels);
    // One frame is a sample for every channel, 16 bits and 2 channels giving 4 bytes. Both factors
    // are at least 1, so an unreadable spec can't cause a division by zero.
    const size_t frame = size_t(std::max(bits / 8, 1) * std::max(channels, 1));
    // The half is rounded down to whole frames, or the channels would slip: 10 bytes with a frame
    // of 4 become 5, then 4.
    piece.resize(piece.size() / 2 / frame * frame);
}

// Builds one tabbed row of size, duration and name. The duration is worked out from the name and
// size alone, without opening the file; a name that gives no raw spec counts as 0 ms, shown as
// blank only if emptyzero is set.
std::string soundlistline(const std::string& name, int64_t size, bool emptyzero) {
    int64_t ms = 0;
    if (tass* ass = getaudiostreams()) {
        const std::string spec = ass->rawspec(name);
        if (!spec.empty()) ms = ass->durationms(spec, size);
    }
    const std::string duration = ms == 0 && emptyzero ? "" : tdates::durationtext(true, false, ":", ms * msfixed);
    return tmisc::mbtext(true, size * fixedone) + "\t" + duration + "\t" + name;
}

// Builds the child controls, then sets the timer. Children may be null, when a cast or the owner
// fails, so the other methods test them before use.
taudioplay::taudioplay(tvirtualform* owner) : tvirtualpage(owner) {
    try {
        heightmode = 1;
        height = 300;
        interaction = 0;
        cursorkind = 0;
        border = 1;
        timecaption = captiontext("time");
        download = std::make_unique<tclientfile>();
        engine = std::make_unique<taudiobasic>();
        webscan = std::make_unique<twebfolderscan>();
        // The web scan reports back later, so its result goes to the list from here and not from
        // refreshlist(). The callback holds this, which is why the destructor removes it.
        webscan->ondone = [this](bool) {
            filllist(webscan->names, webscan->urls, webscan->sizes);
        };

        const tnotifyevent onclick = notifyof<&taudioplay::click>(this);
        if (owner != nullptr) titlerow = owner->addcontrol("titlegrid", captiontext("playback"), "", "", placerow, this, {});
        if (titlerow != nullptr) {
            auto link = [&](const std::string& caption, const std::string& glyph, const std::string& hint = "") {
                return dynamic_cast<tvirtualbutton*>(titlerow->addlinkleft(caption, glyph, onclick, hint));
            };
            refreshlink = link(captiontext("refresh"), builtinicon("*refresh*"));
            nextbutton = link(captiontext("next"), "");
            fastlink = link(captiontext("fast"), "");
            playbutton = link(captiontext("play"), blinkingicon("*play*"));
            if (playbutton != nullptr) playbutton->setglyphanimating(false);
            stopbutton = link(captiontext("stop"), "");
            webbutton = link("", blinkingicon("*web*"), tolvex::hinttext("Enable web streaming"));
            folderlink = link(captiontext("folder"), builtinicon("*folder*"));
            proxylink = link(captiontext("proxy") + "...", "");
        }
        const tnotifyevent onscroll = notifyof<&taudioplay::scrollchanged>(this);
        vollabel = addchild("label", "vol", {}, placerow);
        meter = dynamic_cast<tvirtualvolume*>(addchild("audiovolume", "", {}, placerow));
        if (meter != nullptr) meter->heightmode = 1;
        volumetext = addchild("label", "0", {}, placerow);
        volumebar = dynamic_cast<tvirtualscrollbar*>(addchild("scrollbar", "", {}, placerow));
        if (volumebar != nullptr) {
            volumebar->setvertical(true);
            // The volume is the maximum less the position, so the bar's low end is loudest. The
            // start position of 400 out of 500 gives a volume of 100.
            volumebar->setparams(0, 400, 500, false);
            volumebar->onchange = onscroll;
        }
        timelabel = addchild("label", "#", {}, placerow);
        timebar = dynamic_cast<tvirtualscrollbar*>(addchild("scrollbar", "", {}, placerow));
        if (timebar != nullptr) timebar->onchange = onscroll;
        fileslabel = addchild("label", "audio files", {}, placerow);
        filelist = dynamic_cast<tvirtuallist*>(addchild("list", "", {}, placerow, "", "TABS:S5,L15,L160,L300"));
        if (filelist != nullptr) {
            filelist->rownumbers = 1;
            filelist->setrowicon(builtinicon("*filewav*"));
            filelist->ondoubleclick = onclick;
            filelist->onenter = onclick;
        }
        settimer(100);
        tick();
        // Called by hand so that the labels and the engine's volume match the bars from the start.
        scrollchanged(timebar);
        scrollchanged(volumebar);
        // The first listing is left to a later tick, as the window may not be visible yet.
        refreshpending = true;
    } catch (...) {
        swallowed();
    }
}

taudioplay* taudioplay::create(tvirtualform* owner) {
    return tvirtualcontrol::create<taudioplay>(owner);
}

taudioplay::~taudioplay() {
    try {
        // A scan that ends during teardown must not call into a page that is being destroyed.
        if (webscan) webscan->ondone = nullptr;
    } catch (...) {
        swallowed();
    }
}

// The button's down state is the only record of the mode, so changes should go through setweb(),
// which keeps the icons in step.
bool taudioplay::isweb() const {
    return webbutton != nullptr && webbutton->down != 0;
}

bool taudioplay::dragging() const {
    return timebar != nullptr && timebar->dragging;
}

// A local folder comes back with a trailing backslash, and an empty one falls back to the music
// folder. The web address is returned as it stands; refreshlist() adds its slash.
std::string taudioplay::source() const {
    if (isweb()) return webaddress;
    return addbackslash(folder.empty() ? musicfolder() : folder);
}

// Turns a position in buffers into time: position 10 with buffers of 17640 bytes at 176400 bytes
// per second is 1000 ms. The product is taken in 64 bits because it soon outgrows 32. Without an
// engine or a byte rate the time is 0.
std::string playtimetext(const std::string& caption, int position, const taudiobasic* engine, bool chosen) {
    int64_t ms = 0;
    if (engine != nullptr && engine->playbytespersecond > 0)
        ms = int64_t(position) * engine->playbuffersize * 1000 / engine->playbytespersecond;
    std::string text = caption + " - " + tdates::durationtext(true, true, ":", ms * msfixed);
    if (chosen && engine != nullptr) text += " (" + engine->playformattext + ")";
    return text;
}

std::string taudioplay::timetext() const {
    return playtimetext(timecaption, timebar != nullptr ? timebar->position : 0, engine.get(), !currentfile.empty());
}

void taudioplay::scrollchanged(tobjectex* sender) {
    try {
        if (sender == timebar && timebar != nullptr) {
            setcaptionifchanged(timelabel, timetext());
            // Remembers where a drag has got to, so that feed() can seek the download once, after
            // the drag ends, and not at every step.
            if (timebar->dragging) weboffset = timebar->position;
        } else if (sender == volumebar && volumebar != nullptr && engine) {
            engine->setvolume(volumebar->maximum - volumebar->position);
            setcaptionifchanged(volumetext, std::to_string(engine->volume) + "%");
        }
    } catch (...) {
        swallowed();
    }
}

// Fills paths and names in the same order as the list's rows, since playselected() uses the cursor
// as an index into both. entrypaths must be as long as entrynames; a missing size counts as 0.
void taudioplay::filllist(const std::vector<std::string>& entrynames, const std::vector<std::string>& entrypaths,
                          const std::vector<int64_t>& sizes) {
    std::vector<size_t> order(entrynames.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Sorts indexes and not the names themselves, so that the three input lists stay matched. The
    // order is by byte value, which puts "Zed" before "abc".
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return entrynames[a] < entrynames[b]; });
    paths.clear();
    names.clear();
    std::vector<std::string> lines;
    for (size_t i : order) {
        paths.push_back(entrypaths[i]);
        names.push_back(entrynames[i]);
        lines.push_back(soundlistline(entrynames[i], i < sizes.size() ? sizes[i] : 0, false));
    }
    if (filelist != nullptr) filelist->setlines(std::move(lines));
}

void taudioplay::refreshlist() {
    try {
        // The pending flag is still set at this point, so the tick tries again until the form is
        // visible.
        if (form == nullptr || !form->isvisible()) return; // waits until the window shows
        refreshpending = false;
        const std::string where = source();
        if (isweb()) {
            // The old rows are emptied at once, and new ones arrive when the scan reports. With no
            // address the list just stays empty.
            filllist({}, {}, {});
            if (!where.empty()) webscan->scanwebfolder(where + (where.back() == '/' ? "" : "/") + mask);
            return;
        }
        std::vector<std::string> found, full;
        std::vector<int32_t> sizes32;
        // A failed scan may leave partial results, so all three lists are cleared and an empty
        // list is shown.
        if (!scanfolder(where + mask, "", 0, &found, &full, &sizes32)) {
            found.clear();
            full.clear();
            sizes32.clear();
        }
        filllist(found, full, std::vector<int64_t>(sizes32.begin(), sizes32.end()));
    } catch (...) {
        swallowed();
    }
}

// Does nothing if the mode is already right. Otherwise it switches the button, then the icons, and
// asks for a new listing.
void taudioplay::setweb(bool on) {
    if (webbutton == nullptr || isweb() == on) return;
    webbutton->setdown(on);
    if (filelist != nullptr) filelist->setrowicon(builtinicon(on ? "*web*" : "*filewav*"));
    if (folderlink != nullptr) folderlink->setglyph(builtinicon(on ? "*nav*" : "*folder*"));
    refreshpending = true;
}

// Prepares the entry under the cursor and sets playing; the sound itself is read by feed(). A
// cursor outside the list changes nothing, which is also how automatic play comes to a stop.
void taudioplay::playselected() {
    try {
        if (filelist == nullptr || !engine) return;
        const int index = filelist->cursor;
        if (index < 0 || size_t(index) >= paths.size()) return;
        // No bar position is -1, so the first feed() can't take the new entry for one that has
        // stopped moving.
        lastposition = -1;
        // Choosing the same entry again keeps the bar's position, while another entry starts from
        // 0.
        const bool changed = paths[size_t(index)] != currentfile;
        currentfile = paths[size_t(index)];
        std::string spec;
        headerlength = 0;
        refused = false;
        // A web entry's format comes from its name alone, whereas a local file is examined for its
        // format and header length. A refused file is then treated as having no sound.
        if (isweb())
            spec = rawplayformat(names[size_t(index)]);
        else
            refused = !fileplayformat(currentfile, spec, headerlength);
        engine->setplayformat(spec);
        updatetime(changed);
        playing = true;
    } catch (...) {
        swallowed();
    }
}

// Fits the bar's range to the size of the current sound, which for a web file may become known or
// change while it plays.
void taudioplay::updatetime(bool restart) {
    try {
        if (timebar == nullptr || !engine || !download) return;
        int64_t size = 0;
        int maximum = 0, position = 0;
        if (!currentfile.empty()) {
            if (isweb()) {
                // Once playing stops the wanted address is empty, so the next call closes the
                // stream. Opening a new one also drops sound still queued from the old.
                const std::string address = playing ? currentfile : std::string();
                if (download->url != address && download->open(address)) engine->clearplay();
                size = download->size;
            } else {
                size = refused ? 0 : sizeoffile(currentfile) - headerlength;
            }
            const int64_t buffer = std::max(engine->playbuffersize, 1);
            // The range is counted in buffers, plus one: 100000 bytes with buffers of 4096 give 24
            // + 1 = 25. A refused or empty file gives 1.
            maximum = int(std::clamp<int64_t>(std::max<int64_t>(size / buffer, 0) + 1, 0, INT32_MAX));
            position = restart ? 0 : timebar->position;
        } else {
            download->open("");
        }
        // Sets the bar only when something differs, as this runs on nearly every tick, and keeps
        // the position within the new maximum.
        if (maximum != timebar->maximum || position != timebar->position)
            timebar->setparams(0, std::min(position, maximum), maximum, true);
    } catch (...) {
        swallowed();
    }
}

// Reads up to one second from the bar's position, queues it and moves the bar on. It returns early
// while the engine still has enough. All offsets are in bytes of sound, without the header.
void taudioplay::feed() {
    try {
        if (!engine || timebar == nullptr || !download) return;
        const int64_t buffer = std::max(engine->playbuffersize, 1);
        int64_t at = int64_t(timebar->position) * buffer;
        const int64_t want = engine->playbytespersecond;
        if (!engine->needsdata(100)) return;
        if (timebar->maximum >= timebar->position) {
            std::string piece;
            bool waiting = false; // web bytes not there yet: no end of file
            if (!isweb()) {
                // The file offset is the sound offset plus the header; the header is taken off
                // again after the read so that the bar counts sound only.
                int64_t size = 0, position = at + headerlength;
                double stamp = 0;
                std::string error;
                tio* io = getio();
                if (!refused && io != nullptr &&
                    io->loadfilepart(currentfile, piece, error, size, position, want, stamp)) {
                    at = position - headerlength;
                } else {
                    piece.clear();
                }
            } else {
                // A finished drag becomes a single seek. The offset is then set to -1 so that it
                // isn't repeated, and queued sound is dropped only if the stream was opened at the
                // new place.
                if (weboffset >= 0 && !dragging()) {
                    if (download->openat(currentfile, int64_t(weboffset) * buffer)) engine->clearplay();
                    at = int64_t(weboffset) * buffer;
                    weboffset = -1;
                }
                if (!download->read(piece, want, !dragging())) {
                    piece.clear();
                    waiting = !download->isfinished();
                }
                at += int64_t(piece.size());
            }
            // Judged before the fast mode halves the piece, or every fast piece would look like
            // the end of the sound.
            const bool short_ = int64_t(piece.size()) < want;
            if (!piece.empty()) {
                if (fastlink != nullptr && fastlink->down) keepfirsthalf(piece, engine->playformattext);
                engine->queueplay(piece);
            }
            // A short piece means the end, so the bar goes to its maximum and the next read finds
            // nothing more. A web stream that is merely late keeps its place.
            if (short_ && !waiting) at = int64_t(timebar->maximum) * buffer;
            // The user holds the bar during a drag, so it must not be moved under them.
            if (!dragging()) timebar->setposition(int(std::clamp<int64_t>(at / buffer, 0, INT32_MAX)));
        }
        // Moves to the next entry only when the bar has stood still since the last feed, the
        // download is finished and the engine has played out. Testing the bar alone would cut off
        // sound still in the queue.
        if (!dragging() && nextbutton != nullptr && nextbutton->down && timebar->position == lastposition &&
            download->isfinished() && engine->playidle()) {
            // Cleared first, because playselected() returns early past the last row and would
            // otherwise leave playing set.
            playing = false;
            if (filelist != nullptr) filelist->setitemindex(filelist->cursor + 1);
            playselected();
        } else {
            lastposition = timebar->position;
        }
    } catch (...) {
        swallowed();
    }
}

// The setters are called only where the control's state differs from the wanted one. Nothing runs
// while the program is closing or the page is dying.
void taudioplay::tick() {
    try {
        if (programstate >= 2 || dying) return;
        if (stopbutton != nullptr && stopbutton->isenabled() != playing) stopbutton->setenabled(playing);
        if (playbutton != nullptr && playbutton->isglyphanimating() != playing) playbutton->setglyphanimating(playing);
        if (timebar != nullptr && timebar->isenabled() != playing) timebar->setenabled(playing);
        if (webbutton != nullptr && webbutton->isglyphanimating() != isweb()) webbutton->setglyphanimating(isweb());
        if (playing) feed();
        if (!dragging()) updatetime(false);
        if (meter != nullptr && engine) meter->setlevel(float(engine->playlevel));
        // Closes a stream left over from web mode after the switch to local files.
        if (!isweb() && download && !download->url.empty()) download->open("");
        if (refreshpending) refreshlist();
    } catch (...) {
        swallowed();
    }
}

void taudioplay::click(tobjectex* sender) {
    try {
        if (sender == nullptr) return;
        if (sender == folderlink)
            shellopen(source(), "");
        else if (sender == proxylink)
            showproxysettings(proxylink);
        else if (sender == webbutton) {
            setweb(!isweb());
            // The selected row belongs to the old source, so it is cleared before the new listing.
            if (filelist != nullptr) filelist->setitemindex(-1);
            refreshpending = true;
        } else if (sender == stopbutton)
            playing = false;
        else if (sender == nextbutton || sender == fastlink)
            static_cast<tvirtualbutton*>(sender)->setdown(static_cast<tvirtualbutton*>(sender)->down == 0);
        else if (sender == playbutton || sender == filelist)
            playselected();
        else if (sender == refreshlink)
            refreshpending = true;
    } catch (...) {
        swallowed();
    }
}

// Phase 1 stores the settings and phase 2 restores them, both under this page's sysptr; a negative
// one has no place in the storage and is skipped.
void taudioplay::settingsnotify(int phase) {
    try {
        tvirtualstorage* storage = getstorage();
        if (storage == nullptr || sysptr < 0 || !engine) return;
        if (phase == 1) {
            tdynamictext values;
            values.set("volume", std::to_string(engine->volume));
            values.set("next", nextbutton != nullptr && nextbutton->down ? "1" : "0");
            values.set("web", isweb() ? "1" : "0");
            storage->settext(sysptr, values.gettext());
        } else if (phase == 2) {
            tdynamictext values;
            values.settext(storage->gettext(sysptr));
            if (volumebar != nullptr) {
                // The inverse of the sum in scrollchanged(): a stored volume of 150 puts the bar
                // at 350. The direct call after it brings the engine and the percent label into
                // line.
                volumebar->setposition(volumebar->maximum - values.getint("volume"));
                scrollchanged(volumebar);
            }
            if (nextbutton != nullptr) nextbutton->setdown(values.getbool("next"));
            setweb(values.getbool("web"));
        }
    } catch (...) {
        swallowed();
    }
}

// Places the title row on top, two narrow columns for the meter and volume bar at the left, and
// the time bar and list in the rest.
void taudioplay::layout() {
    if (!canlayout()) return;
    try {
        const int W = clientwidth(), H = clientheight();
        int y = 0;
        if (titlerow != nullptr) {
            const int h = titlerow->preferredheight();
            titlerow->setboundsex(0, 0, W, h, true);
            y = h;
        }
        const int labelh = vollabel != nullptr ? vollabel->preferredheight() : 0;
        const int below = y + labelh, meterh = std::max(H - below, 0);
        if (vollabel != nullptr) vollabel->setboundsex(0, y, columnwidth, labelh, true);
        if (meter != nullptr) meter->setboundsex(0, below, columnwidth, meterh, true);
        if (volumetext != nullptr) volumetext->setboundsex(columnwidth, y, columnwidth, labelh, true);
        if (volumebar != nullptr) volumebar->setboundsex(columnwidth, below, columnwidth, meterh, true);
        // The right part starts after both columns, at 62, so a client width of 400 leaves 338.
        // The floor of 0 covers a page narrower than the columns.
        const int x = 2 * columnwidth, w = std::max(W - x, 0);
        int at = y;
        // Stacked from the top at their preferred heights. A missing control takes no space, and
        // the list gets whatever height is left.
        for (tvirtualcontrol* c : {timelabel, static_cast<tvirtualcontrol*>(timebar), fileslabel}) {
            if (c == nullptr) continue;
            const int h = c->preferredheight();
            c->setboundsex(x, at, w, h, true);
            at += h;
        }
        if (filelist != nullptr) filelist->setboundsex(x, at, w, std::max(H - at, 0), true);
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
