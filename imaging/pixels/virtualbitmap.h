// The pictures controls hold their icons in: tvirtualimage, a 24-bit picture with a key colour
// and replacement colours, and tvirtualbitmap, whose pixels live in one "VB01" byte string
// (or, when an owner supplies one, in a shared enhanced bitmap).
//
// "VB01" text: the characters "VB01", width and height as 32-bit little-endian numbers, then
// blue, green, red bytes for every pixel, rows from the top, each row from the left.
#pragma once

#include "core/services/objectex.h"
#include "imaging/pixels/bitmaps.h"
#include "platform/gfx/bitmap.h"

#include <cstdint>
#include <string>

namespace tolvex {

class tbitmapenhanced;

// A pixel filter of the renderer: gets one pixel's blue, green and red bytes, may change them
// and answers whether the pixel is written.
using tpixelcallback = bool (*)(uint8_t& blue, uint8_t& green, uint8_t& red);

// Disabled icons: every channel (green x 0.9 + red + blue x 0.75) div 3, each product rounded
// half to even, kept within 20..230.
bool greypixel(uint8_t& blue, uint8_t& green, uint8_t& red);
// Hovered icons: 40 more on every channel; 216 or more gives 255.
bool lightenpixel(uint8_t& blue, uint8_t& green, uint8_t& red);

// Draw modes: 0 plain, 1 key pixels skipped, 2 key pixels take the key replacement, 3 the key
// becomes pure white and genuine white (254, 254, 254), so a later white-skipping copy lets
// the background show exactly at the key pixels.
enum : uint8_t { drawplain = 0, drawskipkey = 1, drawreplacekey = 2, drawwhitekey = 3 };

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

    // The settings the next beginrender latches.
    void setdrawsettings(tpixelcallback callback, uint8_t mode, plat::color secondreplacement, plat::color secondkey,
                         plat::color keyreplacement, plat::color key);
    // Makes the one-row render bitmap and latches the settings; false while already rendering.
    bool beginrender();
    // Renders pixels firstx .. firstx + count - 1 of a row (both ends kept inside the picture)
    // into the render bitmap, which becomes that wide and one row high; mirrored, the last
    // source pixel comes first. False without a render bitmap or pixels.
    bool renderrow(int row, int firstx, int count, bool mirror);
    // The same for rows firstrow .. firstrow + rowcount - 1, one render row each; flipped, the
    // last source row comes first.
    bool renderblock(int firstrow, int rowcount, int firstx, int count, bool mirror, bool flip);
    bool renderrows(int firstx, int count, bool mirror, bool flip);
    bool renderall(bool flip, bool mirror);
    void endrender();
    bool rendering() const { return rendering_ != 0; }
    // What the last render call made; nil outside a render bracket.
    plat::bitmap* renderbitmap() { return render_.get(); }

    plat::color key = plat::clnone;
    plat::color keyreplacement = plat::clnone;
    plat::color secondkey = plat::clnone;
    plat::color secondreplacement = plat::clnone;
    uint8_t drawmode = drawplain;
    tpixelcallback pixelcallback = nullptr;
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
    void renderpixels(const uint8_t* source, int firstx, int lastx, uint8_t* destination, bool mirror) const;

    // What beginrender latched: colours as blue, green, red bytes.
    struct latched {
        uint8_t mode = 0;
        keymatch key{plat::clnone};
        pixeltriple keyreplacement;
        keymatch secondkey{plat::clnone};
        pixeltriple secondreplacement;
        tpixelcallback callback = nullptr;
        bool whitekey = false;
    };
    latched settings_;
    int currentrow_ = 0;
    int lastrow_ = 0;
    countedbitmap render_;
    uint8_t rendering_ = 0;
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
