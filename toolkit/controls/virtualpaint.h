// The picture control, which shows a bitmap its owner gives it (centred or scaled to fit),
// and the screen capture control, which shows a live capture of the screen around the pointer.
#pragma once

#include "imaging/pixels/colorvalues.h"
#include "platform/gfx/bitmap.h"
#include "toolkit/controls/virtualcontrol.h"

namespace tolvex {

// Fills the control's client area around a picture drawn at (left, top); clnone takes the
// canvas's brush colour.
void fillaroundimage(plat::canvas* canvas, const tvirtualcontrol* control, color c, int top, int left,
                     const plat::bitmap* picture);

class tvirtualpaint : public tvirtualcontrol {
public:
    explicit tvirtualpaint(tvirtualform* owner);

    plat::bitmap* bitmap = nullptr; // the owner's; not owned
    plat::rect drawnrect;           // where the bitmap was last drawn unscaled
    uint8_t scaletofit = 0;

    int contentwidth() override;
    int contentheight() override;
    void paint(plat::canvas& canvas) override;
    // Every mouse input on it also fires its change handler.
    void handleinput() override;
};

class tvirtualcapture : public tvirtualcontrol {
public:
    explicit tvirtualcapture(tvirtualform* owner);

    uint8_t captured = 0;
    plat::bitmap* bitmap = nullptr; // the owner's; its size is the captured area
    uint8_t scaletofit = 0;
    uint8_t closeoncapture = 0;

    int contentwidth() override;
    int contentheight() override;
    void paint(plat::canvas& canvas) override;
    // The screen area of the bitmap's size centred on the pointer, into the bitmap.
    void grab();
    void tick() override;
    // Its input handler: the release that ends a drag grabs once more.
    void captureinput(tobjectex* sender);
};

} // namespace tolvex
