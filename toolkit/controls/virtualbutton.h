// The button and the controls built on it that keep its painting: the glyph and the tick box.
// A button shows a caption with an accelerator and an optional glyph (a text picture or other
// image data in an animated picture) placed by its glyph style.
#pragma once

#include <string>

#include "imaging/pixels/virtualbitmap.h"
#include "toolkit/controls/virtualcontrol.h"

namespace tolvex {

class tvirtualbitmapanimated;

// Glyph styles: 0 and 2 glyph and caption centred together side by side, 1 glyph at the left
// edge, 3 glyph centred above the caption.
enum : uint8_t { glyphcentred = 0, glyphleft = 1, glyphcentred2 = 2, glyphabove = 3 };

// The pixel filter a glyph is drawn through for a look: none, grey or lighter.
tpixelcallback glyphpixelfilter(tvirtualcontrol::glyphlook look);

class tvirtualbutton : public tvirtualcontrol {
public:
    explicit tvirtualbutton(tvirtualform* owner);
    ~tvirtualbutton() override;

    std::string glyphtext;
    uint8_t down = 0;
    tvirtualbitmapanimated* glyph = nullptr; // owned; none without a glyph
    uint8_t glyphstyle = glyphleft;
    int32_t extrawidth = 0;
    uint8_t glyphframe = 0;

    void setglyph(const std::string& text);
    bool hasglyph() const;
    // The glyph's width and height; 0 without one.
    int glyphwidth() const;
    int glyphheight() const;
    bool isglyphanimating() const;
    void setglyphanimating(bool flag);
    void setdown(bool flag);
    // Link look: glyph at the left, from the right or the left, no border or highlights, the
    // link cursor, a press offset, Enter presses it and the parent's colours.
    void makelink(bool fromright);

    int contentwidth() override;
    int contentheight() override;
    void paintborder(plat::canvas& canvas) override;
    void paint(plat::canvas& canvas) override;

protected:
    // Latched down and at rest: neither focused nor hot.
    bool latchedlook() const;
};

// A glyph alone, centred above an optional caption.
class tvirtualglyph : public tvirtualbutton {
public:
    explicit tvirtualglyph(tvirtualform* owner);
    int contentwidth() override;
};

// A tick box: the button with one of two built-in glyphs, bound to a flag slot.
class tvirtualtick : public tvirtualbutton {
public:
    static constexpr const char* uncheckedglyph = "T1900900))))0000~uW82AW1CW2Y8uu#";
    static constexpr const char* checkedglyph = "T1900900))))0000~uW8wglzjlwY8uu#";

    explicit tvirtualtick(tvirtualform* owner);

    uint8_t ticked = 0;
    tnotifyevent onchange, onafterclick;

    void setchecked(bool flag);
    bool checked() const { return ticked != 0; }
    void click() override;
    void settingsnotify(int phase) override;
};

} // namespace tolvex
