// GIF reading into a frame strip and writing a strip back as GIF89a. In a transparent strip
// the key colour is pure white, marked in the top-left pixel of every transparent cell; opaque
// white is kept as (254, 254, 254).
#pragma once

#include "imaging/formats/bitmapenhanced.h"
#include "imaging/pixels/colorvalues.h"
#include "platform/gfx/bitmap.h"

#include <string>

namespace tolvex {

// The strip grows five cells at a time within these bounds.
constexpr int maxstripwidth = 65535;
// How many cells of this size one strip bitmap holds; a longer animation keeps that many.
int64_t cellsthatfit(int cellwidth, int cellheight);
// Reading one file stops once it has decoded this many pixels, keeping the frames read.
constexpr int64_t maxgifdecodedpixels = 4 * plat::maxbitmappixels;

// The target becomes the strip of the data's frames; a plain bitmap receives the pixels only.
bool readgif(tbitmapenhanced* target, const std::string& data, std::string& error);
bool readgif(plat::bitmap* target, const std::string& data, std::string& error);

// Writes the strip (frames, delay and transparency from its record) or a plain bitmap as one
// opaque frame. The caller's pixels are reduced to the colour table in place.
bool writegif(tbitmapenhanced* source, std::string& output, std::string& error);
bool writegif(plat::bitmap* source, std::string& output, std::string& error);

// The first entry equal to the pixel; a pixel found nowhere takes 1, or 0 with a one-entry table.
int palettelookup(pixeltriple pixel, const pixeltriple* table, int count);

// In every cell whose top-left pixel is not pure white, that colour becomes pure white and
// pure white becomes (254, 254, 254).
bool whitekeycells(tbitmapenhanced* strip, std::string& error);

} // namespace tolvex
