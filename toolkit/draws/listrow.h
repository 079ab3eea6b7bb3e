// The list row painter shared by the list controls: one row with alternate shading, selection
// colours, indentation, an icon cell, an optional row number and tab columns.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/gfx/canvas.h"

namespace tolvex {

class tdraws;
class tvirtualcontrol;
class tvirtualimage;

// Replaces the control's own row text.
using trowtexthandler = std::function<void(tvirtualcontrol*, plat::canvas&, std::string& text, int row)>;
// Supplies an icon strip of square cells and the cell (-1: the whole image).
using trowiconhandler = std::function<void(tvirtualcontrol*, int row, int& cell, tvirtualimage*& image)>;
// May change the number shown, switch it off or change the count its width is reserved for.
using trownumberhandler = std::function<void(tvirtualcontrol*, int& number, bool& show, int& count)>;

// Row state flags.
enum : uint8_t { rowselected = 1, rowgreyed1 = 2, rowgreyed2 = 4 };

// Paints row `row` of a list control into the rectangle; nothing without a control, a canvas
// or for a control that is no list and gives no row text handler.
void paintlistrow(tdraws* service, tvirtualcontrol* control, plat::canvas* canvas, int row, const plat::rect& r,
                  uint8_t state, const trowtexthandler& rowtext, const trowiconhandler& rowicon,
                  const trownumberhandler& rownumber);

} // namespace tolvex
