// The music player: a tab page that plays the sound files of one folder one after another
// through its own media control player. The folder navigation panel fills the upper pane and
// carries the player's links in its toolbar; below it sit a small information list and the
// time line that shows and sets the play position. Five play styles decide what follows the
// end of a track, and a sample mode plays only the first part of each. All state lives in one
// text settings slot (the sysptr) as name and value lines and is saved whenever it changes.
// The clock's alarms ring through players of their own: restart rings, setplaying(false)
// silences.
#pragma once

#include "toolkit/pages/virtualpagevsplit.h"

#include <cstdint>
#include <string>

namespace tolvex {

class tmm;
class tvirtuallink;
class tvirtuallist;
class tvirtualnav;

class tvirtualmusicplayer : public tvirtualpagevsplit {
public:
    // Play styles: what follows the end of a track.
    enum : uint8_t { stylecontinuous = 0, styletoend = 1, stylerandom = 2, stylerepeatone = 3, styleonce = 4 };
    // The restart runs through these states, one tick each.
    enum : int32_t { restartidle = 0, restartstart = 1, restartstop = 2 };
    // Menu codes the player adds to the navigation panel's menu.
    enum : int32_t {
        menuplay = 200,
        menurandom = 201,
        menusample = 202,
        menurepeatone = 203,
        menunothing = 204,
        menurrtime = 205,
        menuincludemask = 206,
        menuexcludemask = 207,
        menucontinuous = 208,
        menutoend = 209,
        menuonce = 210,
        menusampletime = 211
    };
    static constexpr int32_t defaultstep = 10000; // ms of rewind time and sample time

    // Builds the page on the form and adds it to the form's page set. An empty caption gives
    // "&play", an empty icon the blinking tab icon. A negative sysptr stops the program; a
    // form without a page set says "Invalid control" and the page stays on the root page.
    static tvirtualmusicplayer* createsysptr(tvirtualform* form, int sysptr, const std::string& caption,
                                             const std::string& icon, bool folderfromcommandline);
    tvirtualmusicplayer(tvirtualform* owner, int sysptr, const std::string& caption, const std::string& icon,
                        bool folderfromcommandline);
    ~tvirtualmusicplayer() override;

    // Fields, in the designed order (the tab button is the page's own tabbutton).
    tmm* media = nullptr;
    tvirtualcontrol* timeline = nullptr;
    tvirtuallist* infolist = nullptr;
    tvirtualnav* nav = nullptr;
    int64_t nextcheck = 0; // fixed-point ms of the tick clock
    tvirtuallink* rewindlink = nullptr;
    tvirtuallink* fastforwardlink = nullptr;
    tvirtuallink* previouslink = nullptr;
    tvirtuallink* nextlink = nullptr;
    tvirtuallink* playlink = nullptr;
    tvirtuallink* volumeslink = nullptr;
    std::string settingssignature; // empty until the first housekeeping
    std::string signaturescratch;  // the signature being compared with it
    std::string lastinfotext;
    std::string currentfile; // the file last started while playing
    uint8_t playstyle = stylecontinuous;
    int32_t sampletime = defaultstep;
    int32_t rrtime = defaultstep;
    int32_t filesize = 0;
    long double hoverfraction = 0;
    bool firstloadpending = true; // the settings are read at the first re-read notification
    bool loading = false;
    bool samplemode = false;
    bool startpending = false;
    int32_t restartstate = restartidle;
    // Reading the settings also applies the stored play flag; an alarm clears it when it takes
    // the player, so alarms start silent.
    bool applystoredplay = true;
    // The program's command-line argument, when present, replaces the stored folder.
    bool folderfromcommandline = false;

    // Stops and then plays the highlighted entry again from its beginning, over the next ticks.
    void restart();
    // Playing is the play link's blinking glyph.
    bool isplaying() const;
    // The media player holds a file it could open: with nothing playable it holds none.
    bool fileloaded() const;
    void setplaying(bool on);
    void setrrtime(int ms);
    void setsampletime(int ms);
    // The media player's length and position in ms (0 when nothing is loaded or playing).
    int64_t length() const;
    int64_t position() const;
    // Moves the play position within 0..length while the media player can be controlled.
    void seek(int64_t ms);
    // The settings text of the slot (nothing for a negative sysptr).
    void loadsettings();
    void savesettings();
    // The texts and enabled states of the information list and the links.
    void updateinfo();

    void settingsnotify(int phase) override;
    void tick() override;

    // Event handlers: the panel's open-file, menu-building and menu-picked events, the time
    // line's paint and input, and the six links.
    void openentry(tobjectex* sender);
    void buildmenu(std::string& menu);
    void menupicked(int code);
    void painttimeline(tvirtualcontrol* control, plat::canvas& canvas);
    void timelineinput(tobjectex* sender);
    void linkclick(tobjectex* sender);

    // The x of a time on the time line's band from left to right (64-bit: long tracks would
    // overflow 32 bits), kept within the band; left without media.
    static int timex(int64_t t, int64_t length, int left, int right, bool loaded);
    // The time under a hover fraction of the band: the nearest whole ms (halves to even),
    // within 0..length.
    static int64_t hovertime(long double fraction, int64_t length);
    // The settings text with the stored text after the default lines, so stored lines win.
    static std::string settingsdefaults(const std::string& folder);

private:
    // What the information text is made of.
    struct tinfoinputs {
        bool loaded = false;
        int64_t at = 0, total = 0;
        int index = 0, first = 0, files = 0;
        bool playing = false;
        int32_t filesize = 0;
        bool operator==(const tinfoinputs&) const = default;
    };

    void build(const std::string& caption, const std::string& icon);
    // The end-of-track rules for the highlighted file; false when play was switched off.
    void endoftrack();
    // The highlighted index, the first file's index, the file count and the entry count.
    int highlighted() const;
    int firstfile() const;
    int filecount() const;
    int entrycount() const;
    void highlight(int index);
    std::string entrypath(int index) const;
    // What the settings hold, as one text; into out, whose room is reused.
    void signature(std::string& out) const;
    void askstep(bool sample);
    void askmask(bool include);

    tinfoinputs infoinputs_;
    bool infoinputsvalid_ = false;
};

} // namespace tolvex
