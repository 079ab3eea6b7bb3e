// The audio player page made by the keyword "AUDIOPLAY": lists the sound files of a folder, or
// of a web page of links, and plays one by streaming its bytes into its own wave engine a
// second at a time. A time line (in units of one engine buffer) shows and sets the position;
// "next" goes on with the following file, "fast" drops the second half of every piece. Its
// settings slot holds "volume", "next" and "web" lines.
#pragma once

#include "toolkit/pages/virtualpage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tolvex {

class taudiobasic;
class tclientfile;
class tvirtualbutton;
class tvirtuallist;
class tvirtualscrollbar;
class tvirtualvolume;
class twebfolderscan;

class taudioplay : public tvirtualpage {
public:
    static constexpr const char* mask = "*.au*;*.as*;*.wav*";

    explicit taudioplay(tvirtualform* owner);
    static taudioplay* create(tvirtualform* owner);
    ~taudioplay() override;

    // Fields, in the designed order.
    std::unique_ptr<taudiobasic> engine;
    std::unique_ptr<tclientfile> download;
    std::vector<std::string> paths, names;
    tvirtualcontrol* titlerow = nullptr;
    tvirtualbutton* proxylink = nullptr;
    tvirtualbutton* webbutton = nullptr;
    tvirtualbutton* nextbutton = nullptr;
    tvirtualbutton* refreshlink = nullptr;
    tvirtualbutton* folderlink = nullptr;
    tvirtualbutton* fastlink = nullptr;
    tvirtualbutton* playbutton = nullptr;
    tvirtualbutton* stopbutton = nullptr;
    tvirtualvolume* meter = nullptr;
    tvirtualscrollbar* volumebar = nullptr;
    tvirtualscrollbar* timebar = nullptr;
    tvirtualcontrol* volumetext = nullptr;
    tvirtualcontrol* vollabel = nullptr;
    tvirtualcontrol* fileslabel = nullptr;
    tvirtualcontrol* timelabel = nullptr;
    std::string webaddress; // empty unless set
    std::string folder;     // empty: the shared sound folder
    std::string timecaption;
    std::string currentfile;
    bool refreshpending = false;
    bool playing = false;
    tvirtuallist* filelist = nullptr;
    int32_t weboffset = -1;    // requested web offset in time units, -1 none
    int32_t lastposition = -1;  // time units; -1 after a new start
    int64_t headerlength = 0;   // bytes of a local WAVE header before the samples
    bool refused = false;       // the current file's header was refused: nothing plays
    std::unique_ptr<twebfolderscan> webscan;

    bool isweb() const;
    std::string source() const;
    void scrollchanged(tobjectex* sender);
    void refreshlist();
    void setweb(bool on);
    void playselected();
    void updatetime(bool restart);
    void feed();
    void click(tobjectex* sender);
    std::string timetext() const;

    void settingsnotify(int phase) override;
    void tick() override;
    void layout() override;

private:
    void filllist(const std::vector<std::string>& entrynames, const std::vector<std::string>& entrypaths,
                  const std::vector<int64_t>& sizes);
    bool dragging() const;
};

// The first half of a piece, cut to whole frames of the format.
void keepfirsthalf(std::string& piece, const std::string& spec);
// The time caption, " - " and the duration of a position in engine buffers, with the engine's
// play format in brackets while a file is chosen.
std::string playtimetext(const std::string& caption, int position, const taudiobasic* engine, bool chosen);
// A list line: megabytes, a tab, the duration (empty for 0 when asked), a tab, the name.
std::string soundlistline(const std::string& name, int64_t size, bool emptyzero);

} // namespace tolvex
