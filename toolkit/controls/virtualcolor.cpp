/*
 * Shows one colour as a button and lets the user change it by dialog, by dragging to a point on
 * the screen, or through a context menu with clipboard commands. These routes all end in
 * setcolor(), which normalises the value, ignores an unchanged one and repaints. Menu choices come
 * back as shortcut names and run through shortcut(), so menu and keyboard share one set of
 * commands. The screenpick flag links the drag to the rest: while it is set, setcolor() holds back
 * its notice and click() opens no dialog.
 */
#include "toolkit/controls/virtualcolor.h"

#include <algorithm>
#include <cstdio>

#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/numbers.h"
#include "core/general/textcodecs.h"
#include "core/services/colordialog.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "imaging/pixels/colorvalues.h"
#include "platform/gfx/syscolors.h"
#include "platform/win/win.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/look/appearance.h"
#include "toolkit/menus/menus.h"
#include "toolkit/popups/popmenu.h"

namespace tolvex {

namespace {

// Index 0 is the lowest byte, which is red; 1 is green and 2 is blue. For 0x030201 they are 1, 2
// and 3.
int channelof(tcolor c, int i) {
    return (c >> (8 * i)) & 255;
}

tcolor channels(int r, int g, int b) {
    return plat::rgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
}

} // namespace

tvirtualcolor::tvirtualcolor(tvirtualform* owner) : tvirtualbutton(owner) {
    heightmode = 0;
    contextmenu = 1;
    width = 100;
    cursorkind = 1;
    highlightframe = 0;
    highlightbackground = 0;
    pressoffset = 1;
    // The namespace is spelled out because the member hinttext hides the function of the same
    // name.
    hinttext = tolvex::hinttext("Right click for menu | Left click for color window | Drag mouse for screen color");
}

tvirtualcolor::~tvirtualcolor() {
    try {
        // The menu form is freed here; the glyph is left to the base destructor, which runs
        // afterwards.
        teardown();
        tvirtualform::freeform(menu);
    } catch (...) {
        swallowed();
    }
}

void tvirtualcolor::setcolor(tcolor value) {
    try {
        // Converted before the comparison, so two ways of writing the same colour do not count as
        // a change.
        value = plat::colortorgb(value);
        if (value == color_) return;
        ++changecount;
        // The notice runs before the assignment below, so a handler that reads the control still
        // gets the old colour.
        if (!screenpick && onchangenotice) onchangenotice(this);
        color_ = value;
        invalidate();
    } catch (...) {
        swallowed();
    }
}

void tvirtualcolor::setcompact() {
    widthmode = 1;
    width = 64;
    heightmode = 6;
    rows = 1;
    // Without the channel line, paint() centres the caption alone, which suits the single row.
    rgbline = 0;
}

int tvirtualcolor::rowheight() const {
    return std::max(standardtextheight() + 2, 16);
}

int tvirtualcolor::contentheight() {
    // Room for two rows, the caption and the channel values. With a text height of 15 a row is 17,
    // giving 34 plus the borders.
    return 2 * rowheight() + 2 * border;
}

int tvirtualcolor::contentwidth() {
    if (parent == nullptr) return fixedwidth();
    const tfontmap* map = colors != nullptr ? colors->fontmap : nullptr;
    const std::string text = displaycaption();
    const int a = tfontmap::captionwidth(map, text, '&', 1, static_cast<int>(text.size()));
    // Measured with a fixed sample as long as any text rgbtext() makes for a colour, so the width
    // does not change with the colour.
    const int b = map != nullptr ? map->textwidth("999r, 999g, 999b") : 0;
    return std::max(2 * border + std::max(a, b) + 6, 0);
}

void tvirtualcolor::settingsnotify(int phase) {
    if (sysptr < 0) return;
    tvirtualstorage* storage = getstorage();
    if (storage == nullptr) return;
    // Phase 1 stores the colour and phase 2 loads it. Only a differing value goes to setcolor(),
    // which raises the change notice as for any other change.
    if (phase == 1)
        storage->setint(sysptr, color_);
    else if (phase == 2 && storage->getint(sysptr) != color_)
        setcolor(storage->getint(sysptr));
}

void tvirtualcolor::click() {
    tvirtualbutton::click();
    // After a drag across the screen the flag is still set while the base handles the release, so
    // a click raised there does not open the dialog.
    if (dying || screenpick || !clickopens) return;
    try {
        // The dialog works on a copy, so the control's colour stays as it was unless the dialog
        // reports a choice.
        tcolor chosen = color_;
        if (colordialog(this, chosen)) setcolor(chosen);
    } catch (...) {
        swallowed();
    }
}

void tvirtualcolor::handleinput() {
    tvirtualbutton::handleinput();
    // The base handler runs first and may start the control's destruction or leave it without a
    // form, so both are checked before the mouse state is read.
    if (form == nullptr || dying || !form->ismouseinput()) return;
    // Button 2 is the right one and opens the menu on release. It is handled before the readonly
    // check, so a read-only control can still offer its copy commands.
    if (form->currentkey == 2) {
        if (form->phase == phaserelease) showmenu();
        return;
    }
    if (form->currentkey != 0 || readonly) return;
    try {
        switch (form->phase) {
        case phasepress:
            colorpress = color_;
            screenpick = 0;
            break;
        case phasemove:
            // Picking begins once the pointer leaves the control with the button held; movement
            // inside it leaves the colour alone.
            if (form->buttondown && !ismouseinside()) {
                const plat::point at = plat::win::cursorpos();
                const tcolor picked = plat::win::screenpixel(at.x, at.y) & 0xFFFFFF;
                if (picked != color_) {
                    // Set first: a screen pick does not call the change notice.
                    screenpick = 1;
                    setcolor(picked);
                }
            }
            break;
        case phaserelease:
            screenpick = 0;
            // Called once on release instead of for each colour passed on the way, and after the
            // flag is cleared, so a setcolor() made from it gives its notice again.
            changed();
            break;
        default:
            break;
        }
    } catch (...) {
        swallowed();
    }
}

bool tvirtualcolor::canshowmenu() const {
    // A menu that is already open blocks a second one, which would otherwise overwrite the pointer
    // to the first.
    return menu == nullptr && contextmenu != 0;
}

std::string tvirtualcolor::menutext() {
    std::string text = "MENU";
    tmenus* menus = getmenus();
    if (menus == nullptr) return text;
    struct entry {
        const char* caption;
        const char* shortcut;
        std::string hint;
        int32_t tag;
        const char* icon;
    };
    // Appends one item to the menu text. The shortcut string is also what shortcut() compares
    // against, so the two have to stay identical.
    const auto add = [&](const entry& e, bool enabled) {
        menus->additem(text, captiontext(e.caption), builtinicon(e.icon), tolvex::hinttext(e.hint), e.shortcut, e.tag,
                       enabled);
    };
    if (!readonly) {
        // Greyed unless the clipboard holds text or a picture at the moment the menu is built. A
        // read-only control has neither this item nor the invert one.
        add({"&paste", "CTRL+P", "Paste color from clipboard", 510, "*paste*"},
            plat::win::hasclipboardtext() || plat::win::hasclipboardpicture());
        menus->addsep(text);
    }
    add({"copy as &hex", "CTRL+H", std::string("Copy color to clipboard in hex format, e.g. ") + '"' + "#AABBCC" + '"',
         500, "*copy*"},
        true);
    add({"copy as &rgb", "CTRL+R", "Copy color to clipboard in red green blue format, e.g. 255,200,100", 501, "*copy*"},
        true);
    add({"copy as &number", "CTRL+N", "Copy color to clipboard as a whole number", 502, "*copy*"}, true);
    add({"copy as p&ixel", "CTRL+I", "Copy color to clipboard as 1 pixel image", 503, "*copy*"}, true);
    if (!readonly) {
        menus->addsep(text);
        add({"invert", "CTRL+V", "In&vert color", 504, "*colors*"}, true);
    }
    return text;
}

void tvirtualcolor::showmenu() {
    if (!canshowmenu() || form == nullptr) return;
    tmenus* menus = getmenus();
    if (menus == nullptr) return;
    // Declared outside the try so that the catch can still pass it to freemenu().
    std::string text;
    try {
        text = menutext();
        std::string key;
        popupmenutext(form, menu, text, &key);
        // The key stays empty when nothing was chosen. Since it is a local variable,
        // popupmenutext() has to fill it before returning.
        if (!key.empty()) shortcut(key);
    } catch (...) {
        swallowed();
        menus->freemenu(text);
    }
}

bool tvirtualcolor::shortcut(const std::string& key) {
    // Returns true for a key it handled and false otherwise, including paste and invert on a
    // read-only control. From program state 2 on it refuses every key.
    if (programstate >= 2) return false;
    try {
        const tcolor rgb = color_ & 0xFFFFFF;
        if (key == "CTRL+H") {
            plat::win::setclipboardtext(colortohex(rgb, true));
        } else if (key == "CTRL+R") {
            plat::win::setclipboardtext(std::to_string(channelof(rgb, 0)) + "," + std::to_string(channelof(rgb, 1)) +
                                        "," + std::to_string(channelof(rgb, 2)));
        } else if (key == "CTRL+N") {
            // The number has red in its lowest byte, so pure red is copied as 255 and pure blue as
            // 16711680. colorfromtext() reads the same form back.
            plat::win::setclipboardtext(std::to_string(rgb));
        } else if (key == "CTRL+I") {
            plat::bitmap pixel(1, 1);
            pixel.setpixel(0, 0, rgb);
            plat::win::setclipboardpicture(pixel);
        } else if (key == "CTRL+P" && !readonly) {
            paste();
            changed();
        } else if (key == "CTRL+V" && !readonly) {
            // Each channel becomes 255 minus itself: 255, 200, 100 turns into 0, 55, 155.
            setcolor(channels(255 - channelof(rgb, 0), 255 - channelof(rgb, 1), 255 - channelof(rgb, 2)));
            changed();
        } else {
            return false;
        }
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tvirtualcolor::colorfromtext(const std::string& text, tcolor& value) {
    // Only the first line counts. A leading # means hex, a line without a comma is one whole
    // number, and anything else is read as red, green and blue.
    const std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line[0] == '#') {
        value = hextocolor(line);
        return true;
    }
    if (line.find(',') == std::string::npos) {
        value = std::max(texttoint(line), 0) & 0xFFFFFF;
        return true;
    }
    int parts[3] = {0, 0, 0};
    size_t start = 0;
    // Missing parts stay 0: for "10,20" the second pass leaves start at 6, past the length of 5,
    // so the loop ends with 10, 20, 0. The same test keeps substr() from throwing.
    for (int i = 0; i < 3 && start <= line.size(); ++i) {
        size_t end = line.find(',', start);
        if (end == std::string::npos) end = line.size();
        parts[i] = texttoint(line.substr(start, end - start));
        start = end + 1;
    }
    // Parts beyond the range are clamped, so "300,5,7" gives 255, 5, 7.
    value = channels(parts[0], parts[1], parts[2]);
    return true;
}

void tvirtualcolor::paste() {
    try {
        tcolor value = 0;
        // A picture wins over text when the clipboard holds both, and its top left pixel supplies
        // the colour. Any failure on either path returns before setcolor(), leaving the colour as
        // it was.
        if (plat::win::hasclipboardpicture()) {
            plat::bitmap picture;
            if (!plat::win::getclipboardpicture(picture) || picture.empty()) return;
            if (picture.format() != plat::pixelformat::pf24bit && !picture.setformat(plat::pixelformat::pf24bit))
                return;
            value = picture.pixel(0, 0) & 0xFFFFFF;
        } else {
            std::string text;
            if (!plat::win::hasclipboardtext() || !plat::win::getclipboardtext(text)) return;
            if (!colorfromtext(text, value)) return;
        }
        setcolor(value);
    } catch (...) {
        swallowed();
    }
}

tcolor tvirtualcolor::readablecolor(tcolor value) {
    return invertcolor(value & 0xFFFFFF, 1) & 0xFFFFFF;
}

std::string tvirtualcolor::rgbtext(tcolor value) {
    char text[32];
    // Three digits per channel keep the length constant at 16 characters, well within the buffer:
    // 255, 200, 100 becomes "255r, 200g, 100b".
    std::snprintf(text, sizeof text, "%03dr, %03dg, %03db", channelof(value, 0), channelof(value, 1),
                  channelof(value, 2));
    return text;
}

void tvirtualcolor::paintborder(plat::canvas& canvas) {
    if (!onpaintborder && (isenabled() || !greydisabled) && controlborders) {
        canvas.brush.color = contrastcolor(readablecolor(color_), color_, -20);
        canvas.brush.style = plat::brushstyle::solid;
        // Fills the whole outer rectangle, not just an edge, so it has to come before paint(),
        // whose fill of the client area leaves the border showing.
        canvas.fillrect(outerrect());
        return;
    }
    tvirtualbutton::paintborder(canvas);
}

void tvirtualcolor::paint(plat::canvas& canvas) {
    if (onpaint) {
        tvirtualcontrol::paint(canvas);
        return;
    }
    try {
        const int o = ispressed() && pressoffset ? 2 : 0;
        const std::string rgb = rgbtext(color_);
        if (!highlightframe && !highlightbackground && (hasfocus() || ishot())) canvas.font.style |= plat::fsunderline;
        // A disabled control with greydisabled set keeps the colours already on the canvas instead
        // of showing its own.
        if (isenabled() || !greydisabled) {
            canvas.brush.color = color_;
            canvas.font.color = readablecolor(color_);
        }
        canvas.brush.style = plat::brushstyle::solid;
        canvas.fillrect(clientrect());
        const int cw = clientwidth(), ch = clientheight();
        const int h = canvas.textheight("#");
        // With a client height of 40 and a text height of 15, two lines start at (40 - 30 - 1) / 2
        // = 4, with the second at 4 + 15 + 1 = 20. A single line starts at 13.
        const int y = rgbline ? (ch - 2 * h - 1) / 2 : (ch - h + 1) / 2;
        canvas.brush.style = plat::brushstyle::clear;
        if (rgbline) canvas.textout(o + (cw - canvas.textwidth(rgb)) / 2, o + y + h + 1, rgb);
        std::string text = displaycaption();
        if (!text.empty()) {
            // The spaces widen the white box around the caption. This comes after the channel line
            // is drawn, so that line keeps its own colours.
            if (captiononwhite) {
                text = " " + text + " ";
                canvas.brush.style = plat::brushstyle::solid;
                canvas.brush.color = clwhite;
                canvas.font.color = clblack;
            }
            canvas.textout(o + (cw - canvas.textwidth(text)) / 2, o + y, text);
        }
        canvas.brush.style = plat::brushstyle::solid;
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
