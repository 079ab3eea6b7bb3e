// One row of a pop-up menu: an optional icon in the icon column, then the caption and the
// shortcut in two tab columns, the accelerator letter underlined. Its tag holds the registry
// index of the entry it shows.
#pragma once

#include "toolkit/controls/virtualcontrol.h"

namespace tolvex {

class tvirtualbitmapanimated;

class tvirtualmenuitem : public tvirtualcontrol {
public:
    explicit tvirtualmenuitem(tvirtualform* owner);
    ~tvirtualmenuitem() override;

    // Width of the icon column, set by the menu that builds the rows (0: the row's own icon
    // width decides where the caption starts).
    int32_t iconcolumn = 0;

    bool hasicon() const;
    // The picture from image text; an empty text removes it.
    void seticon(const std::string& imagetext);
    int iconwidth() const;
    void paint(plat::canvas& canvas) override;

private:
    tvirtualbitmapanimated* icon_ = nullptr;
};

} // namespace tolvex
