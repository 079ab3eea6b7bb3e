// The screen cursors: one entry per cursor id of the designed table, each a platform shape
// or a picture with its hot spot. loadappearance fills the entries from the cursor slots
// (400 + kind); framework windows put an entry on their native window with applycursor.
#pragma once

#include "platform/win/win.h"

#include <cstdint>
#include <string>

namespace tolvex {

// The designed cursor ids.
namespace cursorids {
constexpr int arrow = -2, cross = -3, ibeam = -4, size = -5, drag = -12, spare = -16, busy = -19, link = -21;
}

// Cursor kinds of controls: 0 arrow, 1 link, 2 text, 3 busy, 4 size, 5 drag, 6 cross, 7 temp.
constexpr int cursorkindcount = 8;

struct tscreencursor {
    int id = 0;
    plat::win::cursorshape shape = plat::win::cursorshape::arrow; // the standard shape
    plat::win::picture32 picture;                                 // a loaded cursor, else invalid
    int hotx = 0, hoty = 0;
    bool loaded() const { return picture.valid(); }
};

// Limits on what a cursor slot may bring in: a file or slot content of at most 1 MiB, a
// picture of at most 256 x 256.
constexpr int64_t maxcursorbytes = 1024 * 1024;
constexpr int maxcursorside = 256;

// The entry of an id; nullptr for ids outside the table.
const tscreencursor* screencursor(int id);
// The id a cursor kind shows (kinds 0..6); 0 for the others.
int cursorid(int kind);
// 400 + kind for kinds 0..6, else -1.
int cursorslot(int kind);
// "Arrow", "Link", "Text", "Busy", "Size", "Drag", "Cross", "Temp" for kinds 0..7, else "?".
std::string cursorkindname(int kind);

// Gives the id's entry the cursor in text: a drive path ("C:\...") of a cursor file, or a
// cursor file's content. Only CUR data and the first frame of ANI data are taken, each at most
// 256 x 256, decoded in memory; network paths ("\\...") are refused, and so is anything over
// 1 MiB. An empty text or any failure gives the id its standard shape. Ids outside the table
// are ignored.
void setcursorfromfile(int id, const std::string& text);
// Every entry back to its standard shape.
void resetcursors();

// Shows the id's entry on the window: its picture with its hot spot, else its shape (an id
// outside the table shows the arrow entry).
void applycursor(plat::win::window& window, int id);

} // namespace tolvex
