// The small audio player made by the keyword "AUDIOPLAYCOMPACT2": one row of links to choose a
// sound folder and a file from a pop-up list, play it (WAVE files by their header, others by
// their raw extension), a volume scrollbar bound to its settings slot and a time line. Slot s
// holds the volume in percent (0..500), slot s + 1 the sound folder.
#pragma once

#include "toolkit/pages/virtualpage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tolvex {

class taudiobasic;
class tpoplist;
class tvirtualbutton;
class tvirtualscrollbar;

class taudioplaycompact : public tvirtualpage {
public:
    // A negative slot works without settings (the "..." link is disabled).
    taudioplaycompact(tvirtualform* owner, int slot);
    static taudioplaycompact* createsysptr(tvirtualform* owner, int slot);
    ~taudioplaycompact() override;

    // Fields, in the designed order.
    std::unique_ptr<taudiobasic> engine;
    tvirtualbutton* dotslink = nullptr;
    tvirtualbutton* folderlink = nullptr;
    tvirtualbutton* fastlink = nullptr;
    tvirtualbutton* playbutton = nullptr; // latched down while playing
    tvirtualbutton* selectlink = nullptr;
    tvirtualcontrol* statuslabel = nullptr;
    tvirtualscrollbar* volumebar = nullptr;
    tvirtualscrollbar* timebar = nullptr;
    std::string timecaption;
    std::string previousfile, currentfile;
    bool volumedragged = false;
    int64_t headerlength = 0;
    bool refused = false; // the current file's WAVE header was refused: nothing plays
    int32_t selectedindex = -1;
    tpoplist* popup = nullptr; // while open
    std::vector<std::string> popupnames;

    bool isplaying() const;
    std::string folder() const;
    void setfolder(const std::string& path);
    void scrollchanged(tobjectex* sender);
    // The pop-up's lines for the files of the folder (names into popupnames).
    std::vector<std::string> choicelines();
    void choosefile();
    void filechosen(int index);
    void play();
    void updatetime(bool restart);
    void feed();
    void click(tobjectex* sender);

    void tick() override;
};

} // namespace tolvex
