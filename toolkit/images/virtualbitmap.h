// The pictures controls hold their icons in: tvirtualimage, a 24-bit picture with a key colour
// and replacement colours, and tvirtualbitmap, whose pixels live in one "VB01" byte string
// (or, when an owner supplies one, in a shared enhanced bitmap).
//
// "VB01" text: the characters "VB01", width and height as 32-bit little-endian numbers, then
// blue, green, red bytes for every pixel, rows from the top, each row from the left.
#pragma once

#include "core/services/objectex.h"
#include "platform/gfx/bitmap.h"

#include <cstdint>
#include <string>

namespace tolvex {

class tbitmapenhanced;

class tvirtualimage : public tobjectex {
public:
    tvirtualimage();
    ~tvirtualimage() override;

    virtual bool isempty() const { return empty_ != 0; }
    virtual int width() const { return width_; }
    virtual int height() const { return height_; }
    void setwidth(int w) { setsize(w, height()); }
    void setheight(int h) { setsize(width(), h); }
    // Colours are red + 256 x green + 65,536 x blue; the base picture has no pixels and reads white.
    virtual plat::color getpixel(int x, int y) const;
    virtual void setpixel(int x, int y, plat::color c);
    // The row's first blue byte; nil outside the picture.
    virtual uint8_t* scanline(int y);
    virtual void loadfromtext(const std::string& text);
    virtual std::string savetotext() const;
    // Sides below 0 count as 0, and either side 0 empties the picture.
    virtual bool setsize(int w, int h);

    // 1-based position of the pixel's blue byte in the picture's text; 0 when empty or outside.
    int64_t pixeloffset(int x, int y) const;

    // Replaces the picture by the text picture of the text. An empty picture on failure.
    bool loadtep(const std::string& text, std::string& error);
    // Replaces the picture by the bitmap's (which is switched to 24 bits) or by the other
    // picture's text form; nothing given empties the picture.
    bool loadgraphic(plat::bitmap* graphic, std::string& error);
    bool loadgraphic(tvirtualimage* graphic, std::string& error);
    // Sizes the bitmap to the picture (at least 1 x 1) as 24-bit and copies every row.
    bool savetobitmap(plat::bitmap* b);

    plat::color key = plat::clnone;
    plat::color keyreplacement = plat::clnone;
    plat::color secondkey = plat::clnone;
    plat::color secondreplacement = plat::clnone;
    // Draw without any key colour (icons made from an opaque bitmap).
    uint8_t opaque = 0;

protected:
    uint8_t empty_ = 1;
    int64_t datalength_ = 0;
    int32_t headerlength_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;

private:
    bool copyfrom(plat::bitmap& source, std::string& error);
};

class tvirtualbitmap : public tvirtualimage {
public:
    tvirtualbitmap();
    ~tvirtualbitmap() override;

    bool isempty() const override;
    int width() const override;
    int height() const override;
    plat::color getpixel(int x, int y) const override;
    void setpixel(int x, int y, plat::color c) override;
    uint8_t* scanline(int y) override;
    // Takes the text only when it is a whole "VB01" picture of exactly its header's length and
    // within the bitmap caps; anything else leaves an empty picture. Ignored while backed.
    void loadfromtext(const std::string& text) override;
    // The pixel string; empty while backed.
    std::string savetotext() const override;
    // Keeps the pixel bytes that stay in place; the header records the sides as asked. Refuses
    // (keeping the picture) a size beyond the bitmap caps or when memory runs out.
    bool setsize(int w, int h) override;

    // While set, size and pixels are this bitmap's; not owned.
    tbitmapenhanced* backing = nullptr;

private:
    std::string* pixels_ = nullptr; // counted cell holding the "VB01" text
};

// The sides a "VB01" text claims, read without trusting the rest; false when it has no header.
bool vb01size(const std::string& text, int64_t& width, int64_t& height);

} // namespace tolvex
