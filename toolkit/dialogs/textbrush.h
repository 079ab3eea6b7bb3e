// A text brush: the settings that turn a few lines of text into layered ("3D") text, their file
// text (lines "name: value" CR LF, also the editor's last-used file) and the rendering of a
// brush into a caller's 24-bit bitmap with its preview.
#pragma once

#include "core/general/colors.h"
#include "platform/gfx/bitmap.h"

#include <string>
#include <vector>

namespace tolvex {

// The drop lists of a brush, in the editor's order.
enum class tbrushlist { font, size, depth, angle, mag, rotate };

struct ttextbrush {
    // Drop-list values as their choice texts; empty is the empty choice.
    std::string font = "Arial", size = "20", depth = "20", angle = "90", mag = "1", rotate = "0";
    bool bold = false, italic = false, underline = false, strikeout = false, center = false, mirror = false,
         flip = false, invert = false, smooth = true, swapcolors = false;
    tcolor forecolor = clwhite, backcolor = clblack;
    std::string text;

    bool operator==(const ttextbrush&) const = default;
};

// The file text in the fixed key order.
std::string textbrushtext(const ttextbrush& brush);
// Reads the keys in any order, as the editor applies them: a missing drop-list key is the
// empty choice, a tick is on for a non-zero integer, a missing colour reads white, the text
// is base64. Values are taken as they stand; choicefor matches them to a list.
ttextbrush readtextbrush(const std::string& text);

// The choices of a list after its empty one (the font list from the installed fonts).
std::vector<std::string> textbrushchoices(tbrushlist list);
// The list's choice equal to the value ignoring case, else the empty choice.
std::string choicefor(tbrushlist list, const std::string& value);
// Every drop-list value matched to its list.
void matchchoices(ttextbrush& brush);

// The direction of the layers for a shade angle in degrees (y grows downward).
void shadedirection(int angle, int& hdir, int& vdir);

// Renders the brush into target (its size follows the text) and draws the preview: white with
// grey lines every 2 pixels, the target centred on it without its top-left colour. An empty
// text renders "abc". Stops at the first step that fails, with its error text.
bool rendertextbrush(const ttextbrush& brush, plat::bitmap* target, bool trim, plat::bitmap* preview, int previewwidth,
                     int previewheight, std::string& error);

} // namespace tolvex
