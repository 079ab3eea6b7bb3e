// The clock settings page: a tab of the settings window with three inner tabs (dial, chime,
// options) whose controls declare and edit the clock's slots 500 to 529, the four alarms, a
// bar of links (stop, play chime, volumes) and a chart of the program's CPU load. Picks in the
// chime lists are applied by the page's tick once no button is held, and play a sample.
#pragma once

#include "toolkit/pages/virtualpage.h"

#include <array>
#include <memory>

namespace tolvex {

class talarmbasic;
class tvirtualbitmap;
class tvirtualchart;
class tvirtualimage;
class tvirtuallist;
class tvirtualprogress;
class tvirtualscrollbar;
class tvirtualtick;
class ttolvexface;

class ttolvex : public tvirtualpage {
public:
    // Builds the page on the owner form's page set for the dial window; becomes the face's page.
    ttolvex(tvirtualform* owner, ttolvexface* face);
    ~ttolvex() override;

    // An alarm's player plays, else the chime player is busy.
    bool sounding();
    // Stops every ringing alarm, then the chime.
    void silence();
    // The icon of a row of the chimes or styles list.
    void rowicon(tvirtualcontrol* list, int row, int& cell, tvirtualimage*& image);
    // A pick in a chime list, remembered for the next tick unless the store is suspended.
    void listpicked(tobjectex* control);
    // The change handler of the page's bound controls.
    void controlchanged(tobjectex* control);
    void settingsnotify(int phase) override;
    void updatecaptions();
    // The half-second update of what the page shows.
    void refresh();
    void tick() override;
    void linkclick(tobjectex* sender);

    ttolvexface* face = nullptr;
    tvirtualpage *dialtab = nullptr, *chimetab = nullptr, *optionstab = nullptr;
    tvirtualcontrol* sizelabel = nullptr;
    tvirtualtick *customcolourstick = nullptr, *smoothdialtick = nullptr, *smoothhandstick = nullptr,
                 *chimespeedtick = nullptr, *antiquetick = nullptr, *chimestick = nullptr;
    tvirtualscrollbar *sizebar = nullptr, *smoothdialbar = nullptr, *smoothhandsbar = nullptr, *chimespeedbar = nullptr;
    tvirtuallist *dialslist = nullptr, *movementlist = nullptr, *chimeslist = nullptr, *styleslist = nullptr,
                 *modeslist = nullptr;
    tvirtualcontrol* colourgrid = nullptr;
    tvirtualprogress* progress = nullptr;
    tvirtualchart* cpuchart = nullptr;
    tvirtualcontrol *volumeslink = nullptr, *playchimelink = nullptr, *stoplink = nullptr;
    std::array<talarmbasic*, 4> alarms{};
    std::unique_ptr<tvirtualbitmap> clockicon;
    std::array<std::unique_ptr<tvirtualbitmap>, 4> icons; // icon1 .. icon4
    tvirtualcontrol* pendingpick = nullptr;
    int64_t nextrefresh = 0;
    bool styleintro = false;
    bool silenced = false;

private:
    void builddialtab();
    void buildchimetab();
    void buildoptionstab();
    void buildbar();
    // A list bound to a slot, its items the lines of text, its limits from their count.
    tvirtuallist* addlist(tvirtualpage* tab, const std::string& caption, int slot, const char* value,
                          const std::string& hint, const std::string& items, int maxrows, const tnotifyevent& handler);
    bool chimeson() const;
};

} // namespace tolvex
