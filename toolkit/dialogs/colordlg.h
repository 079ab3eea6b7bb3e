// The colour picker: a hue field and a shade strip of the current colour to pick from with
// the mouse, the selected colour with its red, green and blue values on scroll bars, a tab of
// 48 static colours and a tab of 60 custom colours that persist in a shared file, and a
// palette menu that copies or pastes the custom colours as text. Made for each use: the
// caller sets the starting colour, runs it at the colour control and reads the colour back.
#pragma once

#include <array>
#include <string>

#include "platform/gfx/bitmap.h"
#include "toolkit/dialogs/customcolors.h"
#include "toolkit/dialogs/virtualdlg.h"

namespace tolvex {

class tvirtualcolor;
class tvirtualpaint;
class tvirtualpages;
class tvirtualscrollbar;
class tpopmenu;

class tcolordlg : public tvirtualdlg {
public:
    static constexpr int staticcount = 48;
    static constexpr int customcount = tcustomcolors::cellcount;
    static constexpr int cellwidth = 36;
    // The static colours, red in the low byte.
    static const std::array<tcolor, staticcount> staticcolors;

    tcolordlg();
    ~tcolordlg() override;

    // Fields, in the designed order.
    plat::bitmap rangebitmap, colorbitmap;
    tvirtualpaint *rangematrix = nullptr, *colormatrix = nullptr;
    tvirtualcolor* selected = nullptr;
    tvirtualcontrol *redlabel = nullptr, *greenlabel = nullptr, *bluelabel = nullptr;
    tvirtualcontrol* menulink = nullptr;
    tvirtualscrollbar *redbar = nullptr, *greenbar = nullptr, *bluebar = nullptr;
    uint8_t updating = 0;
    std::string redcaption, greencaption, bluecaption;
    std::array<tvirtualcolor*, customcount> custom{};
    std::array<tvirtualcolor*, staticcount> statics{};
    tvirtualcolor* startcell = nullptr;
    tvirtualpages* tabs = nullptr;
    tpopmenu* palettepopup = nullptr; // while shown

    void setcolor(tcolor value, bool redrawrange);
    void pick(tcolor value) { setcolor(value, true); }
    tcolor color() const;
    // Reads the custom colours, runs the dialog and merges the changed cells into the file.
    bool execute() override;

    void onchange(tobjectex* sender);
    void oninput(tobjectex* sender);
    void onpalettecell(tobjectex* sender);
    void ontick(tobjectex* sender);
    bool canshowmenu() const { return palettepopup == nullptr; }
    void palettemenu();
    // The custom cells as a palette text, and a palette text into them.
    std::string palettetext() const;
    void pastepalette(const std::string& text);

private:
    // The colour the range strip was last drawn for.
    tcolor rangecolor_ = -1;
};

} // namespace tolvex
