// Copies between the program's image objects, frame strips, and the movie an enhanced bitmap
// may play from.
#pragma once

#include "imaging/formats/bitmapenhanced.h"
#include "platform/gfx/bitmap.h"

#include <cstddef>
#include <string>

namespace tolvex {

class tobjectex;

// What a picture is taken from: a bitmap (plain or enhanced; the picture classes hand in the
// bitmap they hold), a framework picture object, or the clipboard.
struct timagesource {
    timagesource() = default;
    timagesource(std::nullptr_t) {}
    timagesource(plat::bitmap* b) : bitmap(b) {}
    timagesource(tobjectex* o) : object(o) {}
    static timagesource fromclipboard() {
        timagesource s;
        s.clipboard = true;
        return s;
    }
    bool none() const { return !bitmap && !object && !clipboard; }

    plat::bitmap* bitmap = nullptr;
    tobjectex* object = nullptr;
    bool clipboard = false;
};

// Fills the target with the source's pixels and record; without allframes only the first
// cell, with frame count 1 and no delay. With applyflips the record's flips are done on the
// pixels and cleared.
bool imagefromobject(tbitmapenhanced* target, timagesource source, bool allframes, bool applyflips, std::string& error);
bool imagefromsource(tbitmapenhanced* target, timagesource source, bool allframes, std::string& error);
// Fills a 24-bit target from a picture; no source gives 1 x 1. True when the error was cleared.
bool assignimage(plat::bitmap* target, timagesource source, std::string& error);

bool isenhanced(const plat::bitmap* object);
// An enhanced bitmap with more than one frame.
bool isanimated(const plat::bitmap* object);
// Cuts an animated enhanced bitmap to its first cell.
void firstframeonly(plat::bitmap* object);
// Takes the background of every cell as the picture's transparent colour: true when each
// cell's bottom row has the colour of the cell's top-left pixel (the key colour by the key
// rule); "Task failed" for a picture without pixels or a cell that has no such background.
bool correcttransparency(plat::bitmap* object, std::string& error);
// The first cell followed by a white one: two frames of 500 ms, transparent.
void makeblinkframes(plat::bitmap* object);
// An enhanced bitmap that plays from a movie it holds.
bool hasmovie(const plat::bitmap* object);
// Renders the image's movie, every frame side by side, into the target.
bool moviestrip(tbitmapenhanced* target, plat::bitmap* image, std::string& error);
// A movie file (".aas" script or ".aan" package) as "AAN#" package data; the sub-format
// defaults to "EAN".
bool moviefiletodata(const std::string& filename, const std::string& subformat, std::string& data, std::string& error);
// The icon a drive's "autorun.inf" or a folder's "desktop.ini" names. No icon files can be read
// here yet, so no folder has an icon of its own: always false with "Not found".
bool foldericon(plat::bitmap* target, const std::string& path, std::string& error);
// The folder's icon as "SAN" picture data; empty, false and "Not found" while foldericon finds
// none.
bool fileicondata(const std::string& path, std::string& data, std::string& error);

} // namespace tolvex
