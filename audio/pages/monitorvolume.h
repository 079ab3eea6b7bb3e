// The system volume keeper made by the keyword "MONVOL": while its tick is on it holds the
// computer's wave and MIDI volumes at, above or below a level. Its settings slot packs the
// state into one integer: the tick in byte 0, the style in byte 1, the level (0..100) in byte 2.
#pragma once

#include "toolkit/pages/virtualpage.h"

namespace tolvex {

class tvirtuallist;
class tvirtualscrollbar;
class tvirtualtick;

class tmonitorvolume : public tvirtualpanel {
public:
    // Off, style "At", level 50.
    static constexpr int32_t defaultstate = 50 * 65536;
    enum : int { styleat = 0, styleabove = 1, stylebelow = 2 };

    // Declares the slot itself. A negative slot is refused: the program says so and closes.
    tmonitorvolume(tvirtualform* owner, int slot);
    static tmonitorvolume* createsysptr(tvirtualform* owner, int slot);

    tvirtualtick* tickbox = nullptr;
    tvirtuallist* styles = nullptr;
    tvirtualscrollbar* volume = nullptr;
    // "At #%", "Above #%" and "Below #%", each ended by a line feed.
    std::string stylestext;

    // The style lines with "#" as the scrollbar's position, set only when they differ.
    void updatelist();
    // The tick or the scrollbar changed: the list follows, then the keeper's own change event.
    void changed() override;
    // Packs the state, and unpacks a stored one kept within the list and 0..100.
    int32_t packed() const;
    void unpack(int32_t value);

    void settingsnotify(int phase) override;
    void tick() override;

private:
    void childchanged(tobjectex* sender);

    // The level and styles the list was last made from.
    int listedposition_ = -1;
    std::string listedstyles_;
};

} // namespace tolvex
