// The pop-up window: a head-less, stay-on-top framework window on a platform pop-up, placed
// inside the screen at a point (above its anchor line when there is no room below) and shown
// in its own modal loop until something is picked, Esc or Enter is pressed, it loses the
// activation (a press outside it) or its owner window hides.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/forms/virtualform.h"

namespace tolvex {

class tpop : public tvirtualform {
public:
    explicit tpop(tvirtualform* owner = nullptr);

    // Called after a pick has ended the loop.
    tnotifyevent onpicked;
    // Handed to a list the pop-up shows.
    uint8_t numberedrows = 0;
    std::string tabcolumns;

    // False while a showing of the pop-up runs, else whether its window is hidden.
    virtual bool canpopup();
    // popupsized with the pop-up's current size.
    virtual bool popup(tvirtualform* owner, int x, int y, int anchorheight);
    // Shows the pop-up at (x, y) with at least 16 x 16 pixels, kept inside the screen; the
    // owner's hiding ends it. True when it ended accepted.
    virtual bool popupsized(tvirtualform* owner, int x, int y, int anchorheight, int width, int height);
    // Ends the showing accepted, lets waiting messages run, then fires the picked event.
    void itempicked(tvirtualcontrol* control) override;

    // Where popupsized puts a pop-up of that size on a screen of that size.
    static plat::rect placement(int x, int y, int anchorheight, int width, int height, int screenwidth,
                                int screenheight);
};

} // namespace tolvex
