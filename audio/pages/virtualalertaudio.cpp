/*
 * Plays a chosen alert sound a set number of times or without end. Links, list changes and new
 * settings only record a request through setplay; the timer's tick stops what sounds, takes over
 * the request and starts each repeat once the previous one is silent. Sounds are tones and system
 * sounds, or files given to the player, and a file's repeat is counted when the player reports its
 * stop to linkclick. Tones are recognised by the piece number in ourtones_, so that other tones
 * are left alone. The names, titles and codes lists share one index, which is also what the
 * settings slot stores.
 */
#include "audio/pages/virtualalertaudio.h"

#include "audio/media/mediacontrol.h"
#include "audio/services/audioservices.h"
#include "audio/sounds/builtintunes.h"
#include "audio/sounds/toneplayer.h"
#include "core/containers/tdynamictext.h"
#include "core/diag/swallowed.h"
#include "core/general/general.h"
#include "core/general/generalroutines.h"
#include "core/general/numbers.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "imaging/transfer/imagedata.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/text/virtualdroplist.h"

#include <algorithm>

namespace tolvex {

namespace {

constexpr char choicemark = '\x01'; // the choices form: each choice after this character

// The built-in beeps and system sounds, after "none" and "custom".
struct builtin {
    const char* key;
    const char* title;
    const char* content;
};
// The settings slot stores a position in the list these entries go into, so inserting or
// reordering them changes which sound a stored number means. The definition's "index" value uses
// the key instead.
constexpr builtin builtins[] = {
    {"beep1", "Beep 1", "PCS1#1,50,60"},
    {"beep2", "Beep 2", "PCS1#2,50,60"},
    {"beep3", "Beep 3", "PCS1#3,50,50"},
    {"beep4", "Beep 4", "PCS1#1,50,50"},
    {"beep5", "Beep 5", "PCS1#1,100,60|2,200,60"},
    {"beep6", "Beep 6", "PCS1#10,50,50"},
    {"system1", "System Asterisk", "SSD1#asterisk"},
    {"system2", "System Exclamation", "SSD1#exclamation"},
    {"system3", "System Critical Stop", "SSD1#criticalstop"},
    {"system4", "System Question", "SSD1#question"},
    {"system5", "System Default Sound", "SSD1#defaultsound"},
};

// The open dialog's filter for the custom link, exactly as the page offers it.
std::string customfilter() {
    const std::string wave = "*.wav;*.snd;*.au;*.aif;*.aifc;*.aiff";
    const std::string midi = "*.mid;*.midi;*.rmi";
    return captiontext("all audio formats") + "|" + wave + ";" + "*.mp3;" + "*.wma;" + midi + ";" + "|" +
           captiontext("wave") + " (*.wav,*.snd,*.au,*.aif,*.aifc,*.aiff)|" + wave + "|" + "MP3" + " (*.mp3)|*.mp3|" +
           captiontext("windows media audio") + " (*.wma)|*.wma|" + captiontext("midi") + " (*.mid,*.midi,*.rmi)|" +
           midi + "|";
}

// The position of a choice is its play count, with 0 for forever: "play once" is 1 and "play 3x"
// is 3. setplay relies on this, so the order must stay.
std::string playoptions() {
    std::string text;
    text += choicemark + captiontext("play forever");
    text += choicemark + captiontext("play once");
    for (int n = 2; n <= 100; ++n)
        text += choicemark + captiontext("play") + " " + std::to_string(n) + "x";
    return text;
}

std::string blinking(const std::string& picture) {
    std::string out;
    makeblinkicon(picture, 350, out);
    return out;
}

} // namespace

tvirtualalertaudio::tvirtualalertaudio(tvirtualform* owner, const std::string& definitiontext, int slot)
    : tmanaged(owner, definitiontext, slot) {
    reloading = true; // building the lists starts no play
    try {
        heightmode = 9;
        filllowestchild = 0;
        border = 1;
        // The slot number in the name keeps the temporary files of pages with different slots
        // apart.
        const std::string stem = makerfolder("System\\Critical\\Temp\\") + productname + "-" + "Accessories" + "-" +
                                 std::to_string(slot) + "-alert";
        wavefile = stem + ".wav";
        midifile = stem + ".mid";
        hinttext = tolvex::hinttext("Multimedia audio player");

        player = new tmm;
        player->stopatend = true;
        // The player's stop arrives in the same handler as the link clicks, which tells them apart
        // by the sender.
        player->onstop = notifyof<&tvirtualalertaudio::linkclick>(this);

        soundword = captiontext("Sound");
        // These two come first because their positions must match entrynone and entrycustom, which
        // the chosen index is compared with.
        addentry(captiontext("None"), "none", "");
        addentry(captiontext("Custom"), "custom", "");
        for (const builtin& b : builtins)
            addentry(captiontext(b.title), b.key, b.content);
        const auto& tunes = builtintunes();
        for (size_t i = 0; i < tunes.size(); ++i)
            addentry(soundword + " " + std::to_string(i + 1), "sound" + std::to_string(i + 1), tunes[i]);

        const tnotifyevent click = notifyof<&tvirtualalertaudio::linkclick>(this);
        auto link = [&](const char* caption, const std::string& glyph, const char* hint) {
            return dynamic_cast<tvirtuallink*>(addlinkleft(captiontext(caption), glyph, click, tolvex::hinttext(hint)));
        };
        customlink = link("custom", builtinicon("*folder*"),
                          "Select custom sound file. An \"Open\" window will display, select sound and click \"Open\" "
                          "button");
        stoplink = link("stop", "", "Halt current audio playback");
        playlink = link("play", blinking(builtinicon("*play*")), "Initiate audio playback");
        if (playlink != nullptr) {
            playlink->buffered = 1;
            // The picture stands still until updatelinks finds something that can be stopped.
            playlink->setglyphanimating(false);
        }
        nextlink = link("next", "", "Play next sound");
        if (nextlink != nullptr) nextlink->gapafter = 5;

        // The default play option: "*" once, a number that many (0..100), nothing forever.
        int option = 0;
        if (definition != nullptr && definition->vars().exists("repeat")) {
            const std::string repeat = trim(definition->get("repeat"));
            // The clamp matches the 101 choices of playoptions, positions 0 to 100, so a repeat of
            // 250 becomes 100.
            option = repeat == "*" ? 1 : std::clamp(texttoint(repeat), 0, 100);
        }
        int sound = entrynone;
        if (definition != nullptr && definition->vars().exists("index")) {
            // The sound is looked up by key because addentry may have left entries out, which
            // moves the later positions. An unknown key leaves "none" chosen.
            const auto at = std::find(names.begin(), names.end(), trim(definition->get("index")));
            if (at != names.end()) sound = int(at - names.begin());
        }

        tvirtualstorage* storage = slot >= 0 ? getstorage() : nullptr;
        // The page uses three slots in a row: the sound's index, the custom file's path and the
        // play option. With a negative slot nothing is read from the storage and the definition's
        // defaults apply.
        const int optionsslot = slot >= 0 ? slot + 2 : -1;
        optionslist = dynamic_cast<tvirtualdropliststatic*>(
            addsettingchild("dropliststatic", "", "", std::to_string(option), tvirtualstorage::typeint, optionsslot, {},
                            placeleft, tolvex::hinttext("Play options"), playoptions()));
        if (optionslist != nullptr) {
            optionslist->widthmode = 1;
            optionslist->width = 160;
            optionslist->heightmode = 2;
            optionslist->border = 0;
            optionslist->setitemindex(storage != nullptr ? storage->getint(optionsslot) : option);
        }
        soundlist = dynamic_cast<tvirtualdropliststatic*>(
            addsettingchild("dropliststatic", "", "", std::to_string(sound), tvirtualstorage::typeint, slot,
                            notifyof<&tvirtualalertaudio::soundchanged>(this), placeleft,
                            tolvex::hinttext("View list of sounds"), "TABS:S5,L0,L280"));
        if (soundlist != nullptr) {
            // Each row is the mark, the title, a tab and the name of the sound's kind.
            soundlist->setitems(itemslines(listtext(std::string(1, choicemark), true)));
            soundlist->fillline = 1;
            soundlist->heightmode = 2;
            soundlist->border = 0;
            soundlist->setitemindex(storage != nullptr ? storage->getint(slot) : sound);
        }
        addsettingchild("hidden", "", "", "", tvirtualstorage::typetext, slot >= 0 ? slot + 1 : -1, {}, placenone);
        if (storage != nullptr) customfile = storage->gettext(slot + 1);

        settimer(1000);
        // The definition has been read for the last time above.
        freedefinition();
        updatelinks();
    } catch (...) {
        swallowed();
    }
    // Outside the try block, so that a failed construction does not leave soundchanged ignoring
    // the user.
    reloading = false;
}

tvirtualalertaudio::~tvirtualalertaudio() {
    try {
        teardown();
        if (player != nullptr) {
            player->onstop = {}; // the page is going: its stop handler must not run
            delete player;
            player = nullptr;
        }
        // Tones started elsewhere go on sounding; only this page's own piece is stopped.
        if (tonessounding(ourtones_)) stoptones();
        // Erased after the player is deleted, since it may have been playing one of these files.
        erasetemporaryfiles();
    } catch (...) {
        swallowed();
    }
}

// Content whose kind is recognised is kept as it stands; other content is decoded from base64 and
// tested again. An entry that fails both tests is left out of all three lists, so they stay in
// step. Without the audio service only "none" and "custom" are added.
void tvirtualalertaudio::addentry(const std::string& title, const std::string& key, const std::string& content) {
    try {
        std::string sound = content;
        if (key != "none" && key != "custom") {
            tass* audio = getaudiostreams();
            std::string kind;
            if (audio == nullptr) return;
            if (!audio->soundkind(sound, kind)) {
                tio* io = getio();
                sound = io != nullptr ? io->base64decode(content) : std::string();
                if (!audio->soundkind(sound, kind)) return;
            }
        }
        names.push_back(key);
        titles.push_back(title);
        codes.push_back(sound);
    } catch (...) {
        swallowed();
    }
}

std::string tvirtualalertaudio::listtext(const std::string& prefix, bool withkinds) {
    std::string text;
    tass* audio = getaudiostreams();
    for (size_t i = 0; i < titles.size(); ++i) {
        text += prefix + titles[i];
        if (!withkinds) continue;
        std::string kind, name;
        // Entries without a recognised kind show "-", so each row still has its second column.
        if (audio == nullptr || !audio->soundkind(codes[i], kind) || !audio->soundkindname(kind, name)) name = "-";
        text += "\t" + name;
    }
    return text;
}

int tvirtualalertaudio::chosen() const {
    if (soundlist == nullptr || names.empty()) return entrynone;
    // An index of -1 becomes 0, and one past the end becomes the last entry, so the result can
    // index codes directly as long as the lists are not empty.
    return std::clamp(soundlist->itemindex(), 0, int(names.size()) - 1);
}

bool tvirtualalertaudio::active() const {
    return (player != nullptr && player->isactive()) || tonessounding(ourtones_);
}

bool tvirtualalertaudio::canstop() const {
    // The request is tested first, so the stop link goes grey as soon as stop is clicked, although
    // the sound itself ends only at the next tick.
    return requested != 0 && (remaining != 0 || active());
}

bool tvirtualalertaudio::isbusy() const {
    // Also true in the silence between two repeats, when active() is false.
    return remaining != 0 || active();
}

// Nothing starts or stops here. The request is -1 for forever, 0 for stop or a positive count, and
// the tick acts on it when it sees restart. Two calls before a tick leave only the last request,
// so stop followed by play means start afresh.
void tvirtualalertaudio::setplay(bool on) {
    if (on) {
        const int option = optionslist != nullptr ? optionslist->itemindex() : 0;
        requested = option <= 0 ? -1 : option;
        playing = true;
    } else {
        requested = 0;
    }
    restart = true;
    updatelinks();
}

void tvirtualalertaudio::updatelinks() {
    try {
        const bool canplay = chosen() != entrynone;
        const bool stoppable = canstop();
        if (playlink != nullptr) playlink->setenabled(canplay);
        if (stoplink != nullptr) stoplink->setenabled(stoppable);
        // The animation is switched only when its state differs, so the regular calls from tick do
        // not set it again.
        if (playlink != nullptr && playlink->isglyphanimating() != (canplay && stoppable))
            playlink->setglyphanimating(canplay && stoppable);
    } catch (...) {
        swallowed();
    }
}

// Both names are tried because either kind may have been written. Only the names made by the
// constructor are erased, and playcode writes its file anew for each playing.
void tvirtualalertaudio::erasetemporaryfiles() {
    for (const std::string& file : {midifile, wavefile})
        if (!file.empty() && isfile(file)) erasefilewait(file, 1000);
}

void tvirtualalertaudio::linkclick(tobjectex* sender) {
    try {
        if (sender == nextlink) {
            setplay(false);
            if (soundlist != nullptr && soundlist->count() > 0)
                soundlist->setitemindex((soundlist->itemindex() + 1) % soundlist->count());
            setplay(true);
        } else if (sender == playlink) {
            setplay(true);
        } else if (sender == stoplink) {
            setplay(false);
        } else if (sender == player) {
            erasetemporaryfiles();
            // Only a file that played counts here; a failed play was counted by the tick.
            if (mediacounts_ && remaining > 0) --remaining;
            // Cleared so that a second stop report for the same playing is not counted. With 3
            // remaining, the first stop leaves 2 and a later tick plays the file again.
            mediacounts_ = false;
            playing = remaining != 0;
        } else if (sender == customlink) {
            std::string file = customfile;
            if (systemopendialog("", customfilter(), file, 1, customfile)) {
                if (tvirtualstorage* storage = sysptr >= 0 ? getstorage() : nullptr) {
                    // The choice goes to the storage and not to customfile, so that settingsnotify
                    // can still compare the old path with the new one. With a negative slot the
                    // choice is not kept.
                    storage->setint(sysptr, entrycustom);
                    storage->settext(sysptr + 1, file);
                    storage->broadcast();
                }
            }
        }
    } catch (...) {
        swallowed();
    }
}

void tvirtualalertaudio::soundchanged(tobjectex*) {
    // A list position set while the page is built or its settings are loaded must not start a
    // sound.
    if (reloading) return;
    setplay(false);
    setplay(true);
}

void tvirtualalertaudio::settingsnotify(int phase) {
    try {
        if (phase == 1 || phase == 2) {
            // Phases 1 and 2 silence soundchanged until phase 3 arrives, which has to follow them.
            reloading = true;
        } else if (phase == 3) {
            reloading = false;
            tvirtualstorage* storage = sysptr >= 0 ? getstorage() : nullptr;
            const std::string before = customfile;
            if (storage != nullptr) customfile = storage->gettext(sysptr + 1);
            const bool changed = !sametext(before, customfile);
            // A new custom path restarts only what is sounding now; it does not start a silent
            // page. If "none" was chosen meanwhile, the restart is turned into a stop by the next
            // tick.
            if ((changed || (isbusy() && chosen() == entrynone)) && active()) {
                setplay(false);
                setplay(true);
            }
        }
    } catch (...) {
        swallowed();
    }
}

void tvirtualalertaudio::tick() {
    try {
        // Choosing "none" overrides any request, so it has to be tested before the restart below
        // takes the request over.
        if (chosen() == entrynone && isbusy()) {
            requested = 0;
            restart = true;
        }
        if (restart) {
            if (player != nullptr) player->stop();
            if (tonessounding(ourtones_)) stoptones();
            // Assigned after the stop calls, so a count taken by the player's stop handler is
            // overwritten by the new request.
            remaining = requested;
            restart = false;
        }
        // A remaining count of -1 passes this test and is never lowered, which gives endless play.
        // A beep asked for twice goes from 2 to 1 on the first playing and to 0 on the second,
        // each started by a tick that finds silence.
        if (remaining == 0 || active()) {
            updatelinks();
            return;
        }
        bool media = false;
        // A false result means the chosen sound could not be started, and the fallback beeps take
        // its place for this repeat.
        if (!playentry(chosen(), media)) playfallback();
        // A file counts when it stops; everything else, the fallback included, counts now.
        mediacounts_ = media;
        if (!media && remaining > 0) {
            --remaining;
            if (remaining == 0) playing = false;
        }
        updatelinks();
    } catch (...) {
        swallowed();
    }
}

// Returns false only when a wanted sound could not be started. media is true only when the player
// accepted a file, which tells tick to leave the counting to the stop handler.
bool tvirtualalertaudio::playentry(int index, bool& media) {
    media = false;
    if (index == entrynone || player == nullptr) return true; // nothing is asked for
    std::string error;
    if (index == entrycustom) {
        // A copy, so that relocating the path for this playing does not alter the stored choice.
        std::string path = customfile;
        if (path.empty()) return false;
        tmisc::relocatepath(path); // a missing folder is looked for on the current drive
        media = player->playfile(path, error);
        return media;
    }
    const std::string& code = codes[size_t(index)];
    std::string kind;
    tass* audio = getaudiostreams();
    if (audio == nullptr || !audio->soundkind(code, kind)) return false;
    return playcode(code, kind, media);
}

// The caller has already made sure that the audio service and the player exist.
bool tvirtualalertaudio::playcode(const std::string& code, const std::string& kind, bool& media) {
    tass* audio = getaudiostreams();
    if (kind == "PCS" || kind == "SSD") {
        if (kind == "PCS")
            audio->playpcspeaker(code);
        else
            audio->playsystemsound(code);
        // Taken at once after the start, while the latest piece is still this one; active() and
        // the stop calls depend on it.
        ourtones_ = lasttonepiece();
        return true;
    }
    // The last branch yields a temporary, so the whole expression is a copy, and the const
    // reference keeps it alive to the end of the method. An unknown kind gives an empty name and
    // returns false below.
    const std::string& file = kind == "WAV" ? wavefile : kind == "MID" || kind == "RMI" ? midifile : std::string();
    tio* io = getio();
    if (file.empty() || io == nullptr) return false;
    std::string data = code, error;
    // The folder must exist before the sound's bytes are saved there for the player.
    ensurefolder(extractpath(file), true);
    if (!io->savefile(file, data, error)) return false;
    media = player->playfile(file, error);
    return media;
}

void tvirtualalertaudio::playfallback() {
    {
        tonebatch batch; // one piece, so it can be told apart from later ones
        beeprepeat(2, 50, 60);
    }
    ourtones_ = lasttonepiece();
}

} // namespace tolvex
