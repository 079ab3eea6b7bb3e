// The colour swatch: a button filled with its colour and labelled with its caption and the
// colour's red, green and blue values. A left click opens the colour window, dragging out of
// it picks the screen pixel under the mouse, and a menu and Ctrl shortcuts paste a colour or
// copy it as hex, as "r,g,b", as a number or as a one-pixel picture. It can store its colour
// in a settings slot.
#pragma once

#include <functional>
#include <string>

#include "toolkit/controls/virtualbutton.h"

namespace tolvex {

class tpopmenu;

class tvirtualcolor : public tvirtualbutton {
public:
    explicit tvirtualcolor(tvirtualform* owner);
    ~tvirtualcolor() override;

    // Fields, in the designed order.
    uint8_t screenpick = 0;     // the colour changed by dragging during the current press
    tcolor colorpress = 0;      // the colour when the left button went down
    tpopmenu* menu = nullptr;   // owned while open
    uint8_t captiononwhite = 0; // caption black on white, padded with a blank each side
    uint8_t rgbline = 1;        // a second line shows the red, green and blue values
    int32_t changecount = 0;
    uint8_t clickopens = 1; // a left click opens the colour window
    uint8_t readonly = 0;   // no paste, no invert, no screen pick
    int32_t paletteindex = -1;
    // Called before a colour change that is not a screen pick.
    std::function<void(tvirtualcolor*)> onchangenotice;
    // The change handler is the control's onchanged: after a screen-pick press ends, after a
    // paste or invert, and after every left-button release.

    tcolor color() const { return color_; }
    // System colours are resolved first; an unchanged colour does nothing.
    void setcolor(tcolor value);
    // Fixed width 64, one row high, no rgb line: the cells of the colour window.
    void setcompact();

    int rowheight() const;
    int contentwidth() override;
    int contentheight() override;
    void settingsnotify(int phase) override;
    void click() override;
    void handleinput() override;
    bool canshowmenu() const;
    // The private menu's entries as a menu text of the registry; the caller frees it.
    std::string menutext();
    void showmenu();
    // "CTRL+H", "CTRL+R", "CTRL+N", "CTRL+I" copy; "CTRL+P" pastes and "CTRL+V" inverts unless
    // read-only. True when the key text matched.
    bool shortcut(const std::string& key) override;
    void paintborder(plat::canvas& canvas) override;
    void paint(plat::canvas& canvas) override;

    // The rgb text: "255r, 128g, 000b".
    static std::string rgbtext(tcolor value);
    // The colour a clipboard text names, by the paste rules; false when the text names none.
    static bool colorfromtext(const std::string& text, tcolor& value);
    // The text colour that reads on the colour: its inverse, white for mid-bright colours.
    static tcolor readablecolor(tcolor value);

private:
    void paste();
    tcolor color_ = clwhite;
};

} // namespace tolvex
