// A control's possibly animated picture: cells of equal size side by side in one virtual
// bitmap, the cell shown now, a frame timer and an optional movie that supplies the frames
// instead. It draws its cell on a canvas or into a bitmap and exports all cells as a strip.
#pragma once

#include "core/services/objectex.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/pixels/virtualbitmap.h"
#include "platform/gfx/canvas.h"

#include <memory>
#include <string>

namespace tolvex {

class tvirtualcontrol;

// What a picture asks of the control that owns it; the toolkit defines these with its controls.
bool ownercanpaint(tvirtualcontrol* owner);
void invalidateowner(tvirtualcontrol* owner);

// How many cells of a strip fit an export: at most 307,200,000 bytes of pixels and at most
// 65,535 pixels of width. 0 when none fit.
int stripcellcount(int frames, int cellwidth, int cellheight);

class tvirtualbitmapanimated : public tobjectex {
public:
    // The owner is repainted on every frame; it may be none.
    explicit tvirtualbitmapanimated(tvirtualcontrol* owner = nullptr);
    ~tvirtualbitmapanimated() override;

    // Loads through the image loader; on failure the picture is emptied and the error names why.
    bool loadfromfile(const std::string& filename, std::string& error);
    bool loadfromdata(const std::string& data, std::string& error);
    void setdata(const std::string& data);

    // Takes the pixels and, from an enhanced bitmap or another animated picture, the record and
    // movie; nothing empties the picture.
    void assign(plat::bitmap* source);
    void assign(tvirtualbitmapanimated* source);

    // Checks the record (frames and delay at least 0, current cell within the frames) and
    // takes it; false when nothing changed. The timer follows the new record.
    bool applyanimation(tanimationinformation record, bool repaint);
    void setanimation(const tanimationinformation& record) { applyanimation(record, true); }
    void setanimating(bool on);
    bool animating() const { return animating_ != 0; }

    bool isempty() const;
    const tanimationinformation& info() const { return info_; }
    int frames() const { return info_.frames; }
    int cellwidth() const { return info_.cellwidth; }
    int cellheight() const { return info_.cellheight; }
    int delay() const { return info_.delay; }
    int currentcell() const { return info_.currentcell; }
    // The cell drawn now: cell 0 while it does not animate, and while it rests on its first.
    int cellshown() const;
    bool moviein() const { return movieinuse_ != 0; }
    // The movie that supplies the frames; none without one.
    tvirtualmoviebasic* movie() { return movieinuse_ != 0 ? movie_.get() : nullptr; }
    tvirtualbitmap& strip() { return *strip_; }
    bool hastimer() const { return timer_ != 0; }

    // Draws the cell shown at (area.left, area.top), at most area.right x area.bottom pixels of
    // it. With a background (key replacement) the cell's top-left colour is its key; with a
    // recolour colour black pixels take it. Row by row draws one render row at a time.
    void draw(plat::canvas* canvas, const plat::rect& area, bool rowbyrow, tpixelcallback callback,
              plat::color keyreplacement, plat::color recolour);
    // The same into a bitmap, which shows through at the key pixels of a transparent picture.
    void drawtobitmap(plat::bitmap* target, const plat::rect& area, tpixelcallback callback, plat::color keyreplacement,
                      plat::color recolour);
    // All cells side by side into a 24-bit target, whose record (when it has one) describes
    // them. False, leaving the target as it was, when it is not 24-bit or no cell fits.
    bool tostrip(plat::bitmap* target);

    // One frame step of the timer; repaint does the repaint calls outside a tick.
    void tick(tobjectex* sender);
    void repaint();
    bool canrepaint() const;

    uint8_t restonfirst = 1;
    uint8_t allowmovie = 0;
    uint8_t defaulttransparent = 0;
    tnotifyevent beforerepaint;
    tnotifyevent afterrepaint;
    tnotifyevent afterrepaint2;

private:
    void loadcells(plat::bitmap* bitmap, tvirtualbitmapanimated* animated, const tanimationinformation& source);
    void takemovie(const tvirtualmoviebasic* source);
    void restarttimer();
    void repaintcalls();
    void countanimation(bool up);

    tanimationinformation info_;
    std::unique_ptr<tvirtualbitmap> strip_;
    int timer_ = 0;
    uint8_t animating_ = 1;
    uint8_t repainting_ = 0;
    std::unique_ptr<tvirtualmoviebasic> movie_;
    uint8_t movieinuse_ = 0;
    uint8_t counted_ = 0; // in the "virtual animations" count
    tvirtualcontrol* owner_ = nullptr;
};

} // namespace tolvex
