/*
 * Builds a music player page from a file panel, a toolbar, an information list and a time line,
 * and plays the highlighted file. Links, menu and panel mostly just change the play state, the
 * highlighted row or a setting; tick then compares these with what the media player is doing and
 * opens, stops or changes tracks. A slower round inside tick refreshes the information and saves
 * settings that changed. Settings are read once, at the first load notice, and rows before the
 * first file are never treated as tracks.
 */
#include "audio/player/virtualmusicplayer.h"

#include "audio/player/musicfolder.h"

#include "audio/media/mediacontrol.h"
#include "core/containers/tdynamictext.h"
#include "core/diag/swallowed.h"
#include "core/general/dates.h"
#include "core/general/generalroutines.h"
#include "core/general/numbers.h"
#include "core/general/numbertexts.h"
#include "core/general/substitution.h"
#include "core/general/textcodecs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/startup/shutdown.h"
#include "core/timers/tickclock.h"
#include "imaging/formats/tepwriter.h"
#include "imaging/transfer/imagedata.h"
#include "platform/gfx/canvas.h"
#include "platform/sys/folders.h"
#include "platform/sys/random.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/lists/virtuallist.h"
#include "toolkit/look/appearance.h"
#include "toolkit/menus/menus.h"
#include "toolkit/nav/virtualnav.h"
#include "toolkit/pages/virtualpages.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace tolvex {

namespace {

constexpr uint8_t fill = placerow;

// The player's own glyphs, drawn once: the pictures the built-in set has no use for elsewhere.
enum class glyph { rewind, fastforward, previous, next, time, mask };

std::string drawglyph(glyph what) {
    plat::bitmap b(11, 11);
    b.clear(plat::rgb(255, 255, 255)); // the key colour: the top-left pixel
    {
        // The canvas has its own block so that it is gone before the bitmap is encoded below.
        plat::canvas c(b);
        c.pen.color = plat::rgb(30, 30, 30);
        c.brush.color = plat::rgb(48, 160, 64);
        switch (what) {
        case glyph::rewind:
            c.polygon({{5, 1}, {5, 9}, {1, 5}});
            c.polygon({{10, 1}, {10, 9}, {6, 5}});
            break;
        case glyph::fastforward:
            c.polygon({{0, 1}, {0, 9}, {4, 5}});
            c.polygon({{5, 1}, {5, 9}, {9, 5}});
            break;
        case glyph::previous:
            c.rectangle(1, 1, 3, 10);
            c.polygon({{9, 1}, {9, 9}, {4, 5}});
            break;
        case glyph::next:
            c.polygon({{1, 1}, {1, 9}, {6, 5}});
            c.rectangle(7, 1, 9, 10);
            break;
        case glyph::time:
            c.brush.color = plat::rgb(240, 220, 120);
            c.ellipse(0, 0, 11, 11);
            c.moveto(5, 2);
            c.lineto(5, 5);
            c.lineto(8, 5);
            break;
        case glyph::mask:
            c.brush.color = plat::rgb(48, 96, 192);
            c.polygon({{0, 1}, {10, 1}, {6, 5}, {6, 10}, {4, 10}, {4, 5}});
            break;
        }
    }
    std::string text, error;
    if (!writetep(&b, text, error)) text.clear();
    return text;
}

const std::string& glyphof(glyph what) {
    // Drawn on first use and then kept. The enum value is the index, so this list must hold each
    // glyph in the enum's order: time, with value 4, is the fifth made. A glyph added to the enum
    // but not here would read past the end.
    static const std::vector<std::string> made = [] {
        std::vector<std::string> all;
        for (glyph g : {glyph::rewind, glyph::fastforward, glyph::previous, glyph::next, glyph::time, glyph::mask})
            all.push_back(drawglyph(g));
        return all;
    }();
    return made[static_cast<size_t>(what)];
}

std::string blinking(const std::string& picture, int delay) {
    std::string out;
    makeblinkicon(picture, delay, out);
    return out;
}

std::string duration(int64_t ms) {
    return tdates::durationtext(true, true, " ", ms * msfixed);
}

// A file's size in bytes for the information list, 0 when it cannot be read.
int32_t filebytes(const std::string& path) {
    // The result has 32 bits, so a file of 3,000,000,000 bytes is reported as 2,147,483,647
    // instead of wrapping to a negative size.
    return static_cast<int32_t>(std::clamp<int64_t>(filesize(path), 0, INT32_MAX));
}

} // namespace

tvirtualmusicplayer* tvirtualmusicplayer::createsysptr(tvirtualform* form, int sysptr, const std::string& caption,
                                                       const std::string& icon, bool folderfromcommandline) {
    return create<tvirtualmusicplayer>(form, sysptr, caption, icon, folderfromcommandline);
}

tvirtualmusicplayer::tvirtualmusicplayer(tvirtualform* owner, int slot, const std::string& caption,
                                         const std::string& icon, bool fromcommandline)
    : tvirtualpagevsplit(owner) {
    // Set before anything else, so that a save notice arriving early cannot write the still unread
    // settings over the stored ones.
    firstloadpending = true;
    applystoredplay = true;
    folderfromcommandline = fromcommandline;
    // The first check falls due at once, so the information list is filled by the first tick that
    // gets past the startup test.
    nextcheck = tickms();
    hoverfraction = 0;
    rrtime = defaultstep;
    sampletime = defaultstep;
    if (slot < 0) {
        plat::win::messagebox("Error!", "Invalid sysptr");
        fatalstop();
    }
    sysptr = slot;
    addsettingchild("hidden", "", "", "", tvirtualstorage::typetext, sysptr, {}, placenone);
    media = new tmm;
    build(caption, icon);
}

tvirtualmusicplayer::~tvirtualmusicplayer() {
    try {
        // The page is taken down while media still exists, and the pointer is cleared after the
        // delete because the other methods test it for null.
        teardown();
        delete media;
        media = nullptr;
    } catch (...) {
        swallowed();
    }
}

// Lays out the page: the file panel in the first pane, and in the second another split with the
// information list and the time line. A control that cannot be made leaves its pointer null and
// the rest is still built, which is why the other methods test these pointers before use. Without
// a page set the error is shown, but building goes on.
void tvirtualmusicplayer::build(const std::string& caption, const std::string& icon) {
    try {
        auto* pages = form != nullptr ? dynamic_cast<tvirtualpages*>(form->pageset) : nullptr;
        if (pages == nullptr) {
            showerror("Invalid control");
            if (form != nullptr && form->rootpage != nullptr) setparent(form->rootpage); // still freed with it
        } else {
            int slot = -1;
            const std::string tabglyph = icon.empty() ? blinking(builtinicon("*filemid*"), 500) : icon;
            pages->addpage(caption.empty() ? captiontext("&play") : caption, tabglyph, slot, this,
                           tvirtualpages::kindpage, tolvex::hinttext("Music Player"));
            if (tabbutton != nullptr) tabbutton->setglyphanimating(false);
        }

        createpanes(false, false);
        for (tvirtualpage* p : {firstpane, secondpane})
            if (p != nullptr) p->border = 0;
        setsplitsize(140);
        fillheight = 1;

        tvirtualcontrol* toolbar = nullptr;
        if (firstpane != nullptr) {
            nav = dynamic_cast<tvirtualnav*>(firstpane->addchild("nav", "", {}, fill));
            if (nav != nullptr) {
                nav->fillheight = 1;
                nav->setmultiselect(true);
                toolbar = nav->toolbar;
            }
        }

        if (secondpane != nullptr) {
            auto* lower = dynamic_cast<tvirtualpagevsplit*>(secondpane->addchild("pagevsplit", "", {}, fill));
            if (lower != nullptr) {
                lower->createpanes(false, false);
                for (tvirtualpage* p : {lower->firstpane, lower->secondpane})
                    if (p != nullptr) p->border = 0;
                lower->setsplitsize(50);
                lower->fillheight = 1;
                if (lower->firstpane != nullptr) {
                    infolist = dynamic_cast<tvirtuallist*>(lower->firstpane->addchild(
                        "list", "playback information", {}, fill, "", "TABS:S5,L0,L120,L300,L420"));
                    if (infolist != nullptr) infolist->fillheight = 1;
                }
                if (lower->secondpane != nullptr) {
                    timeline = lower->secondpane->addchild("control", "jump to", {}, fill);
                    if (timeline != nullptr) {
                        timeline->fillheight = 1;
                        timeline->highlightbackground = 0;
                        timeline->highlightframe = 0;
                        timeline->underlinehot = 0;
                        timeline->pressedtextcolor = 0;
                        timeline->buffered = 1;
                        timeline->setcursor(1);
                    }
                }
            }
        }

        if (toolbar != nullptr) {
            const tnotifyevent click = notifyof<&tvirtualmusicplayer::linkclick>(this);
            // Adds a link to the toolbar. All links share one click handler, which tells them
            // apart by pointer, so the result must be kept in its field. A gap of -1 leaves the
            // link's own spacing as it is, and an empty text gives a link with a picture only.
            auto add = [&](const std::string& text, const std::string& picture, const std::string& hint, int gap) {
                auto* link = dynamic_cast<tvirtuallink*>(toolbar->addlinkleft(text.empty() ? "" : captiontext(text),
                                                                              picture, click, tolvex::hinttext(hint)));
                if (link != nullptr && gap >= 0) link->gapafter = gap;
                return link;
            };
            playlink = add("play", blinking(builtinicon("*play*"), 350), "Start/stop playback", -1);
            rewindlink = add("", glyphof(glyph::rewind), "Rewind song", 5);
            fastforwardlink = add("", glyphof(glyph::fastforward), "Fast forward song", 5);
            previouslink = add("", glyphof(glyph::previous), "Previous song", 5);
            nextlink = add("", glyphof(glyph::next), "Next song", 5);
            volumeslink = add("volumes", builtinicon("*volumes*"), "Show computer volume controls", -1);
            // The animation of this glyph is the play state itself, read by isplaying, so it must
            // be off here: the page starts stopped and setplaying can see the first change to on.
            if (playlink != nullptr) playlink->setglyphanimating(false);
        }

        if (nav != nullptr) {
            nav->onopen = notifyof<&tvirtualmusicplayer::openentry>(this);
            nav->onmenuextension = [this](tvirtualnav*, std::string& menu) { buildmenu(menu); };
            nav->onmenucommand = [this](tvirtualnav*, int32_t code) { menupicked(code); };
        }
        if (timeline != nullptr) {
            timeline->onpaint = [this](tvirtualcontrol* c, plat::canvas& canvas) { painttimeline(c, canvas); };
            timeline->oninput = notifyof<&tvirtualmusicplayer::timelineinput>(this);
        }
        // Playback, track changes and saving on change all run from tick. A throw above skips this
        // line, and the page then asks for no ticks.
        settimer(100);
    } catch (...) {
        swallowed();
    }
}

// The navigation panel's figures.

int tvirtualmusicplayer::highlighted() const {
    // Without a panel this gives -1 while firstfile gives 0, so the tests for being on a file fail
    // and nothing is taken for a track.
    return nav != nullptr ? nav->itemindex() : -1;
}

int tvirtualmusicplayer::firstfile() const {
    return nav != nullptr ? nav->firstfile : 0;
}

int tvirtualmusicplayer::filecount() const {
    // Counts files, while entrycount counts rows, those before the first file included. With
    // firstfile 3 and 10 files the tracks are rows 3 to 12.
    return nav != nullptr ? nav->filecount : 0;
}

int tvirtualmusicplayer::entrycount() const {
    return nav != nullptr ? nav->rowcount : 0;
}

void tvirtualmusicplayer::highlight(int index) {
    if (nav != nullptr) nav->setitemindex(index);
}

std::string tvirtualmusicplayer::entrypath(int index) const {
    return nav != nullptr ? nav->itempath(index) : std::string();
}

// Play state.

void tvirtualmusicplayer::restart() {
    // Takes three ticks. The first turns play off; the second closes the open file and turns play
    // on again; the third opens the highlighted file from its beginning. A stopped player is
    // started by it too.
    restartstate = restartstop;
}

// Tells whether playing is wanted, not whether a file is open; fileloaded tells that. The two
// differ until the next tick has acted, or when a file would not open.
bool tvirtualmusicplayer::isplaying() const {
    return playlink != nullptr && playlink->isglyphanimating();
}

bool tvirtualmusicplayer::fileloaded() const {
    return media != nullptr && media->isactive();
}

// Changes the wanted state only; the next tick opens or closes the file. Asking for the state
// already held does nothing, so turning play on during playback does not start the track again.
// Without a play link there is nowhere to keep the state and the call is ignored.
void tvirtualmusicplayer::setplaying(bool on) {
    try {
        if (on == isplaying() || playlink == nullptr) return;
        playlink->setglyphanimating(on);
        if (!on) return;
        startpending = true;
        // On a row before the first file there is nothing to play, so the highlight moves to the
        // first file, if the folder has one.
        if (highlighted() < firstfile() && filecount() >= 1) highlight(firstfile());
    } catch (...) {
        swallowed();
    }
}

void tvirtualmusicplayer::setrrtime(int ms) {
    // A value below 1 means the default step. The stored default of 0 and a typed 0 both rely on
    // this, and a step of 0 would make the two links do nothing.
    rrtime = ms < 1 ? defaultstep : ms;
}

void tvirtualmusicplayer::setsampletime(int ms) {
    sampletime = ms < 1 ? defaultstep : ms;
}

int64_t tvirtualmusicplayer::length() const {
    return fileloaded() ? media->length : 0;
}

int64_t tvirtualmusicplayer::position() const {
    return media != nullptr ? media->position() : 0;
}

// Moves within the open file, keeping the target between 0 and its length: in a track of 180000 ms
// a request for 200000 goes to 180000. A target equal to the current position is not passed on,
// and a player that cannot be stopped now is left alone.
void tvirtualmusicplayer::seek(int64_t ms) {
    try {
        if (media == nullptr || !media->isstoppable()) return;
        ms = std::clamp<int64_t>(ms, 0, length());
        if (ms != position()) media->seek(ms);
    } catch (...) {
        swallowed();
    }
}

// Settings.

std::string tvirtualmusicplayer::settingsdefaults(const std::string& folder) {
    std::string text;
    for (const std::string& line : {"folder: " + folder, std::string("mask: *"), std::string("maske: "),
                                    std::string("itemindex: 0"), std::string("play: 0"), std::string("playstyle: 0"),
                                    std::string("rrtime: 0"), std::string("sample: 0"), std::string("sampletime: 0")})
        text += line + "\r\n";
    return text;
}

void tvirtualmusicplayer::loadsettings() {
    if (sysptr < 0) return;
    // While this is set, tick does not open a file merely because the highlight moved. It is
    // cleared after the catch, so a failed load cannot block track changes for good.
    loading = true;
    try {
        tvirtualstorage* storage = getstorage();
        tdynamictext values;
        // The stored text follows the complete defaults, so an empty slot or missing storage still
        // gives each setting a value.
        values.settext(settingsdefaults(musicfolder()) + (storage != nullptr ? storage->gettext(sysptr) : ""));
        std::string folder = fromportablepath(values.get("folder"));
        // The command line's folder replaces the stored one only when the page was made for it and
        // an argument was given. The stored row belongs to another folder then, so row 0 is
        // highlighted instead.
        const bool fromcommandline = folderfromcommandline && !switchargument.empty();
        if (fromcommandline) folder = switchargumentpath();
        if (!folder.empty() && folder.back() != '\\') folder += '\\';
        if (nav != nullptr) {
            nav->requestedfolder = folder;
            nav->includemasks = values.get("mask");
            nav->excludemasks = values.get("maske");
            // Refreshed before the highlight is set, because the row index counts within this
            // folder under these masks.
            nav->refresh();
        }
        highlight(fromcommandline ? 0 : values.getint("itemindex"));
        // Must follow the highlight: setplaying looks at the highlighted row and moves off one
        // that is not a file. Done earlier, it would judge the old row.
        if (applystoredplay) setplaying(values.getbool("play"));
        // Limited before it is narrowed to 8 bits: a stored 9 becomes 4 and a stored 256 also 4,
        // where narrowing first would turn 256 into 0.
        playstyle = static_cast<uint8_t>(std::clamp(values.getint("playstyle"), 0, 4));
        setrrtime(values.getint("rrtime"));
        setsampletime(values.getint("sampletime"));
        samplemode = values.getbool("sample");
    } catch (...) {
        swallowed();
    }
    loading = false;
}

void tvirtualmusicplayer::savesettings() {
    // Without its panel the player knows no folder, and writing would lose the stored one.
    if (sysptr < 0 || nav == nullptr) return;
    try {
        // These names must match those in settingsdefaults and loadsettings. A new setting also
        // needs a place in signature, or changing it would not cause a save from tick.
        tdynamictext values;
        values.set("folder", toportablepath(nav->currentfolder));
        values.set("mask", nav->includemasks);
        values.set("maske", nav->excludemasks);
        values.set("itemindex", std::to_string(highlighted()));
        values.set("play", isplaying() ? "1" : "0");
        values.set("playstyle", std::to_string(playstyle));
        values.set("rrtime", std::to_string(rrtime));
        values.set("sample", samplemode ? "1" : "0");
        values.set("sampletime", std::to_string(sampletime));
        if (tvirtualstorage* storage = getstorage()) storage->settext(sysptr, values.gettext());
    } catch (...) {
        swallowed();
    }
}

void tvirtualmusicplayer::settingsnotify(int phase) {
    try {
        // Nothing is written before the stored text was read, or it would be lost.
        if (phase == 1 && !firstloadpending) {
            savesettings();
        } else if (phase == 2 && firstloadpending) {
            // Cleared before the load, so the settings are read once even if reading fails. Later
            // notices of this phase do nothing and leave what the user has changed on the page in
            // place.
            firstloadpending = false;
            loadsettings();
        }
    } catch (...) {
        swallowed();
    }
}

// Joins the values whose change makes tick save the settings. Each value ends with a bell
// character, so that 1 followed by 23 cannot look the same as 12 followed by 3. The caller's
// string is cleared and filled again, which lets it keep its memory between rounds.
void tvirtualmusicplayer::signature(std::string& out) const {
    const char bell = 7;
    out.clear();
    auto text = [&](const std::string& part) {
        out += part;
        out += bell;
    };
    auto number = [&](int64_t value) {
        // The longest 64-bit number has 20 characters with its sign, so the conversion always
        // fits.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        out.append(digits, end);
        out += bell;
    };
    // A named empty string lets both sides of the choices below be references, so no text is
    // copied.
    static const std::string none;
    text(nav != nullptr ? nav->requestedfolder : none);
    text(nav != nullptr ? nav->includemasks : none);
    text(nav != nullptr ? nav->excludemasks : none);
    number(highlighted());
    number(isplaying() ? 1 : 0);
    number(playstyle);
    number(samplemode ? 1 : 0);
    number(rrtime);
    number(sampletime);
}

// The tick.

void tvirtualmusicplayer::tick() {
    try {
        // Nothing is played or saved while the program is still starting, or once it or this page
        // is ending.
        if (programstate >= 2 || dying || programstarting()) return;
        const int64_t now = tickms();
        if (now >= nextcheck) {
            updateinfo();
            const bool loaded = media != nullptr && media->isactive();
            if (tpg* pg = loaded ? runningpg() : nullptr) pg->showactivity();
            if (tabbutton != nullptr) tabbutton->setglyphanimating(loaded);
            signature(signaturescratch);
            // The first round has no earlier signature and only records one. After that a
            // difference from the last round saves the settings, so changes reach the storage
            // without waiting for a notice.
            if (!settingssignature.empty() && signaturescratch != settingssignature) savesettings();
            settingssignature.swap(signaturescratch);
            nextcheck = now + 500 * msfixed;
        }
        if (media == nullptr) return;
        // Idle: nothing open, asked for or restarting, so nothing below would act.
        if (!startpending && restartstate == restartidle && !isplaying() && !media->isactive()) return;

        const int index = highlighted();
        const bool onfile = index >= firstfile() && index >= 0;
        // Closes the file when play was turned off or the highlight left the files. In the second
        // case the play state stays on, and with currentfile cleared, highlighting a file again
        // starts it, even the same one.
        if (media->isactive() && (!isplaying() || !onfile)) {
            media->stop();
            currentfile.clear();
            filesize = 0;
        }
        std::string error;
        if (startpending) {
            // The highlighted file becomes the current one here, so the next step leaves it
            // playing from its beginning instead of opening it a second time.
            const std::string path = entrypath(index);
            startpending = false;
            if (onfile) {
                currentfile = path;
                filesize = filebytes(path);
            }
            media->playfile(path, error);
        }
        if (isplaying() && onfile && !loading) {
            const std::string path = entrypath(index);
            // This is how tracks change during playback: the links, the panel and endoftrack only
            // move the highlight, and the new path is noticed here. The path is recorded before
            // opening, so a file that fails to open is not tried again on each tick.
            if (path != currentfile) {
                currentfile = path;
                filesize = filebytes(path);
                media->playfile(path, error);
            }
        }
        // A track does not end while a mouse button or key is held, so dragging along the time
        // line to its end does not jump to the next track before the release.
        if (form != nullptr && !form->buttondown && !form->keydown && isplaying() && onfile) endoftrack();

        // Stands after the closing step, so a whole tick runs with play off between the two
        // stages. Turning play off and on in one go would leave the file open and go unnoticed by
        // that step.
        if (restartstate == restartstop) {
            setplaying(false);
            restartstate = restartstart;
        } else if (restartstate == restartstart) {
            setplaying(true);
            restartstate = restartidle;
        }
    } catch (...) {
        swallowed();
    }
}

// Decides what follows once the current track is over, and returns early while it still runs. It
// opens nothing: it moves the highlight, seeks to the start or turns play off, and the following
// tick does the rest.
void tvirtualmusicplayer::endoftrack() {
    const int index = highlighted();
    int64_t tracklength = length();
    // Sampling only shortens the length used here: with a sample time of 5000 a track of 180000 ms
    // is over at 5000, and one of 3000 ms still plays to its end.
    if (samplemode) tracklength = std::min<int64_t>(tracklength, sampletime);
    const int64_t at = position();
    if (playstyle == stylerepeatone) {
        // A length of 0 means no file is open, so there is nothing to rewind.
        if (tracklength != 0 && at >= tracklength) seek(0);
        return;
    }
    // A length of 0 counts as over, so a file that could not be opened is passed by instead of
    // holding up the list.
    if (tracklength != 0 && at < tracklength) return;
    int next = index + 1;
    if (playstyle == styleonce) {
        setplaying(false);
        return;
    }
    if (playstyle == stylerandom)
        next = firstfile() + static_cast<int>(plat::sys::randombelow(static_cast<uint32_t>(std::max(filecount(), 1))));
    if (next >= entrycount()) {
        if (playstyle == styletoend) {
            setplaying(false);
            return;
        }
        // Past the last row play goes round to the first file; only the style that plays to the
        // end stops there.
        next = firstfile();
    }
    // When the next track is the current one, as in a folder with one file, moving the highlight
    // changes nothing and tick would see the same path. Seeking to 0 is what makes it play again.
    if ((playstyle == stylecontinuous || playstyle == stylerandom) && next == index && tracklength != 0) seek(0);
    highlight(next);
}

// Information and controls.

void tvirtualmusicplayer::updateinfo() {
    try {
        const bool loaded = media != nullptr && media->isactive();
        // Read once, so that the elapsed time, the remaining time and the links all agree on the
        // same moment.
        const int64_t at = position(), total = length();
        const int index = highlighted(), first = firstfile(), files = filecount();
        tpg* pg = getpg();
        if (volumeslink != nullptr) volumeslink->setenabled(pg != nullptr && pg->hasvolumecontrol());
        if (rewindlink != nullptr) rewindlink->setenabled(loaded && at > 0);
        if (fastforwardlink != nullptr) fastforwardlink->setenabled(loaded && at < total);
        if (previouslink != nullptr) previouslink->setenabled(files >= 1);
        if (nextlink != nullptr) nextlink->setenabled(files >= 1);

        // The text is made of these alone: when none moved, it is the text the list has.
        const tinfoinputs inputs{loaded, at, total, index, first, files, isplaying(), filesize};
        if (infoinputsvalid_ && inputs == infoinputs_) {
            if (timeline != nullptr) timeline->invalidate();
            return;
        }
        // Counted from 1 among the files, not the rows: with the first file at row 3, row 5 of 10
        // files reads 3/10.
        const std::string filecolumn =
            index < first || index < 0 ? "-" : thousands(index - first + 1) + "/" + thousands(files);
        std::string state;
        if (files <= 0)
            state = "No files found";
        else if (index < first || index < 0)
            state = "No file highlighted";
        else
            state = captiontext(isplaying() ? "playing" : "stopped");
        auto value = [&](const std::string& text) { return loaded ? text : std::string("-"); };
        auto line = [](const std::string& l1, const std::string& v1, const std::string& l2, const std::string& v2) {
            return captiontext(l1) + ":\t" + v1 + "\t" + captiontext(l2) + ":\t" + v2 + "\t\r\n";
        };
        const std::string text = line("elapsed", value(duration(at)), "file", filecolumn) +
                                 line("remaining", value(duration(total - at)), "size",
                                      value(tmisc::bytestext(true, int64_t(filesize) * fixedone))) +
                                 line("total", value(duration(total)), "state", state);
        // The inputs hold the position in milliseconds and can change while the text reads the
        // same; the list is then left untouched.
        if (text != lastinfotext) {
            lastinfotext = text;
            if (infolist != nullptr) infolist->settext(text);
        }
        // Remembered only after the text was built and handed over, so a throw on the way makes
        // the next round try again.
        infoinputs_ = inputs;
        infoinputsvalid_ = true;
        if (timeline != nullptr) timeline->invalidate();
    } catch (...) {
        swallowed();
    }
}

// The time line.

int tvirtualmusicplayer::timex(int64_t t, int64_t tracklength, int left, int right, bool loaded) {
    if (!loaded) return left;
    // With left 5, right 104 and a track of 200000 ms, 50000 gives 5 + 50000 * 100 / 200000 = 30.
    // The full time gives 105, which the next line brings back to 104. A length of 0 divides by 1
    // instead.
    const int64_t x = left + t * (int64_t(right) - left + 1) / std::max<int64_t>(tracklength, 1);
    // The upper bound is never below the lower one, as std::clamp requires, even when the control
    // is narrower than its margins.
    return static_cast<int>(std::clamp<int64_t>(x, left, std::max(left, right)));
}

int64_t tvirtualmusicplayer::hovertime(long double fraction, int64_t tracklength) {
    const long double t = std::nearbyint(static_cast<long double>(tracklength) * fraction);
    // Tested before the cast, because converting an infinite or undefined value to an integer has
    // no defined result.
    if (!std::isfinite(t)) return 0;
    return std::clamp<int64_t>(static_cast<int64_t>(t), 0, std::max<int64_t>(tracklength, 0));
}

// Draws the position line, and with a file open and the mouse inside also a line at the mouse, one
// joining the two, and the time there. With nothing open the position line stands at the left
// edge.
void tvirtualmusicplayer::painttimeline(tvirtualcontrol* control, plat::canvas& canvas) {
    try {
        if (control == nullptr) return;
        const plat::rect client = control->clientrect();
        const int left = client.left + 5, right = client.right - 5;
        const bool loaded = media != nullptr && media->isactive();
        const int64_t total = length();
        canvas.fillrect(client);
        const int x = timex(position(), total, left, right, loaded);
        auto line = [&](int x0, int y0, int x1, int y1, tcolor color, int width) {
            canvas.pen.color = color;
            canvas.pen.width = width;
            canvas.moveto(x0, y0);
            canvas.lineto(x1, y1);
        };
        line(x, client.top, x, client.bottom, control->colors->font, 2);
        if (!loaded || !control->ismouseinside()) return;
        const int mx = std::clamp(control->mousex(), left, std::max(left, right));
        hoverfraction = static_cast<long double>(mx - left) / std::max(right - left, 1);
        const int64_t at = hovertime(hoverfraction, total);
        // Placed from the rounded time and not from the mouse pixel, so the line marks the time
        // shown. timelineinput works out its time in the same way, so a click goes to the time
        // displayed here.
        const int hx = timex(at, total, left, right, loaded);
        const int middle = (client.top + client.bottom) / 2;
        const tcolor pressed = control->colors->highlight;
        line(x, middle, hx, middle, pressed, 1);
        line(hx, client.top, hx, client.bottom, pressed, 1);
        const std::string text = duration(at);
        // The text is drawn without a background so that it does not cover the lines; the solid
        // style is put back for the next fill.
        canvas.brush.style = plat::brushstyle::clear;
        canvas.drawtextline(client, text, plat::textalign::center);
        canvas.brush.style = plat::brushstyle::solid;
    } catch (...) {
        swallowed();
    }
}

void tvirtualmusicplayer::timelineinput(tobjectex*) {
    try {
        if (timeline == nullptr || form == nullptr || form->source != 1) return;
        timeline->invalidate();
        // Each input event with the button down inside the control seeks, so a click jumps and a
        // drag moves through the track.
        if (media == nullptr || !media->isactive() || !timeline->ismouseinside() || !form->buttondown) return;
        const plat::rect client = timeline->clientrect();
        const int left = client.left + 5, right = client.right - 5;
        const int mx = std::clamp(timeline->mousex(), left, std::max(left, right));
        hoverfraction = static_cast<long double>(mx - left) / std::max(right - left, 1);
        seek(hovertime(hoverfraction, length()));
    } catch (...) {
        swallowed();
    }
}

// Links and menu.

void tvirtualmusicplayer::linkclick(tobjectex* sender) {
    try {
        if (sender == nullptr) return;
        if (sender == playlink) {
            setplaying(!isplaying());
        } else if (sender == volumeslink) {
            if (tpg* pg = getpg()) pg->showvolumecontrol();
        } else if (sender == rewindlink) {
            // Stops at the start: 3000 ms into a track with a step of 5000, the target is 0.
            seek(std::max<int64_t>(position() - rrtime, 0));
        } else if (sender == fastforwardlink) {
            seek(std::min<int64_t>(position() + rrtime, length()));
        } else if (sender == previouslink || sender == nextlink) {
            const int step = sender == previouslink ? -1 : 1;
            // Unlike at the end of a track, there is no going round: at the first or last row the
            // highlight stays. The inner maximum keeps the bounds in order when the panel has no
            // files.
            highlight(std::clamp(highlighted() + step, firstfile(), std::max(firstfile(), entrycount() - 1)));
            setplaying(true);
        }
    } catch (...) {
        swallowed();
    }
}

void tvirtualmusicplayer::openentry(tobjectex*) {
    try {
        // If already playing, this changes nothing, and tick switches to the opened row because
        // its path differs from the current one.
        setplaying(true);
    } catch (...) {
        swallowed();
    }
}

void tvirtualmusicplayer::buildmenu(std::string& menu) {
    try {
        tmenus* menus = getmenus();
        if (menus == nullptr) return;
        const bool playing = isplaying();
        auto item = [&](const std::string& caption, const std::string& hint, const std::string& icon, int tag) {
            // The tag is the code that menupicked receives, so each item here needs a case there.
            menus->additem(menu, captiontext(caption), icon, tolvex::hinttext(hint), "", tag, true);
        };
        auto style = [&](uint8_t which) { return playstyle == which ? builtinicon("*bullet*") : std::string(); };
        if (playing)
            item("stop", "Halt playback", blinking(builtinicon("*stop*"), 750), menuplay);
        else
            item("play", "Being playback", builtinicon("*play*"), menuplay);
        item("continuous", "Bullet: Play tracks persistently", style(stylecontinuous), menucontinuous);
        item("to end", "Bullet: Play tracks once", style(styletoend), menutoend);
        item("random", "Bullet: Play tracks randomly", style(stylerandom), menurandom);
        item("repeat one", "Bullet: Play selected track persistently", style(stylerepeatone), menurepeatone);
        item("once", "Bullet: Play selected track once", style(styleonce), menuonce);
        item("sample", "Tick: Sample the tracks", samplemode ? builtinicon("*ticked*") : std::string(), menusample);
        menus->addsep(menu);
        item("rewind/fast forward time...", "Specify custom rr/ff time", glyphof(glyph::time), menurrtime);
        item("sample time...", "Specify custom sample time", glyphof(glyph::time), menusampletime);
        item("include mask...", "Specific file inclusion", glyphof(glyph::mask), menuincludemask);
        item("exclude mask...", "Specific file exclusion", glyphof(glyph::mask), menuexcludemask);
    } catch (...) {
        swallowed();
    }
}

// Style and sample choices only set a field. endoftrack uses it from the next tick on, so turning
// sampling on beyond the sample time ends the track almost at once, and the changed signature gets
// it saved.
void tvirtualmusicplayer::menupicked(int code) {
    try {
        switch (code) {
        case menuplay:
            setplaying(!isplaying());
            break;
        case menucontinuous:
            playstyle = stylecontinuous;
            break;
        case menutoend:
            playstyle = styletoend;
            break;
        case menurandom:
            playstyle = stylerandom;
            break;
        case menurepeatone:
            playstyle = stylerepeatone;
            break;
        case menuonce:
            playstyle = styleonce;
            break;
        case menusample:
            samplemode = !samplemode;
            break;
        case menurrtime:
            askstep(false);
            break;
        case menusampletime:
            askstep(true);
            break;
        case menuincludemask:
            askmask(true);
            break;
        case menuexcludemask:
            askmask(false);
            break;
        default:
            break;
        }
    } catch (...) {
        swallowed();
    }
}

void tvirtualmusicplayer::askstep(bool sample) {
    std::string text = thousands(sample ? sampletime : rrtime);
    const bool accepted =
        sample ? inputtext(text, captiontext("sample time"), "Type sample time in milliseconds | 0=default", "", "")
               : inputtext(text, captiontext("rewind/fast forward time"), "Type RR/FF time in milliseconds", "", "");
    if (!accepted) return;
    // The text is offered with thousands separators, so commas are taken out first: 5,000 is read
    // as 5000. The setters turn a value below 1 into the default.
    const int32_t ms = texttoint(copyremovechar(text, ','));
    if (sample)
        setsampletime(ms);
    else
        setrrtime(ms);
}

void tvirtualmusicplayer::askmask(bool include) {
    if (nav == nullptr) return;
    static const char* const suggestions[] = {"*.wav;*.wma;*.mp2;*.mp3;*.mp4;*.asf;*.au;*.aiff;*.mid;*.midi;*.rmi",
                                              "*.wav;*.wma;*.mp2;*.mp3;*.mp4;*.asf;*.au;*.aiff",
                                              "*.mid;*.midi;*.rmi",
                                              "*.wav",
                                              "*.wma",
                                              "*.mp3",
                                              "*"};
    std::string choices;
    // Each suggestion begins with #, which sets it apart from the next one in the joined text.
    for (const char* s : suggestions)
        choices += std::string("#") + s;
    // A reference to the panel's own mask, while the dialog edits a copy, so cancelling leaves the
    // mask as it was.
    std::string& mask = include ? nav->includemasks : nav->excludemasks;
    std::string text = mask;
    const std::string example = include ? "\"*.wav\"" : "\"*.mid\"";
    if (!inputchoice(text, choices, glyphof(glyph::mask), captiontext(include ? "include mask" : "exclude mask"),
                     "Type a complex mask, e.g. " + example, ""))
        return;
    mask = text;
    // The rows shown were chosen under the old mask, so the list is built again.
    nav->rebuild(false);
}

} // namespace tolvex
