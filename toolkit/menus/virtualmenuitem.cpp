/*
 * Draws one row of a pop-up menu: the background, then the optional icon, then caption and
 * shortcut through paintcaptionrow. The row owns its icon, which may be missing or empty, so
 * hasicon() tests for both before the size or the picture is used.
 */
#include "toolkit/menus/virtualmenuitem.h"

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/services/getters.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "toolkit/draws/captionrow.h"
#include "toolkit/forms/formhelpers.h"

namespace tolvex {

tvirtualmenuitem::tvirtualmenuitem(tvirtualform* owner) : tvirtualcontrol(owner) {
    buffered = 1;
    pressoffset = 1;
    cursorkind = 1;
    presskey = 13;
    hinttext = tolvex::hinttext("Click option to perform action/task");
}

tvirtualmenuitem::~tvirtualmenuitem() {
    try {
        teardown();
        delete icon_;
        icon_ = nullptr;
    } catch (...) {
        swallowed();
    }
}

bool tvirtualmenuitem::hasicon() const {
    return icon_ != nullptr && !icon_->isempty();
}

void tvirtualmenuitem::seticon(const std::string& imagetext) {
    setcontrolpicture(icon_, this, imagetext);
}

int tvirtualmenuitem::iconwidth() const {
    return hasicon() ? icon_->cellwidth() : 0;
}

void tvirtualmenuitem::paint(plat::canvas& canvas) {
    try {
        const std::string text = displaycaption();
        const int offset = pressoffset && ispressed() ? 2 : 0;
        // With neither highlight frame nor highlight background, the underline is what marks the
        // focused or hot row.
        if ((hasfocus() || ishot()) && !highlightframe && !highlightbackground) canvas.font.style |= plat::fsunderline;
        canvas.fillrect(clientrect());
        int textstart = 0;
        if (hasicon()) {
            const int y = offset + (clientheight() - icon_->cellheight()) / 2;
            icon_->draw(&canvas, {offset + 2, y, icon_->cellwidth(), icon_->cellheight()}, false, nullptr,
                        canvas.brush.color, norecolor ? plat::clnone : canvas.font.color);
            textstart = icon_->cellwidth() + 5;
        }
        canvas.brush.style = plat::brushstyle::clear;
        // A set icon column wins over the row's own icon width, so the captions of one menu line
        // up. Without it a 16 wide icon puts the text at 16 + 5 + 2 = 23, or 25 while pressed.
        paintcaptionrow(getdraws(), this, &canvas, offset + (iconcolumn != 0 ? iconcolumn : textstart) + 2, text);
        canvas.brush.style = plat::brushstyle::solid;
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
