// Creation, format and plain pixel access of the bitmaps every image routine works on:
// 24-bit pictures (blue, green, red per pixel) and 8-bit masks.
#pragma once

#include "imaging/pixels/colorvalues.h"
#include "platform/gfx/bitmap.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tolvex {

class tbitmapenhanced;

// Bitmaps made by newbitmap24 and newbitmap8 are counted as live "bitmap" objects until freed.
struct countedbitmapdelete {
    void operator()(plat::bitmap* b) const;
};
using countedbitmap = std::unique_ptr<plat::bitmap, countedbitmapdelete>;
// The release of a counted bitmap taken out of its holder (countedbitmap::release).
void freeobj(plat::bitmap*& ref);

// Each edge is at least 1; nil when the size cannot be allocated.
countedbitmap newbitmap24(int width, int height);
countedbitmap newbitmap8(int width, int height);
std::unique_ptr<tbitmapenhanced> newbitmapenhanced(int width, int height);

bool sizebitmap24(plat::bitmap* b, int width, int height);
bool ensure24bit(plat::bitmap* b);
bool ensure8bit(plat::bitmap* b);
bool valid24bit(plat::bitmap* b);
bool valid8bit(plat::bitmap* b);
// Fills the list with the address of every row, top to bottom; answers its data (nil on failure).
uint8_t** rowtable24(plat::bitmap* b, std::vector<uint8_t*>& rows);
uint8_t** rowtable8(plat::bitmap* b, std::vector<uint8_t*>& rows);

color getpixel24(plat::bitmap* b, int x, int y);
void setpixel24(plat::bitmap* b, int x, int y, color c);
color getpixelif(plat::bitmap* b, int x, int y, bool flag);
// The colour most of the four corners share (ties go to the earlier of TL, TR, BR, BL).
color cornercolor(plat::bitmap* b);

bool copybitmap24(plat::bitmap* destination, plat::bitmap* source);
bool copyenhanced(plat::bitmap* destination, plat::bitmap* source);
bool copyenhanced(tbitmapenhanced* destination, tbitmapenhanced* source);
// When source and destination are one bitmap, points source at a snapshot of it so that a copy
// onto itself never reads pixels it has already moved. False when the snapshot cannot be made.
bool sourceapart(plat::bitmap*& source, const plat::bitmap* destination, plat::bitmap& snapshot);
// Sizes the destination to the source and converts each pixel between the two formats.
bool copypixels(plat::bitmap* destination, plat::bitmap* source);

} // namespace tolvex
